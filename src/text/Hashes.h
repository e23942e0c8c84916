// The hash commands: the digest of the selection or the document, and the digests of chosen files.
#pragma once

class EditorView;
class Frame;

namespace ted {
// Hash.MD5, Hash.SHA1, Hash.SHA256, Hash.SHA512 and Hash.CRC32 (1248-1252).
void HashDialog(Frame* frame, EditorView& view, int id);
// Hash.Files (1253).
void HashFiles(Frame* frame);
}  // namespace ted
