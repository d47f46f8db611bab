// The main job end to end: standin-host's job run in process for hosts 15
// and 13 (so that the document it leaves can be read), and once more as the
// program itself. Every file it writes is read back apart from the plug-ins'
// writers: the box design files through the design reader and the fold
// engine, the document against the import stream of the folded file, the
// TIFF with libtiff and tiffinfo, the U3D file with the test reader against
// the carton rebuilt here, the pictures with cairo and libpng against
// stored references.
#include <dirent.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "carton3d/D3_Camera.h"
#include "carton3d/D3_Carton.h"
#include "carton3d/QX_FoldCalls.h"
#include "carton3d/QX_LoadedModel.h"
#include "designlib/boxfile/boxkey.h"
#include "designlib/boxfile/dsgnopen.h"
#include "designlib/boxfile/dsgnread.h"
#include "designlib/fold/foldiface.h"
#include "designlib/planar/workbound.h"
#include "designlib/toolkit/foldext.h"
#include "platform/host/cli/interruption.h"
#include "platform/host/cli/mainjob.h"
#include "platform/host/document.h"
#include "platform/host/host.h"
#include "platform/system/safesave.h"
#include "plugins/boxtoolkit/inprocess/box_readback.h"
#include "plugins/designimport/import_stream_check.h"
#include "support/image_compare.h"
#include "support/u3d_reader.h"

namespace {

constexpr double kJobAngle = 80;
constexpr double kJobWidth = 60, kJobHeight = 40, kJobDepth = 100;
constexpr uint32_t kWindowBackground = 0xFFFFFF;
constexpr uint32_t kWindowPathGrey = 0x808080;

std::string JobPlugins(int version)
{
    return std::string(KV_MAINJOB_PLUGINS_DIR) + "/" + std::to_string(version);
}

std::string JobReference(const std::string& name)
{
    const char* source = getenv("KV_SOURCE_DIR");
    return std::string(source ? source : ".") + "/tests/platform/host/cli/reference/" + name;
}

// A folder in the build tree, removed with what the job wrote into it.
class JobFolder {
public:
    JobFolder()
    {
        std::string pattern = std::string(KV_MAINJOB_WORK_DIR) + "/main-job-test.XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data()))
            path_ = name.data();
    }
    ~JobFolder()
    {
        if (path_.empty())
            return;
        for (const char* file : mainjob::kOutputFiles)
            remove((path_ + "/out/" + file).c_str());
        rmdir((path_ + "/out").c_str());
        rmdir(path_.c_str());
    }
    std::string Out() const { return path_ + "/out"; }
    std::string File(const std::string& name) const { return Out() + "/" + name; }

private:
    std::string path_;
};

std::string JobFileBytes(const std::string& path)
{
    std::string bytes;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        char buffer[65536];
        size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.append(buffer, n);
        fclose(f);
    }
    return bytes;
}

// What the log lists under "files in": name and size.
std::map<std::string, long long> ListedFiles(const std::string& log)
{
    std::map<std::string, long long> listed;
    std::istringstream lines(log);
    std::string line;
    bool inList = false;
    while (std::getline(lines, line)) {
        if (line.rfind("files in ", 0) == 0) {
            inList = true;
            continue;
        }
        if (!inList || line.rfind("  ", 0) != 0)
            inList = false;
        if (!inList)
            continue;
        std::istringstream fields(line);
        std::string name, unit;
        long long size = -1;
        fields >> name >> size >> unit;
        if (unit == "bytes")
            listed[name] = size;
    }
    return listed;
}

std::map<std::string, long long> FolderFiles(const JobFolder& folder)
{
    std::map<std::string, long long> files;
    for (const char* name : mainjob::kOutputFiles) {
        struct stat info;
        if (stat(folder.File(name).c_str(), &info) == 0)
            files[name] = static_cast<long long>(info.st_size);
    }
    return files;
}

// --- Box design files ------------------------------------------------------------------

// Opens as a block design file without a state mark.
void ExpectPlainBoxFile(const std::string& path)
{
    DesignReader reader;
    dsgnInitReader(&reader);
    EXPECT_EQ(1, dsgnOpen(&reader, BOX_DESIGN_KEY, path.c_str(), DSGN_OPEN_QUICK)) << path;
    EXPECT_EQ(0, dsgnGetStateMark(&reader)) << path;
    dsgnClose(&reader);
    dsgnDestroyReader(&reader);
}

// Folds into 13 panels (six sides, seven glue flaps), every fold at the
// engine angle.
void ExpectFolds(const std::string& path, double engineAngle)
{
    FoldSession session;
    foldInit(&session);
    ASSERT_EQ(1, foldOpen(&session, BOX_DESIGN_KEY, path.c_str())) << path;
    EXPECT_EQ(0, foldCompute(&session));
    EXPECT_EQ(13, foldPanelCount(&session));
    EXPECT_GT(foldFoldCount(&session), 0);
    for (int k = 1; k <= foldFoldCount(&session); ++k) {
        FoldLineInfo line = {};
        ASSERT_EQ(1, foldGetFoldLine(&session, k, &line));
        float degrees = 0;
        ASSERT_EQ(1, foldGetAngleOfLine(&session, &line, &degrees));
        EXPECT_NEAR(engineAngle, std::fabs(degrees), 1e-3) << path << " fold " << k;
    }
    foldCleanup(&session);
}

// --- The document ----------------------------------------------------------------------

std::string JobTag(const standin::Art* art, const char* key)
{
    auto it = art->tags.find(key);
    return it == art->tags.end() ? "" : it->second;
}

const standin::Layer* JobDataLayer(const standin::Document& doc)
{
    for (const standin::Layer* layer : doc.TopLayers())
        if (JobTag(layer->group, "QPF_CG_LayerType") == "MorvexCAD")
            return layer;
    return nullptr;
}

void JobDieBounds(const standin::Art* art, AIRealRect* r)
{
    for (const standin::Art* child = art->firstChild; child; child = child->next) {
        AIRealRect own;
        if (JobTag(child, "QPF_CG_MvdType") == "die" && standin::ArtBounds(child, nullptr, &own)) {
            r->left = std::min(r->left, own.left);
            r->right = std::max(r->right, own.right);
            r->bottom = std::min(r->bottom, own.bottom);
            r->top = std::max(r->top, own.top);
        }
        JobDieBounds(child, r);
    }
}

struct DocumentFacts {
    bool read = false;
    std::string placedPath;
    int tagsAddedToViewer = 0;
    bool viewerListens = false;
    std::vector<std::pair<uint32_t, AIRealRect>> artwork;  // fill and anchors' bounds of the artwork paths
};

// The placed design against the folded file's import stream, and the
// artwork layer as the job drew it.
void CheckDocument(standin::Host& host, const std::string& folded, DocumentFacts* facts)
{
    standin::Document* doc = standin::CurrentDocument(host);
    ASSERT_NE(nullptr, doc);
    const standin::Layer* data = JobDataLayer(*doc);
    ASSERT_NE(nullptr, data);
    facts->read = true;
    facts->placedPath = JobTag(data->group, "QPF_CG_MvdSpec");
    AIRealRect die{1e30, -1e30, -1e30, 1e30};
    for (const standin::Layer* layer : doc->TopLayers())
        JobDieBounds(layer->group, &die);
    const double originX = die.left + std::stod(JobTag(data->group, "QPF_CG_MvdOriginX"));
    const double originY = die.top + std::stod(JobTag(data->group, "QPF_CG_MvdOriginY"));
    ASSERT_FALSE(importtest::StreamRuns(folded).empty());
    importtest::ExpectLayersFollowStream(folded, originX, originY, [data](const std::string& title) {
        for (const standin::Layer* sublayer : data->sublayers)
            if (sublayer->title == title)
                return sublayer;
        return static_cast<const standin::Layer*>(nullptr);
    });
    const standin::Layer* artwork = doc->FindLayer("Artwork");
    ASSERT_NE(nullptr, artwork);
    for (const standin::Art* art = artwork->group->firstChild; art; art = art->next) {
        AIRealRect bounds{};
        if (standin::ArtBounds(art, nullptr, &bounds))
            facts->artwork.push_back({art->fillRgb, bounds});
    }
    for (const standin::BroadcastEvent& sent : host.BroadcastLog())
        facts->tagsAddedToViewer += sent.type == "Kelvra Box Tags Added";
    for (const standin::NotifierInfo& n : host.Notifiers())
        facts->viewerListens =
            facts->viewerListens || (n.plugin == "KelvraPlyview3D" && n.type == "Kelvra Box Tags Added");
}

// --- Pictures ---------------------------------------------------------------------------

struct RgbImage {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;  // 3 bytes a pixel, top row first
    const uint8_t* At(uint32_t x, uint32_t y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

RgbImage ReadTiffPixels(const std::string& path, uint16_t* bits, uint16_t* samples)
{
    RgbImage image;
    TIFFSetWarningHandler(nullptr);
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (!tiff)
        return image;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &image.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &image.height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    std::vector<uint32_t> raster(size_t(image.width) * image.height);
    if (TIFFReadRGBAImageOriented(tiff, image.width, image.height, raster.data(), ORIENTATION_TOPLEFT, 0)) {
        image.rgb.resize(raster.size() * 3);
        for (size_t i = 0; i < raster.size(); ++i) {
            image.rgb[3 * i] = TIFFGetR(raster[i]);
            image.rgb[3 * i + 1] = TIFFGetG(raster[i]);
            image.rgb[3 * i + 2] = TIFFGetB(raster[i]);
        }
    }
    TIFFClose(tiff);
    return image;
}

RgbImage ReadPngPixels(const std::string& path)
{
    RgbImage image;
    png_image png;
    memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return image;
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(png));
    if (png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
        image.width = png.width;
        image.height = png.height;
        image.rgb = std::move(pixels);
    } else {
        png_image_free(&png);
    }
    return image;
}

// The channel over twice each other channel.
bool Dominant(const uint8_t* p, int channel)
{
    return p[channel] > 2 * p[(channel + 1) % 3] && p[channel] > 2 * p[(channel + 2) % 3];
}

// The middle (centroid) of the pixels where the channel dominates; false
// when there are fewer than `least`.
bool DominantMiddle(const RgbImage& image, int channel, size_t least, uint32_t* x, uint32_t* y)
{
    double sumX = 0, sumY = 0;
    size_t count = 0;
    for (uint32_t row = 0; row < image.height; ++row)
        for (uint32_t column = 0; column < image.width; ++column)
            if (Dominant(image.At(column, row), channel)) {
                sumX += column;
                sumY += row;
                ++count;
            }
    if (count < least)
        return false;
    *x = uint32_t(sumX / double(count));
    *y = uint32_t(sumY / double(count));
    return true;
}

uint32_t RgbAt(const RgbImage& image, uint32_t x, uint32_t y)
{
    const uint8_t* p = image.At(x, y);
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

void ExpectCornersAre(const RgbImage& image, uint32_t rgb, const std::string& what)
{
    ASSERT_GT(image.width, 0u);
    const uint32_t w = image.width - 1, h = image.height - 1;
    const uint32_t corners[4][2] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
    for (const auto& c : corners)
        EXPECT_EQ(rgb, RgbAt(image, c[0], c[1])) << what << " corner " << c[0] << ", " << c[1];
}

// --- Where the export's camera sees the front and top panels ----------------------

// A panel of the carton rebuilt from the folded file, as the export's
// camera sees it: where its middle falls in the picture, and whether its
// outside faces the camera.
struct SeenPanel {
    bool found = false, facing = false;
    double x = 0, y = 0;
};

// The export draws the viewer's levelled carton turned upright, from the
// yaw, pitch and field of view of the palette's camera, fitted to the
// turned model's bounding sphere; the panel is the one whose flat layout
// (texture coordinates, design millimetres) has its middle inside `flat`.
std::vector<SeenPanel> SeePanels(const std::string& folded, double yaw, double pitch, double fov, int width,
                                 int height, const std::vector<AIRealRect>& flat)
{
    std::vector<SeenPanel> seen(flat.size());
    bool hasBase = false, opened = false;
    int32_t code = 0;
    std::unique_ptr<D3_Carton> carton(
        BuildCartonFromBoxFile(folded.c_str(), hasBase, opened, code, QX_FoldEngineCalls()));
    if (!carton)
        return seen;
    double tilt = 0;
    carton->LevelUpVector(tilt);
    D3_Vector u = carton->upVector;
    std::unique_ptr<D3_Solid> upright(carton->Clone(false));
    if (!(u.x == 0 && u.y == 1 && u.z == 0)) {
        const D3_Vector yAxis{0, 1, 0};
        D3_Vector a = (u.x == 0 && u.y == -1 && u.z == 0) ? D3_Vector{1, 0, 0} : D3_CrossProduct(u, yAxis);
        a = (1 / std::sqrt(D3_Dot(a, a))) * a;
        if (a.x < 0)
            a = -1.0 * a;
        const D3_Vector b = D3_CrossProduct(a, u);
        upright->Transform(D3_Matrix(a.x, a.y, a.z, u.x, u.y, u.z, b.x, b.y, b.z), D3_Vector{0, 0, 0});
        upright->upVector = yAxis;
    }
    D3_EulerCamera camera(width, height, fov);
    camera.SetAngles(yaw, pitch);
    D3_Vector centre;
    double radius = 0;
    upright->GetBoundingSphere(centre, radius);
    camera.SetTarget(centre, radius, true);
    camera.up = D3_Vector{0, 1, 0};
    D3_Vector eye, right, up, back;
    camera.GetFrame(eye, right, up, back);
    for (D3_Surface* surface : upright->surfaces) {
        double su = 0, sv = 0, area = 0;
        D3_Vector middle{0, 0, 0}, normal{0, 0, 0};
        for (int32_t i = 0; i < surface->triangleCount; ++i) {
            const D3_Triangle* t = surface->GetTriangle(i);
            if (!t || !t->IsSet())
                continue;
            const double w = t->GetArea();
            su += w * (t->a->u + t->b->u + t->c->u) / 3;
            sv += w * (t->a->v + t->b->v + t->c->v) / 3;
            middle = middle + (w / 3) * (t->a->position + t->b->position + t->c->position);
            normal = normal + w * t->normal;
            area += w;
        }
        if (area <= 0)
            continue;
        su /= area;
        sv /= area;
        middle = (1 / area) * middle;
        for (size_t k = 0; k < flat.size(); ++k) {
            if (su < flat[k].left || su > flat[k].right || sv < flat[k].bottom || sv > flat[k].top)
                continue;
            seen[k].found = true;
            // The outside is the side the face normal points to.
            seen[k].facing = D3_Dot(normal, eye - middle) > 0;
            camera.ProjectToPixel(middle, seen[k].x, seen[k].y);
        }
    }
    return seen;
}

// The yaw, pitch and field of view the export dialog showed.
bool LoggedViewAngles(const std::string& log, double* yaw, double* pitch, double* fov)
{
    const size_t at = log.find("view angle: yaw ");
    return at != std::string::npos &&
           sscanf(log.c_str() + at, "view angle: yaw %lf, pitch %lf, perspective %lf", yaw, pitch, fov) == 3;
}

// --- The U3D file against the carton rebuilt from the folded file ------------------

void CheckU3D(const std::string& u3d, const std::string& folded)
{
    const u3dtest::Walk walk = u3dtest::walkFile(u3dtest::readWholeFile(u3d));
    for (const std::string& error : walk.errors)
        ADD_FAILURE() << u3d << ": " << error;
    EXPECT_EQ(1u, walk.nodes.count("Plyview 3D Camera"));
    EXPECT_EQ(1u, walk.nodes.count("Plyview 3D Object"));
    auto outside = walk.nodes.find("Outside");
    ASSERT_NE(walk.nodes.end(), outside);
    auto mesh = walk.meshes.find(outside->second.resource);
    ASSERT_NE(walk.meshes.end(), mesh);

    bool hasBase = false, opened = false;
    int32_t code = 0;
    std::unique_ptr<D3_Carton> carton(
        BuildCartonFromBoxFile(folded.c_str(), hasBase, opened, code, QX_FoldEngineCalls()));
    ASSERT_NE(nullptr, carton);
    ASSERT_TRUE(carton->CanMakeArtifactFreeCopy());
    std::unique_ptr<D3_Solid> clean(carton->MakeArtifactFreeCopy(true, 10));
    ASSERT_NE(nullptr, clean);
    // The default export avoids artifacts: its outside takes the triangles
    // of the artifact-free copy whose front is visible.
    uint32_t visible = 0;
    for (D3_Surface* surface : clean->surfaces)
        for (int32_t i = 0; i < surface->triangleCount; ++i)
            visible += surface->IsVisible(surface->GetTriangle(i), false);
    EXPECT_EQ(visible, mesh->second.faceCount);

    // Positions in metres, within the folded box's extent.
    double low[3] = {1e30, 1e30, 1e30}, high[3] = {-1e30, -1e30, -1e30};
    for (int32_t i = 0; i < carton->GetVertexCount(false); ++i) {
        const D3_Vector& p = carton->GetVertex(i)->position;
        const double c[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; ++k) {
            low[k] = std::min(low[k], c[k]);
            high[k] = std::max(high[k], c[k]);
        }
    }
    const double diagonalMetres = std::sqrt(std::pow(high[0] - low[0], 2) + std::pow(high[1] - low[1], 2) +
                                            std::pow(high[2] - low[2], 2)) /
                                  1000;
    const std::vector<float>& positions = mesh->second.positions;
    ASSERT_FALSE(positions.empty());
    for (size_t i = 0; i + 2 < positions.size(); i += 3)
        for (size_t j = 0; j + 2 < positions.size(); j += 3) {
            const double apart = std::sqrt(std::pow(positions[i] - positions[j], 2) +
                                           std::pow(positions[i + 1] - positions[j + 1], 2) +
                                           std::pow(positions[i + 2] - positions[j + 2], 2));
            ASSERT_LE(apart, diagonalMetres + 1e-5) << "positions " << i / 3 << " and " << j / 3;
        }
}

// The job's designs keep well clear of the fold's work bounds: folded again
// here (the plug-ins' engines keep their own counts), each uses less than a
// tenth of every bound. The two files are every design the job folds: the
// preview's is the one saved as box.box, and the viewer loads the folded one.
void ExpectWithinATenthOfEveryBound(const std::string& path)
{
    double fractions[WORK_BOUND_KINDS];
    workBoundTakeFractions(fractions);
    FoldSession session;
    foldInit(&session);
    ASSERT_EQ(1, foldOpen(&session, BOX_DESIGN_KEY, path.c_str())) << path;
    EXPECT_EQ(0, foldCompute(&session)) << path;
    foldCleanup(&session);
    workBoundTakeFractions(fractions);
    std::string used;
    for (int k = 0; k < WORK_BOUND_KINDS; ++k) {
        char figure[64];
        snprintf(figure, sizeof figure, " %s %.5f", workBoundName(WorkBoundKind(k)), fractions[k]);
        used += figure;
        EXPECT_LT(fractions[k], 0.1) << path << ": " << workBoundName(WorkBoundKind(k));
    }
    printf("%s: used fractions of the work bounds:%s\n", path.c_str(), used.c_str());
}

// --- The run -------------------------------------------------------------------------------

struct JobResult {
    int code = -1;
    std::string log;
    DocumentFacts document;
};

JobResult RunInProcess(int version, const JobFolder& folder)
{
    JobResult result;
    mainjob::Options options;
    options.hostVersion = version;
    options.out = folder.Out();
    options.plugins = JobPlugins(version);
    const std::string folded = folder.File("box_folded.box");
    options.beforeQuit = [&result, folded](standin::Host& host) {
        CheckDocument(host, folded, &result.document);
    };
    char* text = nullptr;
    size_t size = 0;
    FILE* log = open_memstream(&text, &size);
    result.code = mainjob::Run(options, log);
    fclose(log);
    result.log.assign(text, size);
    free(text);
    return result;
}

class MainJob : public ::testing::TestWithParam<int> {};

TEST_P(MainJob, EveryOutputReadsBackAsTheRunMadeIt)
{
    const int version = GetParam();
    JobFolder folder;
    const JobResult run = RunInProcess(version, folder);
    ASSERT_EQ(0, run.code) << run.log;

    // The log: every step, and the files as the folder holds them.
    for (int step = 1; step <= 7; ++step)
        EXPECT_NE(std::string::npos, run.log.find("step " + std::to_string(step) + " done in ")) << step;
    EXPECT_NE(std::string::npos, run.log.find("step 8: the files written"));
    EXPECT_EQ(std::string::npos, run.log.find("failed"));
    const std::map<std::string, long long> files = FolderFiles(folder);
    EXPECT_EQ(6u, files.size());
    EXPECT_EQ(files, ListedFiles(run.log));

    // The two box design files: the same die, element by element; the
    // folded one with the wizard's angle on every fold.
    const std::string box = folder.File("box.box"), folded = folder.File("box_folded.box");
    ExpectPlainBoxFile(box);
    ExpectPlainBoxFile(folded);
    const crevotest::ReadBack flat = crevotest::ReadBoxFile(box), bent = crevotest::ReadBoxFile(folded);
    ASSERT_TRUE(flat.opened && bent.opened);
    ASSERT_EQ(flat.elements.size(), bent.elements.size());
    EXPECT_FALSE(flat.elements.empty());
    for (size_t i = 0; i < flat.elements.size(); ++i) {
        EXPECT_EQ(flat.elements[i].kind, bent.elements[i].kind) << i;
        EXPECT_EQ(flat.elements[i].lineType, bent.elements[i].lineType) << i;
        for (int k = 0; k < 8; ++k)
            EXPECT_NEAR(flat.elements[i].p[k], bent.elements[i].p[k], 0.005) << "element " << i;
    }
    ExpectFolds(box, 90);
    ExpectFolds(folded, 180 - kJobAngle);
    ExpectWithinATenthOfEveryBound(box);
    ExpectWithinATenthOfEveryBound(folded);

    // The document: the folded file placed (its paths follow the file's
    // import stream, checked inside the run), both announced to the viewer,
    // the artwork as drawn.
    ASSERT_TRUE(run.document.read);
    EXPECT_EQ(folded, run.document.placedPath);
    EXPECT_TRUE(run.document.viewerListens);
    EXPECT_EQ(2, run.document.tagsAddedToViewer);
    size_t announced = 0;
    for (size_t at = run.log.find("notification \"Kelvra Box Tags Added\" to KelvraPlyview3D");
         at != std::string::npos;
         at = run.log.find("notification \"Kelvra Box Tags Added\" to KelvraPlyview3D", at + 1))
        ++announced;
    EXPECT_EQ(2u, announced);
    ASSERT_EQ(2u, run.document.artwork.size());
    EXPECT_EQ(0xFF0000u, run.document.artwork[0].first);
    EXPECT_EQ(0x0000FFu, run.document.artwork[1].first);
    const double mm = 72 / 25.4;
    EXPECT_NEAR(kJobWidth * mm, run.document.artwork[0].second.right - run.document.artwork[0].second.left,
                1e-3);
    EXPECT_NEAR(kJobHeight * mm, run.document.artwork[0].second.top - run.document.artwork[0].second.bottom,
                1e-3);
    EXPECT_NEAR(kJobDepth * mm, run.document.artwork[1].second.top - run.document.artwork[1].second.bottom,
                1e-3);

    // The TIFF: tiffinfo reads it; 800 pixels square, 8 bits a sample; the
    // front panel, which faces the export's camera, red; corners white.
    const std::string tif = folder.File("box.tif");
    EXPECT_EQ(0, WEXITSTATUS(system(("tiffinfo '" + tif + "' > /dev/null 2>&1").c_str())));
    uint16_t bits = 0, samples = 0;
    const RgbImage tiff = ReadTiffPixels(tif, &bits, &samples);
    ASSERT_EQ(800u, tiff.width);
    ASSERT_EQ(800u, tiff.height);
    EXPECT_EQ(8, bits);
    ASSERT_FALSE(tiff.rgb.empty()) << "libtiff reads every pixel";
    double yaw = 0, pitch = 0, fov = 0;
    ASSERT_TRUE(LoggedViewAngles(run.log, &yaw, &pitch, &fov)) << run.log;
    // The front and top panels in the flat layout of the job's net (the
    // base hung from the left side), design millimetres.
    const double w = kJobWidth, h = kJobHeight, d = kJobDepth;
    const std::vector<AIRealRect> flatPanels = {{d + h, w + h, d + h + w, w},
                                                {d + h, w + h + d, d + h + w, w + h}};
    const std::vector<SeenPanel> seen = SeePanels(folded, yaw, pitch, fov, 800, 800, flatPanels);
    int facing = 0;
    for (size_t k = 0; k < seen.size(); ++k) {
        const int channel = k == 0 ? 0 : 2;  // front red, top blue
        ASSERT_TRUE(seen[k].found) << "panel " << k;
        if (!seen[k].facing)
            continue;
        ++facing;
        const uint32_t px = uint32_t(seen[k].x), py = uint32_t(seen[k].y);
        ASSERT_LT(px, 800u);
        ASSERT_LT(py, 800u);
        EXPECT_TRUE(Dominant(tiff.At(px, py), channel)) << "panel " << k << " at " << px << ", " << py;
    }
    EXPECT_GE(facing, 1) << "the front or the top faces the export's camera";
    ExpectCornersAre(tiff, 0xFFFFFF, "box.tif");

    CheckU3D(folder.File("box.u3d"), folded);

    // The pictures against their references, with probes.
    const std::string view = folder.File("view3d.png");
    const testsupport::ImageCheck viewCheck =
        testsupport::CompareWithReference(view, JobReference("view3d.png"));
    EXPECT_TRUE(viewCheck.ok) << viewCheck.message;
    const RgbImage carton = ReadPngPixels(view);
    ASSERT_GT(carton.width, 0u);
    uint32_t x = 0, y = 0;
    ASSERT_TRUE(DominantMiddle(carton, 0, 200, &x, &y)) << "the red front panel in the carton view";
    EXPECT_TRUE(Dominant(carton.At(x, y), 0));
    // The palette draws the levelled carton with its up vector as the
    // camera's up: the same view as of the upright copy, at the view's size.
    const std::vector<SeenPanel> inView =
        SeePanels(folded, yaw, pitch, fov, int(carton.width), int(carton.height), flatPanels);
    int facingInView = 0;
    for (size_t k = 0; k < inView.size(); ++k) {
        if (!inView[k].found || !inView[k].facing)
            continue;
        ++facingInView;
        const uint32_t px = uint32_t(inView[k].x), py = uint32_t(inView[k].y);
        ASSERT_LT(px, carton.width);
        ASSERT_LT(py, carton.height);
        EXPECT_TRUE(Dominant(carton.At(px, py), k == 0 ? 0 : 2))
            << "panel " << k << " at " << px << ", " << py;
    }
    EXPECT_GE(facingInView, 1) << "the front or the top faces the palette's camera";
    EXPECT_EQ(0xFFFFFFu, RgbAt(carton, carton.width - 2, 1)) << "the view's background";

    const std::string window = folder.File("document.png");
    const RgbImage document = ReadPngPixels(window);
    ASSERT_EQ(320u, document.width);
    ASSERT_EQ(240u, document.height);
    const testsupport::ImageCheck windowCheck =
        testsupport::CompareWithReference(window, JobReference("document.png"));
    EXPECT_TRUE(windowCheck.ok) << windowCheck.message;
    ExpectCornersAre(document, kWindowBackground, "document.png");
    // The double-clicked panel fitted into the window, in the artwork's red;
    // the die lines over it in their line type's colour, not the grey of
    // unpainted paths.
    size_t red = 0, grey = 0, lines = 0;
    for (uint32_t row = 0; row < document.height; ++row)
        for (uint32_t column = 0; column < document.width; ++column) {
            const uint32_t rgb = RgbAt(document, column, row);
            red += Dominant(document.At(column, row), 0);
            grey += rgb == kWindowPathGrey;
            lines += rgb != kWindowBackground && !Dominant(document.At(column, row), 0);
        }
    EXPECT_GT(red, size_t(document.width) * document.height / 4) << "the red front panel";
    EXPECT_GT(lines, 200u) << "the die lines";
    EXPECT_EQ(0u, grey) << "every die line is painted";
}

INSTANTIATE_TEST_SUITE_P(Hosts, MainJob, ::testing::Values(15, 13));

// standin-host with the arguments, its output and errors as one text (the
// output alone without `withErrors`); the exit code in `code` (-1 when it
// did not exit).
std::string RunProgram(const std::string& arguments, int* code, bool withErrors = true)
{
    const std::string command =
        std::string(KV_STANDIN_HOST) + " " + arguments + (withErrors ? " 2>&1" : " 2>/dev/null");
    std::string log;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return log;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        log.append(buffer, n);
    const int status = pclose(pipe);
    *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return log;
}

// The program itself, twice into the same folder: both runs list the same
// files, the sanitizers report nothing, and the exports are the same as the
// in-process run's (the same U3D bytes, the same TIFF pixels).
TEST(MainJobProgram, TwoRunsWriteTheSameFiles)
{
    JobFolder program, inProcess;
    ASSERT_EQ(0, RunInProcess(15, inProcess).code);
    std::string logs[2];
    for (std::string& log : logs) {
        int code = -1;
        log = RunProgram("--main-job '" + program.Out() + "' '" + JobPlugins(15) + "'", &code);
        EXPECT_EQ(0, code) << log;
        // The sanitizers of the test tree say nothing.
        EXPECT_EQ(std::string::npos, log.find("runtime error")) << log;
        EXPECT_EQ(std::string::npos, log.find("Sanitizer")) << log;
    }
    EXPECT_EQ(ListedFiles(logs[0]), ListedFiles(logs[1]));
    EXPECT_EQ(FolderFiles(program), ListedFiles(logs[1]));
    EXPECT_EQ(JobFileBytes(inProcess.File("box.u3d")), JobFileBytes(program.File("box.u3d")));
    uint16_t bits = 0, samples = 0;
    EXPECT_EQ(ReadTiffPixels(inProcess.File("box.tif"), &bits, &samples).rgb,
              ReadTiffPixels(program.File("box.tif"), &bits, &samples).rgb);
}

// The job run in process with its log kept; the exit code in `code`.
std::string RunJobLogged(const mainjob::Options& options, int* code)
{
    char* text = nullptr;
    size_t size = 0;
    FILE* log = open_memstream(&text, &size);
    *code = mainjob::Run(options, log);
    fclose(log);
    std::string printed(text, size);
    free(text);
    return printed;
}

// The host-15 job into `out`.
std::string RunJobInProcess(const std::string& out, int* code)
{
    mainjob::Options options;
    options.out = out;
    options.plugins = JobPlugins(15);
    return RunJobLogged(options, code);
}

// A folder holding a file the job does not write is left as it is.
TEST(MainJobProgram, AForeignFileInTheOutputFolderStopsTheRunBeforeAnything)
{
    JobFolder folder;
    mkdir(folder.Out().c_str(), 0755);
    const std::string mine = folder.Out() + "/notes.txt";
    FILE* f = fopen(mine.c_str(), "w");
    ASSERT_NE(nullptr, f);
    fputs("keep me", f);
    fclose(f);
    int code = -1;
    const std::string printed = RunJobInProcess(folder.Out(), &code);
    EXPECT_EQ(2, code);
    EXPECT_NE(std::string::npos, printed.find("notes.txt")) << printed;
    EXPECT_EQ("keep me", JobFileBytes(mine));
    remove(mine.c_str());
}

bool Exists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// An entry of the output folder with an output's name that is not a file
// is named for what it is and left as it is: never followed, never
// removed; the run stops before anything (exit 2).
TEST(MainJobProgram, AFolderOrALinkWithAnOutputsNameStopsTheRun)
{
    JobFolder folder;
    ASSERT_EQ(0, mkdir(folder.Out().c_str(), 0755));
    const std::string elsewhere = folder.Out() + "-elsewhere";
    FILE* f = fopen(elsewhere.c_str(), "w");
    ASSERT_NE(nullptr, f);
    fputs("someone's", f);
    fclose(f);
    const struct {
        const char* name;
        bool link;
        const char* says;
    } cases[] = {
        {"box.box", false, "holds a folder named \"box.box\", where the main job writes a file"},
        {"box.tif", true, "holds a symbolic link named \"box.tif\", where the main job writes a file"},
    };
    for (const auto& c : cases) {
        const std::string path = folder.File(c.name);
        ASSERT_EQ(0, c.link ? symlink(elsewhere.c_str(), path.c_str()) : mkdir(path.c_str(), 0755)) << c.name;
        int code = -1;
        const std::string printed = RunJobInProcess(folder.Out(), &code);
        EXPECT_EQ(2, code) << printed;
        EXPECT_NE(std::string::npos, printed.find(c.says)) << printed;
        EXPECT_EQ(std::string::npos, printed.find("step 1")) << printed;
        EXPECT_TRUE(Exists(path)) << c.name;
        EXPECT_EQ("someone's", JobFileBytes(elsewhere));
        c.link ? unlink(path.c_str()) : rmdir(path.c_str());
    }
    remove(elsewhere.c_str());
}

// The output folder given as a link to a folder is followed, and a safe
// save's temporary file there (a killed run's leftover) is the job's own:
// removed, and the run goes on.
TEST(MainJobProgram, ALinkedOutputFolderAndASavesLeftoverAreTheJobsOwn)
{
    JobFolder folder;
    const std::string real = folder.Out() + "-real";
    ASSERT_EQ(0, mkdir(real.c_str(), 0755));
    ASSERT_EQ(0, symlink(real.c_str(), folder.Out().c_str()));
    const std::string leftover = real + "/" + kSafeSaveTemporaryPrefix + "Ab3xQ9" + kSafeSaveTemporarySuffix;
    ASSERT_TRUE(safeSaveIsTemporaryName(leftover.substr(real.size() + 1).c_str()));
    FILE* f = fopen(leftover.c_str(), "w");
    ASSERT_NE(nullptr, f);
    fputs("half a picture", f);
    fclose(f);
    int code = -1;
    const std::string printed = RunJobInProcess(folder.Out(), &code);
    EXPECT_EQ(0, code) << printed;
    EXPECT_NE(std::string::npos, printed.find(folder.Out() + " is a symbolic link to a folder")) << printed;
    EXPECT_FALSE(Exists(leftover));
    for (const char* name : mainjob::kOutputFiles) {
        struct stat info;
        ASSERT_EQ(0, stat((real + "/" + name).c_str(), &info)) << name;
        // Every file as a new file of the user's: 0666 under the umask.
        const mode_t mask = umask(022);
        umask(mask);
        EXPECT_EQ(0666 & ~mask, info.st_mode & 0777) << name;
        remove((real + "/" + name).c_str());
    }
    unlink(folder.Out().c_str());
    rmdir(real.c_str());
}

// Interrupted while a picture is half written (the safe save's write raises
// the signal): SIGTERM leaves no temporary file in the output folder and
// removes the run's temporary folder; after SIGKILL, which cannot be
// caught, the next run into the same folder succeeds and removes the
// killed run's temporary folder. A run that is still on keeps its own.
class MainJobInterrupted : public ::testing::Test {
protected:
    // Fixed places, made afresh: the death tests run their statement in a
    // new run of this program, which must find the same folders.
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        base = std::string(KV_MAINJOB_WORK_DIR) + "/main-job-interrupted";
        out = base + "/out";
        temporary = base + "/tmp";
        // The held run of a test finds the folders its test made.
        held = getenv("KV_MAINJOB_HELD") != nullptr;
        if (!held) {
            mainjob::RemoveInFlight(nullptr, base.c_str());
            ASSERT_EQ(0, mkdir(base.c_str(), 0755));
            ASSERT_EQ(0, mkdir(temporary.c_str(), 0755));
        }
        const char* before = getenv("TMPDIR");
        hadTmpdir = before != nullptr;
        oldTmpdir = before ? before : "";
        setenv("TMPDIR", temporary.c_str(), 1);
    }
    void TearDown() override
    {
        hadTmpdir ? setenv("TMPDIR", oldTmpdir.c_str(), 1) : unsetenv("TMPDIR");
        if (!held)
            mainjob::RemoveInFlight(nullptr, base.c_str());
    }
    // In the child: the first write of a safe save sends the signal.
    static void RunUntilSignal(const std::string& out, int signal)
    {
        static int sent;
        sent = signal;
        static SafeSaveOps ops = *safeSaveSystemOps();
        ops.write = [](int fd, const void* data, size_t count) -> ssize_t {
            raise(sent);
            return safeSaveSystemOps()->write(fd, data, count);
        };
        safeSaveSetOps(&ops);
        int code = -1;
        RunJobInProcess(out, &code);
        exit(code);
    }
    std::vector<std::string> Entries(const std::string& path)
    {
        std::vector<std::string> names;
        if (DIR* dir = opendir(path.c_str())) {
            while (dirent* entry = readdir(dir))
                if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
                    names.push_back(entry->d_name);
            closedir(dir);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string base, out, temporary, oldTmpdir;
    bool hadTmpdir = false, held = false;
};

TEST_F(MainJobInterrupted, SigtermCleansUpAndSigkillLeavesWhatTheNextRunRemoves)
{
    EXPECT_EXIT(RunUntilSignal(out, SIGTERM), ::testing::KilledBySignal(SIGTERM), "");
    // The two box files written before the picture, nothing half written;
    // the temporary folder as it was.
    EXPECT_EQ((std::vector<std::string>{"box.box", "box_folded.box"}), Entries(out));
    EXPECT_TRUE(Entries(temporary).empty());

    EXPECT_EXIT(RunUntilSignal(out, SIGKILL), ::testing::KilledBySignal(SIGKILL), "");
    bool leftover = false;
    for (const std::string& name : Entries(out))
        leftover = leftover || safeSaveIsTemporaryName(name.c_str());
    EXPECT_TRUE(leftover) << "the picture's temporary file stays after SIGKILL";
    int code = -1;
    const std::string printed = RunJobInProcess(out, &code);
    EXPECT_EQ(0, code) << printed;
    std::vector<std::string> outputs(std::begin(mainjob::kOutputFiles), std::end(mainjob::kOutputFiles));
    std::sort(outputs.begin(), outputs.end());
    EXPECT_EQ(outputs, Entries(out));
    // The killed run's temporary folder, and this run's, are gone.
    EXPECT_EQ(std::vector<std::string>{}, Entries(temporary));

    // Killed runs one after another: each removes the folder of the one
    // before, and leaves its own.
    for (int run = 0; run < 3; ++run)
        EXPECT_EXIT(RunUntilSignal(out, SIGKILL), ::testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(1u, Entries(temporary).size());
    // Folders of runs killed long ago, with what they held, go too; what
    // else the temporary folder holds stays.
    for (int run = 0; run < 2; ++run) {
        std::string pattern = temporary + "/kv-main-job.XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        ASSERT_EQ(0, mkdir((pattern + "/Temporary Items").c_str(), 0755));
        FILE* f = fopen((pattern + "/Temporary Items/tmp0.box").c_str(), "w");
        ASSERT_NE(nullptr, f);
        fclose(f);
    }
    EXPECT_EQ(3u, Entries(temporary).size());
    for (const char* name : {"kv-main-job.notes", "kv-main-job"}) {
        FILE* f = fopen((temporary + "/" + name).c_str(), "w");
        ASSERT_NE(nullptr, f);
        fclose(f);
    }
    ASSERT_EQ(0, mkdir((temporary + "/kv-main-job.kept").c_str(), 0755));
    ASSERT_EQ(0, symlink(base.c_str(), (temporary + "/kv-main-job.alink").c_str()));
    const std::string again = RunJobInProcess(out, &code);
    EXPECT_EQ(0, code) << again;
    EXPECT_EQ((std::vector<std::string>{"kv-main-job", "kv-main-job.alink", "kv-main-job.kept",
                                        "kv-main-job.notes"}),
              Entries(temporary));
    EXPECT_EQ((std::vector<std::string>{"out", "tmp"}), Entries(base)) << "the link was not followed";
    EXPECT_EQ(6u, Entries(out).size());
}

// A run that is still on keeps its temporary folder while another run goes
// from start to end. The run held before it quits is this test in a new
// run of this program (a forked copy of a process that has run the job may
// hang in the graphics library's threads): it says it is held by making
// the file "held" and goes on once the file "release" is there.
TEST_F(MainJobInterrupted, ARunThatIsStillOnKeepsItsTemporaryFolder)
{
    if (getenv("KV_MAINJOB_HELD")) {
        mainjob::Options options;
        options.out = out;
        options.plugins = JobPlugins(15);
        const std::string held = base + "/held", release = base + "/release";
        options.beforeQuit = [&](standin::Host&) {
            fclose(fopen(held.c_str(), "w"));
            for (int i = 0; i < 6000 && !Exists(release); ++i)
                usleep(50000);
        };
        int code = -1;
        const std::string printed = RunJobLogged(options, &code);
        EXPECT_EQ(0, code) << printed;
        return;
    }
    // Everything made before the fork: the child only calls exec.
    std::vector<char*> environment;
    for (char** e = environ; *e; ++e)
        environment.push_back(*e);
    char heldMode[] = "KV_MAINJOB_HELD=1";
    environment.push_back(heldMode);
    environment.push_back(nullptr);
    char program[] = "test_main_job";
    char filter[] = "--gtest_filter=MainJobInterrupted.ARunThatIsStillOnKeepsItsTemporaryFolder";
    char* arguments[] = {program, filter, nullptr};
    const pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
        execve("/proc/self/exe", arguments, environment.data());
        _exit(127);
    }
    for (int i = 0; i < 6000 && !Exists(base + "/held"); ++i)
        usleep(50000);
    ASSERT_TRUE(Exists(base + "/held"));
    const std::vector<std::string> live = Entries(temporary);
    ASSERT_EQ(1u, live.size());
    EXPECT_EQ(0u, live[0].find("kv-main-job."));
    const std::vector<std::string> itsFiles = Entries(temporary + "/" + live[0]);

    int code = -1;
    const std::string printed = RunJobInProcess(base + "/second", &code);
    EXPECT_EQ(0, code) << printed;
    EXPECT_EQ(live, Entries(temporary)) << "the live run's folder stays; the second run's is gone";
    EXPECT_EQ(itsFiles, Entries(temporary + "/" + live[0]));

    fclose(fopen((base + "/release").c_str(), "w"));
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(std::vector<std::string>{}, Entries(temporary));
}

// The host-13 plug-ins in host 15: each refuses to start, and the host
// says which host its folder was built for beside the code main returned.
TEST(MainJobProgram, PlugInsOfAnotherHostSayWhichHostTheyWereBuiltFor)
{
    JobFolder folder;
    mainjob::Options options;
    options.out = folder.Out();
    options.plugins = JobPlugins(13);
    int code = -1;
    const std::string printed = RunJobLogged(options, &code);
    EXPECT_EQ(1, code);
    EXPECT_NE(std::string::npos,
              printed.find(
                  "load KelvraPlyview3D: 0x53214664 'S!Fd' (not loaded) built for host 13, this host is 15"))
        << printed;
    EXPECT_NE(std::string::npos,
              printed.find("step 1 failed: KelvraPlyview3D did not load (0x53214664 'S!Fd', "
                           "built for host 13, this host is 15)"))
        << printed;
}

// The box and angle options: three sizes from 0.1 to 5000 mm, an angle
// from -180 to 180; anything else leaves the options as they were.
TEST(MainJobOptions, BoxAndAngleTexts)
{
    struct {
        const char* box;
        bool taken;
    } boxes[] = {{"60,40,100", true},    {"0.1,5000,2.5", true},
                 {"60,40", false},       {"60,40,100,", false},
                 {"0.05,40,100", false}, {"60,40,5001", false},
                 {"a,b,c", false},       {"60,,100", false},
                 {"60,40,1e400", false}, {"", false}};
    for (const auto& row : boxes) {
        mainjob::Options options;
        EXPECT_EQ(row.taken, mainjob::ParseBox(row.box, &options)) << row.box;
        if (!row.taken) {
            EXPECT_EQ(60, options.width) << row.box;
        }
    }
    mainjob::Options sized;
    ASSERT_TRUE(mainjob::ParseBox("0.1,5000,2.5", &sized));
    EXPECT_EQ(0.1, sized.width);
    EXPECT_EQ(5000, sized.height);
    EXPECT_EQ(2.5, sized.depth);
    struct {
        const char* angle;
        bool taken;
    } angles[] = {{"80", true},   {"-180", true}, {"180", true}, {"180.5", false},
                  {"nan", false}, {"", false},    {"9x", false}};
    for (const auto& row : angles) {
        mainjob::Options options;
        EXPECT_EQ(row.taken, mainjob::ParseAngle(row.angle, &options)) << row.angle;
        if (!row.taken) {
            EXPECT_EQ(80, options.angle) << row.angle;
        }
    }
    // A refusal names the option, the value and the range.
    struct {
        bool box;
        const char* text;
        const char* why;
    } refusals[] = {
        {true, "0.05,40,100", "--box \"0.05,40,100\": the width \"0.05\" is not a size from 0.1 to 5000 mm"},
        {true, "60,40,5001", "--box \"60,40,5001\": the depth \"5001\" is not a size from 0.1 to 5000 mm"},
        {true, "60,,100", "--box \"60,,100\": the height \"\" is not a size from 0.1 to 5000 mm"},
        {true, "60,40", "--box \"60,40\": needs three sizes W,H,D in millimetres, each from 0.1 to 5000"},
        {false, "180.5", "--angle \"180.5\": the folding angle must be a number of degrees from -180 to 180"},
    };
    for (const auto& row : refusals) {
        mainjob::Options options;
        std::string why;
        EXPECT_FALSE(row.box ? mainjob::ParseBox(row.text, &options, &why)
                             : mainjob::ParseAngle(row.text, &options, &why));
        EXPECT_EQ(row.why, why);
    }
}

// The program refuses a bad option before it loads or writes anything:
// exit 2, the reason on its first line, the output folder not made.
TEST(MainJobProgram, ARefusedOptionWritesNothing)
{
    JobFolder folder;
    const struct {
        std::string arguments;
        std::string reason;
    } cases[] = {
        {"--box 0.05,40,100", "standin-host: --box \"0.05,40,100\": the width \"0.05\" is not a size"},
        {"--angle 200", "standin-host: --angle \"200\": the folding angle must be a number of degrees"},
        {"--host-version 12", "standin-host: --host-version \"12\": the host version must be 13, 14 or 15"},
        {"--frob", "standin-host: unknown option \"--frob\""},
    };
    for (const auto& c : cases) {
        int code = -1;
        const std::string log = RunProgram(
            "--main-job '" + folder.Out() + "' " + c.arguments + " '" + JobPlugins(15) + "'", &code);
        EXPECT_EQ(2, code) << log;
        EXPECT_EQ(0u, log.find(c.reason)) << log;
        struct stat info;
        EXPECT_NE(0, lstat(folder.Out().c_str(), &info)) << c.arguments;
    }
}

// --help prints the usage and ends well (exit 0), before anything is
// loaded or written, wherever it stands among the other options.
TEST(MainJobProgram, HelpPrintsTheUsage)
{
    JobFolder folder;
    for (const std::string& arguments :
         {std::string("--help"), "--main-job '" + folder.Out() + "' --help '" + JobPlugins(15) + "'",
          "--main-job '" + folder.Out() + "' --box 1,2,3 '" + JobPlugins(15) + "' --help"}) {
        int code = -1;
        const std::string log = RunProgram(arguments, &code, false);
        EXPECT_EQ(0, code) << arguments << "\n" << log;
        EXPECT_EQ(0u, log.find("usage: standin-host [--host-version 13|14|15] <folder>\n")) << log;
        EXPECT_NE(std::string::npos, log.find("--main-job OUT [--box W,H,D] [--angle A] <folder>")) << log;
        EXPECT_EQ(std::string::npos, log.find("unknown option")) << log;
        struct stat info;
        EXPECT_NE(0, lstat(folder.Out().c_str(), &info)) << arguments;
    }
}

// A front panel a few pixels thin in the carton view (5000 x 40 mm beside a
// side of 100 mm): the view shows its red, but nowhere with red all round
// a point to double-click well inside it; step 7 says so, with how much
// red it saw, rather than that no turn showed the panel.
TEST(MainJobProgram, AFrontPanelTooThinToDoubleClickIsSaidSo)
{
    JobFolder folder;
    int code = -1;
    const std::string log = RunProgram(
        "--main-job '" + folder.Out() + "' --box 5000,40,100 '" + JobPlugins(15) + "'", &code);
    EXPECT_EQ(1, code) << log;
    const size_t turned = log.find("turned the view by a drag of");
    ASSERT_NE(std::string::npos, turned) << log;
    const size_t red = log.find("red ", turned);
    ASSERT_NE(std::string::npos, red) << log;
    const long redSeen = strtol(log.c_str() + red + 4, nullptr, 10);
    EXPECT_GT(redSeen, 0) << log;
    const size_t failed = log.find("step 7 failed: ");
    ASSERT_NE(std::string::npos, failed) << log;
    const std::string message = log.substr(failed, log.find('\n', failed) - failed);
    EXPECT_EQ(std::string::npos, message.find("no turn of the view showed")) << message;
    EXPECT_NE(std::string::npos, message.find(std::to_string(redSeen) + " red pixels")) << message;
    EXPECT_EQ(5u, FolderFiles(folder).size()) << log;
}

// Without the import plug-in the first step fails and the run stops there,
// saying why and listing the (no) files written.
TEST(MainJobProgram, AMissingPlugInStopsTheRunAtItsStep)
{
    JobFolder folder;
    const std::string plugins = folder.Out() + "-plugins";
    ASSERT_EQ(0, mkdir(plugins.c_str(), 0755));
    std::string vantrelis = plugins + "/Vantrelis";
    ASSERT_EQ(0, mkdir(vantrelis.c_str(), 0755));
    std::vector<std::string> made;
    for (const char* name : {"KelvraPlyview3D", "ZentrioToolkitForBoxes"}) {
        const std::string bundle = vantrelis + "/" + name + ".plugin";
        mkdir(bundle.c_str(), 0755);
        mkdir((bundle + "/Contents").c_str(), 0755);
        const std::string link = bundle + "/Contents/" + name + ".so";
        ASSERT_EQ(
            0, symlink((JobPlugins(15) + "/Vantrelis/" + name + ".plugin/Contents/" + name + ".so").c_str(),
                       link.c_str()));
        made.insert(made.end(), {link, bundle + "/Contents", bundle});
    }
    mainjob::Options options;
    options.out = folder.Out();
    options.plugins = plugins;
    int code = -1;
    const std::string printed = RunJobLogged(options, &code);
    EXPECT_EQ(1, code);
    EXPECT_NE(std::string::npos,
              printed.find("step 1 failed: the plug-ins folder holds no loadable MorvexCADImport"))
        << printed;
    EXPECT_EQ(std::string::npos, printed.find("step 2")) << printed;
    EXPECT_NE(std::string::npos, printed.find("files in " + folder.Out() + ":\n")) << printed;
    EXPECT_TRUE(ListedFiles(printed).empty());
    EXPECT_TRUE(FolderFiles(folder).empty());
    for (const std::string& path : made)
        remove(path.c_str());
    rmdir(vantrelis.c_str());
    rmdir(plugins.c_str());
}

// --- The job across the range of angles and sizes it accepts ---------------------------

// A row of the range: the box and folding angle given to the program, and
// what a designer must see. `failure` is set for a size the toolkit itself
// refuses, with the step's plain failure the run must end with.
struct RangeRow {
    const char* box;
    const char* angle;
    bool blue;            // view3d.png and box.tif show the top's blue beside the front's red
    const char* why;      // why not, when they cannot
    const char* failure;  // a refused run: this text in the log, exit 1
};

// Every fold at 179 or 180 degrees lays each panel back over the one it
// hangs from: the top lies printed side away from the front's printed side,
// so no view of the box shows both; the front's red shows from below.
constexpr const char* kFoldedFlat = "the top and the front, folded back onto each other, face opposite ways";
const RangeRow kRangeRows[] = {
    {"60,40,100", "0", true, "", nullptr},
    {"60,40,100", "1", true, "", nullptr},
    {"60,40,100", "30", true, "", nullptr},
    {"60,40,100", "45", true, "", nullptr},
    {"60,40,100", "80", true, "", nullptr},
    {"60,40,100", "90", true, "", nullptr},
    {"60,40,100", "135", true, "", nullptr},
    {"60,40,100", "179", false, kFoldedFlat, nullptr},
    {"60,40,100", "180", false, kFoldedFlat, nullptr},
    {"10,10,10", "80", true, "", nullptr},
    {"500,300,800", "80", true, "", nullptr},
    // The largest the fields take, and the smallest cube the fold folds:
    // its sides are the shortest lines the fold folds along.
    {"5000,5000,5000", "80", true, "", nullptr},
    {"1.5,1.5,1.5", "80", true, "", nullptr},
    // Just under: the fold would find every panel but leave the sides
    // unfolded, and the toolkit refuses the box before anything is saved.
    {"1.49,1.49,1.49", "80", false, "refused",
     "step 2 failed: \"Continue\" kept the Create Basic Box dialog on its design page: The box is too small "
     "to be folded: a side of it is shorter than 1.5 mm"},
    {"1.2,1.2,1.2", "80", false, "refused",
     "step 2 failed: \"Continue\" kept the Create Basic Box dialog on its design page: The box is too small "
     "to be folded: a side of it is shorter than 1.5 mm"},
    // The smallest the fields take: the fold drops a die under 2 mm across,
    // and the toolkit says it cannot preview the box.
    {"0.1,0.1,0.1", "80", false, "refused",
     "step 2 failed: \"Continue\" kept the Create Basic Box dialog on its design page: The preview of the "
     "box could not be made."},
};

struct ColourCount {
    size_t red = 0, blue = 0;
};

ColourCount CountColours(const RgbImage& image)
{
    ColourCount count;
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x) {
            count.red += Dominant(image.At(x, y), 0);
            count.blue += Dominant(image.At(x, y), 2);
        }
    return count;
}

class MainJobRange : public ::testing::TestWithParam<size_t> {};

// Two runs of the program into the same folder: the same six files byte for
// byte; a colour census of the pictures (the front's red in all three, the
// top's blue beside it in view3d.png and box.tif); no warning and nothing
// from the sanitizers in the output.
TEST_P(MainJobRange, BothColoursShowAndTwoRunsAgree)
{
    const RangeRow& row = kRangeRows[GetParam()];
    SCOPED_TRACE(std::string("--box ") + row.box + " --angle " + row.angle);
    JobFolder folder;
    const std::string arguments = std::string("--main-job '") + folder.Out() + "' --box " + row.box +
                                  " --angle " + row.angle + " '" + JobPlugins(15) + "'";
    std::map<std::string, std::string> first;
    for (int run = 0; run < 2; ++run) {
        int code = -1;
        const std::string log = RunProgram(arguments, &code);
        std::string lower = log;
        std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
        EXPECT_EQ(std::string::npos, lower.find("warning")) << log;
        EXPECT_EQ(std::string::npos, log.find("Sanitizer")) << log;
        EXPECT_EQ(std::string::npos, log.find("runtime error")) << log;
        if (row.failure) {
            EXPECT_EQ(1, code) << log;
            EXPECT_NE(std::string::npos, log.find(row.failure)) << log;
            EXPECT_TRUE(FolderFiles(folder).empty()) << log;
            continue;
        }
        ASSERT_EQ(0, code) << log;
        EXPECT_NE(std::string::npos, log.find("turned the view by a drag of")) << log;
        std::map<std::string, std::string> bytes;
        for (const char* name : mainjob::kOutputFiles)
            bytes[name] = JobFileBytes(folder.File(name));
        if (run == 0) {
            first = bytes;
            continue;
        }
        for (const auto& [name, content] : bytes) {
            EXPECT_FALSE(content.empty()) << name;
            EXPECT_TRUE(content == first[name]) << name << " differs between the two runs";
        }
    }
    if (row.failure)
        return;
    uint16_t bits = 0, samples = 0;
    const struct {
        const char* name;
        RgbImage image;
        bool blue;
    } pictures[] = {{"view3d.png", ReadPngPixels(folder.File("view3d.png")), row.blue},
                    {"box.tif", ReadTiffPixels(folder.File("box.tif"), &bits, &samples), row.blue},
                    {"document.png", ReadPngPixels(folder.File("document.png")), false}};
    for (const auto& picture : pictures) {
        ASSERT_GT(picture.image.width, 0u) << picture.name;
        const ColourCount count = CountColours(picture.image);
        EXPECT_GE(count.red, 100u) << picture.name << ": the front's red";
        if (picture.blue) {
            EXPECT_GE(count.blue, 100u) << picture.name << ": the top's blue";
        } else if (std::string(picture.name) != "document.png") {
            EXPECT_EQ(0u, count.blue) << picture.name << ": " << row.why;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Range, MainJobRange, ::testing::Range(size_t(0), std::size(kRangeRows)));

// CMake gives each row a CTest test of its own, so that they run side by
// side; a row added here needs its count there.
TEST(MainJobRangeRows, EveryRowHasItsTest)
{
    EXPECT_EQ(size_t(KV_MAINJOB_RANGE_ROWS), std::size(kRangeRows));
}

}  // namespace
