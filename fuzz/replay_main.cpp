// Replays a fuzz target's seed corpus without libFuzzer, so that the normal
// build trees compile every target and run it (under the sanitizers in the
// test tree) on every stored input. Arguments are files or folders.
//
// With "--each-within SECONDS MEGABYTES" first, every file (folders are
// walked to any depth) runs in a child process of its own, which must end
// cleanly within that many seconds of wall time and that much memory: the
// child's data size is capped there (an allocation past it fails), and its
// peak resident size is checked after. A file that breaks a limit, hangs or
// crashes is named with what it did; the run goes on with the next file
// and fails at the end.
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

bool ReadBytes(const std::string& path, std::vector<uint8_t>* bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes->assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return true;
}

int RunFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (!ReadBytes(path, &bytes)) {
        std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
        return 1;
    }
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return 0;
}

// The files named, folders walked in name order; with `recurse` to any
// depth, else one level (a corpus folder holds files only).
void CollectFiles(const std::string& path, bool recurse, std::vector<std::string>* files)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return;  // a target may have no corpus yet
    if (!S_ISDIR(info.st_mode)) {
        files->push_back(path);
        return;
    }
    DIR* folder = opendir(path.c_str());
    if (!folder)
        return;
    std::vector<std::string> names;
    while (struct dirent* entry = readdir(folder))
        if (entry->d_name[0] != '.')
            names.push_back(path + "/" + entry->d_name);
    closedir(folder);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (stat(name.c_str(), &info) != 0)
            continue;
        if (!S_ISDIR(info.st_mode))
            files->push_back(name);
        else if (recurse)
            CollectFiles(name, true, files);
    }
}

struct Limits {
    double seconds = 0;
    long megabytes = 0;
};

struct Outcome {
    bool ok = false;
    double seconds = 0;
    long peakMegabytes = 0;
    std::string what;  // why it failed
};

// Runs one file in a child with the limits; the child's output goes where
// ours does.
Outcome RunLimited(const std::string& path, const Limits& limits)
{
    Outcome outcome;
    std::vector<uint8_t> bytes;
    if (!ReadBytes(path, &bytes)) {
        outcome.what = "cannot be read";
        return outcome;
    }
    std::fflush(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child < 0) {
        outcome.what = std::string("no child process: ") + std::strerror(errno);
        return outcome;
    }
    if (child == 0) {
        const rlim_t cap = rlim_t(limits.megabytes) * 1024 * 1024;
        struct rlimit data = {cap, cap};
        setrlimit(RLIMIT_DATA, &data);
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        std::fflush(nullptr);
        _exit(0);
    }
    int status = 0;
    struct rusage usage {};
    bool killed = false;
    for (;;) {
        pid_t done = wait4(child, &status, WNOHANG, &usage);
        if (done == child)
            break;
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!killed && elapsed > limits.seconds) {
            kill(child, SIGKILL);
            killed = true;
        }
        struct timespec pause = {0, 1000000};
        nanosleep(&pause, nullptr);
    }
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    outcome.peakMegabytes = usage.ru_maxrss / 1024;  // kilobytes on Linux
    char text[160];
    if (killed) {
        std::snprintf(text, sizeof text, "still running after %g s (the limit), killed", limits.seconds);
        outcome.what = text;
    } else if (WIFSIGNALED(status)) {
        std::snprintf(text, sizeof text, "ended by signal %d (%s) after %.2f s at %ld MB", WTERMSIG(status),
                      strsignal(WTERMSIG(status)), outcome.seconds, outcome.peakMegabytes);
        outcome.what = text;
    } else if (WEXITSTATUS(status) != 0) {
        std::snprintf(text, sizeof text, "exit code %d after %.2f s at %ld MB", WEXITSTATUS(status),
                      outcome.seconds, outcome.peakMegabytes);
        outcome.what = text;
    } else if (outcome.seconds > limits.seconds) {
        std::snprintf(text, sizeof text, "took %.2f s, over the %g s limit", outcome.seconds, limits.seconds);
        outcome.what = text;
    } else if (outcome.peakMegabytes > limits.megabytes) {
        std::snprintf(text, sizeof text, "peaked at %ld MB, over the %ld MB limit", outcome.peakMegabytes,
                      limits.megabytes);
        outcome.what = text;
    } else {
        outcome.ok = true;
    }
    return outcome;
}

int ReplayWithin(const Limits& limits, int first, int argc, char** argv)
{
    std::vector<std::string> files;
    for (int i = first; i < argc; ++i)
        CollectFiles(argv[i], true, &files);
    int failures = 0;
    double total = 0, slowest = 0;
    long peak = 0;
    std::string slowestFile;
    for (const std::string& file : files) {
        const Outcome outcome = RunLimited(file, limits);
        total += outcome.seconds;
        peak = std::max(peak, outcome.peakMegabytes);
        if (outcome.seconds > slowest) {
            slowest = outcome.seconds;
            slowestFile = file;
        }
        if (!outcome.ok) {
            std::fprintf(stderr, "replay: %s: %s\n", file.c_str(), outcome.what.c_str());
            ++failures;
        }
    }
    std::printf("replayed %zu inputs, each in a process of its own, in %.1f s; slowest %.2f s (%s), "
                "peak %ld MB; %d over the limits of %g s and %ld MB\n",
                files.size(), total, slowest, slowestFile.c_str(), peak, failures, limits.seconds,
                limits.megabytes);
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "--each-within") == 0) {
        Limits limits;
        limits.seconds = std::atof(argv[2]);
        limits.megabytes = std::atol(argv[3]);
        if (!(limits.seconds > 0) || limits.megabytes <= 0) {
            std::fprintf(stderr, "usage: %s --each-within SECONDS MEGABYTES FILE_OR_FOLDER...\n", argv[0]);
            return 2;
        }
        return ReplayWithin(limits, 4, argc, argv);
    }
    int failures = 0;
    int inputs = 0;
    // The empty input is always worth a run.
    LLVMFuzzerTestOneInput(nullptr, 0);
    for (int i = 1; i < argc; ++i) {
        std::vector<std::string> files;
        CollectFiles(argv[i], false, &files);
        for (const std::string& name : files) {
            failures += RunFile(name);
            ++inputs;
        }
    }
    std::printf("replayed %d inputs\n", inputs);
    return failures == 0 ? 0 : 1;
}
