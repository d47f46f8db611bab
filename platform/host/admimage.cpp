// "ADM Image Suite" of the stand-in host (version 2): picture sizes, and
// images whose pixel memory the plug-in writes and drawers draw (the
// dialog manager keeps them). Calls with an image the manager does not know
// (or no longer knows) do nothing and answer zero. Creating an image fails
// on request ("Create").
#include "platform/host/admhost.h"
#include "platform/hostapi/admimage.h"

namespace standin {
namespace {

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
    if (AdmImage* image = ImageFor(ref))
        CurrentDialogs()->DestroyImage(image);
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

const ADMImageSuite kSuite = {GetPictureSize, Create,      Destroy,       GetWidth,
                              GetHeight,      GetRowBytes, GetBaseAddress};

}  // namespace

void InstallADMImageSuite(Host& host)
{
    host.AddSuite(kADMImageSuite, 2, &kSuite);
}

}  // namespace standin
