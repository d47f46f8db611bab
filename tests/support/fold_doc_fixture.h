// A test fixture for the fold engine: a fresh fold document whose fold
// state reads the variables of an empty design, with the library's pools
// released around each test and the engine's record of the last build
// cleared, so that no test sees structures another test left behind.
#pragma once

#include <gtest/gtest.h>

#include "designlib/fold/folddoc.h"
#include "designlib/fold/foldrec.h"
#include "support/layer_fixture.h"
#include "support/piece_builder.h"

namespace foldfix {

class FoldDocTest : public layerfix::PoolTest {
protected:
    void SetUp() override
    {
        layerfix::PoolTest::SetUp();
        foldSetLastBuild(nullptr);
        document = foldNewDesign();
        document->fold->closeGaps = 1.5625f;
        design = piecefix::newDesign();
        document->fold->variablesSource = design;
    }
    void TearDown() override
    {
        foldSetLastBuild(nullptr);
        piecefix::freeDesign(&design);
        foldFreeDesign(&document);
        foldReleasePools();
        layerfix::PoolTest::TearDown();
    }

    Design *document = nullptr;
    Design *design = nullptr;
};

}  // namespace foldfix
