#pragma once

class QLineEdit;
class QPlainTextEdit;

// Keeps a box free of control characters, however they arrive (typed, pasted,
// dropped or set from a stored text); see DropControlChars.
void GuardTypedText(QLineEdit* edit);
void GuardTypedText(QPlainTextEdit* edit);
