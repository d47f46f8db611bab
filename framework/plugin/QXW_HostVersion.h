// The host major version this build of a plug-in is made for. Each plug-in is
// built once per host generation with KV_HOST_VERSION set to 13, 14 or 15;
// builds without it (the framework's own tests) are for host 15.
#pragma once

// The plug-in build compiles the sources that do not include this header once
// for every generation (FrameworkForHost.cmake); one that reaches it anyway
// would carry a single generation into all of them.
#ifdef KV_HOST_NEUTRAL
#error "a source compiled for every host generation includes QXW_HostVersion.h: include it from the .cpp itself so that the build compiles that source per generation"
#endif

#ifndef KV_HOST_VERSION
#define KV_HOST_VERSION 15
#endif

static_assert(KV_HOST_VERSION == 13 || KV_HOST_VERSION == 14 || KV_HOST_VERSION == 15,
              "KV_HOST_VERSION must be 13, 14 or 15");
