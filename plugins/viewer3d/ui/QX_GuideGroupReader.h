// The one reader of what the document keeps of the 3D guides: the guide
// layer (layer type "QX_3DGuideLayer") holds one group art per guide whose
// string tag "QX_3DGuide" is exactly "QX_3DGuide"; the group's tags
// "QX_GuideNormal" ("%f, %f, %f") and "QX_GuideDistance" ("%f") give the
// guide's plane, and its paths are the guide's lines on the die layout.
//
// The tags are document data a user or another program may have changed,
// so a plane is taken only when the normal's tag gives exactly its three
// numbers and the distance's its one, read in the C locale whatever the
// process locale is, all finite, with a normal that is not zero. The normal
// is then made a unit vector and the distance divided by the same length,
// so the plane stays the one the tags describe; anything else counts as no
// plane, like a missing tag. A NaN plane would match no carton guide, so a
// view that creates missing guides would add one at every drawing.
//
// The guide tool (grabbing a line, finding a line's panel, moving a guide)
// and the carton view (drawing the stored guides) read through here.
#pragma once

#include "carton3d/D3_Vector.h"
#include "platform/hostapi/handles.h"
#include "platform/hostapi/sptypes.h"

class HandleListPair;

#define kQX_GuideGroupTag "QX_3DGuide"
#define kQX_GuideGroupValue "QX_3DGuide"
#define kQX_GuideNormalTag "QX_GuideNormal"
#define kQX_GuideDistanceTag "QX_GuideDistance"

class QX_GuideGroupReader {
public:
    // A reader of the guide layer that `lists` finds (not owned).
    explicit QX_GuideGroupReader(HandleListPair* lists);

    // Finds the guide layer and its art: the look-up's error, else 0 (with
    // or without a layer; HasLayer tells).
    ASErr Start();
    bool HasLayer() const { return layer != nullptr; }
    AILayerHandle GetLayer() const { return layer; }

    // The next top-level guide group of the layer's art, in paint order,
    // with its plane when `normal` is given (groups without a usable plane
    // are then passed over). False after the last, or when the host cannot
    // give the next art.
    bool Next(AIArtHandle* group, D3_Vector* normal = nullptr, double* distance = nullptr);

    // True when the art's "QX_3DGuide" string tag is exactly "QX_3DGuide"
    // (eleven bytes, the terminator included).
    static bool IsGuideGroup(AIArtHandle art);
    // The plane of a guide group's tags, the numbers read as 32-bit floats
    // and widened to double. False (outputs untouched) when a tag is missing
    // or holds no usable plane.
    static bool ReadPlane(AIArtHandle group, D3_Vector* normal, double* distance);
    // The readers of the two tag texts. The normal comes back as written;
    // ReadPlane makes it a unit vector.
    static bool ParseNormal(const char* text, D3_Vector* normal);
    static bool ParseDistance(const char* text, double* distance);

private:
    HandleListPair* lists;
    AILayerHandle layer;
    AIArtHandle next;
    bool started;
};
