// Fuzzes the reader of stored 3D guide planes with tag texts as any
// document may carry them: the input is split at newline bytes into a
// group's "QX_3DGuide" marker, its "QX_GuideNormal" and its
// "QX_GuideDistance". Nothing may crash, and a plane the reader accepts
// must be usable: finite numbers and a normal that is not zero. Seeds:
// fuzz/guide_tags_seeds.py.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/plugin/QXW_AISuiteManager.h"
#include "platform/host/documentbuilder.h"
#include "plugins/viewer3d/QX_GuideTags.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> fields(3);
    size_t field = 0;
    for (size_t i = 0; i < size && field < fields.size(); ++i) {
        if (data[i] == '\n')
            ++field;
        else
            fields[field] += static_cast<char>(data[i]);
    }

    standin::Host host;
    sAITag = static_cast<const AITagSuite*>(host.FindSuite(kAITagSuite, 1002));
    if (!sAITag)
        abort();
    standin::Document& doc = standin::NewDocument(host);
    standin::DocumentBuilder b(doc);
    standin::Layer* layer = b.AddLayer("3D Guides");
    standin::Art* group = b.Group(layer->group, "guide");
    b.Tag(group, kQX_GuideGroupTag, fields[0]);
    b.Tag(group, kQX_GuideNormalTag, fields[1]);
    b.Tag(group, kQX_GuideDistanceTag, fields[2]);
    AIArtHandle art = standin::HandleOf(group);

    QX_IsGuideGroup(art);
    D3_Vector normal(0, 0, 0);
    double distance = 0;
    if (QX_ReadGuidePlane(art, &normal, &distance)) {
        if (!std::isfinite(normal.x) || !std::isfinite(normal.y) || !std::isfinite(normal.z) ||
            !std::isfinite(distance) || (normal.x == 0 && normal.y == 0 && normal.z == 0))
            abort();
    }
    // The texts themselves, without the host, also straight from the bytes.
    QX_ParseGuideNormal(fields[1].c_str(), &normal);
    QX_ParseGuideDistance(fields[2].c_str(), &distance);
    sAITag = nullptr;
    return 0;
}
