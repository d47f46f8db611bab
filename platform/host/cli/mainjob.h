// The main job of standin-host: what a packaging designer does at the host,
// played through the stand-in's driver calls only (menus, dialog scripts,
// the answers of the open and save dialogs, host ticks, the dialog timers'
// clock, the step clock and the document builder for the artwork). It
// creates a basic box and saves it, draws artwork over two of its panels,
// folds the box in the fold wizard and places the folded file, shows the 3D
// view, exports it as TIFF and U3D, and pictures the palette's carton view
// and the document window. The plug-ins do the work through their own
// wiring; nothing here calls a plug-in or the design library.
//
// Every step prints what it did; a step that fails stops the run. The run
// is deterministic: time passes only in counted ticks and driver clocks, and
// preferences start empty.
#pragma once

#include <stdio.h>

#include <functional>
#include <string>

#include "platform/host/host.h"

namespace mainjob {

// The files the job writes into its output folder, in the order it writes
// them.
extern const char* const kOutputFiles[6];

struct Options {
    int hostVersion = 15;
    std::string out;      // the output folder (made when missing, emptied first)
    std::string plugins;  // the host's plug-ins folder
    // The basic box, millimetres.
    double width = 60, height = 40, depth = 100;
    // The folding angle every fold line is given in the fold wizard, degrees
    // as the wizard shows them (0 flat, 90 a right angle).
    double angle = 80;
    // Called once the steps have run (or one failed), before the host quits,
    // with the host as the run left it; tests read the document there.
    std::function<void(standin::Host&)> beforeQuit;
};

// "W,H,D" in millimetres, each from 0.1 to 5000 (what the Create Basic Box
// fields take); false leaves `options` unchanged and, with `why`, says
// which option, which value and what range.
bool ParseBox(const char* text, Options* options, std::string* why = nullptr);
// A folding angle from -180 to 180.
bool ParseAngle(const char* text, Options* options, std::string* why = nullptr);

// Runs the job, printing to `log`. 0 when every step ran; 1 when a step
// failed ("step N failed: ..." and the files written so far); 2 when the
// output folder cannot be prepared.
int Run(const Options& options, FILE* log);

}  // namespace mainjob
