// The runtime suite's millisecond clock: with a step set by the driver every
// reading lies that step after the previous one, across changes of the step;
// without one it follows the system's monotonic clock and never runs back.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <iomanip>
#include <thread>
#include <vector>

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

// The step clock starts from wherever the system's clock stands, which is
// any fraction of a millisecond. A reader that counts how many steps of the
// measured length fit into a budget (the fold page's animation does) counts
// one fewer when a single step reads a hair over the step, so every step
// must read exactly the step, also where a reading crosses a power of two
// and the double's spacing doubles. The clock is moved on to just before
// each power of two in turn (a long step, then unset, so the system's
// clock goes on from there) and a whole-millisecond step set there.
TEST(StepClock, WholeMillisecondStepsReadExactlyAcrossPowersOfTwo)
{
    standin::Host host(15);
    auto* runtime = static_cast<const AIRuntimeSuite*>(host.FindSuite(kAIRuntimeSuite, 1010));
    ASSERT_NE(nullptr, runtime);

    constexpr double kStep = 100;
    int crossings = 0;
    // Up to 2^50 ms the spacing of doubles (at most 1/4 ms) still divides
    // the step.
    for (int power = 1; power <= 50; ++power) {
        const double edge = std::ldexp(1.0, power);
        host.SetStepClock(0);
        const double now = StepClockReading(runtime);
        if (edge - 4 * kStep <= now)
            continue;
        host.SetStepClock(edge - 4 * kStep - now);
        StepClockReading(runtime);
        host.SetStepClock(std::nullopt);
        host.SetStepClock(kStep);
        std::vector<double> readings;
        for (int k = 0; k < 8; ++k)
            readings.push_back(StepClockReading(runtime));
        ASSERT_LT(readings.front(), edge);
        ASSERT_GT(readings.back(), edge);
        ++crossings;
        for (size_t k = 1; k < readings.size(); ++k)
            EXPECT_EQ(kStep, readings[k] - readings[k - 1])
                << "2^" << power << ", reading " << k << " at " << std::setprecision(17) << readings[k]
                << " after " << readings[k] - readings[k - 1];
        host.SetStepClock(std::nullopt);
    }
    // The system's clock has run for less than 2^40 ms.
    EXPECT_GE(crossings, 10);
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
