// Fuzz target: the bytes as a placed file that the viewer's and the
// toolkit's placed-path test (IsBoxFile) looks at: under a ".box" name the
// quick open and the state mark decide; under another name the file is
// never read. The test that keeps its last answer (BoxFileCheck) must give
// the same answer as a fresh test, the first time and from what it kept.
#include <cstdint>
#include <cstdlib>

#include "fuzz/input_file.h"
#include "plugins/shared/IsBoxFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInputFile box(data, size, ".box");
    FuzzInputFile other(data, size, ".bxo");
    if (!box.ok() || !other.ok())
        return 0;
    const bool accepted = IsBoxFile(nullptr, box.path());
    if (IsBoxFile(nullptr, other.path()))
        abort();
    BoxFileCheck check;
    if (check.IsBoxFile(nullptr, box.path()) != accepted || check.IsBoxFile(nullptr, box.path()) != accepted)
        abort();
    return 0;
}
