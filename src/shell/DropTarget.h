// The drop target of an editor view: files dropped on the view are opened by its window; any other
// drag is passed through to the editing control's own target, so text drags behave as the control's.
#pragma once
#include <windows.h>
#include <ole2.h>
#include <shellapi.h>

#include <string>
#include <vector>

class Frame;

class EditorDropTarget final : public IDropTarget {
public:
    EditorDropTarget(IDropTarget* controlTarget, Frame* owner);

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // IDropTarget
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL point, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override;

    bool FileDrag() const { return fileDrag_; }
    IDropTarget* ControlTarget() const { return controlTarget_; }

    // Replaces the editing control's registered target on the view with one of these (which keeps the
    // control's target to pass drags on to); the registration owns it. Null when it could not register.
    static EditorDropTarget* Install(HWND view, Frame* owner);

private:
    ~EditorDropTarget() = default;

    LONG refs_ = 1;
    IDropTarget* controlTarget_;  // not counted: it lives as long as the control's window
    Frame* owner_;
    bool fileDrag_ = false;
};
