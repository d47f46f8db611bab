// Box design files written by the toolkit, read back through the library's
// design reader (never through the writer's code): every element with the
// layer it lies in, the path of groups above it, its line type, pointage
// and points, and whether any text record came back.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "designlib/boxfile/boxkey.h"
#include "designlib/boxfile/dsgnopen.h"
#include "designlib/boxfile/dsgnread.h"
#include "designlib/doc/dvar.h"

namespace crevotest {

struct ReadElement {
    char kind = 0;  // 'L' line, 'A' arc, 'C' Bezier, 'T' text
    int lineType = 0;
    int pointage = 0;
    std::string layer;                      // the outermost named group's name
    std::vector<std::string> groups;        // names of the groups below the layer
    float p[8] = {0, 0, 0, 0, 0, 0, 0, 0};  // line: start, end; Bezier: P0..P3
};

struct ReadBack {
    bool opened = false;
    std::vector<ReadElement> elements;
    std::vector<std::pair<std::string, int>> layers;  // outermost named groups: name and class
    int groupStarts = 0;                              // groups below them
    std::vector<std::pair<std::string, int>> groups;  // those groups: name and class, in file order
};

inline std::string GroupName(const DesignElement& e)
{
    std::string name(e.group.name, strnlen(e.group.name, ELEM_GROUP_NAME_LEN));
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

inline ReadBack ReadBoxFile(const std::string& path)
{
    ReadBack out;
    DesignReader reader;
    dsgnInitReader(&reader);
    out.opened = dsgnOpenFile(&reader, BOX_DESIGN_KEY, path.c_str(), DSGN_OPEN_FOLD) == DSGN_FORMAT_BOX;
    if (!out.opened) {
        dsgnClose(&reader);
        return out;
    }
    std::vector<std::string> stack;  // names of the open groups, root excluded
    bool root = true;
    while (int result = dsgnNextElement(&reader)) {
        const DesignElement& e = reader.element;
        if (e.kind == ELEM_GROUP) {
            if (root) {
                root = false;
                continue;
            }
            stack.resize(static_cast<size_t>(std::max(0, reader.level - 1)));
            bool outer = true;  // only unnamed groups above it
            for (const std::string& above : stack)
                outer = outer && above.empty();
            stack.push_back(GroupName(e));
            if (outer && !stack.back().empty())
                out.layers.push_back({stack.back(), e.lineType});
            else if (!outer) {
                ++out.groupStarts;
                out.groups.push_back({stack.back(), e.lineType});
            }
            continue;
        }
        if (e.kind == ELEM_GROUP_END) {
            if (reader.level == 0)
                break;
            stack.resize(static_cast<size_t>(std::max(0, reader.level)));
            (void)result;
            continue;
        }
        ReadElement r;
        size_t named = 0;  // the layer: the first named group
        while (named < stack.size() && stack[named].empty())
            ++named;
        if (named < stack.size()) {
            r.layer = stack[named];
            r.groups.assign(stack.begin() + static_cast<std::ptrdiff_t>(named) + 1, stack.end());
        }
        r.lineType = e.lineType;
        if (e.kind == ELEM_LINE) {
            const Segment& s = e.line.seg;
            r.kind = s.radius < 0 ? 'L' : 'A';
            r.pointage = e.line.penWeight;
            float v[4] = {s.start.x, s.start.y, s.end.x, s.end.y};
            std::memcpy(r.p, v, sizeof v);
        } else if (e.kind == ELEM_BEZIER) {
            r.kind = 'C';
            r.pointage = e.bezier.penWeight;
            for (int i = 0; i < 4; ++i) {
                r.p[2 * i] = e.bezier.p[i].x;
                r.p[2 * i + 1] = e.bezier.p[i].y;
            }
        } else if (e.kind == ELEM_TEXT) {
            r.kind = 'T';
        } else {
            continue;
        }
        out.elements.push_back(r);
    }
    dsgnClose(&reader);
    return out;
}

// The layer name a top-level group stands for: its "O<n>N$" variable, or
// the group's own name for the standard layers.
inline std::string LayerTitle(const std::string& path, const std::string& group)
{
    DesignReader reader;
    dsgnInitReader(&reader);
    std::string title = group;
    if (dsgnOpen(&reader, BOX_DESIGN_KEY, path.c_str(), DSGN_OPEN_QUICK) == 1) {
        char text[256];
        if (dvarGetString(reader.design, (group + "N$").c_str(), text, sizeof text) == 1)
            title = text;
    }
    dsgnClose(&reader);
    return title;
}

}  // namespace crevotest
