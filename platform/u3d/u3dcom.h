// Inside the U3D component system: reference counting, the registry of live
// components per start level (so that a shut down can free what a failed
// export left behind), and the holder type components use for each other.
#pragma once

#include <cstdint>
#include <utility>

#include "platform/u3d/u3d.h"

namespace u3d {

enum class Kind {
    CoreServices,
    SceneGraph,
    Palette,
    World,
    ViewNode,
    LightNode,
    GroupNode,
    ModelNode,
    ModifierChain,
    ViewResource,
    LightResource,
    MaterialResource,
    ShaderLitTexture,
    ShaderList,
    ShadingModifier,
    TextureObject,
    AuthorMesh,
    GeomCompiler,
    ModelResource,
    WriteManager,
    StdioBuffer,
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual Kind kind() const = 0;

private:
    friend void unregisterObject(Object*);
    int level_;
};

bool systemStarted();
// True while a shut down deletes leftovers: references between them are
// then dropped without touching the (possibly already deleted) other side.
bool tearingDown();
void unregisterObject(Object* object);
// Counts one call that the test hook (u3dtesthook.h) may fail; true when it
// is the call to fail.
bool injectedFailure();

// The component behind an interface pointer, or null for a foreign one.
inline Object* objectOf(IFXUnknown* unknown)
{
    return unknown ? dynamic_cast<Object*>(unknown) : nullptr;
}
template <class T>
T* objectAs(IFXUnknown* unknown, Kind kind)
{
    Object* object = objectOf(unknown);
    return object && object->kind() == kind ? static_cast<T*>(object) : nullptr;
}

template <class Iface>
class Component : public Iface, public Object {
public:
    uint32_t AddRef() override { return ++refs_; }
    uint32_t Release() override
    {
        const uint32_t left = --refs_;
        if (left == 0) {
            unregisterObject(this);
            delete this;
        }
        return left;
    }

protected:
    // Hands out `self` (a base of this object) for the interface.
    U3DResult give(void* self, void** out)
    {
        if (!out)
            return U3D_E_INVALID_ARGUMENT;
        AddRef();
        *out = self;
        return U3D_OK;
    }

private:
    uint32_t refs_ = 1;
};

// An owning reference to another component.
template <class T>
class Ref {
public:
    Ref() = default;
    explicit Ref(T* adopted) : p_(adopted) {}
    Ref(Ref&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    Ref& operator=(Ref&& other) noexcept
    {
        if (this != &other) {
            drop();
            p_ = std::exchange(other.p_, nullptr);
        }
        return *this;
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() { drop(); }

    void set(T* p)
    {
        if (p)
            p->AddRef();
        drop();
        p_ = p;
    }
    T* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    void drop()
    {
        if (p_ && !tearingDown())
            p_->Release();
        p_ = nullptr;
    }
    T* p_ = nullptr;
};

}  // namespace u3d
