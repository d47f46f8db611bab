// The viewer's messages to the user that more than one of its parts shows.
#pragma once

#include <string>

// The message and secondary text that tell the user why a model could not
// be made of the placed file, by the model holder's code.
void QX_3DLoadFailureText(int code, const char** message, const char** secondary);
// The message that the fold refused the design at `path` (its work
// bounds were reached), translated, naming the file.
std::string QX_3DFoldRefusedText(const char* path);
// Tells the user that the fold refused the design at `path`.
void QX_3DShowFoldRefused(const char* path);
// Tells the user that levelling tilted the box by that many degrees.
void QX_3DShowTilt(double degrees);
// A message with one "OK" button; `translateMessage` translates the message
// (the secondary text always is).
void QX_3DShowOK(const char* message, bool translateMessage, const char* secondary);
