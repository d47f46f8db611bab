// "AI Tool Suite" of the stand-in host (versions 1010 and 1011) and the
// tool selection: the host's own select and line tools have numbers 0 and 1,
// the plug-ins' tools 1000 on, in the order they were added.
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/hostapi/aitool.h"

namespace standin {
namespace {

const char* const kHostTools[] = {kAIHostSelectTool, kAIHostLineTool};
constexpr int32_t kHostToolCount = 2;
constexpr int32_t kFirstPluginTool = 1000;

// The host's own tools' handles point into this table.
struct HostToolRec {
    int32_t number;
};
const HostToolRec kHostToolRecs[kHostToolCount] = {{0}, {1}};

struct ToolSelection {
    std::string selected = kAIHostSelectTool;
};

AIToolHandle HostToolHandle(int32_t number)
{
    return reinterpret_cast<AIToolHandle>(const_cast<HostToolRec*>(&kHostToolRecs[number]));
}

ASErr GetToolNumberFromName(const char* name, int32_t* number)
{
    Host* host = Host::Current();
    if (!host)
        return kSPBadParameterError;
    if (ASErr injected = host->TakeFailure("GetToolNumberFromName"))
        return injected;
    if (!name || !number)
        return kSPBadParameterError;
    for (int32_t i = 0; i < kHostToolCount; ++i)
        if (kHostTools[i] == std::string(name))
            return *number = i, 0;
    std::vector<ToolInfo> tools = host->Tools();
    for (size_t i = 0; i < tools.size(); ++i)
        if (tools[i].name == name)
            return *number = kFirstPluginTool + static_cast<int32_t>(i), 0;
    return kSPBadParameterError;
}

ASErr GetToolHandleFromNumber(int32_t number, AIToolHandle* tool)
{
    Host* host = Host::Current();
    if (!host)
        return kSPBadParameterError;
    if (ASErr injected = host->TakeFailure("GetToolHandleFromNumber"))
        return injected;
    if (!tool)
        return kSPBadParameterError;
    *tool = nullptr;
    if (number >= 0 && number < kHostToolCount)
        return *tool = HostToolHandle(number), 0;
    std::vector<ToolInfo> tools = host->Tools();
    if (number < kFirstPluginTool || number - kFirstPluginTool >= static_cast<int32_t>(tools.size()))
        return kSPBadParameterError;
    *tool = tools[number - kFirstPluginTool].handle;
    return 0;
}

}  // namespace

// The toolbox suite selects by number too (aitoolbox.cpp).
ASErr SelectToolNumber(Host& host, int32_t number)
{
    std::string name;
    if (number >= 0 && number < kHostToolCount) {
        name = kHostTools[number];
    } else {
        std::vector<ToolInfo> tools = host.Tools();
        if (number < kFirstPluginTool || number - kFirstPluginTool >= static_cast<int32_t>(tools.size()))
            return kSPBadParameterError;
        name = tools[number - kFirstPluginTool].name;
    }
    host.Extension<ToolSelection>().selected = name;
    return 0;
}

namespace {

ASErr SetSelectedTool(AIToolHandle tool)
{
    Host* host = Host::Current();
    if (!host)
        return kSPBadParameterError;
    if (ASErr injected = host->TakeFailure("SetSelectedTool"))
        return injected;
    for (int32_t i = 0; i < kHostToolCount; ++i)
        if (tool == HostToolHandle(i))
            return SelectToolNumber(*host, i);
    std::vector<ToolInfo> tools = host->Tools();
    for (size_t i = 0; i < tools.size(); ++i)
        if (tools[i].handle == tool)
            return SelectToolNumber(*host, kFirstPluginTool + static_cast<int32_t>(i));
    return kSPBadParameterError;
}

// The handle of the selected tool: the host's own or a plug-in's.
ASErr GetSelectedTool(AIToolHandle* tool)
{
    Host* host = Host::Current();
    if (!host)
        return kSPBadParameterError;
    if (ASErr injected = host->TakeFailure("GetSelectedTool"))
        return injected;
    if (!tool)
        return kSPBadParameterError;
    int32_t number = 0;
    if (ASErr error = GetToolNumberFromName(host->SelectedTool().c_str(), &number))
        return error;
    return GetToolHandleFromNumber(number, tool);
}

ASErr AddTool(SPPluginRef plugin, const char* name, const AIAddToolData* data, int32_t options,
              AIToolHandle* tool)
{
    Host* host = Host::Current();
    if (!host)
        return kSPBadParameterError;
    if (ASErr injected = host->TakeFailure("AddTool")) {
        if (tool)
            *tool = nullptr;
        return injected;
    }
    return host->AddTool(plugin, name, data, options, tool);
}

ASErr SetToolTitle(AIToolHandle tool, const char* title)
{
    Host* host = Host::Current();
    if (!host)
        return kSPBadParameterError;
    if (ASErr injected = host->TakeFailure("SetToolTitle"))
        return injected;
    return host->SetToolTitle(tool, title);
}

const AIToolSuite kSuite = {AddTool,         SetToolTitle,   GetToolNumberFromName, GetToolHandleFromNumber,
                            SetSelectedTool, GetSelectedTool};

}  // namespace

std::string Host::SelectedTool()
{
    return Extension<ToolSelection>().selected;
}

bool Host::SelectTool(const std::string& name)
{
    for (int32_t i = 0; i < kHostToolCount; ++i)
        if (kHostTools[i] == name)
            return SelectToolNumber(*this, i) == 0;
    std::vector<ToolInfo> tools = Tools();
    for (size_t i = 0; i < tools.size(); ++i)
        if (tools[i].name == name)
            return SelectToolNumber(*this, kFirstPluginTool + static_cast<int32_t>(i)) == 0;
    return false;
}

void InstallAIToolSuite(Host& host)
{
    host.AddSuite(kAIToolSuite, 1010, &kSuite);
    host.AddSuite(kAIToolSuite, 1011, &kSuite);
}

}  // namespace standin
