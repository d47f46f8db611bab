// Placing an imported die; see DiePlacement.h.
#include "plugins/designimport/ui/DiePlacement.h"

#include <math.h>

#include "framework/dialogs/QX_CadDocumentRotation.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "plugins/designimport/host/QX_CadLayerOperations.h"

namespace {

// Two sizes count as the same below a tenth of a point.
constexpr double kSameSizeTolerance = 0.1;
// A die closer than this to the page centre is not moved.
constexpr double kCentredTolerance = 0.001;

}  // namespace

ASErr QX_ReadPreviousDesign(QX_CadLayerOperations* document, double* width, double* height, double* centreX,
                            double* centreY, int32_t* angle)
{
    double left = 0, bottom = 0, right = 0, top = 0;
    ASErr error = document->GetDieBounds(&left, &bottom, &right, &top);
    if (error)
        left = bottom = right = top = 0;
    *width = right - left;
    *height = top - bottom;
    *centreX = (left + right) / 2;
    *centreY = (bottom + top) / 2;
    *angle = 0;
    ASErr angleError = document->GetAngle(angle);
    if (angleError)
        *angle = 0;
    return angleError;
}

ASErr QX_CentreDesignOnPage(QX_CadLayerOperations* document)
{
    double left = 0, bottom = 0, right = 0, top = 0;
    document->GetDieBounds(&left, &bottom, &right, &top);
    return QX_CentreDie(document, left, bottom, right, top);
}

ASErr QX_CentreDie(QX_CadLayerOperations* document, double left, double bottom, double right, double top)
{
    if (!sAIDocument)
        return 1;
    AIDocumentSetup setup{};
    if (ASErr error = sAIDocument->GetDocumentSetup(&setup))
        return error;
    AIRealPoint origin{0, 0};
    ASErr originResult = sAIDocument->GetDocumentRulerOrigin(&origin);
    double dx = setup.width / 2.0 - origin.h - (left + right) / 2;
    double dy = setup.height / 2.0 - origin.v - (bottom + top) / 2;
    // A die centred on one axis still moves on the other.
    if (fabs(dx) > kCentredTolerance || fabs(dy) > kCentredTolerance)
        document->MoveCadArt(dx, dy);
    return originResult;
}

ASErr QX_FitToPreviousDesign(QX_CadLayerOperations* document, double oldWidth, double oldHeight, double oldCentreX,
                             double oldCentreY, int32_t oldAngle)
{
    double left = 0, bottom = 0, right = 0, top = 0;
    document->GetDieBounds(&left, &bottom, &right, &top);
    double newWidth = right - left, newHeight = top - bottom;
    double newCentreX = (left + right) / 2, newCentreY = (bottom + top) / 2;
    int32_t quarter = ((oldAngle % 360) + 360) % 360;
    bool upright = quarter == 0 || quarter == 180;
    double widthDifference = fabs(oldWidth - (upright ? newWidth : newHeight));
    double heightDifference = fabs(oldHeight - (upright ? newHeight : newWidth));
    if (oldWidth == 0 || oldHeight == 0 || widthDifference >= kSameSizeTolerance ||
        heightDifference >= kSameSizeTolerance) {
        document->SetAngle(0);
        QX_CadDocumentRotation::SetPreviewRotate(0);
        QX_CentreDie(document, left, bottom, right, top);
        return 0;
    }
    if (oldAngle != 0) {
        AIRealMatrix turn{};
        if (QX_CadDocumentRotation::GetRotationMatrix(oldAngle, &turn) == 0) {
            document->TransformCadArt(turn);
            double x = newCentreX, y = newCentreY;
            newCentreX = turn.a * x + turn.c * y + turn.tx;
            newCentreY = turn.b * x + turn.d * y + turn.ty;
        }
        document->SetAngle(oldAngle);
        QX_CadDocumentRotation::SetPreviewRotate(oldAngle);
    }
    document->MoveCadArt(oldCentreX - newCentreX, oldCentreY - newCentreY);
    return 0;
}
