// The viewer's messages to the user that more than one of its parts shows.
#pragma once

#include <string>

// The message and secondary text that tell the user why a model could not
// be made of the placed file, by the model holder's code.
void QX_3DLoadFailureText(int code, const char** message, const char** secondary);
// The secondary text for the placed file at `path`, translated. That of a
// design the fold refused (it expands too far, or needs more work than the
// fold allows) names the file; a translation of it is used only when it
// reads the one path.
std::string QX_3DLoadFailureSecondary(int code, const char* path);
// Shows the load failure's texts for the placed file at `path`.
void QX_3DShowLoadFailure(int code, const char* path);
// Tells the user that levelling tilted the box by that many degrees.
void QX_3DShowTilt(double degrees);
// A message with one "OK" button; `translateMessage` translates the message
// (the secondary text always is).
void QX_3DShowOK(const char* message, bool translateMessage, const char* secondary);
