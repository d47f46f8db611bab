// The fold engine's table of fold-interface calls, and the model holder
// that uses it. Kept apart from the builder so that programs which only
// drive the builder through their own table do not need the engine.
#include "carton3d/QX_FoldCalls.h"
#include "carton3d/QX_LoadedModel.h"

const QX_FoldCalls& QX_FoldEngineCalls()
{
    static const QX_FoldCalls calls = {
        foldInit,      foldOpen,         foldCompute,          foldPanelCount,        foldBasePanel,
        foldFromPanel, foldSetAllAngles, foldGetPanelGeometry, foldFreePanelGeometry, foldCleanup,
    };
    return calls;
}

QX_LoadedModel::QX_LoadedModel(const char* filePath) : QX_LoadedModel(filePath, QX_FoldEngineCalls())
{}
