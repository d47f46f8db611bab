// The toolkit's temporary box design files: "tmp<N>.box" in the user's
// private temporary-items folder, made by the toolkit alone. The file is
// created empty and exclusively, so that no other process can have put a
// file or a link of that name there first; the box writer then replaces it.
#pragma once

#include <stddef.h>

// Makes the next free tmpN.box (N from 0 up) with mode 0600 in the
// temporary-items folder, which is made (0700) when missing, and writes its
// path into `path` (size bytes). 1 on success; 0 with an empty path when
// the folder cannot be had or no name can be created.
int CreateTempBoxFile(char* path, size_t size);
