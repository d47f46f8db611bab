// Runs a reader's open on a FIFO and tells whether it came back on its own.
// A reader that blocks in open() waiting for a writer would hang the test:
// after the grace period the guard opens the FIFO for writing itself, which
// releases the reader, and reports the hang as a failure.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>

namespace testsupport {

// Makes a FIFO at `path`; false when the file system cannot hold one.
inline bool MakeFifo(const std::string& path)
{
    return mkfifo(path.c_str(), 0600) == 0;
}

// True when `open` returned within `grace` without any writer on the FIFO.
inline bool ReturnsWithoutWriter(const std::string& fifoPath, const std::function<void()>& open,
                                 std::chrono::milliseconds grace = std::chrono::milliseconds(3000))
{
    std::future<void> done = std::async(std::launch::async, open);
    if (done.wait_for(grace) == std::future_status::ready) {
        done.get();
        return true;
    }
    // The reader is stuck in open(): a writer end lets it go on (and read an
    // immediate end of file once the writer closes).
    int writer = ::open(fifoPath.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0)
        ::close(writer);
    done.get();
    return false;
}

}  // namespace testsupport
