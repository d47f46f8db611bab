// "AI User Suite" of the stand-in host (versions 1008 and 1009): the open and
// save dialogs take the next queued answer (none: cancelled) and record what
// they showed;
// progress texts are logged. See userdriver.h.
#include <stdio.h>

#include "platform/host/userdriver.h"
#include "platform/hostapi/admitem.h"
#include "platform/hostapi/aidocument.h"

namespace standin {
namespace {

bool ReadFilters(Host& host, const AIFileDialogFilters* filters, std::vector<ShownFilter>* out)
{
    if (!filters)
        return true;
    if (filters->count < 0 || (filters->count > 0 && !filters->filters))
        return false;
    for (int32_t i = 0; i < filters->count; ++i) {
        const AIFileDialogFilter& row = filters->filters[i];
        ShownFilter shown;
        if (!ReadUnicodeString(host, row.name, &shown.name))
            return false;
        shown.hasExtension = row.extension != nullptr;
        if (row.extension && !ReadUnicodeString(host, row.extension, &shown.extension))
            return false;
        shown.type = row.type;
        shown.creator = row.creator;
        out->push_back(shown);
    }
    return true;
}

ASErr ShowDialog(bool save, AIUnicodeStringRef title, const AIFileDialogFilters* filters, ASBoolean flags,
                 AIUnicodeStringRef defaultName, AIFilePathRef path)
{
    Host* host = Host::Current();
    if (!host || !path)
        return kSPBadParameterError;
    ShownDialog shown;
    shown.save = save;
    shown.flags = flags;
    shown.startFolder = path->posix;
    if (!ReadUnicodeString(*host, title, &shown.title))
        return kSPUnknownHandleError;
    if (save && !ReadUnicodeString(*host, defaultName, &shown.defaultName))
        return kSPUnknownHandleError;
    if (!ReadFilters(*host, filters, &shown.filters))
        return kSPBadParameterError;
    UserDriver& user = User(*host);
    user.shown.push_back(shown);
    if (user.answers.empty()) {
        // Cancelled, as a person would close a dialog they did not expect:
        // a caller that shows it again on any other answer then stops.
        user.unexpected.push_back(shown.title);
        fprintf(stderr, "stand-in host: %s dialog \"%s\" shown with no answer queued; cancelled\n",
                save ? "save" : "open", shown.title.c_str());
        return kAIUserCanceledError;
    }
    DialogAnswer answer = user.answers.front();
    user.answers.pop_front();
    if (answer.error)
        return answer.error;
    path->posix = answer.path;
    return 0;
}

ASErr GetFileDialog(AIUnicodeStringRef title, const AIFileDialogFilters* filters, ASBoolean flags,
                    AIFilePathRef path)
{
    return ShowDialog(false, title, filters, flags, nullptr, path);
}

ASErr PutFileDialog(AIUnicodeStringRef title, const AIFileDialogFilters* filters, ASBoolean flags,
                    AIUnicodeStringRef defaultName, AIFilePathRef path)
{
    return ShowDialog(true, title, filters, flags, defaultName, path);
}

ASErr SetProgressText(AIUnicodeStringRef text)
{
    Host* host = Host::Current();
    if (!host)
        return kSPBadParameterError;
    std::string shown;
    if (!ReadUnicodeString(*host, text, &shown))
        return kSPUnknownHandleError;
    User(*host).progress.push_back(shown);
    return 0;
}

ASErr AIUnitsToADMUnits(int16_t aiUnits, int32_t* admUnits)
{
    if (!admUnits)
        return kSPBadParameterError;
    if (Host* host = Host::Current())
        if (ASErr error = host->TakeFailure("AIUnitsToADMUnits"))
            return error;
    switch (aiUnits) {
    case kInchesUnits:
        *admUnits = kADMInchUnits;
        return 0;
    case kCentimetersUnits:
        *admUnits = kADMCentimeterUnits;
        return 0;
    case kPointsUnits:
        *admUnits = kADMPointUnits;
        return 0;
    case kPicasUnits:
        *admUnits = kADMPicaUnits;
        return 0;
    case kMillimetersUnits:
        *admUnits = kADMMillimeterUnits;
        return 0;
    case kPixelsUnits:
        *admUnits = kADMPixelUnits;
        return 0;
    default:
        return kSPBadParameterError;
    }
}

const AIUserSuite kSuite = {GetFileDialog, PutFileDialog, SetProgressText, AIUnitsToADMUnits};

}  // namespace

void InstallAIUserSuite(Host& host)
{
    host.AddSuite(kAIUserSuite, 1008, &kSuite);
    host.AddSuite(kAIUserSuite, 1009, &kSuite);
}

}  // namespace standin
