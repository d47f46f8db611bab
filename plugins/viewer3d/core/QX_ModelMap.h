// The viewer's loaded models, one per host document: the document handle
// (its address, compared as an integer key) to the model holder, or null
// while the document has no usable design. The plug-in object owns the map
// and every holder in it.
#pragma once

#include <stdint.h>

#include <map>

#include "platform/hostapi/handles.h"

class QX_LoadedModel;

using QX_ModelMap = std::map<intptr_t, QX_LoadedModel*>;

inline intptr_t QX_ModelMapKey(AIDocumentHandle document)
{
    return reinterpret_cast<intptr_t>(document);
}
