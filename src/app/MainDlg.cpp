#include "app/MainDlg.h"

#include "app/AboutDlg.h"
#include "app/CommandIds.h"
#include "app/GroupSelector.h"
#include "app/NameListBox.h"
#include "app/PasswordDlg.h"
#include "controls/AnimateCtrl.h"
#include "controls/Artwork.h"
#include "controls/BitmapPushButton.h"
#include "controls/ColorLabel.h"
#include "controls/RepeatIconButton.h"
#include "display/ButtonDialog.h"
#include "editor/AddPS.h"
#include "groups/GroupCommands.h"
#include "groups/GroupEditorDlg.h"
#include "groups/GroupMenuCommands.h"
#include "groups/SearchDlg.h"
#include "mail/ComposeDlg.h"
#include "platform/Desktop.h"
#include "platform/Prompter.h"
#include "settings/FieldLabelDlg.h"
#include "settings/Profile.h"
#include "settings/SettingsDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QToolTip>
#include <climits>

namespace {

// Colours of the window, as 0x00BBGGRR.
constexpr std::uint32_t kBandColour = 0xFE7C00;
constexpr std::uint32_t kEdgeColour = 0x774400;
constexpr std::uint32_t kCaptionText = 0xFFFFFF;

QColor Colour(std::uint32_t bgr) {
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

const QString kAppName = QStringLiteral("Orvanta");

struct ToolButton {
    int id;
    const char* caption;
    int normal, highlight, disabled;
    const char* tip;
    int x, width;
    bool startsDisabled;
};

const ToolButton kToolButtons[] = {
    {cmd::ButtonAdd, "&Add", 198, 199, 198, "Add a new entry", 1, 35, false},
    {cmd::ButtonCall, "&Call", 203, 205, 204, "Make a call", 36, 35, true},
    {cmd::ButtonEmail, "&Email", 206, 208, 207, "Send an e-mail", 71, 39, false},
    {cmd::ButtonDelete, "&Delete", 200, 201, 202, "Erase selected entry", 110, 35, true},
    {cmd::ButtonPrint, "&Print", 253, 255, 254, "Print out entries", 145, 39, false},
    {cmd::ButtonFind, "&Find", 211, 212, 219, "Search for a string", 185, 35, false},
    {cmd::ButtonExit, "E&xit", 209, 210, 209, "Exit the program", 220, 35, false},
};

} // namespace

CMainDlg::CMainDlg(platform::Prompter& prompter, platform::Desktop& desktop, QWidget* parent)
    : QDialog(parent), prompter_(prompter), desktop_(desktop), book_(prompter) {
    setObjectName(QStringLiteral("102"));
    setWindowTitle(kAppName);
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setWindowIcon(artwork::AppIcon());
    setSizeGripEnabled(false);

    // The layout is given in dialog units of an 8-point font about six pixels wide
    // on average. The desktop's sans-serif face is wider, so it is narrowed to that
    // width; the window then has the proportions it was laid out for.
    QFont font = QApplication::font();
    font.setPointSize(8);
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int natural = QFontMetrics(font).horizontalAdvance(alphabet);
    if (natural > 52 * 6 + 26)
        font.setStretch(std::max(75, 100 * (52 * 6 + 13) / natural));
    setFont(font);
    const QFontMetrics metrics(font);
    baseX_ = (metrics.horizontalAdvance(alphabet) / 26 + 1) / 2;
    baseY_ = metrics.height();

    hooks_.run = [this](int id) { OnCommand(id); };
    hooks_.enabled = [this](int id) { return IsCommandEnabled(id); };
    CreateMenus();
    CreateControls();

    // The card: binding its plug-in is part of creating the window; a missing plug-in
    // ends the program.
    display_ = new CButtonDialog(prompter_, desktop_, surface_);
    display_->SetNeighbours(nameList_, groups_);
    display_->SetCommandHandlers(hooks_.run, hooks_.enabled);
    display_->hide();
    controls_[cmd::DisplayPane] = display_;
}

CMainDlg::~CMainDlg() {
    WriteWindowState();
}

QRect CMainDlg::DialogRect(int x, int y, int width, int height) const {
    const auto px = [](int units, int base, int per) { return (units * base + per / 2) / per; };
    return {px(x, baseX_, 4), px(y, baseY_, 8), px(width, baseX_, 4), px(height, baseY_, 8)};
}

void CMainDlg::CreateMenus() {
    menuBar_ = new QMenuBar(this);
    menuBar_->setObjectName(QStringLiteral("139"));
    FillMenuBar(*menuBar_, MainMenuBar(), hooks_);
    for (QAction* action : menuBar_->findChildren<QAction*>()) {
        const QVariant id = action->property("commandId");
        if (id.isValid())
            actions_[id.toInt()] = action;
    }
    for (QAction* top : menuBar_->actions()) {
        if (top->text() == QStringLiteral("&Options"))
            optionsMenu_ = top->menu();
    }
}

void CMainDlg::CreateControls() {
    surface_ = new QWidget(this);
    surface_->setObjectName(QStringLiteral("surface"));
    surface_->setAutoFillBackground(true);
    QPalette surfacePalette = surface_->palette();
    surfacePalette.setColor(QPalette::Window, surfacePalette.color(QPalette::Mid));
    surface_->setPalette(surfacePalette);
    surface_->installEventFilter(this);

    for (const ToolButton& spec : kToolButtons) {
        auto* button = new CBitmapPushButton(surface_);
        button->setObjectName(QString::number(spec.id));
        button->setText(QString::fromUtf8(spec.caption));
        button->LoadBitmaps(artwork::ToolBitmap(spec.normal), artwork::ToolBitmap(spec.highlight),
                            artwork::ToolBitmap(spec.disabled));
        button->SetLayout(2);
        button->setToolTip(QString::fromUtf8(spec.tip));
        button->setGeometry(DialogRect(spec.x, 1, spec.width, 32));
        button->setEnabled(!spec.startsDisabled);
        const int id = spec.id;
        connect(button, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
        controls_[id] = button;
    }
    if (auto* add = qobject_cast<CBitmapPushButton*>(controls_[cmd::ButtonAdd].data()))
        add->MakeDefault();

    animation_ = new CAnimateCtrl(surface_);
    animation_->setObjectName(QString::number(cmd::Animation));
    animation_->setGeometry(DialogRect(262, 1, 38, 32));
    controls_[cmd::Animation] = animation_;

    const auto label = [this](int id, const char* text, QRect rect) {
        auto* caption = new CColorLabel(surface_);
        caption->setObjectName(QString::number(id));
        caption->SetLabelText(QString::fromUtf8(text));
        caption->SetLabelTextColour(kCaptionText);
        caption->SetLabelBackColour(kBandColour);
        caption->setGeometry(rect);
        controls_[id] = caption;
        return caption;
    };
    label(cmd::LabelGroup, "Group", DialogRect(3, 37, 20, 8));
    label(cmd::LabelQuickSearch, "Quick Search", DialogRect(3, 51, 65, 8));
    nameListLabel_ = label(cmd::LabelNameList, "Name List", DialogRect(3, 72, 85, 8));

    groups_ = new CGroupSelector(surface_);
    const QRect selector = DialogRect(25, 34, 275, 12);
    groups_->setGeometry(selector.x(), selector.y(), selector.width(),
                         std::max(selector.height(), groups_->sizeHint().height()));
    connect(groups_, &QComboBox::activated, this, &CMainDlg::OnGroupChanged);
    controls_[cmd::GroupSelector] = groups_;

    quickSearch_ = new QLineEdit(surface_);
    quickSearch_->setObjectName(QString::number(cmd::QuickSearch));
    quickSearch_->setGeometry(DialogRect(1, 59, 90, 12));
    quickSearch_->installEventFilter(this);
    connect(quickSearch_, &QLineEdit::textEdited, this, &CMainDlg::OnQuickSearchChanged);
    controls_[cmd::QuickSearch] = quickSearch_;

    nameList_ = new CNameListBox(surface_);
    nameList_->setGeometry(DialogRect(1, 80, 90, 127));
    nameList_->commands = hooks_;
    nameList_->onSelectionChanged = [this] { OnSelectionChanged(); };
    nameList_->onDeleteKey = [this] { OnCommand(cmd::EntryDelete); };
    nameList_->onDoubleClick = [this] { OnCommand(cmd::EntryEdit); };
    controls_[cmd::NameList] = nameList_;

    const auto stepper = [this](int id, int picture, int value, const char* tip, QRect rect) {
        auto* button = new CRepeatIconButton(surface_);
        button->setObjectName(QString::number(id));
        button->SetIcon(artwork::NavigationIcon(picture), 16, 16);
        button->SetRepeat([this](int, int direction) { nameList_->Step(direction); }, value, true);
        button->SetReleaseHandler([this] { OnSelectionChanged(); });
        button->setToolTip(QString::fromUtf8(tip));
        button->setGeometry(rect);
        controls_[id] = button;
    };
    stepper(cmd::ButtonPrevious, 155, 1, "Back to previous entry", DialogRect(5, 207, 34, 11));
    stepper(cmd::ButtonNext, 154, 0, "Advance to next entry", DialogRect(50, 207, 34, 11));

    // Tool tips in the window's colours.
    QPalette tips = QToolTip::palette();
    tips.setColor(QPalette::ToolTipBase, Colour(kBandColour));
    tips.setColor(QPalette::ToolTipText, Colour(kCaptionText));
    QToolTip::setPalette(tips);
}

QWidget* CMainDlg::Control(int id) const {
    const auto found = controls_.find(id);
    return found == controls_.end() ? nullptr : found->second.data();
}

QAction* CMainDlg::MenuAction(int id) const {
    const auto found = actions_.find(id);
    return found == actions_.end() ? nullptr : found->second.data();
}

const std::map<int, CMainDlg::Handler>& CMainDlg::CommandTable() {
    static const std::map<int, Handler> table = {
        {cmd::ButtonExit, &CMainDlg::OnExit},
        {cmd::FileExit, &CMainDlg::OnExit},
        {cmd::ButtonDelete, &CMainDlg::OnDeleteEntry},
        {cmd::EntryDelete, &CMainDlg::OnDeleteEntry},
        {cmd::ListDelete, &CMainDlg::OnDeleteEntry},
        {cmd::DisplayDelete, &CMainDlg::OnDeleteEntry},
        {cmd::SortByFirstName, &CMainDlg::OnSortByFirstName},
        {cmd::SortByLastName, &CMainDlg::OnSortByLastName},
        {cmd::SortByCompanyName, &CMainDlg::OnSortByCompanyName},
        {cmd::HelpAbout, &CMainDlg::OnAbout},
        {cmd::SystemAbout, &CMainDlg::OnAbout},
        {cmd::HelpManual, &CMainDlg::OnManual},
        {cmd::ButtonPrint, &CMainDlg::OnPrintButton},
        {cmd::ButtonFind, &CMainDlg::OnFind},
        {cmd::GroupSwap, &CMainDlg::OnSwapEntries},
        {cmd::ButtonAdd, &CMainDlg::OnAddEntry},
        {cmd::EntryAdd, &CMainDlg::OnAddEntry},
        {cmd::ListAdd, &CMainDlg::OnAddEntry},
        {cmd::EntryEdit, &CMainDlg::OnEditEntry},
        {cmd::ListEdit, &CMainDlg::OnEditEntry},
        {cmd::DisplayEdit, &CMainDlg::OnEditEntry},
        {cmd::GroupAdd, &CMainDlg::OnAddGroup},
        {cmd::GroupDelete, &CMainDlg::OnDeleteGroup},
        {cmd::GroupRename, &CMainDlg::OnRenameGroup},
        {cmd::ButtonEmail, &CMainDlg::OnEmail},
        {cmd::DisplayEmail, &CMainDlg::OnEmail},
        {cmd::OptionsSettings, &CMainDlg::OnSettings},
        {cmd::TraySettings, &CMainDlg::OnSettings},
        {cmd::OptionsFieldLabels, &CMainDlg::OnFieldLabels},
    };
    return table;
}

bool CMainDlg::IsCommandEnabled(int id) const {
    if (CommandTable().count(id) == 0)
        return false;
    if (id == cmd::ButtonPrint) // its menu has nothing to offer yet
        return false;
    if (id == cmd::ButtonFind)
        return searchDlg_.isNull();
    if (id == cmd::ButtonEmail || id == cmd::DisplayEmail)
        return composeDlg_.isNull();
    if (id == cmd::GroupDelete)
        return groups::CanDeleteGroup(book_.Store().CurrentGroup());
    return true;
}

void CMainDlg::OnCommand(int id) {
    const auto found = CommandTable().find(id);
    if (found == CommandTable().end() || !IsCommandEnabled(id))
        return;
    (this->*(found->second))();
}

bool CMainDlg::OnInitDialog(const QString& folder) {
    PlaceWindow();

    const QString path = QDir(folder).absoluteFilePath(QStringLiteral("data.dat"));
    book_.UseFile(path); // a file that could not be created ends the program below
    book_.LoadFileTrailer();
    if (!LoadSettings()) {
        finished_ = true;
        return false; // nothing of the file was shown, nothing is saved
    }

    book_.LoadGroups();
    CGroupStore& store = book_.Store();
    const TextCodec codec(store.GetCodePage());
    store.SetCurrentGroup(CProfile().ReadInt(QStringLiteral("SelectedGroup"), 0));
    RefreshGroupSelector();

    FillNameList(store.CurrentGroup());
    UpdateCounts();
    UpdateGroupCommands();
    PlayAnimation();

    display_->SetCodec(codec);
    display_->SetLabels(book_.Labels());
    ApplyDisplayStyle();
    return true;
}

void CMainDlg::ApplyDisplayStyle() {
    display_->SetStyle({preferences_.text, preferences_.background, preferences_.link},
                       preferences_.fontFace);
}

void CMainDlg::PlaceWindow() {
    CProfile profile;
    if (profile.ReadInt(QStringLiteral("Maximized"), 0) == 1) {
        setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    const int x = profile.ReadInt(QStringLiteral("x"), INT_MIN);
    const int y = profile.ReadInt(QStringLiteral("y"), INT_MIN);
    const int width = profile.ReadInt(QStringLiteral("width"), 460);
    const int height = profile.ReadInt(QStringLiteral("height"), 420);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect desk = screen != nullptr ? screen->geometry() : QRect(0, 0, 1024, 768);
    const QRect stored(x, y, width, height);
    const bool coversScreen = x <= desk.left() && y <= desk.top() &&
                              stored.right() + 1 >= desk.right() + 1 &&
                              stored.bottom() + 1 >= desk.bottom() + 1;
    if (x == INT_MIN || y == INT_MIN || coversScreen || width <= 0 || height <= 0) {
        const QRect available = screen != nullptr ? screen->availableGeometry() : desk;
        resize(kDefaultWidth, kDefaultHeight);
        move(available.center() - QPoint(kDefaultWidth / 2, kDefaultHeight / 2));
        return;
    }
    setGeometry(stored);
}

bool CMainDlg::LoadSettings() {
    preferences_ = LoadPreferences();
    SetSortMode(preferences_.sortMode);
    if (book_.passwordRequired && !AskPassword())
        return false;
    return true;
}

bool CMainDlg::AskPassword() {
    const TextCodec codec(DetectCodePage(book_.password));
    CPasswordDlg question(
        book_.password, [codec](const QString& text) { return codec.FromUi(text); }, prompter_,
        this);
    if (question.exec() != QDialog::Accepted)
        return false;
    book_.passwordRequired = false;
    return true;
}

void CMainDlg::SetSortMode(int mode) {
    CGroupStore& store = book_.Store();
    store.SetSortMode(mode);
    const int current = store.GetSortMode();
    const std::pair<int, int> marks[] = {{cmd::SortByLastName, SortByLastName},
                                         {cmd::SortByFirstName, SortByFirstName},
                                         {cmd::SortByCompanyName, SortByCompany}};
    for (const auto& [id, itsMode] : marks) {
        if (QAction* action = MenuAction(id))
            action->setChecked(itsMode == current);
    }
}

void CMainDlg::FillNameList(int group) {
    const CGroupStore& store = book_.Store();
    nameList_->Model().SetItems(store.NameListContents(group), TextCodec(store.GetCodePage()));
}

void CMainDlg::UpdateCounts() {
    const CGroupStore& store = book_.Store();
    const QString count = QString::fromStdString(CountText(store.Group(store.CurrentGroup())));
    nameListLabel_->SetLabelText((store.GetSortMode() == SortByCompany
                                      ? QStringLiteral("Company")
                                      : QStringLiteral("Name List")) +
                                 count);
    setWindowTitle(kAppName + QStringLiteral(" - ") + QDir::toNativeSeparators(book_.Path()));
}

void CMainDlg::UpdateGroupCommands() {
    if (QAction* action = MenuAction(cmd::GroupDelete))
        action->setEnabled(IsCommandEnabled(cmd::GroupDelete));
}

void CMainDlg::RefreshGroupSelector() {
    const CGroupStore& store = book_.Store();
    const TextCodec codec(store.GetCodePage());
    groups_->clear();
    for (int g = 0; g < store.GetGroupCount(); ++g)
        groups_->addItem(codec.ToUi(store.GroupName(g)));
    groups_->setCurrentIndex(store.CurrentGroup());
}

void CMainDlg::ShowEntryAt(int pos) {
    for (int row = 0; row < nameList_->Model().Count(); ++row) {
        if (nameList_->Model().Data(row) == pos - 1) {
            nameList_->SelectRow(row);
            OnSelectionChanged();
            return;
        }
    }
    nameList_->SelectRow(-1);
    display_->hide();
}

void CMainDlg::PlayAnimation() {
    animation_->Play();
}

void CMainDlg::OnSelectionChanged() {
    const int row = nameList_->CurrentRow();
    if (row < 0)
        return;
    CGroupStore& store = book_.Store();
    const TextCodec codec(store.GetCodePage());
    ApplyDisplayStyle();
    display_->SetCodec(codec);
    display_->SetGroupName(store.GroupName(store.CurrentGroup()));
    display_->show();
    if (QWidget* call = Control(cmd::ButtonCall))
        call->setEnabled(true);
    if (QWidget* remove = Control(cmd::ButtonDelete))
        remove->setEnabled(true);
    bool ok = false;
    store.Group(store.CurrentGroup())
        .GetEntry(nameList_->Model().Data(row) + 1, store.WorkingEntry(), ok);
    display_->SetEntry(store.WorkingEntry());
    display_->Place(CProfile());
    PlayAnimation();
}

void CMainDlg::OnGroupChanged(int index) {
    PlayAnimation();
    CGroupStore& store = book_.Store();
    store.SetCurrentGroup(index);
    FillNameList(store.CurrentGroup());
    UpdateCounts();
    UpdateGroupCommands();
    display_->SetGroupName(store.GroupName(store.CurrentGroup()));
    display_->update();
    display_->hide();
    nameList_->SelectRow(-1);
}

void CMainDlg::SelectGroup(int group) {
    groups_->setCurrentIndex(group);
    OnGroupChanged(group);
}

void CMainDlg::SelectFoundEntry(int group, int position) {
    FillNameList(group);
    int row = -1;
    for (int r = 0; r < nameList_->Model().Count(); ++r) {
        if (nameList_->Model().Data(r) == position - 1) {
            row = r;
            break;
        }
    }
    nameList_->SelectRow(row);
    OnSelectionChanged();
}

void CMainDlg::SearchClosed() {
    searchDlg_ = nullptr;
    if (QWidget* find = Control(cmd::ButtonFind))
        find->setEnabled(true);
}

void CMainDlg::OnAddEntry() {
    PlayAnimation();
    CGroupStore& store = book_.Store();
    CEntry& entry = store.WorkingEntry();
    entry.Clear();
    CAddPS sheet(entry, book_.Labels(), TextCodec(store.GetCodePage()), prompter_, this);
    if (sheet.exec() != QDialog::Accepted)
        return;
    store.AddEntry(entry);
    FillNameList(store.CurrentGroup());
    UpdateCounts();
    ShowEntryAt(1); // new entries go in front
}

void CMainDlg::OnEditEntry() {
    const int row = nameList_->CurrentRow();
    CGroupStore& store = book_.Store();
    const int pos = row < 0 ? 0 : nameList_->Model().Data(row) + 1;
    const CEntry* stored = store.Group(store.CurrentGroup()).EntryAt(pos);
    if (stored == nullptr) {
        // Nothing selected: there is no entry to edit.
        prompter_.Message({QStringLiteral("You must select a name"), QStringLiteral("Opps..."),
                           platform::Icon::None, platform::Buttons::Ok});
        return;
    }
    CEntry& entry = store.WorkingEntry();
    entry = *stored;
    CAddPS sheet(entry, book_.Labels(), TextCodec(store.GetCodePage()), prompter_, this);
    if (sheet.exec() != QDialog::Accepted)
        return;
    store.ReplaceEntry(pos, entry);
    FillNameList(store.CurrentGroup());
    UpdateCounts();
    ShowEntryAt(pos);
}

void CMainDlg::OnAddGroup() {
    const int group = groups::RunAddGroup(book_, prompter_, this);
    if (group < 0)
        return;
    book_.Store().SetCurrentGroup(group);
    RefreshGroupSelector();
    OnGroupChanged(group);
}

void CMainDlg::OnDeleteGroup() {
    if (!groups::RunDeleteGroup(book_, prompter_))
        return;
    book_.Store().SetCurrentGroup(0);
    RefreshGroupSelector();
    OnGroupChanged(0);
}

void CMainDlg::OnRenameGroup() {
    if (!groups::RunRenameGroup(book_, this))
        return;
    const CGroupStore& store = book_.Store();
    const int group = store.CurrentGroup();
    groups_->setItemText(group, TextCodec(store.GetCodePage()).ToUi(store.GroupName(group)));
    display_->SetGroupName(store.GroupName(group));
    display_->update();
}

void CMainDlg::OnEmail() {
    PlayAnimation();
    if (CComposeDlg* window = CComposeDlg::Open(ComposeMode::Normal, this, prompter_, this)) {
        composeDlg_ = window;
        if (QWidget* email = Control(cmd::ButtonEmail))
            email->setEnabled(false);
    }
}

void CMainDlg::OpenFeedback() {
    CComposeDlg::Open(ComposeMode::Feedback, nullptr, prompter_, this);
}

void CMainDlg::ComposeClosed(CComposeDlg*) {
    composeDlg_ = nullptr;
    if (QWidget* email = Control(cmd::ButtonEmail))
        email->setEnabled(true);
}

std::optional<CEntry> CMainDlg::SelectedEntry() const {
    const int row = nameList_->CurrentRow();
    if (row < 0)
        return std::nullopt;
    const CGroupStore& store = book_.Store();
    const CEntry* entry =
        store.Group(store.CurrentGroup()).EntryAt(nameList_->Model().Data(row) + 1);
    if (entry == nullptr)
        return std::nullopt;
    return *entry;
}

std::optional<std::string> CMainDlg::SelectedName() const {
    const int row = nameList_->CurrentRow();
    if (row < 0)
        return std::nullopt;
    return nameList_->Model().Bytes(row);
}

std::vector<CEntry> CMainDlg::GroupEntries(int group) const {
    const CGroupStore& store = book_.Store();
    if (group < 0 || group >= store.GetGroupCount())
        return {};
    return std::vector<CEntry>(store.Group(group).begin(), store.Group(group).end());
}

void CMainDlg::OnSettings() {
    CSettingsDlg settings(prompter_, preferences_.fontFace, QFileInfo(book_.Path()).absolutePath(),
                          this);
    if (settings.exec() != QDialog::Accepted)
        return;
    settings.ApplyTo(preferences_);
    ApplyDisplayStyle();
    display_->update();
}

void CMainDlg::OnFieldLabels() {
    CFieldLabelDlg editor(book_.Labels(), TextCodec(book_.Store().GetCodePage()), this);
    if (editor.exec() != QDialog::Accepted)
        return;
    book_.Labels() = editor.Labels();
    display_->SetLabels(book_.Labels());
    display_->update();
}

void CMainDlg::OnFind() {
    PlayAnimation();
    searchDlg_ = new CSearchDlg(*this, this);
    if (QWidget* find = Control(cmd::ButtonFind))
        find->setEnabled(false);
    searchDlg_->show();
}

void CMainDlg::OnSwapEntries() {
    {
        CGroupEditorDlg editor(book_.Store(), prompter_, this);
        editor.exec();
    }
    // However the editor closed, the lists may have changed.
    FillNameList(book_.Store().CurrentGroup());
    UpdateCounts();
}

void CMainDlg::OnQuickSearchChanged(const QString& text) {
    quickSearchText_ = text.toUpper();
    if (quickSearchText_.isEmpty()) {
        nameList_->SelectRow(-1);
        return;
    }
    const int row = nameList_->Model().FindPrefix(quickSearchText_);
    if (row >= 0) {
        nameList_->SelectRow(row);
        OnSelectionChanged();
    }
}

void CMainDlg::OnDeleteEntry() {
    PlayAnimation();
    const int row = nameList_->CurrentRow();
    if (row < 0) {
        prompter_.Message({QStringLiteral("You must select a name"), QStringLiteral("Opps..."),
                           platform::Icon::None, platform::Buttons::Ok});
        return;
    }
    const QString text = nameList_->Model().Text(row);
    const platform::Answer answer = prompter_.Message(
        {QStringLiteral("Do you really want to delete [") + text + QStringLiteral("] ?"),
         QStringLiteral("Confirmation"), platform::Icon::Question, platform::Buttons::YesNo});
    CGroupStore& store = book_.Store();
    const int pos = nameList_->Model().Data(row) + 1;
    const CEntry* entry = store.Group(store.CurrentGroup()).EntryAt(pos);
    // The "{ EMPTY }" item of an empty group stands for no entry: nothing to remove.
    if (answer == platform::Answer::Yes && entry != nullptr && !entry->IsPlaceholder()) {
        store.DeleteEntry(pos);
        FillNameList(store.CurrentGroup());
        display_->hide();
    }
    UpdateCounts();
}

void CMainDlg::OnSortByFirstName() {
    SetSortMode(SortByFirstName);
    FillNameList(book_.Store().CurrentGroup());
    UpdateCounts();
    StoreSortMode(SortByFirstName);
}

void CMainDlg::OnSortByLastName() {
    SetSortMode(SortByLastName);
    FillNameList(book_.Store().CurrentGroup());
    UpdateCounts();
    StoreSortMode(SortByLastName);
}

void CMainDlg::OnSortByCompanyName() {
    SetSortMode(SortByCompany);
    FillNameList(book_.Store().CurrentGroup());
    UpdateCounts();
    StoreSortMode(SortByCompany);
}

void CMainDlg::OnAbout() {
    CAboutDlg about(prompter_, desktop_, this);
    about.SetFeedbackHandler([this] { OpenFeedback(); });
    about.exec();
}

void CMainDlg::OnManual() {
    const QString manual =
        QCoreApplication::applicationDirPath() + QStringLiteral("/manual/index.html");
    if (!QFileInfo::exists(manual) || !desktop_.OpenUrl(QUrl::fromLocalFile(manual))) {
        platform::Tell(prompter_,
                       QStringLiteral("The instruction manual could not be opened:\n%1")
                           .arg(QDir::toNativeSeparators(manual)),
                       kAppName, platform::Icon::Warning);
    }
}

void CMainDlg::OnPrintButton() {
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("menu243"));
    FillMenu(menu, PrintButtonMenu(), hooks_);
    const QWidget* button = Control(cmd::ButtonPrint);
    menu.exec(button->mapToGlobal(QPoint(0, button->height())));
}

void CMainDlg::OnExit() {
    OnOK();
}

void CMainDlg::OnOK() {
    if (!book_.Save())
        return; // the save said why; nothing is lost by staying
    animation_->Stop();
    CProfile profile;
    display_->SavePlacement(profile);
    display_->hide();
    finished_ = true;
    accept();
}

void CMainDlg::reject() {
    OnOK();
}

void CMainDlg::closeEvent(QCloseEvent* event) {
    if (!finished_) {
        OnOK();
        if (!finished_) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

void CMainDlg::WriteWindowState() {
    CProfile profile;
    const QRect rect = normalGeometry().isValid() ? normalGeometry() : geometry();
    profile.WriteInt(QStringLiteral("x"), rect.x());
    profile.WriteInt(QStringLiteral("y"), rect.y());
    profile.WriteInt(QStringLiteral("width"), rect.width());
    profile.WriteInt(QStringLiteral("height"), rect.height());
    profile.WriteInt(QStringLiteral("SelectedGroup"), book_.Store().CurrentGroup());
    profile.WriteInt(QStringLiteral("Maximized"), isMaximized() ? 1 : 0);
}

void CMainDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    LayoutControls();
}

void CMainDlg::LayoutControls() {
    const int menuHeight = menuBar_->sizeHint().height();
    menuBar_->setGeometry(0, 0, width(), menuHeight);
    surface_->setGeometry(0, menuHeight, width(), height() - menuHeight);
    const QRect client = surface_->rect();

    QRect anim = animation_->geometry();
    anim.moveRight(client.right() - 2);
    animation_->setGeometry(anim);

    QRect list = nameList_->geometry();
    list.setBottom(client.bottom() - 36);
    nameList_->setGeometry(list);

    QRect selector = groups_->geometry();
    selector.setRight(client.right());
    groups_->setGeometry(selector);

    QWidget* next = Control(cmd::ButtonNext);
    QWidget* previous = Control(cmd::ButtonPrevious);
    const int shift = (client.bottom() - 10) - next->geometry().bottom();
    next->move(next->x(), next->y() + shift);
    previous->move(previous->x(), previous->y() + shift);
    surface_->update();
}

void CMainDlg::PaintSurface(QPainter& painter) {
    const QRect client = surface_->rect();
    const int selectorBottom = groups_->geometry().bottom() + 1;
    const int listRight = nameList_->geometry().right() + 1;
    const QColor band = Colour(kBandColour);
    const QColor edge = Colour(kEdgeColour);
    painter.fillRect(QRect(0, 0, client.width(), selectorBottom), band);
    painter.fillRect(QRect(0, selectorBottom, listRight + 3, client.height() - selectorBottom),
                     band);
    painter.fillRect(QRect(0, 0, client.width(), 2), edge);
    const int selectorTop = groups_->geometry().top();
    painter.fillRect(QRect(0, selectorTop - 1, client.width(), 2), edge);
    painter.fillRect(QRect(0, 0, 2, client.height()), edge);
    painter.fillRect(QRect(0, selectorBottom, client.width(), 2), edge);
    painter.fillRect(QRect(listRight + 3, selectorBottom, 2, client.height() - selectorBottom),
                     edge);
}

bool CMainDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == surface_ && event->type() == QEvent::Paint) {
        QPainter painter(surface_);
        PaintSurface(painter);
        return true;
    }
    if (watched == surface_ && event->type() == QEvent::ContextMenu) {
        contextMenuEvent(static_cast<QContextMenuEvent*>(event));
        return true;
    }
    if (watched == quickSearch_ && event->type() == QEvent::FocusIn) {
        // Select the whole text once the focus has settled.
        QMetaObject::invokeMethod(quickSearch_, &QLineEdit::selectAll, Qt::QueuedConnection);
    }
    return QDialog::eventFilter(watched, event);
}

void CMainDlg::contextMenuEvent(QContextMenuEvent* event) {
    if (optionsMenu_ != nullptr)
        optionsMenu_->exec(event->globalPos());
}
