// Off-screen OpenGL contexts over Mesa's OSMesa software renderer: the
// machine's stand-in for the pixel-buffer and off-screen drawables of the
// original platform. A context draws into memory the caller owns, 32 bits a
// pixel in one of two byte orders, top row first, with a 24-bit depth
// buffer. The OpenGL entry points come from libOSMesa itself; nothing else
// that exports them may be linked beside it.
//
// OSMesa keeps its own colour buffer and copies it over the caller's memory
// when drawing is finished (glFinish), rows past the width untouched.
#pragma once

#include <cstdint>

enum OffglPixelOrder : int32_t {
    kOffglARGB = 0,  // bytes A, R, G, B: the dialog manager's images
    kOffglBGRA = 1,  // bytes B, G, R, A
};

struct OffglContext;

// What is current on this thread: the context (null when none) and the
// memory it draws into, as far as needed to make it current again.
struct OffglCurrent {
    OffglContext* context = nullptr;
    void* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t order = kOffglARGB;
    int32_t rowLength = 0;  // pixels from one row to the next
};

// A new context of that pixel order with a 24-bit depth buffer; null when
// OSMesa cannot make one (or the failure hook asked for it).
OffglContext* offglCreate(OffglPixelOrder order);
// Makes the context current on width x height pixels at `pixels` whose rows
// lie rowBytes apart (a multiple of 4, at least width * 4), top row first.
// False, and the current context unchanged, when OSMesa refuses.
bool offglMakeCurrent(OffglContext* context, void* pixels, int32_t width, int32_t height, int32_t rowBytes);
OffglCurrent offglGetCurrent();
// Makes a recorded state current again; a record without context leaves
// none current.
bool offglRestore(const OffglCurrent& state);
// Destroys the context; null is allowed. A context that is current is
// released first.
void offglDestroy(OffglContext* context);

// Test hook: the next offglCreate fails.
void offglFailNextCreation();
