// The art wrapper's calls into the art suite.
#include "framework/plugin/QXW_AIArt.h"

#include "framework/plugin/QXW_AISuiteManager.h"

int32_t QXW_AIArt::GetUserAttr(int32_t mask)
{
    if (!sAIArt || !fArt)
        return 0;
    int32_t attributes = 0;
    fLastError = sAIArt->GetArtUserAttr(fArt, mask, &attributes);
    return fLastError ? 0 : attributes;
}

ASErr QXW_AIArt::SetUserAttr(int32_t mask, int32_t value)
{
    fLastError = sAIArt && fArt ? sAIArt->SetArtUserAttr(fArt, mask, value) : 1;
    return fLastError;
}
