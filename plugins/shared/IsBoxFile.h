// The placed-path test of the plug-ins that fold a placed design: whether a
// path names a box design file they can open. Compiled into each plug-in
// that needs it.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <string>

class QXW_AIPlugin;

// True only when the path is longer than four characters, ends in ".box"
// (any letter case), opens as a box design file with the box design key and
// the design carries no state mark ("STATE.CURX"). The file is closed and the
// reader released on every path. The plug-in is not used.
bool IsBoxFile(QXW_AIPlugin* plugin, const char* path);

// The placed-path test of a refresh that runs on every selection change:
// reading a large design takes most of a refresh, so the answer for the
// last path is kept with the file's identity (device, inode, size and
// modification time) and the file is read again only when one of them
// changed or the path is another. A file that cannot be looked at is
// refused, as IsBoxFile refuses it.
class BoxFileCheck {
public:
    bool IsBoxFile(QXW_AIPlugin* plugin, const char* path);

private:
    bool known = false;
    bool accepted = false;
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified = {};
};
