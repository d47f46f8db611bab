// The viewer's messages; see QX_3DMessages.h.
#include "plugins/viewer3d/ui/QX_3DMessages.h"

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "carton3d/QX_LoadedModel.h"
#include "designlib/runtime/loc.h"
#include "framework/dialogs/JQADM_MessageDialog.h"
#include "framework/plugin/QXW_Resources.h"
#include "plugins/shared/OneTextFormat.h"

namespace {

#define kTiltFormat "Kelvra Plyview 3D has tilted the box %.2f degrees to level it."
#define kCannotConvert "The Plyview 3D box file cannot be converted to 3D"
#define kFoldRefusedFormat "The design %s could not be folded: it needs more work than the fold allows."
#define kNoModelOfPlaced                                                                                 \
    "Kelvra Plyview 3D is unable to make a 3 dimensional model of the Plyview 3D box file that is placed in " \
    "the host document."

struct LoadMessage {
    int32_t code;  // a QX_LoadedModel load code
    const char* message;
    const char* secondary;
};

const LoadMessage kLoadMessages[] = {
    {QX_LoadedModel::kUnreadable, "The structural design file cannot be opened",
     "Kelvra Plyview 3D is unable to read in the structural design file that is placed in the host document"},
    {QX_LoadedModel::kNoCarton, kCannotConvert,
     "The Plyview 3D box file that is placed in the host document contains gaps in the boundary."},
    {QX_LoadedModel::kOpenCuts, kCannotConvert, "The cut lines of the Plyview 3D box file do not form a loop."},
    {QX_LoadedModel::kCurvedCreases, kCannotConvert,
     "The Plyview 3D box file that is placed in the host document contains curved creases. Curved creases "
     "are "
     "not supported in Kelvra Plyview 3D."},
};
// The secondary texts of a design the fold refused name its file, so they
// are formats of one path.
#define kExpandsTooFarFormat                                                                              \
    "The structural design file %s expands too far: its special rules make more lines than Kelvra "     \
    "Plyview 3D can fold."
const LoadMessage kRefusedMessages[] = {
    {QX_LoadedModel::kExpandsTooFar, kCannotConvert, kExpandsTooFarFormat},
    {QX_LoadedModel::kWorkBound, kCannotConvert, kFoldRefusedFormat},
};
const LoadMessage kOtherLoadMessage = {0, kCannotConvert, kNoModelOfPlaced};

bool NamesTheFile(int code)
{
    for (const LoadMessage& m : kRefusedMessages)
        if (m.code == code)
            return true;
    return false;
}

}  // namespace

void QX_3DShowOK(const char* message, bool translateMessage, const char* secondary)
{
    JQADM_MessageDialog dialog(message, translateMessage, secondary, true, "OK", nullptr, true);
}

void QX_3DShowTilt(double degrees)
{
    // The translation is the format only when it reads the same arguments.
    const char* translated = TranslateForHost(kTiltFormat);
    const char* format = locSameArguments(translated, kTiltFormat) ? translated : kTiltFormat;
    char message[1024];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    snprintf(message, sizeof message, format, degrees);
#pragma GCC diagnostic pop
    QX_3DShowOK(message, false,
                "This correction has happened to get more panels perfectly horizontal or vertical.");
}

void QX_3DLoadFailureText(int code, const char** message, const char** secondary)
{
    const LoadMessage* shown = &kOtherLoadMessage;
    for (const LoadMessage& m : kLoadMessages)
        if (m.code == code)
            shown = &m;
    for (const LoadMessage& m : kRefusedMessages)
        if (m.code == code)
            shown = &m;
    *message = shown->message;
    *secondary = shown->secondary;
}

std::string QX_3DLoadFailureSecondary(int code, const char* path)
{
    const char* message = nullptr;
    const char* secondary = nullptr;
    QX_3DLoadFailureText(code, &message, &secondary);
    if (!NamesTheFile(code))
        return Translate(secondary);
    if (!path)
        path = "";
    // The translation is the format only when it reads the one path and
    // nothing else; otherwise the own text still names the file. The label
    // reads UTF-8, as the path is.
    const std::string translated = Translate(secondary);
    const char* format = IsOneTextFormat(translated.c_str()) ? translated.c_str() : secondary;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int length = snprintf(nullptr, 0, format, path);
    if (length < 0)
        return path;
    std::vector<char> text(size_t(length) + 1);
    snprintf(text.data(), text.size(), format, path);
#pragma GCC diagnostic pop
    return std::string(text.data(), size_t(length));
}

void QX_3DShowLoadFailure(int code, const char* path)
{
    const char* message = nullptr;
    const char* secondary = nullptr;
    QX_3DLoadFailureText(code, &message, &secondary);
    if (!NamesTheFile(code)) {
        QX_3DShowOK(message, true, secondary);
        return;
    }
    const std::string text = QX_3DLoadFailureSecondary(code, path);
    JQADM_MessageDialog dialog(message, true, text.c_str(), false, "OK", nullptr, true);
}
