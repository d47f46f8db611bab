// Message records the host passes to a plug-in's entry, and the caller and
// selector strings it sends with them. A message addressed to one host object
// carries that object's handle in the field right after the head; the
// framework's handler containers rely on that position.
#pragma once

#include "platform/hostapi/handles.h"
#include "platform/hostapi/sptypes.h"

// Callers and selectors (compared through the basic suite's IsEqual).
#define kSPInterfaceCaller "SP Interface"
#define kSPStartupSelector "Startup"
#define kSPShutdownSelector "Shutdown"
#define kSPAboutSelector "About"

#define kAINotifierCaller "AI Notifier"
#define kAINotifySelector "AI Notify"
#define kAITimerCaller "AI Timer"
#define kAIGoTimerSelector "AI Go Timer"
#define kAIToolCaller "AI Tool"
#define kAIAnnotationCaller "AI Annotation"
#define kAIDrawSelector "AI Draw"
#define kAIInvalidateSelector "AI Invalidate"
#define kAIMenuCaller "AI Menu"
#define kAIFileFormatCaller "AI File Format"
#define kAIFilterCaller "AI Filter"
#define kAIPluginGroupCaller "AI Plugin Group"
#define kAIToolboxCaller "AI Toolbox"

// Tool selectors.
#define kAIEditOptionsSelector "AI Edit Options"
#define kAITrackCursorSelector "AI Track Cursor"
#define kAIMouseDownSelector "AI Mouse Down"
#define kAIMouseDragSelector "AI Mouse Drag"
#define kAIMouseUpSelector "AI Mouse Up"
#define kAISelectSelector "AI Select"
#define kAIDeselectSelector "AI Deselect"
#define kAIEscapeKeySelector "Selector EAESCKey Pressed"

// Notifications the host itself broadcasts.
#define kAIApplicationStartedNotifier "AI Application Started Notifier"
#define kAIApplicationShutdownNotifier "AI Application Shutdown Notifier"

struct AIRealPoint {
    double h;
    double v;
};

// "SP Interface" messages carry the head only.
struct SPInterfaceMessage {
    SPMessageData d;
};

struct AINotifierMessage {
    SPMessageData d;
    AINotifierHandle notifier;
    const char* type;        // the notification's name
    const void* notifyData;  // the broadcaster's data, may be null
};

struct AITimerMessage {
    SPMessageData d;
    AITimerHandle timer;
};

// The user's mouse event behind a tool message.
struct AIEvent {
    int32_t modifiers;  // keyboard modifier state
    AIRealPoint where;  // artwork coordinates
};

struct AIToolMessage {
    SPMessageData d;
    AIToolHandle tool;
    AIRealPoint cursor;  // artwork coordinates
    int32_t modifiers;   // keyboard modifier state when the event happened
    const AIEvent* event;
};

// A rectangle in whole view pixels (y down).
struct AIRect {
    int32_t left, top, right, bottom;
};

// The drawing kind of the "AI Draw" on which annotators paint over the
// finished document window.
constexpr int32_t kAIAnnotationDrawingKind = 5;

struct AIAnnotatorMessage {
    SPMessageData d;
    AIAnnotatorHandle annotator;
    AIDocumentViewHandle view;
    void* port;           // the drawing port of the document window
    int32_t drawingKind;  // which pass of the window's drawing this is
    // The parts of the window being drawn again; none: the whole window.
    const AIRect* updateRects;
    int32_t updateRectCount;
};

struct AIMenuMessage {
    SPMessageData d;
    AIMenuItemHandle menuItem;
};

struct AIFileFormatMessage {
    SPMessageData d;
    AIFileFormatHandle fileFormat;
    int32_t option;          // kAIFileFormatOpenOption or kAIFileFormatPlaceOption (aifileformat.h)
    AIFilePathRef filePath;  // the file the command names
};

struct AIFilterMessage {
    SPMessageData d;
    AIFilterHandle filter;
};

struct AIPluginGroupMessage {
    SPMessageData d;
    AIPluginGroupHandle group;
};

struct AIToolboxMessage {
    SPMessageData d;
    AIToolboxHandle toolbox;
};
