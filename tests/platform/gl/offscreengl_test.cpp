// The OSMesa contexts: what is reported as current, restoring a recorded
// state (or none), memory that cannot be drawn into, and the failure hook.
#include "platform/gl/offscreengl.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Offgl, ReportsAndRestoresTheCurrentContext)
{
    OffglContext* first = offglCreate(kOffglBGRA);
    OffglContext* second = offglCreate(kOffglARGB);
    ASSERT_TRUE(first && second);
    // Three rows of 10 four-byte pixels, of which only 8 are drawn, so each 40-byte row ends in 8
    // bytes of padding; the second buffer is packed tight at 6 * 4 = 24 bytes a row.
    std::vector<uint8_t> a(10 * 4 * 3), b(6 * 4 * 2);
    EXPECT_EQ(nullptr, offglGetCurrent().context);

    ASSERT_TRUE(offglMakeCurrent(first, a.data(), 8, 3, 40));
    const OffglCurrent recorded = offglGetCurrent();
    EXPECT_EQ(first, recorded.context);
    EXPECT_EQ(a.data(), recorded.pixels);
    EXPECT_EQ(8, recorded.width);
    EXPECT_EQ(3, recorded.height);
    EXPECT_EQ(kOffglBGRA, recorded.order);
    // Row length is reported in pixels, not bytes: 40 / 4 = 10.
    EXPECT_EQ(10, recorded.rowLength);

    ASSERT_TRUE(offglMakeCurrent(second, b.data(), 6, 2, 24));
    EXPECT_EQ(second, offglGetCurrent().context);
    EXPECT_EQ(kOffglARGB, offglGetCurrent().order);
    // The recorded state holds a raw pointer to the pixels, so that buffer has to outlive the
    // restore.
    ASSERT_TRUE(offglRestore(recorded));
    const OffglCurrent again = offglGetCurrent();
    EXPECT_EQ(first, again.context);
    EXPECT_EQ(a.data(), again.pixels);
    EXPECT_EQ(10, again.rowLength);
    // Rows still land top first with the restored row length.
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Drawing has to be finished before the bytes are read directly from memory.
    glFinish();
    // In BGRA order red is byte 2 of a pixel. Byte 34 is the red of column 8, just past the drawn
    // width, and keeps the vector's initial zero; byte 42 starts the second row's check.
    EXPECT_EQ(255, a[2]);
    EXPECT_EQ(0, a[8 * 4 + 2]);  // padding of the first row
    EXPECT_EQ(255, a[40 + 2]);

    // A default-constructed state stands for no context, and restoring it counts as success.
    ASSERT_TRUE(offglRestore(OffglCurrent()));
    EXPECT_EQ(nullptr, offglGetCurrent().context);
    offglDestroy(first);
    offglDestroy(second);
    offglDestroy(nullptr);
}

TEST(Offgl, RefusesMemoryItCannotDrawInto)
{
    OffglContext* context = offglCreate(kOffglBGRA);
    ASSERT_TRUE(context);
    std::vector<uint8_t> memory(64);
    // Each case spoils one argument of a valid 4x4 call with 16-byte rows: no memory, zero width,
    // zero height, rows shorter than 4 * 4 bytes, and a row size that is not a whole number of
    // pixels.
    const struct {
        void* pixels;
        int width, height, rowBytes;
    } cases[] = {{nullptr, 4, 4, 16},
                 {memory.data(), 0, 4, 16},
                 {memory.data(), 4, 0, 16},
                 {memory.data(), 4, 4, 12},
                 {memory.data(), 4, 4, 17}};
    for (const auto& c : cases)
        EXPECT_FALSE(offglMakeCurrent(context, c.pixels, c.width, c.height, c.rowBytes)) << c.rowBytes;
    EXPECT_FALSE(offglMakeCurrent(nullptr, memory.data(), 4, 4, 16));
    // A refused call must not leave its context current.
    EXPECT_EQ(nullptr, offglGetCurrent().context);
    // Destroying the current context leaves none current.
    ASSERT_TRUE(offglMakeCurrent(context, memory.data(), 4, 4, 16));
    offglDestroy(context);
    EXPECT_EQ(nullptr, offglGetCurrent().context);
}

TEST(Offgl, FailureHookFailsOneCreation)
{
    // The hook is used up by the next creation, so the second one succeeds and later tests are
    // unaffected.
    offglFailNextCreation();
    EXPECT_EQ(nullptr, offglCreate(kOffglARGB));
    OffglContext* context = offglCreate(kOffglARGB);
    EXPECT_NE(nullptr, context);
    offglDestroy(context);
}

}  // namespace
