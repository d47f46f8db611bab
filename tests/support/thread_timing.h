// Timing for the benchmark programs: processor time of the calling thread and
// the best of several runs. The machines that run them are often shared, and
// time spent waiting for a processor is not the code's: a run of the larger
// size outlasts a time slice where one of the smaller size mostly does not,
// so wall time would charge the waits to the larger only.
#pragma once

#include <algorithm>
#include <ctime>
#include <functional>

namespace benchtime {

inline double ThreadSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec + 1e-9 * now.tv_nsec;
}

// Best of `runs` runs, in seconds of thread processor time.
inline double BestOf(int runs, const std::function<void()>& run)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        double start = ThreadSeconds();
        run();
        best = std::min(best, ThreadSeconds() - start);
    }
    return best;
}

}  // namespace benchtime
