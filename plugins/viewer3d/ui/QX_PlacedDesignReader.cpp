// The placed-path reader; see QX_PlacedDesignReader.h.
#include "plugins/viewer3d/ui/QX_PlacedDesignReader.h"

#include <string.h>

#include "framework/plugin/HandleListPair.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QX_CadDocument.h"

ASErr QX_PlacedDesignReader::FindLayerByType(AILayerHandle* layer, const char* type)
{
    // The list pair lives only for this call, so each look-up starts from a fresh one and nothing
    // is kept between calls.
    HandleListPair lists;
    return lists.FindLayerByType(layer, type);
}

ASErr QX_PlacedDesignReader::GetPlacedPath(char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return kSPBadParameterError;
    // Emptied before the first step that can fail, so each later error return leaves an empty
    // string rather than old contents.
    buffer[0] = '\0';
    if (!sAIArt || !sAITag)
        return kSPSuiteNotFoundError;
    AILayerHandle layer = nullptr;
    if (ASErr error = FindLayerByType(&layer, kQX_DataLayerType))
        return error;
    if (!layer)
        return kQX_NoCadError;
    AIArtHandle art = nullptr;
    if (ASErr error = sAIArt->GetFirstArtOfLayer(layer, &art))
        return error;
    const char* value = nullptr;
    if (ASErr error = sAITag->GetTag(art, kQX_SpecKey, "string", &value))
        return error;
    // A tag read that succeeds without a value also returns 0, with the buffer empty; callers must
    // test the string as well as the result.
    if (!value)
        return 0;
    // A path cut to the buffer could name another file: refuse it whole.
    size_t length = strlen(value);
    // Equality is refused too, because the terminator needs a byte: a buffer of 260 takes at most
    // 259 characters.
    if (length >= size)
        return kQX3DPathTooLong;
    memcpy(buffer, value, length + 1);
    return 0;
}
