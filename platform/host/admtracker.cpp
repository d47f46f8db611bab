// "ADM Tracker Suite" of the stand-in host (version 2): the mouse event a
// track procedure is handed. A tracker is valid only during that call.
#include "platform/host/admhost.h"
#include "platform/hostapi/admtracker.h"

namespace standin {
namespace {

AdmTracker* TrackerFor(ADMTrackerRef ref)
{
    DialogManager* m = CurrentDialogs();
    return m ? m->TrackerOf(ref) : nullptr;
}

int32_t GetAction(ADMTrackerRef ref)
{
    AdmTracker* tracker = TrackerFor(ref);
    return tracker ? tracker->action : 0;
}

uint32_t GetModifiers(ADMTrackerRef ref)
{
    AdmTracker* tracker = TrackerFor(ref);
    return tracker ? tracker->modifiers : 0;
}

void GetPoint(ADMTrackerRef ref, ADMPoint* point)
{
    AdmTracker* tracker = TrackerFor(ref);
    if (tracker && point)
        *point = tracker->point;
}

int32_t GetVirtualKey(ADMTrackerRef ref)
{
    AdmTracker* tracker = TrackerFor(ref);
    return tracker && tracker->action == kADMKeyDownAction ? tracker->virtualKey : 0;
}

const ADMTrackerSuite kSuite = {GetAction, GetModifiers, GetPoint, GetVirtualKey};

}  // namespace

void InstallADMTrackerSuite(Host& host)
{
    host.AddSuite(kADMTrackerSuite, 2, &kSuite);
}

}  // namespace standin
