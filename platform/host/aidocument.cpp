// "AI Document Suite" of the stand-in host (versions 1010 to 1012): the
// current document's file, page and its setup, rulers and dictionary, and whether a
// document handle is still open.
#include "platform/host/document.h"
#include "platform/hostapi/aidocument.h"

namespace standin {
namespace {

ASErr GetDocumentFileSpecification(AIFilePathRef file)
{
    if (!file)
        return kSPBadParameterError;
    Document* document = nullptr;
    if (ASErr error = Current("GetDocumentFileSpecification", &document))
        return error;
    file->posix = document->filePath;
    return 0;
}

ASErr GetDocument(AIDocumentHandle* out)
{
    if (!out)
        return kSPBadParameterError;
    *out = nullptr;
    Document* document = nullptr;
    if (ASErr error = Current("GetDocument", &document))
        return error;
    *out = HandleOf(document);
    return 0;
}

// A dictionary reference is its document (see aidictionary.cpp).
ASErr GetDictionary(AIDictionaryRef* out)
{
    if (!out)
        return kSPBadParameterError;
    *out = nullptr;
    Document* document = nullptr;
    if (ASErr error = Current("GetDictionary", &document))
        return error;
    if (!document->hasDictionary)
        return 0;
    ++document->dictionaryReferences;
    *out = reinterpret_cast<AIDictionaryRef>(HandleOf(document));
    return 0;
}

ASErr GetDocumentPageSize(AIRealPoint* size)
{
    if (!size)
        return kSPBadParameterError;
    Document* document = nullptr;
    if (ASErr error = Current("GetDocumentPageSize", &document))
        return error;
    *size = document->pageSize;
    return 0;
}

ASErr GetDocumentRulerOrigin(AIRealPoint* origin)
{
    if (!origin)
        return kSPBadParameterError;
    Document* document = nullptr;
    if (ASErr error = Current("GetDocumentRulerOrigin", &document))
        return error;
    *origin = document->rulerOrigin;
    return 0;
}

ASErr GetDocumentRulerUnits(int16_t* units)
{
    if (!units)
        return kSPBadParameterError;
    Document* document = nullptr;
    if (ASErr error = Current("GetDocumentRulerUnits", &document))
        return error;
    *units = document->rulerUnits;
    return 0;
}

ASErr IsDocumentValid(AIDocumentHandle document, ASBoolean* valid)
{
    if (!valid)
        return kSPBadParameterError;
    *valid = false;
    Host* host = Host::Current();
    if (!host)
        return kAINoDocumentError;
    if (ASErr error = host->TakeFailure("IsDocumentValid"))
        return error;
    *valid = document && DocumentOf(*host, document) != nullptr;
    return 0;
}

ASErr GetDocumentSetup(AIDocumentSetup* setup)
{
    if (!setup)
        return kSPBadParameterError;
    Document* document = nullptr;
    if (ASErr error = Current("GetDocumentSetup", &document))
        return error;
    setup->width = static_cast<float>(document->pageSize.h);
    setup->height = static_cast<float>(document->pageSize.v);
    return 0;
}

ASErr SetDocumentSetup(const AIDocumentSetup* setup)
{
    if (!setup || !(setup->width > 0) || !(setup->height > 0))
        return kSPBadParameterError;
    Document* document = nullptr;
    if (ASErr error = Current("SetDocumentSetup", &document))
        return error;
    document->pageSize.h = setup->width;
    document->pageSize.v = setup->height;
    return 0;
}

const AIDocumentSuite kSuite = {GetDocumentFileSpecification,
                                GetDocument,
                                GetDictionary,
                                GetDocumentPageSize,
                                GetDocumentRulerOrigin,
                                GetDocumentRulerUnits,
                                IsDocumentValid,
                                GetDocumentSetup,
                                SetDocumentSetup};

}  // namespace

void InstallAIDocumentSuite(Host& host)
{
    for (int32_t version : {1010, 1011, 1012})
        host.AddSuite(kAIDocumentSuite, version, &kSuite);
}

}  // namespace standin
