// Timing for the benchmark programs: processor time of the calling thread and
// the best of several runs. The machines that run them are often shared, and
// time spent waiting for a processor is not the code's: a run of the larger
// size outlasts a time slice where one of the smaller size mostly does not,
// so wall time would charge the waits to the larger only.
#pragma once

#include <algorithm>
#include <ctime>
#include <functional>

#ifdef __GLIBC__
#include <malloc.h>
#endif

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

// A host process runs with a large, settled heap. Without this glibc hands
// memory back to the kernel whenever the top of the heap is freed (the
// software renderer frees its frame data at every frame, a walk its result
// vector), and each run of the larger size pays page faults for it that the
// smaller one, served from the heap, never sees: slow and erratic on a
// virtual machine, and not the code's work. Large blocks come from the heap
// too, not from mappings of their own returned at every free. Called first
// in main.
inline void SettleHeap()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
}

}  // namespace benchtime
