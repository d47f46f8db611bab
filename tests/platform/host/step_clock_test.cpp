// The runtime suite's millisecond clock: with a step set by the driver every
// reading lies that step after the previous one, across changes of the step;
// without one it follows the system's monotonic clock and never runs back.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/host/host.h"
#include "platform/hostapi/airuntime.h"

namespace {

double StepClockReading(const AIRuntimeSuite* runtime)
{
    double now = -1;
    EXPECT_EQ(0, runtime->GetMilliseconds(&now));
    return now;
}

TEST(StepClock, SetStepsMakeEachTimedPieceOfWorkLastThem)
{
    standin::Host host(15);
    auto* runtime = static_cast<const AIRuntimeSuite*>(host.FindSuite(kAIRuntimeSuite, 1010));
    ASSERT_NE(nullptr, runtime);
    ASSERT_NE(nullptr, runtime->GetMilliseconds);

    // (step set before the piece of work, its measured duration)
    const struct {
        double step;
        double expected;
    } cases[] = {{100, 100}, {250, 250}, {0, 0}, {3000, 3000}, {100, 100}};
    for (const auto& c : cases) {
        host.SetStepClock(c.step);
        const double start = StepClockReading(runtime);
        const double end = StepClockReading(runtime);
        EXPECT_DOUBLE_EQ(c.expected, end - start) << "step " << c.step;
    }

    // Unset: the system's clock again, never before the last set reading.
    const double lastSet = StepClockReading(runtime);
    host.SetStepClock(std::nullopt);
    const double first = StepClockReading(runtime);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double second = StepClockReading(runtime);
    EXPECT_GE(first, lastSet);
    EXPECT_GE(second - first, 15.0);
    EXPECT_LT(second - first, 10000.0);
}

TEST(StepClock, ReportsInjectedFailuresAndNullOutput)
{
    standin::Host host(14);
    auto* runtime = static_cast<const AIRuntimeSuite*>(host.FindSuite(kAIRuntimeSuite, 1010));
    ASSERT_NE(nullptr, runtime);
    EXPECT_EQ(kSPBadParameterError, runtime->GetMilliseconds(nullptr));
    host.FailCall("GetMilliseconds", kvFourCC("Clck"), 1);
    double now = 5;
    EXPECT_EQ(kvFourCC("Clck"), runtime->GetMilliseconds(&now));
    EXPECT_EQ(0, now);
}

}  // namespace
