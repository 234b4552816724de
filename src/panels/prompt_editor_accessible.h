#pragma once

namespace tavrin {

// QScintilla's accessible interface counts the characters from the start of the text up to
// the caret at every caret move, to tell the position in characters: some 70 ms at the end of
// 20 MB, on every key. Qt makes a widget's interface when it is shown, whether or not an
// assistive technology listens. While none does, the prompt editor gets a plain editable-text
// interface instead; once one starts listening, that is dropped, and QScintilla's own, which
// can read the text out, serves it from then on.
void keepPromptEditorAccessibleLean();

} // namespace tavrin
