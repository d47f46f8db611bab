// The placed-path test; see IsBoxFile.h.
#include "plugins/shared/IsBoxFile.h"

#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include <memory>

#include "designlib/boxfile/boxkey.h"
#include "designlib/boxfile/dsgnopen.h"

namespace {

// Closes the reader however the test ends.
struct ReaderCloser {
    void operator()(DesignReader* reader) const
    {
        dsgnClose(reader);
        delete reader;
    }
};

}  // namespace

bool IsBoxFile(QXW_AIPlugin*, const char* path)
{
    if (!path)
        return false;
    size_t length = strlen(path);
    if (length <= 4 || strcasecmp(path + length - 4, ".box") != 0)
        return false;
    std::unique_ptr<DesignReader, ReaderCloser> reader(new DesignReader);
    dsgnInitReader(reader.get());
    // The quick open reads the design's values, the state mark among them.
    if (dsgnOpen(reader.get(), BOX_DESIGN_KEY, path, DSGN_OPEN_QUICK) != 1)
        return false;
    return dsgnGetStateMark(reader.get()) == 0;
}

bool BoxFileCheck::IsBoxFile(QXW_AIPlugin* plugin, const char* placed)
{
    struct stat now;
    if (!placed || stat(placed, &now) != 0) {
        known = false;
        return false;
    }
    if (known && path == placed && device == now.st_dev && inode == now.st_ino && size == now.st_size &&
        modified.tv_sec == now.st_mtim.tv_sec && modified.tv_nsec == now.st_mtim.tv_nsec)
        return accepted;
    accepted = ::IsBoxFile(plugin, placed);
    known = true;
    path = placed;
    device = now.st_dev;
    inode = now.st_ino;
    size = now.st_size;
    modified = now.st_mtim;
    return accepted;
}
