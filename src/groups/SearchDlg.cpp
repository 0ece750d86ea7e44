/*
 * Builds the modeless search window and carries out each Find next through the host. The dialog
 * owns a CSearchScan whose place survives between presses, and typing restarts it. Every press
 * builds a fresh CEntryMatcher from the current text and the store's code page. A hit is shown in
 * this order: its group is selected when all groups are searched, the sort order is switched if
 * the entry needs it, then the entry is selected and the counts are refreshed.
 */
#include "groups/SearchDlg.h"

#include "controls/ControlId.h"
#include "controls/TextBox.h"
#include "groups/SearchHost.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

CSearchDlg::CSearchDlg(CSearchHost& host, QWidget* parent) : QDialog(parent), host_(host) {
    controls::Named(this, kIdDialog);
    setWindowTitle(QStringLiteral("Search"));
    // Qt deletes the dialog once it closes, so the host must not use its pointer after
    // SearchClosed.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* caption = new QLabel(QStringLiteral("Find what :"), this);
    text_ = controls::Named(controls::NewTextBox(this), kIdText);
    caption->setBuddy(text_);

    findNext_ = controls::Named(new QPushButton(QStringLiteral("&Find next"), this), kIdFindNext);
    findNext_->setDefault(true);
    // Disabled until the text first changes, so an untouched empty box cannot be searched.
    findNext_->setEnabled(false);
    auto* cancel = controls::Named(new QPushButton(QStringLiteral("&Cancel"), this), kIdCancel);
    // Keeps Cancel from taking the default role while it has focus, so Enter still presses Find
    // next.
    cancel->setAutoDefault(false);

    names_ = controls::Named(new QRadioButton(QStringLiteral("Search Names"), this), kIdNames);
    company_ =
        controls::Named(new QRadioButton(QStringLiteral("Search Company Name"), this), kIdCompany);
    allFields_ =
        controls::Named(new QRadioButton(QStringLiteral("Search All Fields"), this), kIdAllFields);
    auto* modes = new QButtonGroup(this);
    modes->addButton(names_);
    modes->addButton(company_);
    modes->addButton(allFields_);
    // Names is the starting mode, and All Groups starts ticked.
    names_->setChecked(true);

    allGroups_ = controls::Named(new QCheckBox(QStringLiteral("All Groups"), this), kIdAllGroups);
    allGroups_->setChecked(true);

    result_ = controls::Named(new QLabel(this), kIdResult);
    // Reserves room for about 24 M widths, because the label starts empty and the fixed size below
    // is taken from the size hint.
    result_->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("M")) * 24);

    connect(text_, &QLineEdit::textChanged, this, &CSearchDlg::OnTextChanged);
    connect(findNext_, &QPushButton::clicked, this, &CSearchDlg::OnFindNext);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* find = new QHBoxLayout;
    find->addWidget(caption);
    find->addWidget(text_, 1);
    auto* options = new QGridLayout;
    options->addWidget(names_, 0, 0);
    options->addWidget(company_, 1, 0);
    options->addWidget(allFields_, 2, 0);
    options->addWidget(allGroups_, 0, 1, Qt::AlignTop);
    options->setColumnStretch(1, 1);
    auto* left = new QVBoxLayout;
    left->addLayout(find);
    left->addLayout(options);
    left->addWidget(result_);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(findNext_);
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    setFixedSize(sizeHint());
}

void CSearchDlg::done(int result) {
    // Cancel, Escape and the close box all end here; the deletion comes later. Not
    // reached when the owner is destroyed with the window still open.
    QDialog::done(result);
    // Called after QDialog::done, so the host hears of the close only once the window is hidden.
    host_.SearchClosed();
}

QWidget* CSearchDlg::Control(int id) const {
    return controls::FindControl<QWidget>(*this, id);
}

void CSearchDlg::OnTextChanged() {
    findNext_->setEnabled(true);
    // Any edit, even one back to the same text, sends the next press to the first entry of the
    // first group.
    scan_.Restart();
}

SearchMode CSearchDlg::Mode() const {
    // Checked in this order; the button group keeps only one of them checked.
    if (allFields_->isChecked())
        return SearchMode::AllFields;
    if (company_->isChecked())
        return SearchMode::Company;
    return SearchMode::Names;
}

void CSearchDlg::OnFindNext() {
    const QString text = text_->text();
    const SearchMode mode = Mode();
    const bool allGroups = allGroups_->isChecked();
    const CGroupStore& store = host_.SearchStore();
    // Rebuilt on each press, so a changed mode or code page takes effect at once, while only a
    // text edit restarts the scan.
    const CEntryMatcher matcher = CEntryMatcher::FromUi(text, store.GetCodePage());
    if (const std::optional<SearchHit> hit = scan_.FindNext(store, matcher, mode, allGroups)) {
        ShowHit(*hit, mode, allGroups);
        result_->setText(QStringLiteral("Result : Match found"));
    } else {
        // The text is shown as typed, even when it is empty.
        result_->setText(QStringLiteral("Result : Cannot find ") + text);
    }
    // Played whether or not a match was found.
    host_.PlayAnimation();
}

void CSearchDlg::ShowHit(const SearchHit& hit, SearchMode mode, bool allGroups) {
    // In one-group mode the hit always lies in the current group, so no group needs selecting.
    if (allGroups)
        host_.SelectGroup(hit.group);
    const CGroupStore& store = host_.SearchStore();
    const CEntry* entry = store.Group(hit.group).EntryAt(hit.position);
    if (entry != nullptr) {
        const int order = SortModeForHit(mode, *entry, store.GetSortMode());
        // The order is changed only when it differs; SelectFoundEntry refills the list either way.
        if (order != store.GetSortMode())
            host_.SetSortMode(order);
    }
    host_.SelectFoundEntry(hit.group, hit.position);
    // Also for one group: a change of order changes the label's wording.
    host_.UpdateCounts();
}
