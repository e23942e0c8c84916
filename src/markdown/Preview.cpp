#include "markdown/Preview.h"

void Preview::ApplyTheme() {}
void Preview::Render(bool) {}
void Preview::ApplyZoom() {}
bool Preview::Command(int) { return false; }
void Preview::ExportHtml() {}
void Preview::Place(RECT&) {}
int Preview::PreTranslate(const MSG&) { return 0; }
void Preview::SettingsChanged() {}
void Preview::SyncScroll() {}
void Preview::Update() {}

namespace preview {
Preview* For(Frame*, bool) { return nullptr; }
void FrameClosed(Frame*) {}
void Layout(Frame*) {}
int Mode(Frame*) { return 0; }
void Refresh(Frame*) {}
void Toggle(Frame*, int) {}
void DocModified(Frame*, Document*) {}
}  // namespace preview
