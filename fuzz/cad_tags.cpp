// Fuzzes the placement data's readers with tag texts as any document may
// carry them: the input is split at newline bytes into the data layer's
// angle, origin x and y, up vector, fold-90 flag and panel 7's priority,
// the structure layer's type and the die path's art type. Every accessor
// and conversion runs on the document; none may crash, and each output
// that is always set must be written (checked with a NaN whose payload no
// arithmetic produces). Seeds: fuzz/cad_tags_seeds.py.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "framework/plugin/HandleListPair.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QX_CadDocument.h"
#include "fuzz/tag_fields.h"
#include "platform/host/documentbuilder.h"

namespace {

double Sentinel()
{
    const uint64_t bits = 0x7FF4DEADBEEF0001ull;
    double value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

bool Unwritten(double value)
{
    double sentinel = Sentinel();
    return memcmp(&value, &sentinel, sizeof value) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> fields = FuzzFields(data, size, 8);

    standin::Host host;
    FuzzBind(host, sAIArt, kAIArtSuite, 1015);
    FuzzBind(host, sAILayer, kAILayerSuite, 1011);
    FuzzBind(host, sAITag, kAITagSuite, 1002);
    FuzzBind(host, sAIRealMath, kAIRealMathSuite, 1001);
    FuzzBind(host, sAIArtSet, kAIArtSetSuite, 1006);
    standin::Document& doc = standin::NewDocument(host);
    standin::DocumentBuilder b(doc);
    standin::Layer* dataLayer = b.AddLayer("Data");
    b.Tag(dataLayer->group, kQPF_LayerTypeTag, "MorvexCAD");
    const char* keys[] = {"QPF_CG_MvdAngle", "QPF_CG_MvdOriginX", "QPF_CG_MvdOriginY",
                          "QPF_CG_UpVector", "QPF_CG_Fold90",     "QPF_CG_Priority7"};
    for (size_t i = 0; i < 6; ++i)
        b.Tag(dataLayer->group, keys[i], fields[i]);
    standin::Layer* structure = b.AddLayer("Structure", standin::kLayerDefaultFlags, dataLayer);
    b.Tag(structure->group, kQPF_LayerTypeTag, fields[6]);
    b.Tag(b.PathThrough(structure->group, "Die", {{10, 20}, {300, 400}}), "QPF_CG_MvdType", fields[7]);
    b.PathThrough(b.AddLayer("Art")->group, "Print", {{0, 0}, {5, 5}});

    QX_CadDocument cad;
    int32_t angle = -1;
    cad.GetAngle(&angle);
    if (angle != 0 && angle != 90 && angle != 180 && angle != 270)
        abort();
    float v[3] = {0, 0, 0};
    cad.GetUpVector(&v[0], &v[1], &v[2]);
    bool fold = false;
    cad.GetFold90(&fold);
    int32_t priority = 0;
    cad.GetPriority(7, &priority);

    double out[4];
    for (double& o : out)
        o = Sentinel();
    cad.GetOrigin(&out[0], &out[1]);
    cad.GetDieBounds(&out[0], &out[1], &out[2], &out[3]);
    for (double o : out)
        if (Unwritten(o))
            abort();
    for (double& o : out)
        o = Sentinel();
    cad.GetOriginInArtwork(&out[0], &out[1]);
    cad.CadToArtwork(12.5, -7, &out[2], &out[3]);
    for (double o : out)
        if (Unwritten(o))
            abort();
    for (double& o : out)
        o = Sentinel();
    cad.ArtworkToCad(100, 200, &out[0], &out[1]);
    cad.CadToArtwork(1, 2, &out[2], &out[3], true);
    for (double o : out)
        if (Unwritten(o))
            abort();
    AIRealMatrix m;
    cad.GetCadToArtworkMatrix(&m);
    cad.GetArtworkToCadMatrix(&m);
    cad.HasCadArt();
    AIArtSet set = nullptr;
    if (sAIArtSet->NewArtSet(&set) == 0) {
        cad.CollectLayerArt(set, true);
        sAIArtSet->DisposeArtSet(&set);
    }
    // The writers put back what the readers accept.
    if (cad.SetUpVector(v[0], v[1], v[2]) == 0) {
        float w[3] = {0, 0, 0};
        if (cad.GetUpVector(&w[0], &w[1], &w[2]) != 0)
            abort();
    }
    char path[64];
    HandleListPair::GetFileName(fields[0].c_str(), path, sizeof path);
    HandleListPair::GetDirectory(fields[1].c_str(), path, sizeof path);
    strncpy(path, fields[2].c_str(), sizeof path - 1);
    path[sizeof path - 1] = '\0';
    HandleListPair::AppendExtension(path, sizeof path, fields[3].c_str());
    return 0;
}
