// The OpenGL side of the 3D model: uploading and binding textures and their
// names per context, and drawing a solid (lights, background, mirrored
// floor, see-through mode, reflection-map pass, outlines and silhouettes)
// with the fixed-function pipeline. Every call needs a current context
// (D3_OffscreenContext::Begin).
//
// Faces are emitted clockwise-front; the renderer declares GL_CW front.
#include "carton3d/D3_Camera.h"
#include "carton3d/D3_EdgeTable.h"
#include "carton3d/D3_RenderOptions.h"
#include "carton3d/D3_Solid.h"
#include "carton3d/D3_Texture.h"
#include "carton3d/D3_TextureCache.h"

#include <GL/gl.h>

#include <algorithm>
#include <memory>

// --- Textures ---------------------------------------------------------------

void D3_BaseTexture::Upload()
{
    if (!buffer)
        return;
    const int32_t bytesPerPixel = GetBytesPerPixel();
    GLenum format = GL_LUMINANCE;
    if (channels == 3)
        format = hasAlpha ? GL_RGBA : GL_RGB;
    else
        format = hasAlpha ? GL_LUMINANCE_ALPHA : GL_LUMINANCE;
    // Rows are packed: a narrow RGB texture has rows that are not a multiple
    // of four bytes, which the default alignment would read past.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, bytesPerPixel, width, height, 0, format, GL_UNSIGNED_BYTE, buffer);
    changed = false;
}

void D3_BaseTexture::Use()
{
    if (!buffer) {
        DisableTexturing();
        return;
    }
    glEnable(GL_TEXTURE_2D);
    D3_TextureCache::Current()->Bind(this);
    ApplyParameters();
}

void D3_Texture::ApplyParameters()
{
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    GLint wrap = GL_CLAMP_TO_BORDER;
    if (wrapMode == 2)
        wrap = GL_REPEAT;
    else if (wrapMode == 0)
        wrap = GL_CLAMP;
    else
        glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, borderColour);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glScaled(1 / sizeX, 1 / sizeY, 1);
    glRotated(-rotation, 0, 0, 1);
    glTranslated(-originX, -originY, 0);
    glMatrixMode(GL_MODELVIEW);
}

void D3_SphereMap::ApplyParameters()
{
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glTexCoord4f(1, 1, 1, 1);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

void DisableTexturing()
{
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_2D);
}

void D3_TextureCache::MakeCurrent()
{
    currentCache = this;
    FlushDeletions();
}

void D3_TextureCache::Bind(D3_BaseTexture* texture)
{
    auto found = names.find(texture);
    if (found != names.end()) {
        if (usesTextureObjects)
            glBindTexture(GL_TEXTURE_2D, found->second);
        return;
    }
    GLuint name = 0;
    if (usesTextureObjects) {
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
    } else {
        // One slot, reused: the texture goes into whatever object is bound.
        names.clear();
    }
    names[texture] = name;
    texture->Upload();
}

void D3_TextureCache::FlushDeletions()
{
    if (!usesTextureObjects) {
        // Only name 0 was ever handed out here; nothing to delete, and the
        // queue must not grow with every forgotten texture.
        deletionQueue.clear();
        return;
    }
    if (this != currentCache || deletionQueue.empty())
        return;
    glDeleteTextures(GLsizei(deletionQueue.size()), deletionQueue.data());
    deletionQueue.clear();
}

// --- Emitters ---------------------------------------------------------------

namespace {

void SetColour(const float colour[4])
{
    glColor4d(colour[0], colour[1], colour[2], colour[3]);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, colour);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, colour);
}

void Normal(const D3_Vector& n, bool reversed)
{
    if (reversed)
        glNormal3d(-n.x, -n.y, -n.z);
    else
        glNormal3d(n.x, n.y, n.z);
}

bool IsZero(const D3_Vector& v)
{
    return v.x == 0 && v.y == 0 && v.z == 0;
}

void IdentityMatrices()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Kept from the first silhouette pass to the end of the program.
D3_EdgeTable& SilhouetteTable()
{
    static D3_EdgeTable table(256);
    return table;
}

}  // namespace

void D3_Triangle::EmitFlat(bool flatShading, bool reversed) const
{
    if (!IsSet())
        return;
    const D3_Vertex* corners[3] = {a, reversed ? c : b, reversed ? b : c};
    if (flatShading)
        Normal(normal, reversed);
    for (int i = 0; i < 3; ++i) {
        glTexCoord3d(corners[i]->u, corners[i]->v, 1);
        if (!flatShading && (i == 0 || !IsZero(corners[i]->normal)))
            Normal(corners[i]->normal, reversed);
        glVertex3d(corners[i]->position.x, corners[i]->position.y, corners[i]->position.z);
    }
}

void D3_Triangle::EmitSmooth(bool flatShading, bool reversed) const
{
    if (flatShading) {
        EmitFlat(flatShading, reversed);
        return;
    }
    if (!IsSet())
        return;
    const D3_Vertex* corners[3] = {a, reversed ? c : b, reversed ? b : c};
    const D3_Vector* normals[3] = {&cornerNormals[0], reversed ? &cornerNormals[2] : &cornerNormals[1],
                                   reversed ? &cornerNormals[1] : &cornerNormals[2]};
    for (int i = 0; i < 3; ++i) {
        glTexCoord3d(corners[i]->u, corners[i]->v, 1);
        Normal(*normals[i], reversed);
        glVertex3d(corners[i]->position.x, corners[i]->position.y, corners[i]->position.z);
    }
}

void D3_EdgeTable::Draw() const
{
    glDisable(GL_LIGHTING);
    glBegin(GL_LINES);
    D3_Vertex *low = nullptr, *high = nullptr;
    for (int32_t i = 0, n = GetEdgeCount(); i < n; ++i)
        if (GetEdge(i, low, high)) {
            glVertex3d(low->position.x, low->position.y, low->position.z);
            glVertex3d(high->position.x, high->position.y, high->position.z);
        }
    glEnd();
}

void D3_Surface::DrawTriangles(bool flatShading, bool front, bool back, int32_t block, bool visibleOnly)
{
    const int32_t count = GetBlockTriangleCount(block);
    if (count <= 0)
        return;
    glCullFace(GL_BACK);
    glBegin(GL_TRIANGLES);
    for (int pass = 0; pass < 2; ++pass) {
        const bool reversed = pass == 1;
        if (reversed ? !back : !front)
            continue;
        for (int32_t i = 0; i < count; ++i) {
            const D3_Triangle* triangle = GetBlockTriangle(block, i);
            if (!triangle || (visibleOnly && !IsVisible(triangle, reversed)))
                continue;
            if (smooth)
                triangle->EmitSmooth(flatShading, reversed);
            else
                triangle->EmitFlat(flatShading, reversed);
        }
    }
    glEnd();
}

void D3_Surface::DrawBorderEdges()
{
    BuildBorderEdges();
    const bool texturing = glIsEnabled(GL_TEXTURE_2D);
    const bool lighting = glIsEnabled(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glLineWidth(1);
    if (borderEdgeCount > 0) {
        glDisable(GL_LIGHTING);
        glBegin(GL_LINES);
        for (int32_t i = 0; i < borderEdgeCount; ++i) {
            const D3_Vector& p = borderEdges[i].first->position;
            const D3_Vector& q = borderEdges[i].second->position;
            glVertex3d(p.x, p.y, p.z);
            glVertex3d(q.x, q.y, q.z);
        }
        glEnd();
    }
    if (texturing)
        glEnable(GL_TEXTURE_2D);
    if (lighting)
        glEnable(GL_LIGHTING);
}

void D3_Surface::AddFacingTriangles(const D3_Vector& eye, D3_EdgeTable& table)
{
    if (!triangles)
        return;
    for (int32_t i = 0; i < triangleCount; ++i)
        if (triangles[i].IsSet() && triangles[i].IsFacing(eye))
            table.AddTriangle(&triangles[i]);
}

// --- Solid ------------------------------------------------------------------

void D3_Solid::Render(D3_Camera& camera, const D3_RenderOptions& options)
{
    D3_RenderOptions o(options);
    if (textureGrid.rows <= 0 && o.textureMode == 2)
        o.textureMode = 1;
    if (!texture || !texture->HasPixels())
        o.textureMode = 0;
    if (!reflectionMap || !reflectionMap->HasPixels())
        o.useReflectionMap = false;
    if (o.ghost) {
        o.drawBackFaces = true;
        o.useReflectionMap = false;
        o.diffuseLevel = std::max(o.diffuseLevel, 0.3);
    }
    D3_Vector eye, right, up, back;
    camera.GetFrame(eye, right, up, back);
    if (o.floorReflection != 0) {
        if (IsZero(o.floorNormal) || D3_Dot(o.floorNormal, eye) - o.floorOffset < 0)
            o.floorReflection = 0;
    }

    glFrontFace(GL_CW);
    glDepthFunc(GL_LEQUAL);
    if (o.overlapMode == 2) {
        glPolygonOffset(1, 1);
        glEnable(GL_POLYGON_OFFSET_FILL);
    }
    // The level after the see-through raise: a see-through model asked for
    // unlit is still lit at 0.3, not drawn with light 0 off and no ambient.
    if (o.diffuseLevel > 0) {
        IdentityMatrices();
        const float position[4] = {-5000, 10000, 20000, 1};
        const float d = float(o.diffuseLevel);
        const float diffuse[4] = {d, d, d, 1};
        const float ambient[4] = {1 - d, 1 - d, 1 - d, 1};
        glLightfv(GL_LIGHT0, GL_POSITION, position);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        glEnable(GL_LIGHT0);
    } else {
        glDisable(GL_LIGHT0);
    }

    DrawBackground(o);

    if (o.floorReflection != 0) {
        const D3_Vector& n = o.floorNormal;
        const double k = o.floorOffset;
        const D3_Vector mirroredEye = eye - (2 * (D3_Dot(n, eye) - k)) * n;
        camera.Apply();
        glMatrixMode(GL_MODELVIEW);
        glTranslated(k * n.x, k * n.y, k * n.z);
        const double reflection[16] = {1 - 2 * n.x * n.x,
                                       -2 * n.x * n.y,
                                       -2 * n.x * n.z,
                                       0,
                                       -2 * n.y * n.x,
                                       1 - 2 * n.y * n.y,
                                       -2 * n.y * n.z,
                                       0,
                                       -2 * n.z * n.x,
                                       -2 * n.z * n.y,
                                       1 - 2 * n.z * n.z,
                                       0,
                                       0,
                                       0,
                                       0,
                                       1};
        glMultMatrixd(reflection);
        glTranslated(-k * n.x, -k * n.y, -k * n.z);
        glFrontFace(GL_CCW);
        RenderPass(o, mirroredEye);
        glFrontFace(GL_CW);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        D3_RenderOptions veil(o);
        veil.backgroundColour[3] = float(1 - o.floorReflection);
        DrawBackground(veil);
        glDisable(GL_BLEND);
    }

    camera.Apply();
    RenderPass(o, eye);
}

void D3_Solid::RenderPass(const D3_RenderOptions& o, const D3_Vector& eye)
{
    if (o.diffuseLevel > 0)
        glEnable(GL_LIGHTING);
    glShadeModel(GL_SMOOTH);
    if (o.ghost) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_COLOR);
        const float grey[4] = {0.6f, 0.6f, 0.6f, 0.6f};
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, grey);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, grey);
        glLightModelf(GL_LIGHT_MODEL_TWO_SIDE, 0);
        glDisable(GL_DEPTH_TEST);
    } else {
        glLightModelf(GL_LIGHT_MODEL_TWO_SIDE, 1);
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
    }
    Draw(o);
    glDisable(GL_BLEND);

    if (o.useReflectionMap && reflectionMap) {
        if (o.textureMode == 2) {
            // The tiles may leave gaps; the model's depth goes down first.
            glClear(GL_DEPTH_BUFFER_BIT);
            glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
            D3_RenderOptions depthOnly(o);
            depthOnly.textureMode = 1;
            Draw(depthOnly);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        }
        reflectionMap->Use();
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_LIGHTING);
        glDepthFunc(GL_LEQUAL);
        D3_RenderOptions shine(o);
        shine.textureMode = 0;
        shine.outlines = false;
        const float x = o.ghost ? 0.5f : 1.0f;
        for (int i = 0; i < 4; ++i)
            shine.frontColour[i] = shine.backColour[i] = x;
        Draw(shine);
        glDisable(GL_BLEND);
        DisableTexturing();
    }
    glFrontFace(GL_CW);

    if (o.silhouette) {
        D3_EdgeTable& table = SilhouetteTable();
        table.Reset();
        for (D3_Surface* surface : surfaces)
            surface->AddFacingTriangles(eye, table);
        glColor4d(0, 0, 0, 1);
        glLineWidth(1);
        glDisable(GL_LINE_SMOOTH);
        glEnable(GL_DEPTH_TEST);
        table.Draw();
    }
}

void D3_Solid::DrawBackground(const D3_RenderOptions& o)
{
    if (!o.backgroundTexture && o.backgroundColour[3] == 0)
        return;
    IdentityMatrices();
    glDisable(GL_DEPTH_TEST);
    if (o.backgroundTexture) {
        o.backgroundTexture->Use();
    } else {
        DisableTexturing();
        if (o.ghost)
            glColor4d(0, 0, 0, 1);
        else
            glColor4d(o.backgroundColour[0], o.backgroundColour[1], o.backgroundColour[2],
                      o.backgroundColour[3]);
    }
    glDisable(GL_LIGHTING);
    glBegin(GL_POLYGON);
    glTexCoord3d(0, 0, 1);
    glVertex3d(-1, -1, 0);
    glTexCoord3d(0, 1, 1);
    glVertex3d(-1, 1, 0);
    glTexCoord3d(1, 1, 1);
    glVertex3d(1, 1, 0);
    glTexCoord3d(1, 0, 1);
    glVertex3d(1, -1, 0);
    glEnd();
    DisableTexturing();
    glClear(GL_DEPTH_BUFFER_BIT);
}

void D3_Solid::Draw(const D3_RenderOptions& o)
{
    if (o.outlineOnly) {
        if (o.outlines) {
            glDisable(GL_LINE_SMOOTH);
            glColor3f(0, 0, 0);
            glLineWidth(1);
            for (D3_Surface* surface : surfaces)
                surface->DrawBorderEdges();
        }
        return;
    }
    glEnable(GL_CULL_FACE);
    const bool visibleOnly = o.overlapMode == 1;
    const bool hiddenLine = o.outlines && !o.ghost && o.overlapMode != 2;

    if (o.textureMode == 2) {
        if (o.drawBackFaces) {
            DisableTexturing();
            for (D3_Surface* surface : surfaces) {
                if (!surface->backVisible && !o.ghost)
                    continue;
                if (!o.ghost)
                    SetColour(o.backColour);
                surface->DrawTriangles(o.flatShading, false, true, -1, visibleOnly);
            }
        }
        for (int32_t j = 0, n = textureGrid.GetBlockCount(); j < n; ++j) {
            D3_Texture* tile = GetTextureBlock(j);
            if (!tile || !tile->HasPixels())
                continue;
            tile->Use();
            for (D3_Surface* surface : surfaces) {
                if (!surface->frontVisible && !o.ghost)
                    continue;
                if (!o.ghost)
                    SetColour(o.frontColour);
                surface->DrawTriangles(o.flatShading, true, false, j, visibleOnly);
            }
        }
    } else {
        if (o.textureMode == 1 && texture)
            texture->Use();
        for (D3_Surface* surface : surfaces) {
            if (hiddenLine)
                glDepthMask(GL_FALSE);
            if (surface->frontVisible || o.ghost) {
                if (!o.ghost)
                    SetColour(o.frontColour);
                surface->DrawTriangles(o.flatShading, true, false, -1, visibleOnly && !o.ghost);
            }
            if (o.textureMode != 0)
                glDisable(GL_TEXTURE_2D);
            if ((o.drawBackFaces && surface->backVisible) || o.ghost) {
                if (!o.ghost)
                    SetColour(o.backColour);
                surface->DrawTriangles(o.flatShading, false, true, -1, visibleOnly && !o.ghost);
            }
            if (hiddenLine) {
                // Border lines against what is already there, then the
                // panel's depth, then the lines again over it.
                glDisable(GL_LINE_SMOOTH);
                glColor3f(0, 0, 0);
                glLineWidth(1);
                surface->DrawBorderEdges();
                glDepthMask(GL_TRUE);
                glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
                glDisable(GL_CULL_FACE);
                surface->DrawTriangles(true, true, false, -1, false);
                surface->DrawBorderEdges();
                glEnable(GL_CULL_FACE);
                glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
                glColor3f(1, 1, 1);
            }
            if (o.textureMode != 0)
                glEnable(GL_TEXTURE_2D);
        }
    }
    if (o.outlines && !hiddenLine) {
        glDisable(GL_LINE_SMOOTH);
        glColor3f(0, 0, 0);
        glLineWidth(1);
        for (D3_Surface* surface : surfaces)
            surface->DrawBorderEdges();
    }
}
