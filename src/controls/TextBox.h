#pragma once

class QLineEdit;
class QWidget;

namespace controls {

// A single-line box for the program's texts. It takes text of any length: Qt's boxes
// cut at 32,767 characters by default, and an entry opened and confirmed would lose
// the rest of a longer field without a word.
QLineEdit* NewTextBox(QWidget* parent);

} // namespace controls
