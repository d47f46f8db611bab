// The nine handler containers. Each holds up to 100 references to the host
// objects of one kind that the product registered, matches a message by its
// caller string and then by the host handle it carries, and calls the
// object's operation that the selector names. A container only refers to its
// objects; it never destroys them.
#pragma once

#include <stdint.h>

#include "framework/plugin/QXW_AIAnnotation.h"
#include "framework/plugin/QXW_AIFileFormat.h"
#include "framework/plugin/QXW_AIFilter.h"
#include "framework/plugin/QXW_AIMenu.h"
#include "framework/plugin/QXW_AINotifier.h"
#include "framework/plugin/QXW_AIPluginGroup.h"
#include "framework/plugin/QXW_AITimer.h"
#include "framework/plugin/QXW_AITool.h"
#include "framework/plugin/QXW_AIToolBox.h"

constexpr int32_t kQXW_HandlerSlots = 100;

// Add and remove codes of the containers.
constexpr ASErr kQXW_AddAnnotationError = kvFourCC("ErAA");
constexpr ASErr kQXW_RemoveAnnotationError = kvFourCC("ErRA");
constexpr ASErr kQXW_AddMenuError = kvFourCC("ErAM");
constexpr ASErr kQXW_RemoveMenuError = kvFourCC("ErRM");
constexpr ASErr kQXW_AddNotifierError = kvFourCC("ErAN");
constexpr ASErr kQXW_AddTimerError = kvFourCC("ErAT");
constexpr ASErr kQXW_AddFileFormatError = kvFourCC("ErAF");
constexpr ASErr kQXW_RemoveTimerError = kvFourCC("ErRT");

// Caller and selector comparison through the current basic suite; false when
// there is none.
bool QXW_IsEqual(const char* a, const char* b);

template <class Object>
class QXW_AIHandler {
public:
    QXW_AIHandler() : fCount(0), fSlots() {}
    virtual ~QXW_AIHandler() {}
    QXW_AIHandler(const QXW_AIHandler&) = delete;
    QXW_AIHandler& operator=(const QXW_AIHandler&) = delete;

    // Slots ever filled; a cleared slot is never filled again.
    int32_t Count() const { return fCount; }
    Object* Slot(int32_t index) const
    {
        return index >= 0 && index < kQXW_HandlerSlots ? fSlots[index] : nullptr;
    }

protected:
    ASErr AddObject(Object* object, ASErr fullError)
    {
        if (fCount >= kQXW_HandlerSlots)
            return fullError;
        fSlots[fCount++] = object;
        return 0;
    }

    ASErr RemoveObject(Object* object, ASErr missingError)
    {
        for (Object*& slot : fSlots) {
            if (slot == object) {
                slot = nullptr;
                return 0;
            }
        }
        return missingError;
    }

    // The first registered object holding `handle`. An object the host refused
    // has handle 0 and never matches, not even a message that carries 0.
    template <class Handle>
    Object* Find(Handle handle) const
    {
        if (!handle)
            return nullptr;
        for (int32_t i = 0; i < fCount; ++i)
            if (fSlots[i] && fSlots[i]->GetHandle() == handle)
                return fSlots[i];
        return nullptr;
    }

    int32_t fCount;
    Object* fSlots[kQXW_HandlerSlots];
};

class QXW_AIAnnotationHandler : public QXW_AIHandler<QXW_AIAnnotation> {
public:
    ASErr Add(QXW_AIAnnotation* object);
    // Also switches the host annotator off when the object was registered.
    ASErr Remove(QXW_AIAnnotation* object);
    ASErr Dispatch(const char* caller, const char* selector, void* message);
};

class QXW_AIFileFormatHandler : public QXW_AIHandler<QXW_AIFileFormat> {
public:
    ASErr Add(QXW_AIFileFormat* object);
    ASErr Dispatch(const char* caller, const char* selector, void* message);
};

class QXW_AIFilterHandler : public QXW_AIHandler<QXW_AIFilter> {
public:
    ASErr Dispatch(const char* caller, const char* selector, void* message);
};

class QXW_AIMenuHandler : public QXW_AIHandler<QXW_AIMenu> {
public:
    ASErr Add(QXW_AIMenu* object);
    ASErr Remove(QXW_AIMenu* object);
    ASErr Dispatch(const char* caller, const char* selector, void* message);
};

class QXW_AINotifierHandler : public QXW_AIHandler<QXW_AINotifier> {
public:
    ASErr Add(QXW_AINotifier* object);
    // Clears the object's slot (its destructor's doing); no error when absent.
    void Forget(QXW_AINotifier* object);
    // Always 0: notifier errors never reach the host.
    ASErr Dispatch(const char* caller, const char* selector, void* message);
};

class QXW_AIPluginGroupHandler : public QXW_AIHandler<QXW_AIPluginGroup> {
public:
    ASErr Dispatch(const char* caller, const char* selector, void* message);
};

class QXW_AITimerHandler : public QXW_AIHandler<QXW_AITimer> {
public:
    ASErr Add(QXW_AITimer* object);
    ASErr Remove(QXW_AITimer* object);
    // The first registered timer whose host timer has exactly this name; a
    // timer whose name the host cannot give is passed over.
    QXW_AITimer* FindByName(const char* name) const;
    // Always 0: timer errors never reach the host.
    ASErr Dispatch(const char* caller, const char* selector, void* message);
};

class QXW_AIToolBoxHandler : public QXW_AIHandler<QXW_AIToolBox> {
public:
    ASErr Dispatch(const char* caller, const char* selector, void* message);
};

class QXW_AIToolHandler : public QXW_AIHandler<QXW_AITool> {
public:
    // A full or missing tool answers the timers' codes.
    ASErr Add(QXW_AITool* object);
    ASErr Remove(QXW_AITool* object);
    ASErr Dispatch(const char* caller, const char* selector, void* message);
};
