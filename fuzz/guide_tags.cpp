// Fuzzes the reader of stored 3D guides with tag texts as any document may
// carry them: the input is split at newline bytes into a group's
// "QX_3DGuide" marker, its "QX_GuideNormal" and its "QX_GuideDistance". The
// group sits in a guide layer beside a well-formed one, and the reader
// walks the layer as the guide tool and the carton view do. Nothing may
// crash, and a plane the reader accepts must be usable: finite numbers and
// a unit normal. Seeds: fuzz/guide_tags_seeds.py.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/plugin/HandleListPair.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QX_CadDocument.h"
#include "fuzz/tag_fields.h"
#include "platform/host/documentbuilder.h"
#include "plugins/viewer3d/ui/QX_GuideGroupReader.h"

namespace {

void CheckPlane(const D3_Vector& normal, double distance)
{
    const double length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
    if (!std::isfinite(normal.x) || !std::isfinite(normal.y) || !std::isfinite(normal.z) ||
        !std::isfinite(distance) || std::fabs(length - 1) > 1e-9)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> fields = FuzzFields(data, size, 3);

    standin::Host host;
    sAITag = static_cast<const AITagSuite*>(host.FindSuite(kAITagSuite, 1002));
    sAIArt = static_cast<const AIArtSuite*>(host.FindSuite(kAIArtSuite, 1015));
    sAILayer = static_cast<const AILayerSuite*>(host.FindSuite(kAILayerSuite, 1011));
    if (!sAITag || !sAIArt || !sAILayer)
        abort();
    standin::Document& doc = standin::NewDocument(host);
    standin::DocumentBuilder b(doc);
    standin::Layer* layer = b.AddLayer("3D Guides");
    b.Tag(layer->group, kQPF_LayerTypeTag, kQX_GuideLayerType);
    standin::Art* group = b.Group(layer->group, "guide");
    b.Tag(group, kQX_GuideGroupTag, fields[0]);
    b.Tag(group, kQX_GuideNormalTag, fields[1]);
    b.Tag(group, kQX_GuideDistanceTag, fields[2]);
    standin::Art* sound = b.Group(layer->group, "sound guide");
    b.Tag(sound, kQX_GuideGroupTag, kQX_GuideGroupValue);
    b.Tag(sound, kQX_GuideNormalTag, "0.000000, 0.000000, 1.000000");
    b.Tag(sound, kQX_GuideDistanceTag, "2.000000");

    HandleListPair lists;
    QX_GuideGroupReader reader(&lists);
    if (reader.Start() != 0 || !reader.HasLayer())
        abort();
    D3_Vector normal(0, 0, 0);
    double distance = 0;
    int planes = 0;
    AIArtHandle art = nullptr;
    while (reader.Next(&art, &normal, &distance)) {
        CheckPlane(normal, distance);
        ++planes;
    }
    // The sound group is always read, whatever its neighbour holds.
    if (planes < 1 || planes > 2)
        abort();
    // The texts themselves, without the host, also straight from the bytes.
    QX_GuideGroupReader::ParseNormal(fields[1].c_str(), &normal);
    QX_GuideGroupReader::ParseDistance(fields[2].c_str(), &distance);
    sAITag = nullptr;
    sAIArt = nullptr;
    sAILayer = nullptr;
    return 0;
}
