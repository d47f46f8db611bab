// The art wrapper's calls into the art suite.
#include "framework/plugin/QXW_AIArt.h"

#include "framework/plugin/QXW_AISuiteManager.h"

namespace {

// The error of a helper that had nothing to ask.
constexpr ASErr kNoArtError = 1;

}  // namespace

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
    if (!sAIArt || !fArt)
        return fLastError = kNoArtError;
    return fLastError = sAIArt->SetArtUserAttr(fArt, mask, value);
}

int16_t QXW_AIArt::GetType()
{
    if (!sAIArt || !fArt) {
        fLastError = kNoArtError;
        return -1;
    }
    int16_t type = kAIUnknownArt;
    fLastError = sAIArt->GetArtType(fArt, &type);
    return fLastError ? -1 : type;
}

AIArtHandle QXW_AIArt::GetFirstChild()
{
    if (!sAIArt || !fArt) {
        fLastError = kNoArtError;
        return nullptr;
    }
    AIArtHandle child = nullptr;
    fLastError = sAIArt->GetArtFirstChild(fArt, &child);
    return fLastError ? nullptr : child;
}

AIArtHandle QXW_AIArt::GetNextSibling()
{
    if (!sAIArt || !fArt) {
        fLastError = kNoArtError;
        return nullptr;
    }
    AIArtHandle sibling = nullptr;
    fLastError = sAIArt->GetArtSibling(fArt, &sibling);
    return fLastError ? nullptr : sibling;
}

void QXW_AIArt::SetSelected(bool select, bool withChildren)
{
    SetUserAttr(kAIArtSelected, select ? kAIArtSelected : 0);
    if (withChildren)
        SetChildrenSelected(select);
}

// Depth first through the tree below the art; an error of one child stops
// nothing (the host refuses the selection of locked art, which is no reason
// to leave its siblings as they were), and the last one stays stored.
void QXW_AIArt::SetChildrenSelected(bool select)
{
    for (AIArtHandle child = GetFirstChild(); child;) {
        QXW_AIArt childArt(child);
        childArt.SetSelected(select, true);
        if (childArt.GetLastError())
            fLastError = childArt.GetLastError();
        child = childArt.GetNextSibling();
        if (childArt.GetLastError())
            fLastError = childArt.GetLastError();
    }
}
