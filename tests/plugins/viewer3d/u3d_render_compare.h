// A U3D file seen as another application would show it, next to the model
// it came from: the decoded meshes with the decoded JPEG drawn by plain
// OpenGL from the decoded camera (unlit, off screen on OSMesa), and the
// model drawn by the 3D model's own renderer, unlit, from the same camera
// taken back into millimetres. The two pictures agree when the file holds
// the model's geometry, winding, texture coordinates and view.
#pragma once

#include <GL/gl.h>

#include <cmath>
#include <string>
#include <vector>

#include "carton3d/D3_Camera.h"
#include "carton3d/D3_OffscreenContext.h"
#include "carton3d/D3_RenderOptions.h"
#include "carton3d/D3_Solid.h"
#include "support/image_compare.h"
#include "u3d_export_fixture.h"

namespace u3dexport {

using U3DPicture = testsupport::imagecompare::Pixels;

// The context's B, G, R, A pixels as 0xRRGGBB, top row first.
inline U3DPicture U3DPictureOf(const D3_OffscreenContext& context)
{
    U3DPicture picture;
    picture.width = context.width;
    picture.height = context.height;
    for (int32_t y = 0; y < context.height; ++y)
        for (int32_t x = 0; x < context.width; ++x) {
            const uint8_t* p = context.pixels + size_t(y) * context.rowBytes + size_t(x) * 4;
            picture.rgb.push_back(uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
        }
    return picture;
}

// The decoded camera: its axes and eye as written (metres from the floor).
struct U3DDecodedCamera {
    LongVector right, up, back, eye;
    float fieldOfView = 0;
};
inline U3DDecodedCamera DecodedCameraOf(const u3dtest::Walk& walk)
{
    U3DDecodedCamera camera;
    const u3dtest::NodeRecord& node = walk.nodes.at("Plyview 3D Camera");
    const float* m = node.parents.at(0).matrix;
    camera.right = {m[0], m[1], m[2]};
    camera.up = {m[4], m[5], m[6]};
    camera.back = {m[8], m[9], m[10]};
    camera.eye = {m[12], m[13], m[14]};
    camera.fieldOfView = node.fieldOfView;
    return camera;
}

// Plain OpenGL: both decoded models from the decoded camera, the outside
// with the decoded JPEG, nothing lit, back faces culled (written faces run
// counter-clockwise around their normals), on black.
inline U3DPicture DrawDecodedScene(const u3dtest::Walk& walk, int32_t size)
{
    const U3DDecodedCamera camera = DecodedCameraOf(walk);
    const u3dtest::MeshContents* meshes[2] = {MeshOf(walk, "Outside"), MeshOf(walk, "Inside")};
    long double nearest = 1e30L, farthest = 0;
    for (const u3dtest::MeshContents* mesh : meshes)
        for (uint32_t i = 0; mesh && i < mesh->positionCount; ++i) {
            const long double d = -Dot(Minus(DecodedPosition(*mesh, i), camera.eye), camera.back);
            nearest = std::min(nearest, d);
            farthest = std::max(farthest, d);
        }

    std::vector<uint8_t> jpeg;
    uint32_t jpegWidth = 0, jpegHeight = 0;
    if (walk.images.count("texture 0"))
        jpeg = DecodeExportedJpeg(walk.images.at("texture 0"), jpegWidth, jpegHeight);

    D3_OffscreenContext context(size, size);
    if (!context.valid || !context.Begin())
        return U3DPicture();
    glViewport(0, 0, size, size);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);

    const double nearPlane = double(std::max(nearest * 0.5L, 1e-5L)), farPlane = double(farthest * 2 + 1e-3L);
    const double half = nearPlane * std::tan(camera.fieldOfView / 2 * 3.14159265358979323846 / 180);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-half, half, -half, half, nearPlane, farPlane);
    glMatrixMode(GL_MODELVIEW);
    // The inverse of the camera's placement: its axes as rows, then -eye.
    const LongVector& r = camera.right;
    const LongVector& u = camera.up;
    const LongVector& b = camera.back;
    const double view[16] = {double(r[0]),
                             double(u[0]),
                             double(b[0]),
                             0,
                             double(r[1]),
                             double(u[1]),
                             double(b[1]),
                             0,
                             double(r[2]),
                             double(u[2]),
                             double(b[2]),
                             0,
                             0,
                             0,
                             0,
                             1};
    glLoadMatrixd(view);
    glTranslated(-double(camera.eye[0]), -double(camera.eye[1]), -double(camera.eye[2]));

    GLuint texture = 0;
    if (!jpeg.empty()) {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, GLsizei(jpegWidth), GLsizei(jpegHeight), 0, GL_RGB,
                     GL_UNSIGNED_BYTE, jpeg.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Repeated, as the model is drawn for the comparison: a die larger
        // than the artwork's rectangle has coordinates past the texture.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    }
    glColor4f(1, 1, 1, 1);
    for (const u3dtest::MeshContents* mesh : meshes) {
        if (!mesh)
            continue;
        const bool textured = texture && mesh->texCoordCount > 0;
        if (textured)
            glEnable(GL_TEXTURE_2D);
        else
            glDisable(GL_TEXTURE_2D);
        glBegin(GL_TRIANGLES);
        for (uint32_t f = 0; f < mesh->faceCount; ++f)
            for (int k = 0; k < 3; ++k) {
                if (textured) {
                    const uint32_t t = mesh->texIndices[0][3 * f + k];
                    glTexCoord2f(mesh->texCoords[4 * size_t(t)], mesh->texCoords[4 * size_t(t) + 1]);
                }
                const uint32_t p = mesh->positionIndices[3 * f + k];
                glVertex3f(mesh->positions[3 * size_t(p)], mesh->positions[3 * size_t(p) + 1],
                           mesh->positions[3 * size_t(p) + 2]);
            }
        glEnd();
    }
    glDisable(GL_TEXTURE_2D);
    if (texture)
        glDeleteTextures(1, &texture);
    glDisable(GL_CULL_FACE);
    context.End();
    return U3DPictureOf(context);
}

// A camera standing where the decoded one stands, in the model's
// millimetres; near and far hug the model's bounding sphere.
class U3DFrameCamera : public D3_Camera {
public:
    U3DFrameCamera(const U3DDecodedCamera& decoded, const LongVector& floor, D3_Solid& model, int32_t size)
        : D3_Camera(size, size, decoded.fieldOfView)
    {
        auto vector = [](const LongVector& v) { return D3_Vector(double(v[0]), double(v[1]), double(v[2])); };
        right = vector(decoded.right);
        up = vector(decoded.up);
        back = vector(decoded.back);
        const LongVector eyeInMillimetres = {1000 * decoded.eye[0] + floor[0],
                                             1000 * decoded.eye[1] + floor[1],
                                             1000 * decoded.eye[2] + floor[2]};
        eye = vector(eyeInMillimetres);
        D3_Vector centre;
        double radius = 0;
        model.GetBoundingSphere(centre, radius);
        const double distance = std::sqrt(D3_Dot(eye - centre, eye - centre));
        farPlane = distance + radius;
        nearPlane = distance - radius > 0 ? distance - radius : farPlane / 100;
    }
    void GetFrame(D3_Vector& outEye, D3_Vector& outRight, D3_Vector& outUp, D3_Vector& outBack) const override
    {
        outEye = eye;
        outRight = right;
        outUp = up;
        outBack = back;
    }
    void GetNearFar(double& outNear, double& outFar) const override
    {
        outNear = nearPlane;
        outFar = farPlane;
    }

private:
    D3_Vector eye, right, up, back;
    double nearPlane = 1, farPlane = 2;
};

// The model's own renderer, unlit, from the decoded camera, on black.
inline U3DPicture DrawModelFromDecodedCamera(D3_Solid& model, const u3dtest::Walk& walk, int32_t overlapMode,
                                             int32_t size)
{
    U3DFrameCamera camera(DecodedCameraOf(walk), FloorPointOf(model), model, size);
    D3_OffscreenContext context(size, size);
    if (!context.valid || !context.Begin())
        return U3DPicture();
    D3_RenderOptions options;
    options.diffuseLevel = 0;
    options.textureMode = 1;
    options.overlapMode = overlapMode;
    options.flatShading = model.flatShading;
    for (int i = 0; i < 3; ++i)
        options.backgroundColour[i] = 0;
    options.backgroundColour[3] = 1;
    // Repeated, as the decoded texture is drawn: the model's own clamping
    // would blend coordinates past the texture with its border colour.
    const int32_t wrapMode = model.texture ? model.texture->GetWrapMode() : 0;
    if (model.texture)
        model.texture->SetWrapMode(2);
    model.Render(camera, options);
    if (model.texture)
        model.texture->SetWrapMode(wrapMode);
    context.End();
    return U3DPictureOf(context);
}

// Writes both pictures and their difference (differing pixels red on a
// faded copy of the model's picture) into KV_IMAGE_DIFFS ("image-diffs"
// without it), and returns how many pixels differ by more than tolerance
// in a channel.
inline int CompareU3DPictures(const U3DPicture& decoded, const U3DPicture& model, const std::string& name,
                              int tolerance)
{
    using namespace testsupport::imagecompare;
    const char* folder = getenv("KV_IMAGE_DIFFS");
    const std::string dir = folder && *folder ? folder : "image-diffs";
    mkdir(dir.c_str(), 0755);
    WritePng(dir + "/" + name + ".decoded.png", decoded);
    WritePng(dir + "/" + name + ".model.png", model);
    if (decoded.rgb.size() != model.rgb.size() || decoded.rgb.empty())
        return -1;
    U3DPicture diff = model;
    int differing = 0;
    for (size_t i = 0; i < model.rgb.size(); ++i) {
        uint32_t faded = 0;
        for (int shift = 0; shift <= 16; shift += 8)
            faded |= ((((model.rgb[i] >> shift) & 0xFF) + 3 * 255) / 4) << shift;
        diff.rgb[i] = faded;
        if (ChannelDistance(decoded.rgb[i], model.rgb[i]) > tolerance) {
            ++differing;
            diff.rgb[i] = 0xFF0000;
        }
    }
    WritePng(dir + "/" + name + ".diff.png", diff);
    return differing;
}

}  // namespace u3dexport
