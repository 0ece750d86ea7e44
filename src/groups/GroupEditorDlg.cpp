/*
 * A dialog with two group columns side by side; each column has a combo of group names, a count
 * label and a list of that group's entries, sorted by the chosen method. The buttons move or copy
 * the selected entry from one side's group to the other's. Because sorting reorders the lines,
 * positions_ keeps, row by row, the entry's 0-based index in its group list. Each change of group,
 * sort method or contents refills the affected sides from the store, so the lists show what the
 * store holds. OnGroupChosen keeps the two combos from holding the same group.
 */
#include "groups/GroupEditorDlg.h"

#include "controls/ControlId.h"
#include "platform/Prompter.h"
#include "store/GroupStore.h"
#include "store/TextCodec.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// Used both as the window title and as the caption of the same-group message.
const QString kCaption = QStringLiteral("Group Editor");

// Characters a "Group:" list is sized for; longer names are elided.
constexpr int kGroupNameChars = 20;

// The lines' own text as their tool tip, so an elided line can still be read.
class TippedLines final : public QStringListModel {
public:
    using QStringListModel::QStringListModel;

    // Answers a tool tip request with the display text.
    QVariant data(const QModelIndex& index, int role) const override {
        return QStringListModel::data(index, role == Qt::ToolTipRole ? Qt::DisplayRole : role);
    }
};

// Claims no width of its own, so a line is as wide as the list and a long one is
// elided instead of widening the list or needing a horizontal scroll bar.
class ElidedLines final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // A width of 1 with the base class's height, so every line keeps the same height that uniform
    // item sizes rely on.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {1, QStyledItemDelegate::sizeHint(option, index).height()};
    }
};

// Auto-default is off so Enter goes to OK, the default button, and not to whichever move or copy
// button has focus.
QPushButton* Button(QWidget* parent, const char* text, int id) {
    auto* button = controls::Named(new QPushButton(QString::fromUtf8(text), parent), id);
    button->setAutoDefault(false);
    return button;
}

} // namespace

CGroupEditorDlg::CGroupEditorDlg(CGroupStore& store, platform::Prompter& prompter, QWidget* parent)
    : QDialog(parent), store_(store), prompter_(prompter) {
    controls::Named(this, kIdDialog);
    setWindowTitle(kCaption);

    auto* sortBox = new QGroupBox(QStringLiteral("Sort Method"), this);
    auto* sortButtons = new QButtonGroup(this);
    auto* sortRow = new QHBoxLayout(sortBox);
    const std::pair<const char*, int> methods[] = {{"&First Name", kIdByFirstName},
                                                   {"&Last Name", kIdByLastName},
                                                   {"&Company Name", kIdByCompanyName}};
    // The button-group ids 0 to 2 are the sort method values that idClicked passes to
    // OnSortMethod. The radio matching the initial sortMethod_ starts checked.
    for (int method = 0; method < 3; ++method) {
        auto* radio =
            controls::Named(new QRadioButton(QString::fromUtf8(methods[method].first), sortBox),
                            methods[method].second);
        radio->setChecked(method == sortMethod_);
        sortButtons->addButton(radio, method);
        sortRow->addWidget(radio);
    }
    connect(sortButtons, &QButtonGroup::idClicked, this, &CGroupEditorDlg::OnSortMethod);

    // The names exactly as the main window's group selector shows them.
    const TextCodec codec(store_.GetCodePage());
    QStringList names;
    for (int g = 0; g < store_.GetGroupCount(); ++g)
        names << codec.ToUi(store_.GroupName(g));

    const int comboIds[] = {kIdLeftGroup, kIdRightGroup};
    const int counterIds[] = {kIdLeftCount, kIdRightCount};
    const int listIds[] = {kIdLeftList, kIdRightList};
    std::array<QVBoxLayout*, 2> columns{};
    // Left and Right index every per-side array.
    for (const Side side : {Left, Right}) {
        auto* combo = controls::Named(new QComboBox(this), comboIds[side]);
        // A name of thousands of characters must not push the dialog off the screen.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(kGroupNameChars);
        combo->addItems(names);
        // Each item carries its full name as a tool tip, for names the combo elides.
        for (int g = 0; g < int(names.size()); ++g)
            combo->setItemData(g, names[g], Qt::ToolTipRole);
        combo->setCurrentIndex(group_[side]);
        combo->setToolTip(combo->currentText());
        // The combo's own tool tip follows its current text.
        connect(combo, &QComboBox::currentTextChanged, combo, &QComboBox::setToolTip);
        // activated fires only on a user's choice, not on setCurrentIndex, so the revert in
        // OnGroupChosen does not call it again.
        connect(combo, &QComboBox::activated, this,
                [this, side](int index) { OnGroupChosen(side, index); });
        groups_[side] = combo;

        // Fill overwrites this text with the group's count before the dialog shows.
        auto* counter =
            controls::Named(new QLabel(QStringLiteral("(100)"), this), counterIds[side]);
        counter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        counters_[side] = counter;

        auto* model = new TippedLines(this);
        auto* list = controls::Named(new QListView(this), listIds[side]);
        list->setModel(model);
        list->setItemDelegate(new ElidedLines(list));
        list->setTextElideMode(Qt::ElideRight);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list->setUniformItemSizes(true); // keeps a list of 100,000 lines quick
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        list->setMinimumSize(150, 260);
        models_[side] = model;
        lists_[side] = list;

        auto* header = new QHBoxLayout;
        header->addWidget(new QLabel(QStringLiteral("Group:"), this));
        header->addStretch();
        header->addWidget(counter);
        auto* column = new QVBoxLayout;
        column->addLayout(header);
        column->addWidget(combo);
        column->addWidget(list, 1);
        columns[side] = column;
    }

    const auto frame = [this](QPushButton* toRight, QPushButton* toLeft) {
        auto* box = new QFrame(this);
        box->setFrameShape(QFrame::StyledPanel);
        auto* stack = new QVBoxLayout(box);
        stack->addWidget(toRight);
        stack->addWidget(toLeft);
        return box;
    };
    QPushButton* moveRight = Button(this, "Move ---->", kIdMoveRight);
    QPushButton* moveLeft = Button(this, "<---- Move", kIdMoveLeft);
    QPushButton* copyRight = Button(this, "Copy --->", kIdCopyRight);
    QPushButton* copyLeft = Button(this, "<--- Copy", kIdCopyLeft);
    // The rightward buttons take from Left; the leftward ones take from Right.
    connect(moveRight, &QPushButton::clicked, this, [this] { OnTransfer(Left, true); });
    connect(moveLeft, &QPushButton::clicked, this, [this] { OnTransfer(Right, true); });
    connect(copyRight, &QPushButton::clicked, this, [this] { OnTransfer(Left, false); });
    connect(copyLeft, &QPushButton::clicked, this, [this] { OnTransfer(Right, false); });
    auto* ok = controls::Named(new QPushButton(QStringLiteral("&OK"), this), kIdOk);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(frame(moveRight, moveLeft));
    middle->addSpacing(12);
    middle->addWidget(frame(copyRight, copyLeft));
    middle->addStretch();
    middle->addWidget(ok);

    auto* sides = new QHBoxLayout;
    sides->addLayout(columns[Left], 1);
    sides->addLayout(middle);
    sides->addLayout(columns[Right], 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sortBox);
    layout->addLayout(sides, 1);

    Fill(Left);
    Fill(Right);
    // About the 275 by 278 dialog units it was laid out in; the lists take any more.
    resize(minimumSizeHint().expandedTo(QSize(440, 460)));
}

CGroupEditorDlg::~CGroupEditorDlg() = default;

QWidget* CGroupEditorDlg::Control(int id) const {
    return controls::FindControl<QWidget>(*this, id);
}

QStringList CGroupEditorDlg::Lines(Side side) const {
    return models_[side]->stringList();
}

// texts and positions_ are filled from the same sorted lines, so row r of the list and
// positions_[side][r] describe the same entry.
void CGroupEditorDlg::Fill(Side side) {
    const CGroupList& list = store_.Group(group_[side]);
    const std::vector<CNameItem> lines = GroupEditorLines(list, sortMethod_, store_.GetCodePage());
    const TextCodec codec(store_.GetCodePage());
    QStringList texts;
    texts.reserve(qsizetype(lines.size()));
    std::vector<int>& positions = positions_[side];
    positions.clear();
    positions.reserve(lines.size());
    for (const CNameItem& line : lines) {
        texts.append(codec.ToUi(line.text));
        positions.push_back(line.data);
    }
    models_[side]->setStringList(texts); // one reset: no line stays selected
    counters_[side]->setText(QString::number(list.GetCount()));
}

void CGroupEditorDlg::OnGroupChosen(Side side, int index) {
    const Side other = side == Left ? Right : Left;
    // Choosing the group the other side already shows is refused and the combo is reverted. An
    // out-of-range index leaves the group unchanged. Either way the side is refilled.
    if (index == group_[other]) {
        prompter_.Message({QStringLiteral("You can't swap entries between the same groups"),
                           kCaption, platform::Icon::None, platform::Buttons::Ok});
        groups_[side]->setCurrentIndex(group_[side]);
    } else if (index >= 0 && index < store_.GetGroupCount()) {
        group_[side] = index;
    }
    Fill(side);
}

// The radio id is the method, and both sides are sorted again by it.
void CGroupEditorDlg::OnSortMethod(int method) {
    sortMethod_ = method;
    Fill(Left);
    Fill(Right);
}

void CGroupEditorDlg::OnTransfer(Side from, bool move) {
    // The lists allow only single selection, so only the first selected row matters.
    const QModelIndexList selected = lists_[from]->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    const Side to = from == Left ? Right : Left;
    // Converts the row's 0-based index to the 1-based position MoveEntry and CopyEntry take.
    // Example: a row whose positions_ value is 7 transfers position 8.
    const int position = positions_[from][std::size_t(selected.front().row())] + 1;
    const TransferResult result = move ? MoveEntry(store_, group_[from], group_[to], position)
                                       : CopyEntry(store_, group_[from], group_[to], position);
    // An empty source shows a message and leaves both lists as they were.
    if (result == TransferResult::SourceIsEmpty) {
        prompter_.Message({QStringLiteral("Can't swap { EMPTY }"), QStringLiteral("Oops..."),
                           platform::Icon::None, platform::Buttons::Ok});
        return;
    }
    // Both sides are refilled, because a move or copy changes both groups' rows and counts.
    Fill(Left);
    Fill(Right);
}
