// "ADM Icon Suite" of the stand-in host (version 2). An icon reference is
// its resource id, so a reference outlives a resource a test removed and
// then answers size 0. The dialog manager counts the icons given and not
// yet released, so that a test sees an owner release its icons.
#include "platform/host/admhost.h"
#include "platform/hostapi/admicon.h"

namespace standin {
namespace {

const AdmResource* IconResource(ADMIconRef icon)
{
    DialogManager* m = CurrentDialogs();
    return m ? m->Resource(static_cast<int32_t>(reinterpret_cast<intptr_t>(icon)), AdmResource::kIcon)
             : nullptr;
}

ADMIconRef GetFromResource(SPPluginRef, int32_t iconID)
{
    ADMIconRef icon = reinterpret_cast<ADMIconRef>(static_cast<intptr_t>(iconID));
    if (!IconResource(icon))
        return nullptr;
    CurrentDialogs()->CountIcon(+1);
    return icon;
}

void Destroy(ADMIconRef icon)
{
    DialogManager* m = CurrentDialogs();
    if (m && icon)
        m->CountIcon(-1);
}

int32_t GetWidth(ADMIconRef icon)
{
    const AdmResource* r = IconResource(icon);
    return r ? r->width : 0;
}

int32_t GetHeight(ADMIconRef icon)
{
    const AdmResource* r = IconResource(icon);
    return r ? r->height : 0;
}

const ADMIconSuite kSuite = {GetFromResource, GetWidth, GetHeight, Destroy};

}  // namespace

void InstallADMIconSuite(Host& host)
{
    host.AddSuite(kADMIconSuite, 2, &kSuite);
}

}  // namespace standin
