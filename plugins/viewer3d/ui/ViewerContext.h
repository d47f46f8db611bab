// What the viewer's palette, carton view, guide tool and art distributor
// take from the plug-in that owns them: the model shown for the current
// document, the view's redraw and texture update, the document's stored
// guides, the two annotators and the distributor. The plug-in object
// implements it; tests hand in a fake (tests/support/fake_viewer_context.h).
#pragma once

class QX_LoadedModel;
class QX_DrawPanelAnnotator;
class QX_DrawGuideAnnotator;
class QX_ArtDistributor;

class ViewerContext {
public:
    // The model shown for the current document, or null.
    virtual QX_LoadedModel* GetCurrentModel() const = 0;
    // Marks the palette's view for drawing again.
    virtual void RedrawView() = 0;
    // Starts the timer that draws the artwork into the model's texture.
    virtual void ActivateTextureUpdate() = 0;
    // Inside the carton view's OpenGL scene, in the current colour: the
    // document's stored 3D guides on the current carton.
    virtual void DrawDocumentGuides() = 0;
    virtual QX_DrawPanelAnnotator* GetPanelAnnotator() const = 0;
    virtual QX_DrawGuideAnnotator* GetGuideAnnotator() const = 0;
    virtual QX_ArtDistributor* GetDistributor() const = 0;

protected:
    ~ViewerContext() = default;
};
