// "AI Runtime Suite" of the stand-in host. Served in the versions of every
// host generation (1009 and 1010), so that a plug-in built for another host
// gets as far as its version test and refuses itself there. Its millisecond
// clock is the system's monotonic clock unless the driver sets a step
// (Host::SetStepClock), which makes timed work last what a test says.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/host/host.h"
#include "platform/hostapi/airuntime.h"

namespace standin {
namespace {

struct StepClock {
    std::optional<double> step;
    // The last reading while a step is set.
    double now = 0;
    // Added to the system's clock, so that readings go on from where a set
    // step left them instead of running back.
    double offset = 0;
};

double SystemMilliseconds()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

ASErr GetAppMajorVersion(int32_t* major)
{
    if (!major)
        return kSPBadParameterError;
    *major = 0;
    Host* host = Host::Current();
    if (!host)
        return kSPBadParameterError;
    if (ASErr injected = host->TakeFailure("GetAppMajorVersion"))
        return injected;
    *major = host->MajorVersion();
    return 0;
}

ASErr GetMilliseconds(double* milliseconds)
{
    if (!milliseconds)
        return kSPBadParameterError;
    *milliseconds = 0;
    Host* host = Host::Current();
    if (!host)
        return kSPBadParameterError;
    if (ASErr injected = host->TakeFailure("GetMilliseconds"))
        return injected;
    *milliseconds = host->ReadStepClock();
    return 0;
}

const AIRuntimeSuite kSuite = {GetAppMajorVersion, GetMilliseconds};

}  // namespace

void Host::SetStepClock(std::optional<double> milliseconds)
{
    StepClock& clock = Extension<StepClock>();
    const double system = SystemMilliseconds() + clock.offset;
    // A step starts from the next whole millisecond, not from the system's
    // reading itself: that is any fraction of one, and stepping on from it
    // the sum rounds wherever a reading crosses a power of two, so that one
    // step reads a hair over or under the step set. Readers that count how
    // many steps of the measured length fit into a budget (the fold page's
    // animation) then count one fewer. Whole-millisecond steps from a whole
    // millisecond add exactly.
    if (milliseconds && !clock.step)
        clock.now = std::ceil(std::max(clock.now, system));
    else if (!milliseconds && clock.step)
        clock.offset += std::max(0.0, clock.now - system);
    clock.step = milliseconds;
}

double Host::ReadStepClock()
{
    StepClock& clock = Extension<StepClock>();
    if (!clock.step)
        return SystemMilliseconds() + clock.offset;
    clock.now += *clock.step;
    return clock.now;
}

void InstallAIRuntimeSuite(Host& host)
{
    host.AddSuite(kAIRuntimeSuite, 1009, &kSuite);
    host.AddSuite(kAIRuntimeSuite, 1010, &kSuite);
}

}  // namespace standin
