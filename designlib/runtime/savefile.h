// Replacing a file safely, for the design library's writers (the box design
// file writer first): the finished bytes go through the platform's one safe
// save (platform/system/safesave.h), which writes beside the target, keeps
// its mode, owner and links, refuses a locked file or one this user could
// not write, and leaves the target as it was on any failure. Tests make its
// steps fail through safeSaveSetOps.
#pragma once

#include <stddef.h>

// Writes size bytes of data as the file at path, replacing what is there.
// Returns 1 when the file is in place, 0 on any failure (the safe save's
// reasons), leaving no temporary file behind and the old file as it was.
int saveReplaceFile(const char *path, const void *data, size_t size);
