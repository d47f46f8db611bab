// "ADM Image Suite" of the stand-in host (version 2): picture sizes, and
// images whose pixel memory the plug-in writes and drawers draw (the
// dialog manager keeps them), with a drawer on an image of its own
// (imagedrawer.h). Calls with an image the manager does not know (or no
// longer knows) do nothing and answer zero. Creating an image fails on
// request ("Create"), and so does beginning a drawer ("BeginADMDrawer").
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/host/admhost.h"
#include "platform/host/imagedrawer.h"
#include "platform/hostapi/admimage.h"

namespace standin {
namespace {

struct ImageDrawers {
    std::vector<std::unique_ptr<ImageDrawer>> drawers;
};

std::vector<std::unique_ptr<ImageDrawer>>& DrawersOf(Host& host)
{
    return host.Extension<ImageDrawers>().drawers;
}

AdmImage* ImageFor(ADMImageRef ref)
{
    DialogManager* m = CurrentDialogs();
    return m ? m->ImageOf(ref) : nullptr;
}

ASErr GetPictureSize(SPPluginRef, int32_t pictureID, int32_t* width, int32_t* height)
{
    DialogManager* m = CurrentDialogs();
    const AdmResource* r = m ? m->Resource(pictureID, AdmResource::kPicture) : nullptr;
    bool found = r != nullptr;
    if (width)
        *width = found ? r->width : 0;
    if (height)
        *height = found ? r->height : 0;
    return found ? 0 : kADMNoSuchResourceError;
}

ADMImageRef Create(int32_t width, int32_t height, int32_t)
{
    Host* host = Host::Current();
    if (!host || host->TakeFailure("Create"))
        return nullptr;
    AdmImage* image = Dialogs(*host).CreateImage(width, height);
    return image ? DialogManager::RefOf(image) : nullptr;
}

void Destroy(ADMImageRef ref)
{
    if (AdmImage* image = ImageFor(ref)) {
        EndImageDrawer(*Host::Current(), image);
        CurrentDialogs()->DestroyImage(image);
    }
}

int32_t GetWidth(ADMImageRef ref)
{
    AdmImage* image = ImageFor(ref);
    return image ? image->width : 0;
}

int32_t GetHeight(ADMImageRef ref)
{
    AdmImage* image = ImageFor(ref);
    return image ? image->height : 0;
}

int32_t GetRowBytes(ADMImageRef ref)
{
    AdmImage* image = ImageFor(ref);
    return image ? image->rowBytes : 0;
}

uint8_t* GetBaseAddress(ADMImageRef ref)
{
    AdmImage* image = ImageFor(ref);
    return image ? image->bytes.data() : nullptr;
}

ADMDrawerRef BeginADMDrawer(ADMImageRef ref)
{
    AdmImage* image = ImageFor(ref);
    Host* host = Host::Current();
    if (!image || host->TakeFailure("BeginADMDrawer"))
        return nullptr;
    return BeginImageDrawer(*host, image);
}

void EndADMDrawer(ADMImageRef ref)
{
    if (AdmImage* image = ImageFor(ref))
        EndImageDrawer(*Host::Current(), image);
}

const ADMImageSuite kSuite = {GetPictureSize, Create,         Destroy,        GetWidth,    GetHeight,
                              GetRowBytes,    GetBaseAddress, BeginADMDrawer, EndADMDrawer};

}  // namespace

ADMDrawerRef BeginImageDrawer(Host& host, AdmImage* image)
{
    auto& drawers = DrawersOf(host);
    for (const auto& drawer : drawers)
        if (drawer->image == image)
            return nullptr;
    drawers.push_back(std::make_unique<ImageDrawer>());
    drawers.back()->image = image;
    return reinterpret_cast<ADMDrawerRef>(drawers.back().get());
}

void EndImageDrawer(Host& host, AdmImage* image)
{
    auto& drawers = DrawersOf(host);
    drawers.erase(
        std::remove_if(drawers.begin(), drawers.end(),
                       [image](const std::unique_ptr<ImageDrawer>& d) { return d->image == image; }),
        drawers.end());
}

ImageDrawer* ImageDrawerOf(Host& host, ADMDrawerRef ref)
{
    return ImageDrawerAtPort(host, ref);
}

ImageDrawer* ImageDrawerAtPort(Host& host, const void* port)
{
    for (const auto& drawer : DrawersOf(host))
        if (drawer.get() == port)
            return drawer.get();
    return nullptr;
}

void* ImageDrawerPort(ImageDrawer* drawer)
{
    return drawer;
}

ADMRect ImageDrawerBounds(const ImageDrawer* drawer)
{
    return {0, 0, int16_t(std::min<int32_t>(drawer->image->height, INT16_MAX)),
            int16_t(std::min<int32_t>(drawer->image->width, INT16_MAX))};
}

void ImageDrawerFill(ImageDrawer* drawer, const ADMRect& rect)
{
    AdmImage* image = drawer->image;
    const int32_t left = std::max<int32_t>(rect.left, 0), right = std::min<int32_t>(rect.right, image->width);
    const int32_t top = std::max<int32_t>(rect.top, 0),
                  bottom = std::min<int32_t>(rect.bottom, image->height);
    const uint8_t argb[4] = {255, uint8_t(drawer->colour.red >> 8), uint8_t(drawer->colour.green >> 8),
                             uint8_t(drawer->colour.blue >> 8)};
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x)
            std::copy(argb, argb + 4, &image->bytes[size_t(y) * image->rowBytes + size_t(x) * 4]);
}

void InstallADMImageSuite(Host& host)
{
    host.AddSuite(kADMImageSuite, 2, &kSuite);
}

}  // namespace standin
