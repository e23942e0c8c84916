// Number Lines and Add Prefix/Suffix, each with its small dialog.
#pragma once

class EditorView;
class Frame;

namespace ted {
// Text.NumberLines (1208).
void NumberLinesDialog(Frame* frame, EditorView& view);
// Text.PrefixSuffix (1209).
void PrefixSuffixDialog(Frame* frame, EditorView& view);
}  // namespace ted
