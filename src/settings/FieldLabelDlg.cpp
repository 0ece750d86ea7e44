/*
 * A dialog that edits the field labels, one text box per row, each box found again by its control
 * id. The boxes show the labels decoded through the code page. Default resets both the labels and
 * the boxes. OK stores only rows whose text differs from the decoded label, and only after
 * AcceptUnstorable agrees.
 */
#include "settings/FieldLabelDlg.h"

#include "controls/ControlId.h"
#include "controls/TextBox.h"
#include "controls/UnstorableQuestion.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <vector>

CFieldLabelDlg::CFieldLabelDlg(const CFieldLabels& labels, const TextCodec& codec,
                               platform::Prompter& prompter, QWidget* parent)
    : QDialog(parent), labels_(labels), codec_(codec), prompter_(prompter) {
    controls::Named(this, kIdDialog);
    setWindowTitle(tr("Field Label Editor"));

    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    auto* rows = new QGridLayout(frame);
    for (int row = 1; row <= kRows; ++row) {
        auto* box = controls::Named(controls::NewTextBox(frame), BoxId(row));
        box->setMinimumWidth(300);
        rows->addWidget(new QLabel(tr("Field %1").arg(row), frame), row - 1, 0);
        rows->addWidget(box, row - 1, 1);
    }

    auto* byDefault = controls::Named(new QPushButton(tr("&Default"), this), kIdDefault);
    // Only OK is the default button, so Enter in a box accepts instead of restoring defaults.
    byDefault->setAutoDefault(false);
    auto* ok = controls::Named(new QPushButton(tr("&OK"), this), kIdOk);
    ok->setDefault(true);
    auto* cancel = controls::Named(new QPushButton(tr("&Cancel"), this), kIdCancel);
    cancel->setAutoDefault(false);
    connect(byDefault, &QPushButton::clicked, this, &CFieldLabelDlg::OnDefault);
    connect(ok, &QPushButton::clicked, this, &CFieldLabelDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CFieldLabelDlg::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(byDefault);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* column = new QVBoxLayout(this);
    column->addWidget(frame);
    column->addLayout(buttons);

    ShowLabels();
}

// Rows 1 and 2 have ids of their own; from row 3 on, ids count up from kIdBox3, so row 5 gets
// kIdBox3 + 2.
int CFieldLabelDlg::BoxId(int row) {
    if (row == 1)
        return kIdBox1;
    if (row == 2)
        return kIdBox2;
    return kIdBox3 + row - 3;
}

QLineEdit* CFieldLabelDlg::Box(int row) const {
    return controls::FindControl<QLineEdit>(*this, BoxId(row));
}

QWidget* CFieldLabelDlg::Control(int id) const {
    return controls::FindControl<QWidget>(*this, id);
}

void CFieldLabelDlg::ShowLabels() {
    // Rows count from 1 and label indexes from 0; every row's box must exist, since the lookup's
    // result is used unchecked.
    for (int row = 1; row <= kRows; ++row)
        Box(row)->setText(codec_.ToUi(labels_.Get(row - 1)));
}

void CFieldLabelDlg::OnDefault() {
    // Changes the labels themselves, not only the boxes, so a later OK compares against the
    // defaults.
    for (int label = 0; label < kRows; ++label)
        labels_.Set(label, std::string(CFieldLabels::Default(label)));
    ShowLabels();
}

void CFieldLabelDlg::accept() {
    // An untouched row keeps its bytes, even where the code page would spell them
    // differently; only the rows typed in are stored, and asked about.
    std::vector<int> typedRows;
    QString typed;
    for (int row = 1; row <= kRows; ++row) {
        // If rows 2 and 4 were edited, typed becomes their two texts, each ended by a newline, for
        // one question about both.
        if (Box(row)->text() != codec_.ToUi(labels_.Get(row - 1))) {
            typedRows.push_back(row);
            typed += Box(row)->text() + QLatin1Char('\n');
        }
    }
    // When the question is declined, the dialog stays open with the edits in place.
    if (!AcceptUnstorable(prompter_, codec_, typed))
        return;
    for (const int row : typedRows)
        labels_.Set(row - 1, codec_.FromUi(Box(row)->text()));
    QDialog::accept();
}
