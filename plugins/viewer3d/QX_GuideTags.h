// What the document keeps of a 3D guide, read back: a guide group is a
// group art whose string tag "QX_3DGuide" is "QX_3DGuide", and its plane is
// stored in the tags "QX_GuideNormal" ("%f, %f, %f") and "QX_GuideDistance"
// ("%f"). The tags are document data a user or another program may have
// changed, so a plane is taken only when the normal's tag gives its three
// numbers and the distance's its one, read in the C locale whatever the
// process locale is, all finite, with a normal that is not zero; anything else counts as no plane, like a
// missing tag. The carton view and the guide tool read guides through here.
#pragma once

#include "carton3d/D3_Vector.h"
#include "platform/hostapi/handles.h"

#define kQX_GuideGroupTag "QX_3DGuide"
#define kQX_GuideGroupValue "QX_3DGuide"
#define kQX_GuideNormalTag "QX_GuideNormal"
#define kQX_GuideDistanceTag "QX_GuideDistance"

// True when the art's "QX_3DGuide" string tag is exactly "QX_3DGuide".
bool QX_IsGuideGroup(AIArtHandle art);

// The plane of a guide group's tags: the numbers as 32-bit floats widened
// to double, as they were written. False (outputs untouched) when a tag is
// missing or does not hold a usable plane.
bool QX_ReadGuidePlane(AIArtHandle group, D3_Vector* normal, double* distance);

// The two readers of the tag texts, for callers that hold the texts.
bool QX_ParseGuideNormal(const char* text, D3_Vector* normal);
bool QX_ParseGuideDistance(const char* text, double* distance);
