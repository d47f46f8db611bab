// "ADM Dialog Group Suite" of the stand-in host (version 3): the palette
// area (a test may take it away), palette icons and the dock group a
// palette sits in.
#include "platform/host/admhost.h"
#include "platform/hostapi/admdialoggroup.h"

namespace standin {
namespace {

// Answers where palettes may be laid out and keeps each palette's icons and dock group. The layout
// area comes from the current dialog manager, while icons, group name and position code are fields
// of the dialog that the reference leads to. Bad arguments, a missing manager or an unknown dialog
// give a parameter error before anything is written.
ASErr GetPaletteLayoutBounds(ADMRect* bounds)
{
    DialogManager* m = CurrentDialogs();
    if (!m || !bounds)
        return kSPBadParameterError;
    // Having no area is a state of its own, reported with a different error than bad arguments,
    // and leaves *bounds untouched.
    std::optional<ADMRect> area = m->PaletteArea();
    if (!area)
        return kADMNoPaletteAreaError;
    *bounds = *area;
    return 0;
}

ASErr SetPaletteIcon(ADMDialogRef ref, int32_t index, ADMIconRef icon)
{
    DialogManager* m = CurrentDialogs();
    AdmDialog* d = m ? m->DialogOf(ref) : nullptr;
    if (!d || index < 0 || index > 1)
        return kSPBadParameterError;
    // The reference carries an icon number in its pointer value and is not dereferenced; the index
    // picks one of two slots, 0 or 1.
    d->icons[index] = static_cast<int32_t>(reinterpret_cast<intptr_t>(icon));
    return 0;
}

ASErr GetDialogGroupInfo(ADMDialogRef ref, const char** groupName, int32_t* positionCode)
{
    DialogManager* m = CurrentDialogs();
    AdmDialog* d = m ? m->DialogOf(ref) : nullptr;
    // The name handed out points into the dialog's own string, so it must not be kept past a
    // change of the group or the end of the dialog.
    if (!d || !groupName || !positionCode)
        return kSPBadParameterError;
    *groupName = d->dockGroup.c_str();
    *positionCode = d->dockCode;
    return 0;
}

ASErr SetDialogGroupInfo(ADMDialogRef ref, const char* groupName, int32_t positionCode)
{
    DialogManager* m = CurrentDialogs();
    AdmDialog* d = m ? m->DialogOf(ref) : nullptr;
    if (!d || !groupName)
        return kSPBadParameterError;
    d->dockGroup = groupName;
    // An empty name means no group, so its code is stored as 0 whatever was passed: "" with code 5
    // gives 0.
    d->dockCode = groupName[0] ? positionCode : 0;
    return 0;
}

const ADMDialogGroupSuite kSuite = {GetPaletteLayoutBounds, SetPaletteIcon, GetDialogGroupInfo,
                                    SetDialogGroupInfo};

}  // namespace

void InstallADMDialogGroupSuite(Host& host)
{
    host.AddSuite(kADMDialogGroupSuite, 3, &kSuite);
}

}  // namespace standin
