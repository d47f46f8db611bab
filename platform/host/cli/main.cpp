// standin-host [--host-version N] <folder>
// standin-host [--host-version N] --main-job OUT [--box W,H,D] [--angle A] <folder>
// standin-host --help
//
// Without --main-job: loads every "<Name>.plugin/Contents/<Name>.so" below
// the folder in path order, sends start-up and application-started, prints
// each load result and each host object the plug-ins registered and the menu
// tree when they added items, then quits the host.
//
// With --main-job: runs the main job (mainjob.h) on the plug-ins of the
// folder, writing its files into OUT.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "platform/host/cli/listing.h"
#include "platform/host/cli/mainjob.h"
#include "platform/host/host.h"

namespace {

void PrintUsage(FILE* to)
{
    fprintf(to,
            "usage: standin-host [--host-version 13|14|15] <folder>\n"
            "       standin-host [--host-version 13|14|15] --main-job OUT [--box W,H,D] [--angle A] <folder>\n"
            "       W, H, D in millimetres from 0.1 to 5000; A in degrees from -180 to 180\n");
}

// Every refusal names what was wrong and ends with the usage, exit code 2,
// before anything is loaded or written.
int Usage(const std::string& reason = std::string())
{
    if (!reason.empty())
        fprintf(stderr, "standin-host: %s\n", reason.c_str());
    PrintUsage(stderr);
    return 2;
}

int ListFolder(int hostVersion, const char* folder)
{
    standin::Host host(hostVersion);
    printf("host version %d\n", hostVersion);
    std::vector<standin::LoadResult> results;
    std::string error;
    if (!host.LoadFolder(folder, &results, &error)) {
        fprintf(stderr, "standin-host: %s\n", error.c_str());
        return 1;
    }
    for (const standin::LoadResult& loaded : results) {
        printf("load %s: %s%s%s\n", loaded.name.c_str(), standin::FormatResult(loaded.result).c_str(),
               loaded.loaded ? "" : " (not loaded)",
               loaded.error.empty() ? "" : (" " + loaded.error).c_str());
    }
    host.AppStarted();
    standin::PrintRegistrations(host, stdout);
    host.Quit();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    mainjob::Options job;
    bool mainJob = false, boxGiven = false, angleGiven = false;
    const char* folder = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool takesValue =
            option == "--host-version" || option == "--main-job" || option == "--box" || option == "--angle";
        if (takesValue && i + 1 >= argc)
            return Usage(option + " needs a value");
        std::string why;
        if (option == "--help") {
            // Asked for: the usage on the output, and nothing else done.
            PrintUsage(stdout);
            return 0;
        } else if (option == "--host-version") {
            const char* text = argv[++i];
            char* end = nullptr;
            long value = strtol(text, &end, 10);
            if (*text == '\0' || *end != '\0' || value < 13 || value > 15)
                return Usage("--host-version \"" + std::string(text) +
                             "\": the host version must be 13, 14 or 15");
            job.hostVersion = static_cast<int>(value);
        } else if (option == "--main-job") {
            if (!*argv[i + 1])
                return Usage("--main-job needs an output folder");
            job.out = argv[++i];
            mainJob = true;
        } else if (option == "--box") {
            if (!mainjob::ParseBox(argv[++i], &job, &why))
                return Usage(why);
            boxGiven = true;
        } else if (option == "--angle") {
            if (!mainjob::ParseAngle(argv[++i], &job, &why))
                return Usage(why);
            angleGiven = true;
        } else if (option.empty() || option[0] == '-') {
            return Usage("unknown option \"" + option + "\"");
        } else if (folder) {
            return Usage("one plug-ins folder only: \"" + std::string(folder) + "\" and \"" + option + "\"");
        } else {
            folder = argv[i];
        }
    }
    if (!folder)
        return Usage("no plug-ins folder given");
    if ((boxGiven || angleGiven) && !mainJob)
        return Usage("--box and --angle are for the main job (--main-job OUT)");
    if (!mainJob)
        return ListFolder(job.hostVersion, folder);
    job.plugins = folder;
    return mainjob::Run(job, stdout);
}
