// The kit's dialog wrapper: ties one dialog of the dialog manager to one
// object whose virtual operations the dialog manager's procedures reach.
// Modal runs and palettes are made through Modal and Create; the dialog
// manager then calls Init (which registers the notify and destroy
// procedures), Notify for every notification of the dialog, and on close
// the destroy procedure, which runs the object's Destroy (unless the object
// itself is destroying the dialog) and detaches the object from its dialog
// (the object itself belongs to whoever made it).
#pragma once

#include "platform/admkit/admkit.h"

class BaseADMDialog {
public:
    BaseADMDialog();

    // Registers the kit's procedures; 0.
    virtual ASErr Init();
    // The headless dialog manager draws and tracks by itself; the hooks stay
    // for subclasses that would draw or track on a real one.
    virtual void Draw(ADMDrawerRef drawer);
    virtual ASBoolean Track(ADMTrackerRef tracker);
    virtual void Notify(ADMNotifierRef notifier);
    // Destroys the dialog (items first); the object stays.
    virtual void Destroy();
    // Destroys the dialog when it is still open.
    virtual ~BaseADMDialog();
    virtual ADMDialogRef Create(SPPluginRef plugin, const char* name, int32_t dialogID, int32_t style,
                                int32_t options);
    virtual int32_t Modal(SPPluginRef plugin, const char* name, int32_t dialogID, int32_t style,
                          int32_t options);
    virtual int32_t PopupModal(SPPluginRef plugin, const char* name, int32_t dialogID, int32_t options);

    BaseADMDialog(const BaseADMDialog&) = delete;
    BaseADMDialog& operator=(const BaseADMDialog&) = delete;

    ADMDialogRef GetDialogRef() const { return fDialog; }
    // The object of a dialog made through the kit, null for any other.
    static BaseADMDialog* FromRef(ADMDialogRef dialog);

    // Thin calls on the dialog; nothing happens without a dialog.
    ADMRect GetLocalRect() const;
    ADMRect GetBoundsRect() const;
    void Move(int32_t x, int32_t y);
    void Size(int32_t width, int32_t height);
    void SetTextW(const ASUnicode* text);
    void EndModal(int32_t result, bool cancelled);
    void SetDefaultItemID(int32_t itemID);
    void SetCancelItemID(int32_t itemID);
    int32_t GetDefaultItemID() const;
    ADMItemRef GetItem(int32_t itemID) const;
    void SetMaxWidth(int32_t width);
    void SetMaxHeight(int32_t height);
    void SetMinWidth(int32_t width);
    void SetMinHeight(int32_t height);
    // Palettes: shown or hidden, and the dock group they sit in.
    void Show(bool show);
    bool IsVisible() const;
    ASErr GetDialogGroupInfo(const char** groupName, int32_t* positionCode) const;
    ASErr SetDialogGroupInfo(const char* groupName, int32_t positionCode);

protected:
    ADMDialogRef fDialog;
    // Destroy is under way: the destroy procedure must not run it again.
    bool fDestroying;

private:
    static ASErr InitProc(ADMDialogRef dialog);
    static void NotifyProc(ADMDialogRef dialog, ADMNotifierRef notifier);
    static void DestroyProc(ADMDialogRef dialog);
};
