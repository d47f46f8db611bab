// "ADM Image Suite": the pictures of a plug-in's resources, and images: a
// block of 32-bit pixels the plug-in writes into and a drawer draws into an
// item (the drawer suite's DrawADMImage). Each pixel is four bytes in memory
// order alpha, red, green, blue; rows run top to bottom, each rowBytes long
// (at least 4 × width; the bytes past the last pixel of a row belong to no
// pixel).
#pragma once

#include "platform/hostapi/admtypes.h"

#define kADMImageSuite "ADM Image Suite"
constexpr int32_t kADMImageSuiteVersion = 2;

struct ADMImageSuite {
    // The picture's size; kADMNoSuchResourceError (size 0) when there is none.
    ASErr (*GetPictureSize)(SPPluginRef plugin, int32_t pictureID, int32_t* width, int32_t* height);

    // A new image of width × height pixels, every byte 0; options 0. Null
    // when the size is not positive or too large, or memory runs out.
    ADMImageRef (*Create)(int32_t width, int32_t height, int32_t options);
    // Frees the image and its pixel memory.
    void (*Destroy)(ADMImageRef image);
    int32_t (*GetWidth)(ADMImageRef image);
    int32_t (*GetHeight)(ADMImageRef image);
    // The length of one row in bytes.
    int32_t (*GetRowBytes)(ADMImageRef image);
    // The first byte of the top row; valid until the image is destroyed.
    uint8_t* (*GetBaseAddress)(ADMImageRef image);
    // A drawer on the image (local (0, 0) its top left pixel), whose port the
    // draw-art suite can draw into; null when the image is unknown or
    // already has one. It lasts until EndADMDrawer or the image's end.
    ADMDrawerRef (*BeginADMDrawer)(ADMImageRef image);
    void (*EndADMDrawer)(ADMImageRef image);
};
