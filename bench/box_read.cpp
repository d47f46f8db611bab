// Box design file reading: open and walk every element of builder-made
// many-up grids of boxes of about 1 MB and 10 MB, load the variables, and
// print throughput and the 10 MB / 1 MB time ratio.
//
// The reader's instructions grow with the file (9.9 times from 1 MB to
// 10 MB, counted with callgrind), but a 10 MB file held in memory no longer
// fits the caches, and its pages are fresh to the process. So the same run
// also times a memory floor: reading the file into 64 KB chunks as the
// reader's block cache does and touching every 16th byte in file order,
// with no work. Target: the reader's ratio at most 1.3 times the floor's.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "designlib/boxfile/dsgnread.h"
#include "designlib/doc/dvar.h"
#include "tests/support/box_file_builder.h"
#include "tests/support/temp_dir.h"

using testsupport::BoxFileBuilder;
using testsupport::Rec;

namespace {

// A grid of boxes, each a group holding a crease layer and a cut layer with
// lines, arcs and a text, until the file holds about targetBytes.
std::string Grid(size_t targetBytes)
{
    BoxFileBuilder b;
    b.ItemNumber(100);
    int box = 0;
    while (b.Address() - 1024 < static_cast<int32_t>(targetBytes * 70 / 100)) {
        float x = static_cast<float>(box % 100) * 300.0f;
        float y = static_cast<float>(box / 100) * 400.0f;
        b.GroupType(8);
        b.BeginGroup("B" + std::to_string(box));
        b.GroupType(2);
        b.BeginGroup("CREASE");
        b.LineType(2);
        for (int i = 0; i < 4; ++i) {
            b.Move(x + 50.0f * i, y);
            b.Line(x + 50.0f * i, y + 200.0f);
        }
        b.EndGroup();
        b.Item(Rec(230));
        b.GroupType(1);
        b.BeginGroup("CUT");
        b.LineType(1);
        b.Move(x, y);
        for (int i = 0; i < 12; ++i)
            b.Line(x + 20.0f * i, y + ((i & 1) ? 10.0f : 0.0f));
        b.Arc(x + 250.0f, y + 20.0f, 1.5707963f);
        b.Arc(x + 250.0f, y + 100.0f, -1.5707963f);
        b.Item(Rec(237).f32(3.0f));
        b.Text(x + 10.0f, y + 50.0f, 4, "BOX " + std::to_string(box));
        b.EndGroup();
        b.EndGroup();
        b.Item(Rec(230));
        ++box;
    }
    b.VarNumber("SIDE", -1.0f);
    b.VarString("UNI$", "M");
    return b.Finish();
}

struct Result {
    double seconds;
    long elements;
};

Result ReadOnce(const std::string& path)
{
    auto start = std::chrono::steady_clock::now();
    static DesignReader reader;
    dsgnInitReader(&reader);
    long elements = 0;
    if (dsgnOpenFile(&reader, BOX_DESIGN_KEY, path.c_str(), DSGN_OPEN_FOLD) == DSGN_FORMAT_BOX) {
        while (dsgnNextElement(&reader))
            ++elements;
        dvarFreeTree(dsgnLoadVariables(&reader));
    }
    dsgnClose(&reader);
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return {elapsed.count(), elements};
}

// The memory floor: the file into fresh 64 KB chunks, as the block cache
// takes it, then one byte in every 16 (about one per record) summed in file
// order, the chunks freed at the end.
volatile long g_sink;

Result FloorOnce(const std::string& path)
{
    auto start = std::chrono::steady_clock::now();
    const size_t chunkBytes = static_cast<size_t>(DSGN_CHUNK_BLOCKS) * DSGN_BLOCK_SIZE;
    std::vector<unsigned char*> chunks;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    long sum = 0;
    if (file) {
        for (;;) {
            auto* chunk = static_cast<unsigned char*>(std::calloc(1, chunkBytes));
            if (!chunk)
                break;
            chunks.push_back(chunk);
            size_t got = std::fread(chunk, 1, chunkBytes, file);
            for (size_t i = 0; i < got; i += 16)
                sum += chunk[i];
            if (got < chunkBytes)
                break;
        }
        std::fclose(file);
    }
    for (unsigned char* chunk : chunks)
        std::free(chunk);
    g_sink = sum;
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return {elapsed.count(), static_cast<long>(chunks.size())};
}

Result Best(Result (*once)(const std::string&), const std::string& path, int rounds)
{
    Result best{1e30, 0};
    for (int i = 0; i < rounds; ++i) {
        Result r = once(path);
        if (r.seconds < best.seconds)
            best = r;
    }
    return best;
}

}  // namespace

int main()
{
    testsupport::TempDir dir;
    double times[2] = {0, 0};
    double floors[2] = {0, 0};
    const size_t sizes[2] = {1000000, 10000000};
    for (int i = 0; i < 2; ++i) {
        std::string bytes = Grid(sizes[i]);
        std::string path = dir.file("grid" + std::to_string(i) + ".box");
        testsupport::WriteFile(path, bytes);
        Result r = Best(ReadOnce, path, i == 0 ? 20 : 5);
        times[i] = r.seconds;
        floors[i] = Best(FloorOnce, path, i == 0 ? 20 : 5).seconds;
        if (r.elements == 0) {
            std::fprintf(stderr, "the %zu-byte grid did not open\n", bytes.size());
            return 1;
        }
        std::printf("%6.2f MB file: %8ld walk steps in %8.3f ms, %7.1f MB/s; memory floor %7.3f ms\n",
                    bytes.size() / 1e6, r.elements, r.seconds * 1e3, bytes.size() / 1e6 / r.seconds,
                    floors[i] * 1e3);
    }
    double ratio = times[1] / times[0];
    double floorRatio = floors[1] / floors[0];
    bool met = ratio <= 1.3 * floorRatio;
    std::printf("time ratio 10 MB / 1 MB: %.2f; memory floor's ratio %.2f (target at most 1.3 x, %.2f): %s\n",
                ratio, floorRatio, 1.3 * floorRatio, met ? "met" : "MISSED");
    return met ? 0 : 1;
}
