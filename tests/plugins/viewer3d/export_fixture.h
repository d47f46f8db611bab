// The export as the person meets it: the viewer in a stand-in host (from its
// host-15 shared object or in process) with the folded cube placed in a
// saved document and the palette shown, a script for the "Export" dialog,
// and a reader of the written TIFF files that is libtiff, apart from our
// writer.
#pragma once

#include <gtest/gtest.h>
#include <tiffio.h>

#include <stdint.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "carton3d/D3X_Solid.h"
#include "platform/dialogs/dialogdriver.h"
#include "platform/host/admhost.h"
#include "platform/host/documentbuilder.h"
#include "platform/host/userdriver.h"
#include "plugins/viewer3d/ui/QX_ActionDlg.h"
#include "palette_fixture.h"

namespace exporttest {

constexpr uint32_t kExportArtRed = 0xFF0000;

// The viewer with the cube placed in document "box.ai" of the files folder
// and the palette shown; with artwork, the document's art layer holds a red
// rectangle over the whole die (0, 0 to 300, 400 points).
class ExportWorld {
public:
    explicit ExportWorld(viewertest::Mode mode, bool withArtwork = false) : w(mode)
    {
        if (!w.Start())
            return;
        doc = &standin::NewDocument(w.host);
        doc->filePath = w.files.file("box.ai");
        if (withArtwork) {
            standin::DocumentBuilder b(*doc);
            standin::Layer* art = b.AddLayer("Art");
            b.FilledRectangle(art->group, "red", {-10, 410, 310, -10}, kExportArtRed);
        }
        palette = palettetest::FindPalette(w.host);
        if (!palette)
            return;
        palettetest::ChooseShowHide(w);
        placed = w.Place(palettetest::WriteFoldedCube(w)) == 0;
    }

    // The palette's model; in process only.
    D3X_Solid* Model() const
    {
        QX_3DMvdPlugin* viewer = w.Viewer();
        return viewer && viewer->GetPalette() ? viewer->GetPalette()->GetModel() : nullptr;
    }

    bool ChooseExport() { return palettetest::ChooseFlyout(w.host, palette, "Export..."); }

    standin::UserDriver& User() { return standin::User(w.host); }
    standin::DialogManager& Dialogs() { return standin::Dialogs(w.host); }

    viewertest::ViewerWorld w;
    standin::Document* doc = nullptr;
    standin::AdmDialog* palette = nullptr;
    bool placed = false;
};

// --- The export dialog's controls ---------------------------------------------------

inline standin::AdmItem* ListWithEntry(standin::DialogDriver& d, const std::string& text)
{
    for (standin::AdmItem* list : d.Items(kADMScrollingPopupListType))
        for (const auto& entry : list->list->entries)
            if (entry->TextUtf8() == text)
                return list;
    return nullptr;
}

inline int EntryIndex(standin::AdmItem* list, const std::string& text)
{
    for (size_t i = 0; list && i < list->list->entries.size(); ++i)
        if (list->list->entries[i]->TextUtf8() == text)
            return int(i);
    return -1;
}

// Picks the entry of the (first) list that holds it.
inline bool ChooseListEntry(standin::DialogDriver& d, const std::string& text)
{
    standin::AdmItem* list = ListWithEntry(d, text);
    EXPECT_NE(nullptr, list) << text;
    const int index = EntryIndex(list, text);
    return list && index >= 0 && d.ChooseEntry(list, size_t(index));
}

// The text of the list's selected entry ("" when none).
inline std::string SelectedEntry(standin::AdmItem* list)
{
    if (list)
        for (const auto& entry : list->list->entries)
            if (entry->selected)
                return entry->TextUtf8();
    return "";
}

inline bool EntryEnabled(standin::AdmItem* list, const std::string& text)
{
    const int index = EntryIndex(list, text);
    return index >= 0 && list->list->entries[size_t(index)]->enabled;
}

// The edits in creation order: hidden width, width/height, resolution,
// yaw, pitch, perspective.
enum ExportField {
    kWidthField = 0,
    kSizeField = 1,
    kResolutionField = 2,
    kYawField = 3,
    kPitchField = 4,
    kPerspectiveField = 5,
};

inline standin::AdmItem* Field(standin::DialogDriver& d, ExportField which)
{
    std::vector<standin::AdmItem*> edits = d.Items(kADMTextEditType);
    return size_t(which) < edits.size() ? edits[size_t(which)] : nullptr;
}

inline standin::AdmItem* Preview(standin::DialogDriver& d)
{
    std::vector<standin::AdmItem*> views = d.Items("ADM User Type");
    return views.empty() ? nullptr : views[0];
}

// The usual answer: TIFF, 900 pixels square, white, "Save As...".
inline void ScriptTiff900White(standin::DialogDriver& d)
{
    ChooseListEntry(d, "TIFF Image");
    ChooseListEntry(d, "pixels");
    d.EnterText(Field(d, kSizeField), "900");
    ChooseListEntry(d, "White");
    d.Click(d.Find(kADMTextPushButtonType, "Save As..."));
}

// --- Reading the TIFF file with libtiff -----------------------------------------------

struct TiffFacts {
    bool opened = false;
    uint32_t width = 0, height = 0;
    uint16_t samples = 0, bits = 0, compression = 0, photometric = 0, unit = 0, planar = 0;
    float xResolution = 0, yResolution = 0;
    std::vector<uint16_t> extraSamples;
    std::vector<uint8_t> pixels;  // samples per pixel bytes a pixel, top row first
};

inline void SilenceLibtiff()
{
    TIFFSetWarningHandler(nullptr);
}

inline TiffFacts ReadTiff(const std::string& path)
{
    SilenceLibtiff();
    TiffFacts facts;
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (!tiff)
        return facts;
    facts.opened = true;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &facts.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &facts.height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &facts.samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &facts.bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &facts.compression);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &facts.photometric);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &facts.unit);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &facts.planar);
    TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &facts.xResolution);
    TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &facts.yResolution);
    uint16_t extraCount = 0;
    uint16_t* extra = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) && extra)
        facts.extraSamples.assign(extra, extra + extraCount);
    const tmsize_t scanline = TIFFScanlineSize(tiff);
    if (facts.bits == 8 && facts.planar == PLANARCONFIG_CONTIG &&
        scanline == tmsize_t(facts.width) * facts.samples) {
        facts.pixels.resize(size_t(scanline) * facts.height);
        for (uint32_t row = 0; row < facts.height; ++row)
            if (TIFFReadScanline(tiff, facts.pixels.data() + size_t(row) * size_t(scanline), row) < 0) {
                facts.pixels.clear();
                break;
            }
    }
    TIFFClose(tiff);
    return facts;
}

inline bool FileExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

inline std::string ReadWhole(const std::string& path)
{
    std::string bytes;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.append(buffer, n);
        fclose(f);
    }
    return bytes;
}

// The output of a command line (stderr joined).
inline std::string RunTool(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

}  // namespace exporttest

namespace exporttest {

// Red clearly above green and blue: the artwork shows, shaded or not.
inline bool IsArtRed(const uint8_t* rgb)
{
    return rgb[0] > 60 && rgb[0] > rgb[1] + 40 && rgb[0] > rgb[2] + 40;
}

}  // namespace exporttest
