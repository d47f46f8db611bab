// Fold angles as the fold engine takes them: 0 folded fully one way, 180
// flat, up to 360 folded fully the other way. The fold wizard's angles page
// and its 3D view both hand angles to the engine through this one rule, so
// that a fold reads the same on either path.
#pragma once

// An engine angle brought into [0, 360): a negative one wrapped in one step
// (a file may hold -1e30, which adding 360 would never bring up); one that
// is no number counts as flat. A positive angle is left as it is.
float WrapEngineAngle(float angle);
