#pragma once
// Keeps a plain-text box at no more than a given number of characters. What a keystroke or a
// paste adds past the limit is dropped right where it went in, so typing, editing and the undo
// history otherwise behave as in any text box.

class QPlainTextEdit;

namespace gantrel::core::helpers::ui {

class PlainTextLimit
{
public:
    // Installs the limit on the box (UI thread); text already longer is cut at the limit.
    static void install(QPlainTextEdit* edit, int limit);
};

} // namespace gantrel::core::helpers::ui
