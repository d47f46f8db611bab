// Fold angles; see FoldAngles.h.
#include "plugins/boxtoolkit/core/FoldAngles.h"

#include <cmath>

float WrapEngineAngle(float angle)
{
    if (!std::isfinite(angle))
        return 180;
    if (angle < 0) {
        angle = std::fmod(angle, 360.0f);
        if (angle < 0)
            angle += 360;
        // fmod of a tiny negative value can round up to a whole turn: a
        // reversed fold set flat reads back as about -5.73e-6 degrees, and
        // must stay 0, not become 360.
        if (angle >= 360)
            angle = 0;
    }
    return angle;
}
