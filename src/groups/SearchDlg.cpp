#include "groups/SearchDlg.h"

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
    setObjectName(QStringLiteral("147"));
    setWindowTitle(QStringLiteral("Search"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto* caption = new QLabel(QStringLiteral("Find what :"), this);
    text_ = controls::NewTextBox(this);
    text_->setObjectName(QStringLiteral("1043"));
    caption->setBuddy(text_);

    findNext_ = new QPushButton(QStringLiteral("&Find next"), this);
    findNext_->setObjectName(QStringLiteral("1045"));
    findNext_->setDefault(true);
    findNext_->setEnabled(false);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("2"));
    cancel->setAutoDefault(false);

    names_ = new QRadioButton(QStringLiteral("Search Names"), this);
    names_->setObjectName(QStringLiteral("1085"));
    company_ = new QRadioButton(QStringLiteral("Search Company Name"), this);
    company_->setObjectName(QStringLiteral("1118"));
    allFields_ = new QRadioButton(QStringLiteral("Search All Fields"), this);
    allFields_->setObjectName(QStringLiteral("1086"));
    auto* modes = new QButtonGroup(this);
    modes->addButton(names_);
    modes->addButton(company_);
    modes->addButton(allFields_);
    names_->setChecked(true);

    allGroups_ = new QCheckBox(QStringLiteral("All Groups"), this);
    allGroups_->setObjectName(QStringLiteral("1091"));
    allGroups_->setChecked(true);

    result_ = new QLabel(this);
    result_->setObjectName(QStringLiteral("1038"));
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
    host_.SearchClosed();
}

QWidget* CSearchDlg::Control(int id) const {
    return findChild<QWidget*>(QString::number(id));
}

void CSearchDlg::OnTextChanged() {
    findNext_->setEnabled(true);
    scan_.Restart();
}

SearchMode CSearchDlg::Mode() const {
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
    const CEntryMatcher matcher = CEntryMatcher::FromUi(text, store.GetCodePage());
    if (const std::optional<SearchHit> hit = scan_.FindNext(store, matcher, mode, allGroups)) {
        ShowHit(*hit, mode, allGroups);
        result_->setText(QStringLiteral("Result : Match found"));
    } else {
        result_->setText(QStringLiteral("Result : Cannot find ") + text);
    }
    host_.PlayAnimation();
}

void CSearchDlg::ShowHit(const SearchHit& hit, SearchMode mode, bool allGroups) {
    if (allGroups)
        host_.SelectGroup(hit.group);
    const CGroupStore& store = host_.SearchStore();
    const CEntry* entry = store.Group(hit.group).EntryAt(hit.position);
    if (entry != nullptr) {
        const int order = SortModeForHit(mode, *entry, store.GetSortMode());
        if (order != store.GetSortMode())
            host_.SetSortMode(order);
    }
    host_.SelectFoundEntry(hit.group, hit.position);
    // Also for one group: a change of order changes the label's wording.
    host_.UpdateCounts();
}
