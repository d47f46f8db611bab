// The viewer's messages to the user that more than one of its parts shows.
#pragma once

// The message and secondary text that tell the user why a model could not
// be made of the placed file, by the model holder's code.
void QX_3DLoadFailureText(int code, const char** message, const char** secondary);
// Shows that text for the placed file at path; the text of a design that
// expands too far names the file (its secondary text is then a format).
void QX_3DShowLoadFailure(int code, const char* path);
// Tells the user that levelling tilted the box by that many degrees.
void QX_3DShowTilt(double degrees);
// A message with one "OK" button; `translateMessage` translates the message
// (the secondary text always is).
void QX_3DShowOK(const char* message, bool translateMessage, const char* secondary);
