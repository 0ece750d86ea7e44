/*
 * Builds the Information page from kEditorRows: one label and one box per row, each given its
 * control number, and the picture row also gets Browse and a warning label beneath it. Show and
 * Read copy texts between the boxes and a CEntryForm by row index. Edits to the First Name and
 * Company Name boxes are passed on as NamesChanged. Every change to the Picture box, including one
 * made by Show or by Browse, refreshes the warning.
 */
#include "editor/AddPP1.h"

#include "controls/ControlId.h"
#include "controls/TextBox.h"
#include "controls/TypedTextGuard.h"
#include "editor/PictureFile.h"
#include "platform/Prompter.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Row indexes into kEditorRows; the layout loop puts these two rows on one grid line.
constexpr int kRowState = 10;
constexpr int kRowZipCode = 11;

} // namespace

CAddPP1::CAddPP1(const CFieldLabels& labels, const TextCodec& codec, platform::Prompter& prompter,
                 QWidget* parent)
    : QWidget(parent), prompter_(prompter) {
    controls::Named(this, kIdPage);

    for (int row = 0; row < kEditorRowCount; ++row) {
        const EditorRow& info = kEditorRows[std::size_t(row)];
        auto* label = controls::Named(new QLabel(RowLabel(labels, row, codec), this), info.labelId);
        auto* edit = controls::Named(controls::NewTextBox(this), info.editId);
        GuardTypedText(edit);
        label->setBuddy(edit);
        labels_[std::size_t(row)] = label;
        edits_[std::size_t(row)] = edit;
    }
    browse_ = controls::Named(new QPushButton(QStringLiteral("Browse..."), this), kIdBrowse);
    browse_->setAutoDefault(false);
    connect(browse_, &QPushButton::clicked, this, &CAddPP1::OnBrowse);
    pictureWarning_ = controls::Named(new QLabel(this), kIdPictureWarning);
    pictureWarning_->setWordWrap(true);
    // One line kept free for it, so the page does not jump as the warning comes and goes.
    pictureWarning_->setMinimumHeight(pictureWarning_->fontMetrics().lineSpacing());

    auto* grid = new QGridLayout(this);
    grid->setVerticalSpacing(4);
    int line = 0;
    for (int row = 0; row < kEditorRowCount; ++row) {
        if (row == kRowZipCode)
            continue; // shares the State line
        grid->addWidget(labels_[std::size_t(row)], line, 0);
        if (row == kRowState) {
            auto* shared = new QHBoxLayout;
            shared->setSpacing(6);
            // The stretch of 5 to 3 gives State's box five eighths of the spare width, and Zip
            // Code's box the other three eighths.
            shared->addWidget(Edit(kRowState), 5);
            shared->addSpacing(6);
            shared->addWidget(Label(kRowZipCode));
            shared->addWidget(Edit(kRowZipCode), 3);
            grid->addLayout(shared, line, 1);
        } else if (row == kRowPicture) {
            auto* picture = new QHBoxLayout;
            picture->setSpacing(6);
            picture->addWidget(Edit(kRowPicture), 1);
            picture->addWidget(browse_);
            grid->addLayout(picture, line, 1);
            // The warning takes its own grid line under the Picture line. The grid thus ends with
            // 16 lines for 16 rows: one fewer for Zip Code, one more for the warning.
            grid->addWidget(pictureWarning_, ++line, 1);
        } else {
            grid->addWidget(Edit(row), line, 1);
        }
        ++line;
    }
    grid->setColumnStretch(1, 1);
    // The empty line after the last row takes all spare height, so the rows stay packed at the
    // top.
    grid->setRowStretch(line, 1);

    // Tab order: the rows top to bottom, then Browse.
    for (int row = 1; row < kEditorRowCount; ++row)
        setTabOrder(Edit(row - 1), Edit(row));
    setTabOrder(Edit(kRowPicture), browse_);

    // This connects one signal to another: each keystroke in either box re-emits NamesChanged, and
    // nothing on this page handles it.
    connect(Edit(kRowFirstName), &QLineEdit::textChanged, this, &CAddPP1::NamesChanged);
    connect(Edit(kRowCompanyName), &QLineEdit::textChanged, this, &CAddPP1::NamesChanged);
    connect(Edit(kRowPicture), &QLineEdit::textChanged, this, &CAddPP1::UpdatePictureWarning);
}

void CAddPP1::Show(const CEntryForm& form) {
    for (int row = 0; row < kEditorRowCount; ++row)
        Edit(row)->setText(form.Text(row));
}

void CAddPP1::Read(CEntryForm& form) const {
    for (int row = 0; row < kEditorRowCount; ++row)
        form.Text(row) = Edit(row)->text();
}

void CAddPP1::OnBrowse() {
    platform::FileDialogRequest request;
    request.caption = QStringLiteral("Open");
    request.directory = PictureStartFolder(Edit(kRowPicture)->text());
    request.filters = PictureFilters();
    // An empty optional means the dialog was cancelled, and the box then keeps its text.
    if (const std::optional<QString> path = prompter_.OpenFileName(request))
        Edit(kRowPicture)->setText(*path);
}

// Only a word beside the box: the path is kept and saved as typed, whatever it names.
void CAddPP1::UpdatePictureWarning() {
    pictureWarning_->setText(PictureFileWarning(Edit(kRowPicture)->text()));
}
