// What the main job leaves behind when it is interrupted. While a run is on,
// SIGINT and SIGTERM first remove what it has in flight, the safe save's
// temporary files in the output folder (only the job writes there: the
// folder is emptied of everything else's or refused before the run) and
// the run's own temporary folder with all it holds, then end the process
// by the same signal as before. A SIGKILL cannot be caught: the next run
// into the same folder removes those temporary files as its own leftovers.
//
// One guard at a time; main thread only.
#pragma once

#include <string>

namespace mainjob {

class InterruptionGuard {
public:
    // `out` and `runFolder` absolute or relative to the working folder,
    // which the run does not change.
    InterruptionGuard(const std::string& out, const std::string& runFolder);
    ~InterruptionGuard();
    InterruptionGuard(const InterruptionGuard&) = delete;
    InterruptionGuard& operator=(const InterruptionGuard&) = delete;
};

// The clean-up itself, as the signal handler runs it (async-signal-safe
// calls only); for tests.
void RemoveInFlight(const char* out, const char* runFolder);

}  // namespace mainjob
