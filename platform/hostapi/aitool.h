// "AI Tool Suite": tools in the host's toolbox.
#pragma once

#include "platform/hostapi/handles.h"
#include "platform/hostapi/sptypes.h"

#define kAIToolSuite "AI Tool Suite"

// A tool placed with this value as its group or set neighbour opens a group
// or set of its own.
constexpr int32_t kAIToolNewGroup = -2;

// Tools of the host itself.
#define kAIHostSelectTool "Host Select Tool"
#define kAIHostLineTool "Host Line Tool"

// What the product prepares for a new tool, in the host's text encoding.
struct AIAddToolData {
    const char* title;
    const char* tooltip;
    int32_t helpID;
    int32_t iconResourceID;  // icon resource of the plug-in
    int32_t sameGroupAs;     // tool number to share a group with, or kAIToolNewGroup
    int32_t sameToolsetAs;   // tool number to share a set with, or kAIToolNewGroup
};

struct AIToolSuite {
    ASErr (*AddTool)(SPPluginRef plugin, const char* name, const AIAddToolData* data, int32_t options,
                     AIToolHandle* tool);
    // The title shown for the tool, in the host's text encoding.
    ASErr (*SetToolTitle)(AIToolHandle tool, const char* title);
    // Tools are numbered by the host: its own tools and the plug-ins' ones.
    ASErr (*GetToolNumberFromName)(const char* name, int32_t* number);
    ASErr (*GetToolHandleFromNumber)(int32_t number, AIToolHandle* tool);
    ASErr (*SetSelectedTool)(AIToolHandle tool);
    ASErr (*GetSelectedTool)(AIToolHandle* tool);
};
