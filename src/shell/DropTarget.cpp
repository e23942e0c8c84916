/*
 * Takes file drags on an editor view for itself and hands other drags to the editing control's own
 * target. Install swaps the registrations; DragEnter then sets fileDrag_ from the dragged data,
 * and the later calls of that drag route by this flag. A file drop is read into paths, which the
 * owner Frame opens.
 */
#include "shell/DropTarget.h"

#include <shellapi.h>

#include <string>
#include <vector>

#include "base/DroppedFiles.h"
#include "shell/Frame.h"

namespace {

FORMATETC FileListFormat() { return FORMATETC{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

}  // namespace

EditorDropTarget::EditorDropTarget(IDropTarget* controlTarget, Frame* owner)
    : controlTarget_(controlTarget), owner_(owner) {}

HRESULT EditorDropTarget::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropTarget)) {
        *out = static_cast<IDropTarget*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG EditorDropTarget::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

ULONG EditorDropTarget::Release() {
    // The count is kept in a local because refs_ is gone once the object has deleted itself.
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
}

HRESULT EditorDropTarget::DragEnter(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) {
    FORMATETC format = FileListFormat();
    // Decided once per drag, since DragOver and DragLeave get no data object to ask. A null data
    // object counts as no file drag.
    fileDrag_ = data && data->QueryGetData(&format) == S_OK;
    if (fileDrag_) {
        if (effect) *effect = DROPEFFECT_COPY;
        return S_OK;
    }
    if (controlTarget_) return controlTarget_->DragEnter(data, keys, point, effect);
    if (effect) *effect = DROPEFFECT_NONE;
    return S_OK;
}

HRESULT EditorDropTarget::DragOver(DWORD keys, POINTL point, DWORD* effect) {
    if (fileDrag_) {
        if (effect) *effect = DROPEFFECT_COPY;
        return S_OK;
    }
    if (controlTarget_) return controlTarget_->DragOver(keys, point, effect);
    if (effect) *effect = DROPEFFECT_NONE;
    return S_OK;
}

HRESULT EditorDropTarget::DragLeave() {
    // The control's target got no DragEnter for a file drag, so it must not get a DragLeave
    // either.
    if (!fileDrag_ && controlTarget_) return controlTarget_->DragLeave();
    return S_OK;
}

HRESULT EditorDropTarget::Drop(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) {
    if (!fileDrag_) {
        if (controlTarget_) return controlTarget_->Drop(data, keys, point, effect);
        return S_OK;
    }
    std::vector<std::wstring> paths;
    bool got = false;
    if (data) {
        FORMATETC format = FileListFormat();
        STGMEDIUM medium{};
        if (SUCCEEDED(data->GetData(&format, &medium))) {
            got = true;
            if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
                if (GlobalLock(medium.hGlobal)) {
                    // The HDROP is the memory handle itself, not the address GlobalLock returns.
                    // The paths are copied into strings before the medium is released.
                    paths = DroppedPaths(static_cast<HDROP>(medium.hGlobal));
                    GlobalUnlock(medium.hGlobal);
                }
            }
            ReleaseStgMedium(&medium);
        }
    }
    // Keeps this target alive through the opening: error boxes run message loops of their own.
    AddRef();
    if (got && owner_) owner_->OpenPaths(paths, true);
    if (effect) *effect = DROPEFFECT_COPY;
    Release();
    return S_OK;
}

EditorDropTarget* EditorDropTarget::Install(HWND view, Frame* owner) {
    if (!view) return nullptr;
    // The editing control registered its own target on its window; OLE keeps the pointer in this property.
    auto* control = static_cast<IDropTarget*>(GetPropW(view, L"OleDropTargetInterface"));
    // A window can have only one registered target, so the control's has to go before
    // RegisterDragDrop can succeed.
    if (control) RevokeDragDrop(view);
    auto* target = new EditorDropTarget(control, owner);
    const HRESULT result = RegisterDragDrop(view, target);
    target->Release();  // the registration holds the only reference now (or none, and it is gone)
    if (FAILED(result)) {
        // Puts the control's target back, so that a failed swap does not leave the view without
        // one.
        if (control) RegisterDragDrop(view, control);
        return nullptr;
    }
    return target;
}
