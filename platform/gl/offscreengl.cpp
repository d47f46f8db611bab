// Off-screen OpenGL contexts over OSMesa; see offscreengl.h.
#include "platform/gl/offscreengl.h"

#include <GL/osmesa.h>

#include <algorithm>
#include <vector>

// Hands out handles for OSMesa contexts that draw into memory the caller supplies, and lets the
// current state be recorded and put back. The list of live contexts ties the calls together:
// creating a handle adds it, destroying removes it, and both reading the current state and
// restoring one look there. A context that is not in the list therefore counts as no context.
// Making a context current records the previous state first, so that a refusal by OSMesa can be
// undone.
struct OffglContext {
    OSMesaContext osmesa;
};

namespace {

bool failNextCreation = false;
// Live contexts, so that the current OSMesa context leads back to its handle.
std::vector<OffglContext*> liveContexts;

GLenum OsmesaFormat(int32_t order)
{
    return order == kOffglBGRA ? OSMESA_BGRA : OSMESA_ARGB;
}

OffglContext* FindContext(OSMesaContext osmesa)
{
    for (OffglContext* context : liveContexts)
        if (context->osmesa == osmesa)
            return context;
    return nullptr;
}

}  // namespace

OffglContext* offglCreate(OffglPixelOrder order)
{
    // The flag is cleared as it is used, so one request fails one creation and the next goes
    // through to OSMesa.
    if (failNextCreation) {
        failNextCreation = false;
        return nullptr;
    }
    OSMesaContext osmesa = OSMesaCreateContextExt(OsmesaFormat(order), 24, 0, 0, nullptr);
    if (!osmesa)
        return nullptr;
    OffglContext* context = new OffglContext{osmesa};
    liveContexts.push_back(context);
    return context;
}

bool offglMakeCurrent(OffglContext* context, void* pixels, int32_t width, int32_t height, int32_t rowBytes)
{
    // With a width of 10, rowBytes 40 passes, 42 is no whole number of pixels, and 36 holds only
    // 9. Dividing rowBytes avoids a multiplication of width that could overflow.
    if (!context || !pixels || width <= 0 || height <= 0 || rowBytes % 4 != 0 || rowBytes / 4 < width)
        return false;
    OffglCurrent before = offglGetCurrent();
    if (!OSMesaMakeCurrent(context->osmesa, pixels, GL_UNSIGNED_BYTE, width, height)) {
        offglRestore(before);
        return false;
    }
    // Pixel-store settings belong to the current context, so they are set
    // after it became current.
    OSMesaPixelStore(OSMESA_ROW_LENGTH, rowBytes / 4);
    OSMesaPixelStore(OSMESA_Y_UP, 0);
    return true;
}

OffglCurrent offglGetCurrent()
{
    OffglCurrent state;
    OSMesaContext osmesa = OSMesaGetCurrentContext();
    OffglContext* context = osmesa ? FindContext(osmesa) : nullptr;
    if (!context)
        return state;
    GLint width = 0, height = 0, format = 0, rowLength = 0;
    void* buffer = nullptr;
    if (!OSMesaGetColorBuffer(osmesa, &width, &height, &format, &buffer))
        return state;
    OSMesaGetIntegerv(OSMESA_ROW_LENGTH, &rowLength);
    state.context = context;
    state.pixels = buffer;
    state.width = width;
    state.height = height;
    state.order = format == OSMESA_BGRA ? kOffglBGRA : kOffglARGB;
    // OSMesa uses a row length of 0 for rows as long as the width; the record holds the real count
    // instead.
    state.rowLength = rowLength > 0 ? rowLength : width;
    return state;
}

bool offglRestore(const OffglCurrent& state)
{
    // The handle is only compared with the live ones before it is read, since a recorded state can
    // outlast its context. Both cases leave nothing current, but only a record without a context
    // counts as success.
    if (!state.context ||
        std::find(liveContexts.begin(), liveContexts.end(), state.context) == liveContexts.end()) {
        OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
        return !state.context;
    }
    if (!OSMesaMakeCurrent(state.context->osmesa, state.pixels, GL_UNSIGNED_BYTE, state.width, state.height))
        return false;
    OSMesaPixelStore(OSMESA_ROW_LENGTH, state.rowLength);
    OSMesaPixelStore(OSMESA_Y_UP, 0);
    return true;
}

void offglDestroy(OffglContext* context)
{
    if (!context)
        return;
    // OSMesa must let go of the context before it is destroyed, and the handle must leave the list
    // before it is deleted, or later lookups would read freed memory.
    if (OSMesaGetCurrentContext() == context->osmesa)
        OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
    liveContexts.erase(std::remove(liveContexts.begin(), liveContexts.end(), context), liveContexts.end());
    OSMesaDestroyContext(context->osmesa);
    delete context;
}

void offglFailNextCreation()
{
    failNextCreation = true;
}
