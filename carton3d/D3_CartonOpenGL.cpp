// The OpenGL side of cartons: panel groups drawn painter's-style from the
// side the eye is on (depth writes off, then the depth of the whole group at
// once, so that coplanar panels do not fight over it), the carton's outline
// pass, 3D guide sections and flap outlines. Every call needs a current
// context.
#include "carton3d/D3_Camera.h"
#include "carton3d/D3_Carton.h"
#include "carton3d/D3_CartonFlap.h"
#include "carton3d/D3_Flap.h"
#include "carton3d/D3_Guide.h"
#include "carton3d/D3_PanelGroup.h"
#include "carton3d/D3_RenderOptions.h"
#include "carton3d/D3_Texture.h"
#include "carton3d/D3_VertexList.h"

#include <GL/gl.h>

namespace {

void SetGroupColour(const float colour[4])
{
    glColor4d(colour[0], colour[1], colour[2], colour[3]);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, colour);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, colour);
}

void DrawMember(D3_CartonFlap* member, const D3_RenderOptions& o, bool visibleOnly)
{
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_CULL_FACE);
    if (!o.ghost)
        SetGroupColour(member->id == o.highlightId ? o.highlightColour : o.backColour);
    member->DrawTriangles(o.flatShading, false, true, -1, visibleOnly);
    if (!o.ghost)
        SetGroupColour(o.frontColour);
    D3_Solid* solid = member->owner;
    if (o.textureMode == 2 && solid) {
        glEnable(GL_TEXTURE_2D);
        for (int32_t block = 0, n = solid->textureGrid.GetBlockCount(); block < n; ++block) {
            if (!member->HasBlockTriangles(block))
                continue;
            D3_Texture* tile = solid->GetTextureBlock(block);
            if (tile)
                tile->Use();
            member->DrawTriangles(o.flatShading, true, false, block, visibleOnly);
        }
    } else if (o.textureMode == 1 && solid) {
        glEnable(GL_TEXTURE_2D);
        if (solid->texture)
            solid->texture->Use();
        member->DrawTriangles(o.flatShading, true, false, -1, visibleOnly);
    } else {
        member->DrawTriangles(o.flatShading, true, false, -1, visibleOnly);
    }
    if (o.outlines && !o.ghost) {
        glDisable(GL_LINE_SMOOTH);
        glColor3f(0, 0, 0);
        glLineWidth(1);
        member->DrawBorderEdges();
    }
}

}  // namespace

void D3_Flap::DrawOutline()
{
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glBegin(GL_LINES);
    for (int32_t i = 0, n = Get3DEdgeCount(); i < n; ++i) {
        D3_Vector start, end;
        Get3DEdge(i, start, end);
        glVertex3d(start.x, start.y, start.z);
        glVertex3d(end.x, end.y, end.z);
    }
    glEnd();
}

void D3_PanelGroup::Draw(const D3_RenderOptions& o) const
{
    const bool visibleOnly = o.overlapMode == 1;
    const bool layered = !visibleOnly && ((o.outlines && !o.ghost) || members.size() >= 2);
    const bool front = IsViewedFromFront(D3_GetLastEyePoint());
    if (layered)
        glDepthMask(GL_FALSE);
    // Back to front as seen from the eye: the head last when the eye is on
    // the normal's side.
    if (front)
        for (auto at = members.rbegin(); at != members.rend(); ++at)
            DrawMember(*at, o, visibleOnly);
    else
        for (D3_CartonFlap* member : members)
            DrawMember(member, o, visibleOnly);
    if (!layered)
        return;
    glDepthMask(GL_TRUE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    if (o.textureMode != 0)
        glDisable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    for (D3_CartonFlap* member : members) {
        member->DrawTriangles(true, true, false, -1, visibleOnly);
        if (o.outlines)
            member->DrawBorderEdges();
    }
    if (o.textureMode != 0)
        glEnable(GL_TEXTURE_2D);
    glEnable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void D3_Carton::Draw(const D3_RenderOptions& o)
{
    // Without faces there is no painter's order to keep.
    if (o.overlapMode == 2 || o.outlineOnly) {
        D3_Solid::Draw(o);
        return;
    }
    EnsureGroups();
    for (D3_PanelGroup* group : drawGroups)
        group->Draw(o);
    if (o.outlines && o.ghost) {
        glDisable(GL_BLEND);
        glDisable(GL_LINE_SMOOTH);
        glColor3f(0, 0, 0);
        glLineWidth(1);
        for (D3_Surface* surface : surfaces)
            surface->DrawBorderEdges();
    }
}

void D3_Guide::Draw() const
{
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glBegin(GL_LINES);
    for (const D3_VertexList* section : sections) {
        if (section->count < 1)
            continue;
        const D3_Vector& first = section->items[0].position;
        const D3_Vector& last = section->items[section->count - 1].position;
        glVertex3d(first.x, first.y, first.z);
        glVertex3d(last.x, last.y, last.z);
    }
    glEnd();
    glEnable(GL_LIGHTING);
}
