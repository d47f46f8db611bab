// Start, shut down and the registry of live components. Starts nest; every
// component belongs to the start level it was created in, and the shut down
// of that level deletes whatever of it is still alive.
#include "platform/u3d/u3dcom.h"

#include "platform/u3d/u3dbits.h"
#include "platform/u3d/u3dtesthook.h"

#include <set>
#include <vector>

namespace u3d {

namespace {

struct Registry {
    std::vector<std::set<Object*>> levels;  // levels[i]: components of start i+1
    bool tearing = false;
};

struct FailureHook {
    uint32_t counted = 0;  // counted calls since the hook was last set
    uint32_t failAt = 0;   // 0: none fails
};

FailureHook& failureHook()
{
    static FailureHook hook;
    return hook;
}

Registry& registry()
{
    static Registry instance;
    return instance;
}

}  // namespace

bool systemStarted()
{
    return !registry().levels.empty();
}
bool tearingDown()
{
    return registry().tearing;
}

Object::Object() : level_(static_cast<int>(registry().levels.size()) - 1)
{
    if (level_ >= 0)
        registry().levels[level_].insert(this);
}

Object::~Object() = default;

bool injectedFailure()
{
    FailureHook& hook = failureHook();
    ++hook.counted;
    if (hook.failAt == 0 || hook.counted != hook.failAt)
        return false;
    hook.failAt = 0;
    return true;
}

void unregisterObject(Object* object)
{
    Registry& r = registry();
    if (object->level_ >= 0 && object->level_ < static_cast<int>(r.levels.size()))
        r.levels[object->level_].erase(object);
    object->level_ = -1;
}

}  // namespace u3d

U3DResult U3DStart()
{
    u3d::registry().levels.emplace_back();
    return U3D_OK;
}

U3DResult U3DShutDown()
{
    u3d::Registry& r = u3d::registry();
    if (r.levels.empty())
        return U3D_E_NOT_STARTED;
    std::set<u3d::Object*> left = std::move(r.levels.back());
    r.levels.pop_back();
    r.tearing = true;
    for (u3d::Object* object : left)
        delete object;
    r.tearing = false;
    return static_cast<U3DResult>(left.size());
}

uint32_t U3DTestFailCall(uint32_t n)
{
    u3d::FailureHook& hook = u3d::failureHook();
    const uint32_t counted = hook.counted;
    hook.counted = 0;
    hook.failAt = n;
    return counted;
}

void U3DTestPlainZeroCounts(bool plain)
{
    u3d::detail::plainZeroCounts = plain;
}
