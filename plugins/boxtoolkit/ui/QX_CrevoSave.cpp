// Saving box design files: the Save As dialog with its default names, the
// design of a FoldSession written through the box writer (texts as the
// outlines of point texts made for the moment), and the selected art
// written to a temporary box design file for the check-and-fold palette.
// The writer puts a file in place only whole (it writes beside the target
// and renames), so a failed save leaves an earlier file as it was.
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "designlib/boxfile/boxkey.h"
#include "designlib/runtime/sys.h"
#include "designlib/toolkit/boxwrite.h"
#include "designlib/toolkit/foldext.h"
#include "framework/dialogs/JQADM_Alerts.h"
#include "framework/dialogs/JQADM_Dialog.h"
#include "framework/dialogs/JQADM_MessageDialog.h"
#include "framework/plugin/HandleListPair.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QXW_ArtIterator.h"
#include "framework/plugin/QXW_FileDialogs.h"
#include "framework/plugin/QXW_LayerIterator.h"
#include "framework/plugin/QXW_Resources.h"
#include "plugins/boxtoolkit/ui/QX_CadExport.h"
#include "platform/admkit/admkit.h"
#include "plugins/boxtoolkit/core/CrevoTempBoxFile.h"
#include "plugins/boxtoolkit/ui/QX_CrevoExport.h"
#include "plugins/boxtoolkit/ui/QX_CrevoSave.h"

namespace {

// The box design file key, the only one the writer accepts.
const char kBoxKey[] = BOX_DESIGN_KEY;

// Six bytes that are not read, then the one type the dialog offers.
const char kBoxFileTypes[] = "KBOX\0\0"
                             "Plyview 3D box (*.box)\0"
                             "*.box\0";

// Design texts are converted into a buffer of this size.
constexpr size_t kTextBytes = 4096;
// Line types of the export passes of the temporary file, in pass order.
const int32_t kStructuralTypes[] = {1, 2, 4, 5, 15, 16};
const int32_t kBleedTypes[] = {11};
const int32_t kCoatingTypes[] = {85};
const int32_t kDimensionTypes[] = {20};

bool FileExists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// Copies text whole into out (size bytes); false, and out unchanged, when it
// does not fit.
bool CopyWhole(const std::string& text, char* out, size_t size)
{
    if (text.size() + 1 > size)
        return false;
    memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

bool EndsWithBox(const std::string& name)
{
    return name.size() >= 4 && strcasecmp(name.c_str() + name.size() - 4, ".box") == 0;
}

// The name a placed file's copy is offered under: the placed name without
// ".box" and without everything from its first "_copy" on, then "_copy",
// "_copy2", ... whichever is first free in the folder.
std::string FreeCopyName(const std::string& folder, std::string base)
{
    if (EndsWithBox(base))
        base.resize(base.size() - 4);
    size_t copy = base.find("_copy");
    if (copy != std::string::npos)
        base.resize(copy);
    for (int n = 1;; ++n) {
        std::string candidate = base + "_copy" + (n == 1 ? std::string() : std::to_string(n)) + ".box";
        if (!FileExists(folder + candidate) || n == 1000000)
            return candidate;
    }
}

std::u16string ToU16(const char* utf8)
{
    std::vector<SysU16> wide(strlen(utf8) + 1);
    int length = sysUtf8ToU16(utf8, wide.data(), static_cast<int>(wide.size()));
    return std::u16string(reinterpret_cast<const char16_t*>(wide.data()), static_cast<size_t>(length));
}

void ShowSaveFailure(bool withCancel)
{
    JQADM_MessageDialog failed(
        "Failed to save the file", true,
        "The file could not be saved.  Perhaps you do not have permission to overwrite "
        "the file.",
        true, "OK", withCancel ? "Cancel" : nullptr, true);
}

// A path longer than the box writer takes: told as what it is, not as a
// missing permission.
void ShowNameTooLong()
{
    JQADM_MessageDialog refused("Failed to save the file", true,
                                "The file could not be saved.  Its name is too long.", true, "OK", nullptr, true);
}

// A box writer released however the write ends.
class ScopedBoxWriter {
public:
    ScopedBoxWriter() : fWriter(new BoxWriter()) {}
    ~ScopedBoxWriter() { boxDestroy(fWriter.get()); }
    ScopedBoxWriter(const ScopedBoxWriter&) = delete;
    ScopedBoxWriter& operator=(const ScopedBoxWriter&) = delete;
    BoxWriter* Get() { return fWriter.get(); }

private:
    std::unique_ptr<BoxWriter> fWriter;
};

// Whether the current document has an editable top-level layer for point
// texts to go into.
bool HasEditableLayer()
{
    QXW_LayerIterator layers(kQXW_LayerEditable, 0);
    AILayerHandle layer = nullptr;
    return layers.Next(&layer);
}

}  // namespace

QX_CrevoSave::QX_CrevoSave(ToolkitContext& toolkit, QX_CrevoExport& exporter)
    : context(toolkit), artExport(exporter)
{
    lastSavePath[0] = '\0';
}

ASErr QX_CrevoSave::SaveBoxFileAs(char* path, size_t size, bool fromPlacedFile)
{
    QX_CadExport* cadDocument = context.GetCadDocument();
    if (!path || size == 0)
        return 1;
    path[0] = '\0';
    std::string defaultName;
    if (fromPlacedFile) {
        char placed[kCrevoPathSize];
        if (cadDocument && cadDocument->GetDesignPath(placed, sizeof placed) == 0) {
            char folder[kCrevoPathSize];
            HandleListPair::GetDirectory(placed, folder, sizeof folder);
            char name[kCrevoPathSize];
            HandleListPair::GetFileName(placed, name, sizeof name);
            CopyWhole(folder, lastSavePath, sizeof lastSavePath);
            defaultName = FreeCopyName(folder, name);
        }
    } else {
        char document[kCrevoPathSize];
        AIDocumentHandle current = nullptr;
        bool open = sAIDocument && sAIDocument->GetDocument(&current) == 0 && current;
        if (!open || QXW_GetDocumentPath(document, sizeof document) != 0)
            document[0] = '\0';
        lastSavePath[0] = '\0';
        CopyWhole(document, lastSavePath, sizeof lastSavePath);
        char name[kCrevoPathSize];
        HandleListPair::GetFileName(document, name, sizeof name);
        std::string base = name;
        size_t dot = base.rfind('.');
        if (dot != std::string::npos && dot > 0)
            base.resize(dot);
        defaultName = open && !base.empty() ? base + ".box" : "untitled.box";
    }

    char chosen[kCrevoPathSize];
    if (!QXW_PutFileDialog("Save As", kBoxFileTypes, lastSavePath, defaultName.c_str(), chosen, sizeof chosen,
                           nullptr))
        return 1;
    // A path that does not fit whole is refused, never cut.
    if (!CopyWhole(chosen, lastSavePath, sizeof lastSavePath))
        return 1;
    int appended = HandleListPair::AppendExtension(chosen, sizeof chosen, ".box");
    if (appended < 0 || !CopyWhole(chosen, path, size)) {
        path[0] = '\0';
        return 1;
    }
    // The host's dialog asked about the name it was given; only a name the
    // extension was added to can meet a file unasked.
    if (appended == 0 || !FileExists(chosen))
        return 0;

    char name[kCrevoPathSize];
    HandleListPair::GetFileName(chosen, name, sizeof name);
    JQADM_BindKitSuites();
    if (const ADMBasicSuite* basic = ADMKit_Basic()) {
        std::u16string replace = ToU16(Translate("Replace"));
        std::u16string cancel = ToU16(Translate("Cancel"));
        basic->SetAlertButtonText(reinterpret_cast<const ASUnicode*>(replace.c_str()),
                                  reinterpret_cast<const ASUnicode*>(cancel.c_str()));
    }
    if (JQADM_YesNoAlert("An item named \"%s\" already exists in this location.  Do you want to replace it "
                         "with the one you are saving?",
                         name))
        return 0;
    path[0] = '\0';
    return 1;
}

ASErr QX_CrevoSave::WriteFoldSessionToBoxFile(const char* path, FoldSession* session)
{
    // Refused before the document gets its point texts or any file is
    // touched: the writer would only fail at the end.
    if (!path || strlen(path) > BOX_PATH_MAX) {
        ShowNameTooLong();
        return 1;
    }
    QX_CadExport* cadDocument = context.GetCadDocument();
    ScopedBoxWriter scoped;
    BoxWriter* w = scoped.Get();
    boxOpen(w, kBoxKey, path, 0, 0);

    char baseFolds[BOX_BASE_LIST_MAX + 1];
    float values[FOLD_SETTINGS_COUNT] = {};
    int folds = foldGetFoldSettings(session, baseFolds, sizeof baseFolds, values);
    FoldSettings settings{};
    static_assert(sizeof settings == sizeof values, "the 21 fold settings in their order");
    memcpy(&settings, values, sizeof settings);
    boxSetFoldData(w, folds, baseFolds, &settings);
    for (int i = 1; i <= folds; ++i) {
        FoldLineInfo info{};
        if (foldGetFoldLine(session, i, &info))
            boxSetFoldLine(w, i, &info);
    }

    // Point texts need an editable top-level layer; without one the texts
    // go into a layer of our own that leaves with them.
    AILayerHandle textLayer = nullptr;
    if (!HasEditableLayer() && sAILayer && sAILayer->InsertLayer(nullptr, kPlaceAbove, &textLayer) != 0)
        textLayer = nullptr;

    std::vector<char> text(kTextBytes);
    char utf8[kTextBytes];
    foldStartElements(session);
    for (int code; (code = foldNextElement(session)) != FOLD_ELEMENT_NONE;) {
        switch (code) {
        case FOLD_ELEMENT_LAYER_START: {
            char name[256];
            foldElementLayerName(session, name, sizeof name);
            boxBeginLayer(w, name, foldElementLayerClass(session));
            break;
        }
        case FOLD_ELEMENT_GROUP_START:
            // The group's class is design data: a re-read design must find it.
            boxBeginClassGroup(w, foldElementLayerClass(session));
            break;
        case FOLD_ELEMENT_GROUP_END:
            boxEndGroup(w);
            break;
        case FOLD_ELEMENT_LINE: {
            Segment line{};
            foldGetLine(session, &line);
            // Arcs come again as Bezier elements.
            if (line.radius > 0)
                break;
            boxSetLineStyle(w, foldElementLineType(session), static_cast<int>(foldElementPointage(session)));
            boxAddLine(w, line.start.x, line.start.y, line.end.x, line.end.y);
            break;
        }
        case FOLD_ELEMENT_BEZIER: {
            float words[12] = {};
            foldGetBezier(session, words);
            boxSetLineStyle(w, foldElementLineType(session), static_cast<int>(foldElementPointage(session)));
            boxAddBezier(w, words[4], words[5], words[10], words[11], words[6], words[7], words[8], words[9]);
            break;
        }
        case FOLD_ELEMENT_TEXT: {
            Point2 anchor{};
            float textSize = 0, angle = 0;
            int length =
                foldGetText(session, text.data(), static_cast<int>(text.size()), &anchor, &textSize, &angle);
            // The whole design text, so that the conversion cuts it at a
            // character boundary rather than inside a double-byte one.
            if (length >= static_cast<int>(text.size())) {
                text.resize(static_cast<size_t>(length) + 1);
                foldGetText(session, text.data(), static_cast<int>(text.size()), &anchor, &textSize, &angle);
            }
            if (!cadDocument || cadDocument->ToUTF8(text.data(), utf8, sizeof utf8) != 0)
                break;
            AIArtHandle pointText = artExport.CreatePointText(utf8, anchor.x, anchor.y, textSize, angle);
            if (!pointText)
                break;
            int32_t depth = 0;
            cadDocument->ExportArt(w, pointText, static_cast<int32_t>(foldElementPointage(session)), &depth,
                                   kQXW_CollectInnerGroups, 0);
            sAIArt->DisposeArt(pointText);
            break;
        }
        default:
            break;
        }
    }
    if (textLayer)
        sAILayer->DeleteLayer(textLayer);

    boxSetCodePage(w, foldCodePage(session));
    if (!boxFinish(w)) {
        ShowSaveFailure(false);
        return 1;
    }
    return 0;
}

ASErr QX_CrevoSave::WriteSelectionToTempBoxFile(char* path, size_t size)
{
    QX_CadExport* cadDocument = context.GetCadDocument();
    HandleListPair* handleLists = context.GetHandleLists();
    if (!path || size == 0)
        return 1;
    path[0] = '\0';
    // No longer name than the writer takes: one that does not fit is no
    // temporary path at all, found before a file is made.
    char made[BOX_PATH_MAX + 1];
    if (!CreateTempBoxFile(made, sizeof made) || !CopyWhole(made, path, size)) {
        if (made[0])
            unlink(made);
        path[0] = '\0';
        return 1;
    }

    ScopedBoxWriter scoped;
    BoxWriter* w = scoped.Get();
    boxOpen(w, kBoxKey, path, 0, 0);
    cadDocument->SetDesignCoordinates(false);

    AIArtSet set = nullptr;
    if (sAIArtSet && sAIArtSet->NewArtSet(&set) == 0) {
        if (handleLists && handleLists->GetSelectedObjects(set) == 0) {
            artExport.ExportArtSetByLineTypes(w, set, kStructuralTypes, 6);
            artExport.ExportArtSetByLineTypes(w, set, kBleedTypes, 1);
            artExport.ExportArtSetByLineTypes(w, set, kCoatingTypes, 1);
            artExport.ExportArtSetByLineTypes(w, set, kDimensionTypes, 1);
            artExport.ExportArtSetByLineTypes(w, set, nullptr, 0);
        }
        sAIArtSet->DisposeArtSet(&set);
    }

    if (!boxFinish(w)) {
        // A file the check would read as empty must not stay behind.
        unlink(path);
        ShowSaveFailure(true);
        path[0] = '\0';
        return 1;
    }
    return 0;
}
