// "AI Notifier Suite": subscribing to host notifications.
#pragma once

#include "platform/hostapi/handles.h"
#include "platform/hostapi/sptypes.h"

#define kAINotifierSuite "AI Notifier Suite"

struct AINotifierSuite {
    // Subscribes the plug-in to the notification `type` under `name`; the host
    // then sends "AI Notifier" messages carrying the new handle.
    ASErr (*AddNotifier)(SPPluginRef plugin, const char* name, const char* type, AINotifierHandle* notifier);
    // Sends the notification `type` with `data` to every subscriber, as the
    // host's own notifications are sent.
    ASErr (*Notify)(const char* type, const void* data);
};
