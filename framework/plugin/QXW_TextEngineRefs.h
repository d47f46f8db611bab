// Text engine objects (a text range, its character features and a paint)
// that a plug-in reads or sets on a point text, released at the end of the
// scope whichever way the scope is left.
#pragma once

#include "framework/plugin/QXW_AISuiteManager.h"

struct QXW_TextEngineRefs {
    TextRangeRef range = nullptr;
    CharFeaturesRef features = nullptr;
    ApplicationPaintRef paint = nullptr;

    QXW_TextEngineRefs() = default;
    QXW_TextEngineRefs(const QXW_TextEngineRefs&) = delete;
    QXW_TextEngineRefs& operator=(const QXW_TextEngineRefs&) = delete;
    ~QXW_TextEngineRefs()
    {
        if (range && sATETextRange)
            sATETextRange->Release(range);
        if (features && sATECharFeatures)
            sATECharFeatures->Release(features);
        if (paint && sATEApplicationPaint)
            sATEApplicationPaint->Release(paint);
    }
};
