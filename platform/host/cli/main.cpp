// standin-host [--host-version N] <folder>
// standin-host [--host-version N] --main-job OUT [--box W,H,D] [--angle A] <folder>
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

int Usage()
{
    fprintf(
        stderr,
        "usage: standin-host [--host-version 13|14|15] <folder>\n"
        "       standin-host [--host-version 13|14|15] --main-job OUT [--box W,H,D] [--angle A] <folder>\n");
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
        const bool hasValue = i + 1 < argc;
        if (strcmp(argv[i], "--host-version") == 0) {
            if (!hasValue)
                return Usage();
            char* end = nullptr;
            long value = strtol(argv[++i], &end, 10);
            if (*end != '\0' || value < 13 || value > 15)
                return Usage();
            job.hostVersion = static_cast<int>(value);
        } else if (strcmp(argv[i], "--main-job") == 0) {
            if (!hasValue || !*argv[i + 1])
                return Usage();
            job.out = argv[++i];
            mainJob = true;
        } else if (strcmp(argv[i], "--box") == 0) {
            if (!hasValue || !mainjob::ParseBox(argv[++i], &job))
                return Usage();
            boxGiven = true;
        } else if (strcmp(argv[i], "--angle") == 0) {
            if (!hasValue || !mainjob::ParseAngle(argv[++i], &job))
                return Usage();
            angleGiven = true;
        } else if (!folder && argv[i][0] != '-') {
            folder = argv[i];
        } else {
            return Usage();
        }
    }
    if (!folder || ((boxGiven || angleGiven) && !mainJob))
        return Usage();
    if (!mainJob)
        return ListFolder(job.hostVersion, folder);
    job.plugins = folder;
    return mainjob::Run(job, stdout);
}
