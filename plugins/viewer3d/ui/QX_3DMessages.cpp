// The viewer's messages; see QX_3DMessages.h.
#include "plugins/viewer3d/ui/QX_3DMessages.h"

#include <stdio.h>
#include <string.h>

#include "carton3d/QX_LoadedModel.h"
#include "designlib/runtime/loc.h"
#include "framework/dialogs/JQADM_MessageDialog.h"
#include "framework/plugin/QXW_Resources.h"

namespace {

#define kTiltFormat "Kelvra Plyview 3D has tilted the box %.2f degrees to level it."
#define kCannotConvert "The Plyview 3D box file cannot be converted to 3D"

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
// The secondary text of a design refused for its expansion names the file
// (its name, without the folders), so this one is a format.
#define kExpandsTooFarFormat                                                                              \
    "The structural design file %s expands too far: its special rules make more lines than Kelvra "     \
    "Plyview 3D can fold."
const LoadMessage kExpandsTooFarMessage = {QX_LoadedModel::kExpandsTooFar, kCannotConvert,
                                           kExpandsTooFarFormat};
const LoadMessage kOtherLoadMessage = {
    0, kCannotConvert,
    "Kelvra Plyview 3D is unable to make a 3 dimensional model of the Plyview 3D box file that is placed in "
    "the host document."};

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
    const LoadMessage* shown = code == kExpandsTooFarMessage.code ? &kExpandsTooFarMessage : &kOtherLoadMessage;
    for (const LoadMessage& m : kLoadMessages)
        if (m.code == code)
            shown = &m;
    *message = shown->message;
    *secondary = shown->secondary;
}

void QX_3DShowLoadFailure(int code, const char* path)
{
    const char* message = nullptr;
    const char* secondary = nullptr;
    QX_3DLoadFailureText(code, &message, &secondary);
    if (code != QX_LoadedModel::kExpandsTooFar) {
        QX_3DShowOK(message, true, secondary);
        return;
    }
    const char* name = path != nullptr ? path : "";
    if (const char* slash = strrchr(name, '/'))
        name = slash + 1;
    // The translation is the format only when it reads the same arguments.
    const char* translated = TranslateForHost(kExpandsTooFarFormat);
    const char* format = locSameArguments(translated, kExpandsTooFarFormat) ? translated : kExpandsTooFarFormat;
    char text[1024];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    snprintf(text, sizeof text, format, name);
#pragma GCC diagnostic pop
    JQADM_MessageDialog dialog(message, true, text, false, "OK", nullptr, true);
}
