// "Expand Structural Design Layer...": copies the art of one sublayer of
// the placed design into a new, ordinary layer. The design layers are
// locked and their art tagged, so the user cannot edit them; the copies
// lose the tags and are stroked in the toolkit's line-type colours, so they
// serve as artwork that the move tool and the layer relock leave alone.
#pragma once

#include <stdint.h>

#include "framework/plugin/QXW_AIMenu.h"

class HandleListPairImport;
class QX_CadLayerOperations;

#define kQX_ExpandMenuTitle "Expand Structural Design Layer..."
constexpr int32_t kQX_ExpandMenuOptions = 1;

class QXCAD_CadExpandMenu : public QXW_AIMenu {
public:
    // The host menu item; the caller registers the object with the plug-in's
    // menu container.
    QXCAD_CadExpandMenu(QXW_AIPlugin* plugin, const char* group, const char* title, int32_t options);
    ~QXCAD_CadExpandMenu() override;

    // Asks for the sublayer and the new layer's name, makes the layer (below
    // the design when a design layer is current, above the current layer
    // otherwise) and copies the art into it. Cancel changes nothing.
    ASErr Go(AIMenuMessage* message) override;
    // Enabled while the document holds design art.
    ASErr Update(AIMenuMessage* message) override;

    // Copies the CAD art of the source layer to the bottom of the target's
    // group, untagged and restyled; 1 for a missing layer, else the last
    // host result (a failed copy stops the copying, the copies made stay).
    ASErr CopyLayerArt(AILayerHandle source, AILayerHandle target);
    // Strokes the art in its line type's colour, width and dash, unfilled.
    void RestyleArt(AIArtHandle art);

private:
    QX_CadLayerOperations* cadDocument;
    HandleListPairImport* handleLists;
};
