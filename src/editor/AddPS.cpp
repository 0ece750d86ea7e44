/*
 * Runs the entry editor. A form is loaded from the entry, pushed into the Information page and
 * read straight back, and that copy becomes shown_, the baseline for telling a change from none.
 * OK stays enabled only while the form has a name. The Note page is filled only when it is first
 * shown, and noteShown_ then decides whether the note is compared, read and written. Accept
 * validates the form, asks about unstorable text and applies the form to the entry. Reject
 * compares the boxes with shown_ and asks before throwing changes away.
 */
#include "editor/AddPS.h"

#include "controls/ControlId.h"
#include "controls/UnstorableQuestion.h"
#include "editor/AddPP1.h"
#include "editor/AddPP2.h"
#include "platform/Prompter.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr int kInformationPage = 0;
constexpr int kNotePage = 1;

} // namespace

CAddPS::CAddPS(CEntry& entry, const CFieldLabels& labels, const TextCodec& codec,
               platform::Prompter& prompter, QWidget* parent)
    : QDialog(parent), entry_(entry), codec_(codec), prompter_(prompter) {
    setWindowTitle(QStringLiteral("Edit Dialog"));
    setModal(true);

    tabs_ = new QTabWidget(this);
    page1_ = new CAddPP1(labels, codec_, prompter_, tabs_);
    page2_ = new CAddPP2(tabs_);
    tabs_->addTab(page1_, QStringLiteral("Information"));
    tabs_->addTab(page2_, QStringLiteral("Note"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = controls::Named(buttons->button(QDialogButtonBox::Ok), kIdOk);
    cancel_ = controls::Named(buttons->button(QDialogButtonBox::Cancel), kIdCancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CAddPS::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CAddPS::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_, 1);
    layout->addWidget(buttons);
    resize(sizeHint().expandedTo(QSize(440, 0)));

    // The note box is filled when its page is first shown; until then the form holds
    // the entry's note.
    form_.Load(entry_, codec_);
    page1_->Show(form_);
    page1_->Read(form_); // the boxes may have dropped control characters
    shown_ = form_;
    UpdateOk();
    // This is connected only after Show, so filling the boxes does not call UpdateOk; the explicit
    // call above sets the first state.
    connect(page1_, &CAddPP1::NamesChanged, this, &CAddPS::UpdateOk);
    connect(tabs_, &QTabWidget::currentChanged, this, &CAddPS::OnPageChanged);
    tabs_->setCurrentIndex(kInformationPage);
    page1_->Edit(0)->setFocus();
}

void CAddPS::UpdateOk() {
    page1_->Read(form_);
    ok_->setEnabled(form_.HasName());
}

void CAddPS::OnPageChanged(int index) {
    if (index != kNotePage || noteShown_)
        return;
    noteShown_ = true;
    page2_->Show(form_);
    // From here on, shown_.note holds what the box holds right after filling, not the entry's raw
    // note, so reject compares against the box's own starting text.
    page2_->Read(shown_);
}

bool CAddPS::AcceptUnstorable() {
    QString typed;
    for (int row = 0; row < kEditorRowCount; ++row)
        typed += form_.Text(row) + QLatin1Char('\n');
    if (noteShown_)
        typed += form_.note;
    return ::AcceptUnstorable(prompter_, codec_, typed);
}

void CAddPS::reject() {
    CEntryForm now = shown_;
    page1_->Read(now);
    if (noteShown_)
        page2_->Read(now);
    // When the note page was never shown, now.note is a copy of shown_.note and cannot differ from
    // it.
    bool changed = now.note != shown_.note;
    for (int row = 0; row < kEditorRowCount && !changed; ++row)
        changed = now.Text(row) != shown_.Text(row);
    if (changed && prompter_.Message({QStringLiteral("Throw away the changes to this entry?"),
                                      windowTitle(), platform::Icon::Warning,
                                      platform::Buttons::YesNo}) != platform::Answer::Yes)
        return;
    QDialog::reject();
}

void CAddPS::accept() {
    page1_->Read(form_);
    if (!form_.HasName())
        return; // OK is disabled then; Enter on the default button must not slip past
    if (!form_.HasAcceptableEmail()) {
        platform::Tell(prompter_, QStringLiteral("You entered invalid Email address"),
                       QStringLiteral("Oops..."), platform::Icon::Warning);
        tabs_->setCurrentIndex(kInformationPage);
        page1_->Edit(kRowEmailAddress)->setFocus();
        return;
    }
    if (noteShown_)
        page2_->Read(form_);
    if (!AcceptUnstorable())
        return;
    // When noteShown_ is false, Apply leaves the entry's note as it was.
    form_.Apply(entry_, codec_, noteShown_);
    QDialog::accept();
}
