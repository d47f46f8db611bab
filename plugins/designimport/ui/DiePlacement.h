// Where an imported die goes on the page: centred, or where the previous
// design of the same size stood, turned as it was.
#pragma once

#include <stdint.h>

#include "platform/hostapi/sptypes.h"

class QX_CadLayerOperations;

// The previous die's size, centre and angle, read before a new one comes.
ASErr QX_ReadPreviousDesign(QX_CadLayerOperations* document, double* width, double* height, double* centreX,
                            double* centreY, int32_t* angle);
// Moves the die to the centre of the page (unless it is there already).
ASErr QX_CentreDesignOnPage(QX_CadLayerOperations* document);
// As QX_CentreDesignOnPage, for die bounds just read.
ASErr QX_CentreDie(QX_CadLayerOperations* document, double left, double bottom, double right, double top);
// A die of the previous one's size (turned or not) takes its angle and
// centre; any other is unturned and centred on the page. 0.
ASErr QX_FitToPreviousDesign(QX_CadLayerOperations* document, double oldWidth, double oldHeight, double oldCentreX,
                             double oldCentreY, int32_t oldAngle);
