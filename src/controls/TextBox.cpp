/*
 * Makes line edits whose length limit is raised to the largest int.
 */
#include "controls/TextBox.h"

#include <QLineEdit>
#include <limits>

namespace controls {

QLineEdit* NewTextBox(QWidget* parent) {
    auto* box = new QLineEdit(parent);
    box->setMaxLength(std::numeric_limits<int>::max());
    return box;
}

} // namespace controls
