#pragma once

// One filter for every way text comes into a line edit: typed keys, what an
// input method commits (dead keys, Compose, a composing method), the paste
// keys, the context menu's paste, the X11 selection's middle-button paste,
// and any other change the user makes to the text. Each field says by its
// rule which characters it takes.

#include <QString>

#include <functional>

class QLineEdit;
class QWidget;

namespace korvane {

// What of a text coming into an edit is kept. Incoming is what the user
// types or pastes, or what an input method commits; Before is the edit's
// text before it comes. The answer is the part kept: as it came, changed
// where the rule changes it (upper case), or empty.
using TextEntryRule = std::function<QString(const QString& incoming, const QString& before)>;

// Puts Rule on every way text comes into Edit. Backspace and the editing
// keys keep their meaning, a drop is refused, the edit's own length limit
// still applies, and texts set by the program (setText) stay as they are.
// KeysFrom, when given, is the widget that hands Edit its keys and its
// input method's text (an editable combo box, a spin box): the filter
// watches it too. The filter lives as long as the edit.
void InstallTextEntryFilter(QLineEdit& edit, TextEntryRule rule, QWidget* keysFrom = nullptr);

} // namespace korvane
