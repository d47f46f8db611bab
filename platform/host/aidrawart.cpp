// "AI Draw Art Suite" of the stand-in host (versions 1009, 1008 and 1007,
// each reading its own record): art drawn into a drawer's port on an image
// (imagedrawer.h) by the art painter (artpainter.h). A pass copies the
// image into a cairo picture at its begin, draws each art over it, and
// writes the picture back into the image at its end, so that many arts of
// one pass cost one copy. The art must be the current document's. Each
// call fails on request under its own name ("BeginDrawArt", "DrawArt",
// "EndDrawArt").
#include <cairo.h>

#include <map>

#include "platform/host/artpainter.h"
#include "platform/host/document.h"
#include "platform/host/imagedrawer.h"
#include "platform/hostapi/aidrawart.h"

namespace standin {
namespace {

// The fields of a record that the host reads, whatever its version.
struct DrawRequest {
    int16_t type = 0;
    AIRealPoint origin{0, 0};
    AIRealMatrix matrix{1, 0, 0, 1, 0, 0};
    AIArtHandle art = nullptr;
    AIDrawArtOutputPort output{nullptr, {0, 0, 0, 0}};
    AIRect clip{0, 0, 0, 0};  // all zero: none
};

template <class Record>
DrawRequest Read(const Record* record)
{
    DrawRequest request;
    request.type = record->type;
    request.origin = record->origin;
    request.matrix = record->matrix;
    request.art = record->art;
    request.output = record->output;
    return request;
}

DrawRequest Read(const AIDrawArtData* record)
{
    DrawRequest request = Read<AIDrawArtData>(record);
    request.clip = record->destClipRect;
    return request;
}

// One open pass: the image's picture while art is drawn into it.
struct Pass {
    cairo_surface_t* picture = nullptr;
};

struct Passes {
    Passes() = default;
    Passes(const Passes&) = delete;
    Passes& operator=(const Passes&) = delete;
    ~Passes()
    {
        for (auto& entry : open)
            cairo_surface_destroy(entry.second.picture);
    }
    std::map<const void*, Pass> open;  // by port
};

// The image's straight A, R, G, B bytes as a premultiplied cairo picture,
// and back.
cairo_surface_t* PictureOf(const AdmImage& image)
{
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
    if (cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(picture);
        return nullptr;
    }
    cairo_surface_flush(picture);
    unsigned char* data = cairo_image_surface_get_data(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* from = &image.bytes[size_t(y) * image.rowBytes];
        uint32_t* to = reinterpret_cast<uint32_t*>(data + size_t(y) * stride);
        for (int x = 0; x < image.width; ++x, from += 4) {
            const uint32_t a = from[0];
            to[x] = a << 24 | (from[1] * a / 255) << 16 | (from[2] * a / 255) << 8 | (from[3] * a / 255);
        }
    }
    cairo_surface_mark_dirty(picture);
    return picture;
}

void WriteBack(cairo_surface_t* picture, AdmImage& image)
{
    cairo_surface_flush(picture);
    const unsigned char* data = cairo_image_surface_get_data(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    for (int y = 0; y < image.height; ++y) {
        const uint32_t* from = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
        uint8_t* to = &image.bytes[size_t(y) * image.rowBytes];
        for (int x = 0; x < image.width; ++x, to += 4) {
            const uint32_t pixel = from[x];
            const uint32_t a = pixel >> 24;
            to[0] = uint8_t(a);
            for (int k = 0; k < 3; ++k) {
                const uint32_t c = (pixel >> (16 - 8 * k)) & 0xFF;
                to[1 + k] = uint8_t(a ? (c * 255 + a / 2) / a : 0);
            }
        }
    }
}

// The record as this version reads it; false when it is not this
// version's record or asks for output other than a known image port.
template <class Record, int16_t kVersion>
bool Accept(Host* host, void* data, DrawRequest* request, ImageDrawer** drawer)
{
    if (!host || !data)
        return false;
    // The version comes first in every layout.
    const Record* record = static_cast<const Record*>(data);
    if (record->version != kVersion)
        return false;
    *request = Read(record);
    *drawer = ImageDrawerAtPort(*host, request->output.port);
    return request->type == kAIDrawArtPortOutput && *drawer != nullptr;
}

template <class Record, int16_t kVersion>
ASErr BeginDrawArt(void* data, int32_t, uint32_t)
{
    Host* host = Host::Current();
    DrawRequest request;
    ImageDrawer* drawer = nullptr;
    if (!Accept<Record, kVersion>(host, data, &request, &drawer))
        return kSPBadParameterError;
    if (ASErr injected = host->TakeFailure("BeginDrawArt"))
        return injected;
    auto& open = host->Extension<Passes>().open;
    if (open.count(request.output.port))
        return kSPBadParameterError;
    cairo_surface_t* picture = PictureOf(*drawer->image);
    if (!picture)
        return kSPOutOfMemoryError;
    open[request.output.port].picture = picture;
    return 0;
}

template <class Record, int16_t kVersion>
ASErr DrawArt(void* data, int32_t)
{
    Host* host = Host::Current();
    DrawRequest request;
    ImageDrawer* drawer = nullptr;
    if (!Accept<Record, kVersion>(host, data, &request, &drawer))
        return kSPBadParameterError;
    auto& open = host->Extension<Passes>().open;
    auto pass = open.find(request.output.port);
    if (pass == open.end())
        return kSPBadParameterError;
    if (ASErr injected = host->TakeFailure("DrawArt"))
        return injected;
    Art* art = nullptr;
    if (ASErr error = CurrentArt("DrawArt", request.art, &art))
        return error;
    cairo_t* cr = cairo_create(pass->second.picture);
    const AIRect& out = request.output.rect;
    cairo_rectangle(cr, out.left, out.top, out.right - out.left, out.bottom - out.top);
    cairo_clip(cr);
    const AIRect& clip = request.clip;
    if (clip.left || clip.top || clip.right || clip.bottom) {
        cairo_rectangle(cr, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
        cairo_clip(cr);
    }
    ArtPaintFrame frame;
    frame.originX = request.origin.h;
    frame.originY = request.origin.v;
    frame.scaleX = request.matrix.a;
    frame.scaleY = request.matrix.d;
    PaintArt(cr, art, frame);
    cairo_destroy(cr);
    return 0;
}

template <class Record, int16_t kVersion>
ASErr EndDrawArt(void* data, int32_t)
{
    Host* host = Host::Current();
    DrawRequest request;
    ImageDrawer* drawer = nullptr;
    if (!Accept<Record, kVersion>(host, data, &request, &drawer))
        return kSPBadParameterError;
    auto& open = host->Extension<Passes>().open;
    auto pass = open.find(request.output.port);
    if (pass == open.end())
        return kSPBadParameterError;
    cairo_surface_t* picture = pass->second.picture;
    open.erase(pass);
    // The pass ends either way; a failed end leaves the image as it was.
    ASErr injected = host->TakeFailure("EndDrawArt");
    if (!injected)
        WriteBack(picture, *drawer->image);
    cairo_surface_destroy(picture);
    return injected;
}

template <class Record, int16_t kVersion>
constexpr AIDrawArtSuite kSuite = {BeginDrawArt<Record, kVersion>, DrawArt<Record, kVersion>,
                                   EndDrawArt<Record, kVersion>};

}  // namespace

void InstallAIDrawArtSuite(Host& host)
{
    host.AddSuite(kAIDrawArtSuite, kAIDrawArtVersion15, &kSuite<AIDrawArtData, kAIDrawArtVersion15>);
    host.AddSuite(kAIDrawArtSuite, kAIDrawArtVersion14, &kSuite<AIDrawArtData1008, kAIDrawArtVersion14>);
    host.AddSuite(kAIDrawArtSuite, kAIDrawArtVersion13, &kSuite<AIDrawArtData1007, kAIDrawArtVersion13>);
}

}  // namespace standin
