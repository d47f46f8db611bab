// The placed-path test of the plug-ins that fold a placed design: whether a
// path names a box design file they can open. Compiled into each plug-in
// that needs it.
#pragma once

class QXW_AIPlugin;

// True only when the path is longer than four characters, ends in ".box"
// (any letter case), opens as a box design file with the box design key and
// the design carries no state mark ("STATE.CURX"). The file is closed and the
// reader released on every path. The plug-in is not used.
bool IsBoxFile(QXW_AIPlugin* plugin, const char* path);
