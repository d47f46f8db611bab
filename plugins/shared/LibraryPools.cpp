// Releasing the design library's pools; see LibraryPools.h.
#include "plugins/shared/LibraryPools.h"

#include "designlib/core/elem.h"
#include "designlib/doc/contour.h"
#include "designlib/doc/filter.h"
#include "designlib/doc/layer.h"
#include "designlib/doc/rule.h"
#include "designlib/planar/contourwalk.h"
#include "designlib/fold/foldrec.h"
#include "designlib/planar/loop.h"
#include "designlib/fold/structlayer.h"

void ReleaseLibraryPools()
{
    fstructReleaseModuleLists();
    loopReleasePools();
    traceReleasePool();
    foldReleasePools();
    contourReleasePool();
    filterReleasePool();
    ruleReleasePool();
    nodeReleasePool();
    layerInfoReleasePool();
    elemReleasePools();
}
