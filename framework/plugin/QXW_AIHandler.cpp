// Message routing of the nine handler containers: caller string first, then
// the host handle that follows the message head, then the selector.
#include "framework/plugin/QXW_AIHandler.h"

#include <string.h>

#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QXW_HostVersion.h"

bool QXW_IsEqual(const char* a, const char* b)
{
    return sSPBasic && sSPBasic->IsEqual && sSPBasic->IsEqual(a, b);
}

namespace {

// One selector and the member operation it names.
template <class Object, class Message>
struct Route {
    const char* selector;
    ASErr (Object::*operation)(Message*);
};

// Finds the addressed object and calls the routed operation; a selector that
// names none is accepted without a call.
template <class Object, class Message, size_t N>
ASErr Deliver(Object* object, const char* selector, Message* message,
              const Route<Object, Message> (&routes)[N])
{
    if (!object)
        return 0;
    for (const auto& route : routes)
        if (QXW_IsEqual(selector, route.selector))
            return (object->*route.operation)(message);
    return 0;
}

#if KV_HOST_VERSION == 13
const char kFileFormatUpdateSelector[] = "AI Update AI120";
#else
const char kFileFormatUpdateSelector[] = "AI Update AI140";
#endif

}  // namespace

// --- annotation --------------------------------------------------------------

ASErr QXW_AIAnnotationHandler::Add(QXW_AIAnnotation* object)
{
    return AddObject(object, kQXW_AddAnnotationError);
}

ASErr QXW_AIAnnotationHandler::Remove(QXW_AIAnnotation* object)
{
    ASErr error = RemoveObject(object, kQXW_RemoveAnnotationError);
    // Without the suite there is nothing to switch off through.
    if (!error && sAIAnnotator)
        sAIAnnotator->SetAnnotatorActive(object->GetHandle(), false);
    return error;
}

ASErr QXW_AIAnnotationHandler::Dispatch(const char* caller, const char* selector, void* message)
{
    if (!message || !QXW_IsEqual(caller, kAIAnnotationCaller))
        return 0;
    auto* m = static_cast<AIAnnotatorMessage*>(message);
    static const Route<QXW_AIAnnotation, AIAnnotatorMessage> routes[] = {
        {kAIDrawSelector, &QXW_AIAnnotation::Draw},
        {kAIInvalidateSelector, &QXW_AIAnnotation::Invalidate},
    };
    return Deliver(Find(m->annotator), selector, m, routes);
}

// --- file format ---------------------------------------------------------------

ASErr QXW_AIFileFormatHandler::Add(QXW_AIFileFormat* object)
{
    return AddObject(object, kQXW_AddFileFormatError);
}

ASErr QXW_AIFileFormatHandler::Dispatch(const char* caller, const char* selector, void* message)
{
    if (!message || !QXW_IsEqual(caller, kAIFileFormatCaller))
        return 0;
    auto* m = static_cast<AIFileFormatMessage*>(message);
    static const Route<QXW_AIFileFormat, AIFileFormatMessage> routes[] = {
        {"AI Get Parameters", &QXW_AIFileFormat::GetParameters},
        {"AI Go", &QXW_AIFileFormat::Go},
        {"AI Check", &QXW_AIFileFormat::Check},
        {kFileFormatUpdateSelector, &QXW_AIFileFormat::Update},
    };
    return Deliver(Find(m->fileFormat), selector, m, routes);
}

// --- filter --------------------------------------------------------------------

ASErr QXW_AIFilterHandler::Dispatch(const char* caller, const char* selector, void* message)
{
    if (!message || !QXW_IsEqual(caller, kAIFilterCaller))
        return 0;
    auto* m = static_cast<AIFilterMessage*>(message);
    static const Route<QXW_AIFilter, AIFilterMessage> routes[] = {
        {"AI Get Parameters", &QXW_AIFilter::GetParameters},
        {"AI Go", &QXW_AIFilter::Go},
    };
    return Deliver(Find(m->filter), selector, m, routes);
}

// --- menu ----------------------------------------------------------------------

ASErr QXW_AIMenuHandler::Add(QXW_AIMenu* object)
{
    return AddObject(object, kQXW_AddMenuError);
}

ASErr QXW_AIMenuHandler::Remove(QXW_AIMenu* object)
{
    return RemoveObject(object, kQXW_RemoveMenuError);
}

ASErr QXW_AIMenuHandler::Dispatch(const char* caller, const char* selector, void* message)
{
    if (!message || !QXW_IsEqual(caller, kAIMenuCaller))
        return 0;
    auto* m = static_cast<AIMenuMessage*>(message);
    static const Route<QXW_AIMenu, AIMenuMessage> routes[] = {
        {"AI Go", &QXW_AIMenu::Go},
        {"AI Update", &QXW_AIMenu::Update},
    };
    return Deliver(Find(m->menuItem), selector, m, routes);
}

// --- notifier ------------------------------------------------------------------

ASErr QXW_AINotifierHandler::Add(QXW_AINotifier* object)
{
    return AddObject(object, kQXW_AddNotifierError);
}

void QXW_AINotifierHandler::Forget(QXW_AINotifier* object)
{
    RemoveObject(object, 0);
}

ASErr QXW_AINotifierHandler::Dispatch(const char* caller, const char*, void* message)
{
    if (!message || !QXW_IsEqual(caller, kAINotifierCaller))
        return 0;
    auto* m = static_cast<AINotifierMessage*>(message);
    if (QXW_AINotifier* notifier = Find(m->notifier))
        notifier->Notify(m);
    return 0;
}

// --- plug-in group ---------------------------------------------------------------

ASErr QXW_AIPluginGroupHandler::Dispatch(const char* caller, const char* selector, void* message)
{
    if (!message || !QXW_IsEqual(caller, kAIPluginGroupCaller))
        return 0;
    auto* m = static_cast<AIPluginGroupMessage*>(message);
    static const Route<QXW_AIPluginGroup, AIPluginGroupMessage> routes[] = {
        {"AI Notify Edits", &QXW_AIPluginGroup::NotifyEdits},
        {"AI Update", &QXW_AIPluginGroup::Update},
        {"AI Plugin Group Disallow Art Type", &QXW_AIPluginGroup::DisallowArtType},
        {"AI Plugin Group Apply Paint Styles", &QXW_AIPluginGroup::ApplyPaintStyles},
        {"AI Plugin Group Collect Paint Styles", &QXW_AIPluginGroup::CollectPaintStyles},
    };
    return Deliver(Find(m->group), selector, m, routes);
}

// --- timer ---------------------------------------------------------------------

QXW_AITimer* QXW_AITimerHandler::FindByName(const char* name) const
{
    if (!name || !sAITimer)
        return nullptr;
    for (int32_t i = 0; i < fCount; ++i) {
        const char* timerName = nullptr;
        if (!fSlots[i] || sAITimer->GetTimerName(fSlots[i]->GetHandle(), &timerName) != 0 || !timerName)
            continue;
        if (strcmp(timerName, name) == 0)
            return fSlots[i];
    }
    return nullptr;
}

ASErr QXW_AITimerHandler::Add(QXW_AITimer* object)
{
    return AddObject(object, kQXW_AddTimerError);
}

ASErr QXW_AITimerHandler::Remove(QXW_AITimer* object)
{
    return RemoveObject(object, kQXW_RemoveTimerError);
}

ASErr QXW_AITimerHandler::Dispatch(const char* caller, const char* selector, void* message)
{
    if (!message || !QXW_IsEqual(caller, kAITimerCaller))
        return 0;
    auto* m = static_cast<AITimerMessage*>(message);
    if (QXW_AITimer* timer = Find(m->timer))
        timer->Dispatch(m, selector);
    return 0;
}

// --- toolbox -------------------------------------------------------------------

ASErr QXW_AIToolBoxHandler::Dispatch(const char* caller, const char* selector, void* message)
{
    if (!message || !QXW_IsEqual(caller, kAIToolboxCaller))
        return 0;
    auto* m = static_cast<AIToolboxMessage*>(message);
    static const Route<QXW_AIToolBox, AIToolboxMessage> routes[] = {
        {"AI Toolbox Start Toolbox", &QXW_AIToolBox::StartToolbox},
        {"AI Toolbox End Toolbox", &QXW_AIToolBox::EndToolbox},
        {"AI Toolbox Start Tool Group", &QXW_AIToolBox::StartToolGroup},
        {"AI Toolbox End Tool Group", &QXW_AIToolBox::EndToolGroup},
        {"AI Toolbox Start Tool Set", &QXW_AIToolBox::StartToolSet},
        {"AI Toolbox End Tool Set", &QXW_AIToolBox::EndToolSet},
        {"AI Toolbox Add Tool", &QXW_AIToolBox::AddTool},
        {"AI Toolbox Tool Selected", &QXW_AIToolBox::ToolSelected},
        {"AI Toolbox Alternate Tool Action Selected", &QXW_AIToolBox::AlternateToolActionSelected},
        {"AI Toolbox Cycle Tool", &QXW_AIToolBox::CycleTool},
    };
    return Deliver(Find(m->toolbox), selector, m, routes);
}

// --- tool ----------------------------------------------------------------------

ASErr QXW_AIToolHandler::Add(QXW_AITool* object)
{
    return AddObject(object, kQXW_AddTimerError);
}

ASErr QXW_AIToolHandler::Remove(QXW_AITool* object)
{
    return RemoveObject(object, kQXW_RemoveTimerError);
}

ASErr QXW_AIToolHandler::Dispatch(const char* caller, const char* selector, void* message)
{
    if (!message || !QXW_IsEqual(caller, kAIToolCaller))
        return 0;
    auto* m = static_cast<AIToolMessage*>(message);
    static const Route<QXW_AITool, AIToolMessage> routes[] = {
        {kAIEditOptionsSelector, &QXW_AITool::EditOptions},
        {kAITrackCursorSelector, &QXW_AITool::TrackCursor},
        {kAIMouseDownSelector, &QXW_AITool::MouseDown},
        {kAIMouseDragSelector, &QXW_AITool::MouseDrag},
        {kAIMouseUpSelector, &QXW_AITool::MouseUp},
        {kAISelectSelector, &QXW_AITool::Select},
        {kAIDeselectSelector, &QXW_AITool::Deselect},
        {kAIEscapeKeySelector, &QXW_AITool::EscapeKeyPressed},
    };
    return Deliver(Find(m->tool), selector, m, routes);
}
