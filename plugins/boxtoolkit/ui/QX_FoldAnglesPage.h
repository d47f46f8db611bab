// The fold-angles page as the 3D fold view sees it. The view tells the page
// when the selection or an angle changed and asks it to rebuild the model;
// while the page runs its fold animation the view ignores the mouse, and
// the page's mode (3D or the flat 2D view) decides how the view zooms,
// drags and picks. The page itself (controls, animation, cameras) derives
// from this class; the view holds it without owning it.
#pragma once

class QX_FoldAnglesPage {
public:
    // Set by the page for the length of a fold animation.
    bool animating = false;
    // The flat design seen from the top, rather than the folded box.
    bool mode2D = false;

    QX_FoldAnglesPage() = default;
    QX_FoldAnglesPage(const QX_FoldAnglesPage&) = delete;
    QX_FoldAnglesPage& operator=(const QX_FoldAnglesPage&) = delete;
    virtual ~QX_FoldAnglesPage() = default;

    // The view's selection changed: the angle controls show the first
    // selected fold's angle, or are disabled without a selection.
    virtual void UpdateAngleControls() = 0;
    // The angle field and slider show this engine angle (180 = flat).
    virtual void SetAngleControls(float engineAngle) = 0;
    // The fold angles changed: a new model is built and handed to the view.
    virtual void RebuildSolid() = 0;
};
