/*
 * Runs the address book's main window. The constructor lays out the tool buttons, captions, group
 * selector, quick search, name list, stepper buttons and the card on one surface, each placed in
 * dialog units derived from the window font. Every command, whether from a menu, a key, a button,
 * the name list, the card or the tray, goes through OnCommand, which looks it up in CommandTable
 * and checks IsCommandEnabled. Book changes made through commands_ come back as a CCommandOutcome,
 * and Apply turns it into messages, change marks and widget refreshes. OnInitDialog must run after
 * construction to load the book; the window ends through OnOK and EndProgram.
 */
#include "app/MainDlg.h"

#include "app/AboutDlg.h"
#include "app/GroupSelector.h"
#include "app/MainWindowLook.h"
#include "app/NameListBox.h"
#include "app/PasswordDlg.h"
#include "carddav/BackgroundSync.h"
#include "controls/AnimateCtrl.h"
#include "controls/Artwork.h"
#include "controls/BitmapPushButton.h"
#include "controls/ColorLabel.h"
#include "controls/ColorRef.h"
#include "controls/CommandIds.h"
#include "controls/ControlId.h"
#include "controls/RepeatIconButton.h"
#include "controls/TextBox.h"
#include "display/ButtonDialog.h"
#include "groups/GroupCommands.h"
#include "mail/ComposeDlg.h"
#include "platform/Desktop.h"
#include "platform/Prompter.h"
#include "platform/QtClipboard.h"
#include "settings/Profile.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenuBar>
#include <QToolTip>

namespace {

using namespace mainwindow;
const QString kAppName = AppName();

// One tool button: its command, its caption with a mnemonic, the artwork numbers of its normal,
// highlighted and disabled pictures, its tip, its x and width in dialog units, and whether it
// starts disabled.
struct ToolButton {
    int id;
    const char* caption;
    int normal, highlight, disabled;
    const char* tip;
    int x, width;
    bool startsDisabled;
};

// The buttons sit in one row 32 units high; Add ends at 1 + 35 = 36, where Call begins. Call and
// Delete start disabled, and OnSelectionChanged enables them once an entry is shown.
const ToolButton kToolButtons[] = {
    {cmd::ButtonAdd, "&Add", 198, 199, 198, "Add a new entry", 1, 35, false},
    {cmd::ButtonCall, "&Call", 203, 205, 204, "Make a call", 36, 35, true},
    {cmd::ButtonEmail, "&Email", 206, 208, 207, "Send an e-mail", 71, 39, false},
    {cmd::ButtonDelete, "&Delete", 200, 201, 202, "Erase selected entry", 110, 35, true},
    {cmd::ButtonPrint, "&Print", 253, 255, 254, "Print out entries", 145, 39, false},
    {cmd::ButtonFind, "&Find", 211, 212, 219, "Search for a string", 185, 35, false},
    {cmd::ButtonExit, "E&xit", 209, 210, 209, "Exit the program", 220, 35, false},
};

// One clipboard for the whole process, made on first use and shared by every window.
platform::Clipboard& DesktopClipboard() {
    static platform::QtClipboard clipboard;
    return clipboard;
}

} // namespace

// The order below matters. hooks_ must be set before CreateMenus hands it to the menu bar, and the
// card needs surface_, nameList_ and groups_, which CreateControls makes.
CMainDlg::CMainDlg(platform::Prompter& prompter, platform::Desktop& desktop, CProfile& profile,
                   QWidget* parent)
    : QDialog(parent), prompter_(prompter), desktop_(desktop), clipboard_(&DesktopClipboard()),
      profile_(profile) {
    // Saves as you go report their first failure here; a later one only after a success.
    book_.SetSaveFailureHandler([this](const CSaveReport& report) {
        platform::Tell(prompter_, report.text, report.caption, platform::Icon::Stop);
    });
    controls::Named(this, kIdDialog);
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
    // Width of the 52 letters in the chosen face. Above 338 pixels (6.5 per letter) the face is
    // narrowed toward 325 pixels (6.25 per letter), but never below 75 percent: at 400 pixels the
    // stretch is 100 * 325 / 400 = 81.
    const int natural = QFontMetrics(font).horizontalAdvance(alphabet);
    if (natural > 52 * 6 + 26)
        font.setStretch(std::max(75, 100 * (52 * 6 + 13) / natural));
    setFont(font);
    const QFontMetrics metrics(font);
    // The average letter width, rounded. Dividing the 52 letters' width by 26 gives twice the
    // average, and adding 1 before halving rounds it: 325 pixels gives 325 / 26 = 12, then 13 / 2
    // = 6.
    baseX_ = (metrics.horizontalAdvance(alphabet) / 26 + 1) / 2;
    // The vertical base is the font's line height.
    baseY_ = metrics.height();

    // The menu bar, the name list and the card all call through these, so every path into a
    // command passes OnCommand's enabled check.
    hooks_.run = [this](int id) { OnCommand(id); };
    hooks_.enabled = [this](int id) { return IsCommandEnabled(id); };
    CreateMenus();
    CreateControls();

    // The card: binding its plug-in is part of creating the window; a missing plug-in
    // ends the program.
    display_ = new CButtonDialog(prompter_, desktop_, surface_);
    display_->SetNeighbours(nameList_, groups_);
    // A right click hands the shown entry over first, so the menu acts on what is seen.
    display_->SetCommandHandlers(hooks_.run, hooks_.enabled, [this](const CEntry& shown) {
        book_.Store().WorkingEntry() = shown;
    });
    // Hidden until the name list has a selection.
    display_->hide();
    // Registered so Control finds the card by its id, like any other control.
    controls_[cmd::DisplayPane] = display_;
}

// Writes the window state, then hides the tray icon. tray_ is dereferenced here, so SetTray must
// have been called.
CMainDlg::~CMainDlg() {
    WriteWindowState();
    tray_->HideIcon();
}

void CMainDlg::CreateMenus() {
    menuBar_ = new QMenuBar(this);
    menuBar_->setObjectName(QString::number(cmd::MenuBar));
    FillMenuBar(*menuBar_, MainMenuBar(), hooks_);
    // Indexes the menu's actions by command id for MenuAction; actions that carry no id are left
    // out.
    for (QAction* action : menuBar_->findChildren<QAction*>()) {
        if (const std::optional<int> id = CommandIdOf(*action))
            actions_[*id] = action;
    }
    // A key of the whole window that runs command id.
    const auto addKey = [this](const QKeySequence& key, int id) {
        // Owned by the window and added to it, so the key reaches OnCommand whichever child has
        // the focus.
        auto* action = new QAction(this);
        action->setShortcut(key);
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
        addAction(action);
    };
    // Keys beside the mnemonics, shown in the menus. A box with the focus keeps Ctrl+C
    // and Delete for its own text; on the name list they act on the selected entry.
    const std::pair<int, QKeySequence> keys[] = {
        {cmd::EntryAdd, QKeySequence(Qt::CTRL | Qt::Key_N)},
        {cmd::FileOpen, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {cmd::FilePrintSelected, QKeySequence(Qt::CTRL | Qt::Key_P)},
        {cmd::FileExit, QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {cmd::EntryDelete, QKeySequence(Qt::Key_Delete)},
        {cmd::CopyAllFields, QKeySequence(Qt::CTRL | Qt::Key_C)},
    };
    // The menu action gets the same key, but only in WidgetShortcut context, where it fires only
    // while its own menu has the focus. Two window-wide actions on one key would be ambiguous to
    // Qt, and neither would fire.
    for (const auto& [id, key] : keys) {
        // The menu item only shows its key: its enabled state is set as its menu opens,
        // and the key must not wait for that. The command checks for itself.
        if (const auto found = actions_.find(id); found != actions_.end() && found->second) {
            found->second->setShortcut(key);
            found->second->setShortcutContext(Qt::WidgetShortcut);
        }
        addKey(key, id);
    }
    // Find is a button, not a menu command.
    addKey(QKeySequence(Qt::CTRL | Qt::Key_F), cmd::ButtonFind);
    // The Options menu is found by its caption. If no top item has exactly that text, optionsMenu_
    // is not set here.
    for (QAction* top : menuBar_->actions()) {
        if (top->text() == QStringLiteral("&Options"))
            optionsMenu_ = top->menu();
    }
    MarkVCardVersion();
}

void CMainDlg::CreateControls() {
    // Every control of the window is a child of this surface, which is filled with the palette's
    // Mid colour.
    surface_ = new QWidget(this);
    surface_->setObjectName(QStringLiteral("surface"));
    surface_->setAutoFillBackground(true);
    QPalette surfacePalette = surface_->palette();
    surfacePalette.setColor(QPalette::Window, surfacePalette.color(QPalette::Mid));
    surface_->setPalette(surfacePalette);
    surface_->installEventFilter(this);

    for (const ToolButton& spec : kToolButtons) {
        auto* button = controls::Named(new CBitmapPushButton(surface_), spec.id);
        button->setText(QString::fromUtf8(spec.caption));
        button->LoadBitmaps(artwork::ToolBitmap(spec.normal), artwork::ToolBitmap(spec.highlight),
                            artwork::ToolBitmap(spec.disabled));
        button->SetLayout(2);
        button->setToolTip(QString::fromUtf8(spec.tip));
        button->setGeometry(DialogRect(spec.x, 1, spec.width, 32));
        // A button starts enabled only if its row allows it and the command is enabled now.
        button->setEnabled(!spec.startsDisabled && IsCommandEnabled(spec.id));
        const int id = spec.id;
        connect(button, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
        controls_[id] = button;
    }
    if (auto* add = qobject_cast<CBitmapPushButton*>(controls_[cmd::ButtonAdd].data()))
        add->MakeDefault();

    animation_ = controls::Named(new CAnimateCtrl(surface_), cmd::Animation);
    animation_->setGeometry(DialogRect(262, 1, 38, 32));
    controls_[cmd::Animation] = animation_;

    // Each caption gets the band's colours, is registered by its id, and is returned so its
    // geometry can be used below.
    const auto label = [this](int id, const char* text, QRect rect) {
        auto* caption = controls::Named(new CColorLabel(surface_), id);
        caption->SetLabelText(QString::fromUtf8(text));
        caption->SetLabelTextColour(kCaptionText);
        caption->SetLabelBackColour(kBandColour);
        caption->setGeometry(rect);
        controls_[id] = caption;
        return caption;
    };
    QWidget* const groupLabel = label(cmd::LabelGroup, "Group", DialogRect(3, 37, 20, 8));
    // This font may be wider than the one the layout was drawn for: the caption takes
    // what its text needs, and the selector starts after it.
    groupLabel->resize(std::max(groupLabel->width(), groupLabel->sizeHint().width()),
                       groupLabel->height());
    label(cmd::LabelQuickSearch, "Quick Search", DialogRect(3, 51, 65, 8));
    nameListLabel_ = label(cmd::LabelNameList, "Name List", DialogRect(3, 72, 85, 8));

    groups_ = new CGroupSelector(surface_);
    const QRect selector = DialogRect(25, 34, 275, 12);
    // The selector begins at its layout x or two dialog units after the caption's right edge,
    // whichever is further right. Its right edge stays where the layout put it, so a wider caption
    // makes the selector narrower. Its height is at least what the combo box asks for.
    const int selectorLeft =
        std::max(selector.x(), groupLabel->geometry().right() + 1 + DialogRect(0, 0, 2, 0).width());
    groups_->setGeometry(selectorLeft, selector.y(), selector.right() + 1 - selectorLeft,
                         std::max(selector.height(), groups_->sizeHint().height()));
    // activated comes only from the user, so RefreshGroupSelector's setCurrentIndex does not come
    // back into OnGroupChanged.
    connect(groups_, &QComboBox::activated, this, &CMainDlg::OnGroupChanged);
    controls_[cmd::GroupSelector] = groups_;

    quickSearch_ = controls::Named(controls::NewTextBox(surface_), cmd::QuickSearch);
    quickSearch_->setGeometry(DialogRect(1, 59, 90, 12));
    quickSearch_->installEventFilter(this);
    // Every widget of the window, whichever has the focus, for the tool buttons' letters.
    qApp->installEventFilter(this);
    // textEdited fires for typing but not for clear(), which is why reject calls
    // OnQuickSearchChanged itself after clearing the box.
    connect(quickSearch_, &QLineEdit::textEdited, this, &CMainDlg::OnQuickSearchChanged);
    controls_[cmd::QuickSearch] = quickSearch_;

    nameList_ = new CNameListBox(surface_);
    nameList_->setGeometry(DialogRect(1, 80, 90, 127));
    // The list's own context menu runs commands through the same hooks.
    nameList_->commands = hooks_;
    nameList_->onSelectionChanged = [this] { OnSelectionChanged(); };
    nameList_->onDeleteKey = [this] { OnCommand(cmd::EntryDelete); };
    nameList_->onDoubleClick = [this] { OnCommand(cmd::EntryEdit); };
    controls_[cmd::NameList] = nameList_;

    // While the button is held, each repeat steps the list; the card is filled only once, on
    // release, through OnSelectionChanged.
    const auto stepper = [this](int id, int picture, int value, const char* tip, QRect rect) {
        auto* button = controls::Named(new CRepeatIconButton(surface_), id);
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
    // QToolTip's palette is process-wide, so these colours apply to every tool tip of the program.
    tips.setColor(QPalette::ToolTipBase, controls::ColorFromRef(kBandColour));
    tips.setColor(QPalette::ToolTipText, controls::ColorFromRef(kCaptionText));
    QToolTip::setPalette(tips);
}

// Returns null for an id that was never registered.
QWidget* CMainDlg::Control(int id) const {
    const auto found = controls_.find(id);
    return found == controls_.end() ? nullptr : found->second.data();
}

// Returns null when no menu action carries that id.
QAction* CMainDlg::MenuAction(int id) const {
    const auto found = actions_.find(id);
    return found == actions_.end() ? nullptr : found->second.data();
}

// Built once, on first use. The main menu, the name list's menu, the card's menu, the tray and the
// tool buttons each have their own ids, and this table maps them to one shared handler. An id
// absent from the table counts as no command at all.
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
        {cmd::CopyFullName, &CMainDlg::OnCopyFullName},
        {cmd::ListCopyFullName, &CMainDlg::OnCopyFullName},
        {cmd::DisplayCopyFullName, &CMainDlg::OnCopyFullName},
        {cmd::CopyCompanyName, &CMainDlg::OnCopyCompanyName},
        {cmd::ListCopyCompanyName, &CMainDlg::OnCopyCompanyName},
        {cmd::DisplayCopyCompanyName, &CMainDlg::OnCopyCompanyName},
        {cmd::CopyEmailAddress, &CMainDlg::OnCopyEmailAddress},
        {cmd::ListCopyEmailAddress, &CMainDlg::OnCopyEmailAddress},
        {cmd::DisplayCopyEmailAddress, &CMainDlg::OnCopyEmailAddress},
        {cmd::CopyWorkPhone, &CMainDlg::OnCopyWorkPhone},
        {cmd::ListCopyWorkPhone, &CMainDlg::OnCopyWorkPhone},
        {cmd::DisplayCopyWorkPhone, &CMainDlg::OnCopyWorkPhone},
        {cmd::CopyHomePhone, &CMainDlg::OnCopyHomePhone},
        {cmd::ListCopyHomePhone, &CMainDlg::OnCopyHomePhone},
        {cmd::DisplayCopyHomePhone, &CMainDlg::OnCopyHomePhone},
        {cmd::CopyMobilePhone, &CMainDlg::OnCopyMobilePhone},
        {cmd::ListCopyMobilePhone, &CMainDlg::OnCopyMobilePhone},
        {cmd::DisplayCopyMobilePhone, &CMainDlg::OnCopyMobilePhone},
        {cmd::CopyPagerNumber, &CMainDlg::OnCopyPagerNumber},
        {cmd::ListCopyPagerNumber, &CMainDlg::OnCopyPagerNumber},
        {cmd::DisplayCopyPagerNumber, &CMainDlg::OnCopyPagerNumber},
        {cmd::CopyFaxNumber, &CMainDlg::OnCopyFaxNumber},
        {cmd::ListCopyFaxNumber, &CMainDlg::OnCopyFaxNumber},
        {cmd::DisplayCopyFaxNumber, &CMainDlg::OnCopyFaxNumber},
        {cmd::CopyStreetAddress, &CMainDlg::OnCopyStreetAddress},
        {cmd::ListCopyStreetAddress, &CMainDlg::OnCopyStreetAddress},
        {cmd::DisplayCopyStreetAddress, &CMainDlg::OnCopyStreetAddress},
        {cmd::CopyHomepage, &CMainDlg::OnCopyHomepage},
        {cmd::ListCopyHomepage, &CMainDlg::OnCopyHomepage},
        {cmd::DisplayCopyHomepage, &CMainDlg::OnCopyHomepage},
        {cmd::CopyNote, &CMainDlg::OnCopyNote},
        {cmd::ListCopyNote, &CMainDlg::OnCopyNote},
        {cmd::DisplayCopyNote, &CMainDlg::OnCopyNote},
        {cmd::CopyAllFields, &CMainDlg::OnCopyAllFields},
        {cmd::ListCopyAllFields, &CMainDlg::OnCopyAllFields},
        {cmd::DisplayCopyAllFields, &CMainDlg::OnCopyAllFields},
        {cmd::CopyLetterAddress, &CMainDlg::OnCopyLetterAddress},
        {cmd::ListCopyLetterAddress, &CMainDlg::OnCopyLetterAddress},
        {cmd::DisplayCopyLetterAddress, &CMainDlg::OnCopyLetterAddress},
        {cmd::GroupAdd, &CMainDlg::OnAddGroup},
        {cmd::GroupDelete, &CMainDlg::OnDeleteGroup},
        {cmd::GroupRename, &CMainDlg::OnRenameGroup},
        {cmd::ButtonEmail, &CMainDlg::OnEmail},
        {cmd::DisplayEmail, &CMainDlg::OnEmail},
        {cmd::OptionsSettings, &CMainDlg::OnSettings},
        {cmd::TraySettings, &CMainDlg::OnSettings},
        {cmd::TrayShow, &CMainDlg::OnTrayShow},
        {cmd::TrayExit, &CMainDlg::OnTrayExit},
        {cmd::OptionsFieldLabels, &CMainDlg::OnFieldLabels},
        {cmd::FileNew, &CMainDlg::OnFileNew},
        {cmd::FileOpen, &CMainDlg::OnFileOpen},
        {cmd::FileSave, &CMainDlg::OnFileSave},
        {cmd::FileSaveAs, &CMainDlg::OnFileSaveAs},
        {cmd::FileBackup, &CMainDlg::OnFileBackup},
        {cmd::OptionsPassword, &CMainDlg::OnPassword},
        {cmd::OptionsSyncAccount, &CMainDlg::OnSyncAccount},
        {cmd::OptionsSyncNow, &CMainDlg::OnSyncNow},
        {cmd::FilePrintSelected, &CMainDlg::OnPrintSelected},
        {cmd::PrintMenuSelected, &CMainDlg::OnPrintSelected},
        {cmd::ListPrint, &CMainDlg::OnPrintSelected},
        {cmd::DisplayPrint, &CMainDlg::OnPrintSelected},
        {cmd::FilePrintAllByFirst, &CMainDlg::OnPrintAllByFirstName},
        {cmd::PrintMenuAllByFirst, &CMainDlg::OnPrintAllByFirstName},
        {cmd::FilePrintAllByLast, &CMainDlg::OnPrintAllByLastName},
        {cmd::PrintMenuAllByLast, &CMainDlg::OnPrintAllByLastName},
        {cmd::FilePrintAllByCompany, &CMainDlg::OnPrintAllByCompanyName},
        {cmd::PrintMenuAllByCompany, &CMainDlg::OnPrintAllByCompanyName},
        {cmd::EntryPost, &CMainDlg::OnPost},
        {cmd::DisplayPost, &CMainDlg::OnPost},
        {cmd::FileExport, &CMainDlg::OnExport},
        {cmd::FileImport, &CMainDlg::OnImport},
        {cmd::FileImportVCard, &CMainDlg::OnImportVCard},
        {cmd::FileExportVCardGroup, &CMainDlg::OnExportVCardGroup},
        {cmd::FileExportVCardEntry, &CMainDlg::OnExportVCardEntry},
        {cmd::FileExportVCardBook, &CMainDlg::OnExportVCardBook},
        {cmd::FileVCardVersion4, &CMainDlg::OnVCardVersion4},
        {cmd::FileVCardVersion3, &CMainDlg::OnVCardVersion3},
        {cmd::ButtonCall, &CMainDlg::OnCall},
        {cmd::DisplayCall, &CMainDlg::OnCall},
    };
    return table;
}

bool CMainDlg::IsCommandEnabled(int id) const {
    // Unknown ids are off. Find and Email stay off while their dialog is still open, that is,
    // until searchDlg_ or composeDlg_ is null again.
    if (CommandTable().count(id) == 0)
        return false;
    if (id == cmd::ButtonFind)
        return searchDlg_.isNull();
    if (id == cmd::ButtonEmail || id == cmd::DisplayEmail)
        return composeDlg_.isNull();
    if (id == cmd::GroupDelete)
        return groups::CanDeleteGroup(book_.Store().CurrentGroup());
    if (id == cmd::TrayShow || id == cmd::TraySettings || id == cmd::TrayExit) {
        // The icon stays while a dialog it opened is up; that dialog is answered first.
        const QWidget* modal = QApplication::activeModalWidget();
        return modal == nullptr || modal == this;
    }
    return true;
}

void CMainDlg::OnCommand(int id) {
    const auto found = CommandTable().find(id);
    // Checked again here because keys run commands without the menu having refreshed its enabled
    // state.
    if (found == CommandTable().end() || !IsCommandEnabled(id))
        return;
    (this->*(found->second))();
}

QString CMainDlg::DataFilePath(const QString& folder) {
    // The book is always data.dat in the given folder; InitInstance passes the working directory.
    return QDir(folder).absoluteFilePath(QStringLiteral("data.dat"));
}

void CMainDlg::BringToFront() {
    // A dialog open over the window is what the user must see first.
    QWidget* modal = QApplication::activeModalWidget();
    // When another modal dialog is over the window, that dialog is raised instead of the window.
    QWidget* target = modal != nullptr && modal != this ? modal : this;
    if (inTray_ && target == this) {
        OnTrayShow(); // with the password first when it is still due
        return;
    }
    if (!isVisible() && !inTray_)
        return; // not shown yet: the password comes first
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    target->raise();
    target->activateWindow();
}

bool CMainDlg::OnInitDialog(const QString& folder) {
    PlaceWindow();

    // A file that could not be created ends the program at the load below.
    if (const CSaveReport created = book_.UseFile(DataFilePath(folder)); !created.ok)
        platform::Tell(prompter_, created.text, created.caption, platform::Icon::Stop);
    // Starts on the group remembered in the profile, or on group 0 when none is stored.
    if (!LoadBook(profile_.ReadInt(QStringLiteral("SelectedGroup"), 0))) {
        // Marked finished so that closeEvent accepts the close without trying to save.
        finished_ = true;
        return false; // nothing of the file was shown, nothing is saved
    }
    PlayAnimation();
    return true;
}

bool CMainDlg::LoadBook(int group) {
    book_.LoadFileTrailer();
    // A declined password ends the load here, before any group is read.
    if (!LoadSettings())
        return false;

    const CLoadReport loaded = book_.LoadGroups();
    // A fatal report is handed to FailFatal.
    if (loaded.IsFatal())
        platform::FailFatal(prompter_, loaded.text, loaded.caption);
    if (loaded.outcome == CLoadReport::Outcome::Warning) {
        platform::Tell(prompter_, loaded.text, loaded.caption, loaded.icon);
        // What could be read differs from the file: it is to be saved, the original
        // kept beside it.
        book_.Changed();
    }
    // The card reads entry bytes in the code page just read from the file.
    display_->SetCodec(TextCodec(book_.Store().GetCodePage()));
    ApplyDisplayStyle();
    // Whatever the loaded book needs refreshed comes back as an outcome and goes through Apply.
    Apply(commands_.BookLoaded(group));
    return true;
}

void CMainDlg::ApplyDisplayStyle() {
    display_->SetStyle({preferences_.text, preferences_.background, preferences_.link},
                       preferences_.fontFace);
}

bool CMainDlg::LoadSettings() {
    preferences_ = LoadPreferences();
    // Applied through commands_ and Apply, the same way as a sort order chosen from the menu.
    SetSortMode(preferences_.sortMode);
    // Nothing of the book shows while it starts in the tray; the question waits for
    // the window.
    if (book_.passwordRequired && !StartsInTray() && !AskPassword())
        return false;
    return true;
}

bool CMainDlg::AskPassword() {
    const TextCodec codec(book_.Store().GetCodePage());
    // The dialog gets a converter from typed text to the book's code page, the form in which
    // book_.password is handed to it. The codec is copied into the lambda, so the converter does
    // not depend on this function's locals.
    CPasswordDlg question(
        book_.password, [codec](const QString& text) { return codec.FromUi(text); }, prompter_,
        this);
    if (question.exec() != QDialog::Accepted)
        return false;
    // Cleared so the password is not asked again for this book.
    book_.passwordRequired = false;
    return true;
}

void CMainDlg::SetSortMode(int mode) {
    Apply(commands_.SetSortMode(mode));
}

void CMainDlg::MarkSortMode() {
    // Exactly one of the three sort items ends up checked; an item missing from the menu is
    // skipped.
    const int current = book_.Store().GetSortMode();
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
    // A refill leaves nothing selected, so the card shows nothing until a selection.
    display_->hide();
}

void CMainDlg::UpdateCounts() {
    const CGroupStore& store = book_.Store();
    // The current group's count text follows the caption, which reads Company while the list is
    // sorted by company.
    const QString count = QString::fromStdString(CountText(store.Group(store.CurrentGroup())));
    nameListLabel_->SetLabelText((store.GetSortMode() == SortByCompany
                                      ? QStringLiteral("Company")
                                      : QStringLiteral("Name List")) +
                                 count);
    // The window title carries the book's path with the platform's separators.
    setWindowTitle(kAppName + QStringLiteral(" - ") + QDir::toNativeSeparators(book_.Path()));
}

void CMainDlg::UpdateGroupCommands() {
    if (QAction* action = MenuAction(cmd::GroupDelete))
        action->setEnabled(IsCommandEnabled(cmd::GroupDelete));
}

void CMainDlg::RefreshGroupSelector() {
    const CGroupStore& store = book_.Store();
    const TextCodec codec(store.GetCodePage());
    // Rebuilt from scratch in store order, so an item's index equals its group number.
    groups_->clear();
    for (int g = 0; g < store.GetGroupCount(); ++g)
        groups_->addItem(codec.ToUi(store.GroupName(g)));
    groups_->setCurrentIndex(store.CurrentGroup());
}

int CMainDlg::SelectedPosition() const {
    // No selected row counts as position 0. Otherwise the model maps the row to the entry's
    // position in the group, which can differ from the row.
    const int row = nameList_->CurrentRow();
    return row < 0 ? 0 : nameList_->Model().Position(row);
}

void CMainDlg::SyncSelection() {
    commands_.SetSelected(SelectedPosition());
}

// Messages come first, then a fatal outcome ends the program through Terminate, then the change
// mark and the refreshes in this order. The name list refill hides the card, which is why the
// selection is applied last: a select above 0 shows that position, 0 clears the selection and
// hides the card, and a value below 0 leaves both as they are. Returns the outcome's done flag.
bool CMainDlg::Apply(const CCommandOutcome& outcome) {
    for (const platform::MessageBox& box : outcome.messages)
        prompter_.Message(box);
    if (outcome.fatal)
        prompter_.Terminate(-1);
    if (outcome.changed)
        book_.Changed();
    const CGroupStore& store = book_.Store();
    if (outcome.refresh & CCommandOutcome::GroupSelector)
        RefreshGroupSelector();
    if (outcome.refresh & CCommandOutcome::NameList) {
        FillNameList(store.CurrentGroup());
        UpdateCounts();
    }
    if (outcome.refresh & CCommandOutcome::GroupCommands)
        UpdateGroupCommands();
    if (outcome.refresh & CCommandOutcome::SortOrder)
        MarkSortMode();
    if (outcome.refresh & CCommandOutcome::Card) {
        display_->SetLabels(book_.Labels());
        display_->SetGroupName(store.GroupName(store.CurrentGroup()));
        display_->update();
    }
    if (outcome.select > 0) {
        ShowEntryAt(outcome.select);
    } else if (outcome.select == 0) {
        nameList_->SelectRow(-1);
        display_->hide();
    }
    return outcome.done;
}

void CMainDlg::ShowEntryAt(int pos) {
    // A position the refilled list does not hold gives a negative row; then nothing is selected
    // and the card is hidden.
    const int row = nameList_->Model().RowOf(pos);
    nameList_->SelectRow(row);
    if (row >= 0)
        OnSelectionChanged();
    else
        display_->hide();
}

void CMainDlg::PlayAnimation() {
    animation_->Play();
}

void CMainDlg::OnSelectionChanged() {
    const int row = nameList_->CurrentRow();
    if (row < 0) {
        display_->hide();
        return;
    }
    CGroupStore& store = book_.Store();
    const TextCodec codec(store.GetCodePage());
    // Style, codec and group name are set again on each selection, so a changed setting or a group
    // switch shows with the next entry.
    ApplyDisplayStyle();
    display_->SetCodec(codec);
    display_->SetGroupName(store.GroupName(store.CurrentGroup()));
    display_->show();
    if (QWidget* call = Control(cmd::ButtonCall))
        call->setEnabled(IsCommandEnabled(cmd::ButtonCall));
    // Delete is enabled outright; Call only if its check allows it.
    if (QWidget* remove = Control(cmd::ButtonDelete))
        remove->setEnabled(true);
    bool ok = false;
    // The entry at that position is copied into the store's working entry, and the card is then
    // filled from that copy.
    store.Group(store.CurrentGroup())
        .GetEntry(nameList_->Model().Position(row), store.WorkingEntry(), ok);
    display_->SetEntry(store.WorkingEntry());
    display_->Place(profile_);
    PlayAnimation();
}

void CMainDlg::OnGroupChanged(int index) {
    PlayAnimation();
    Apply(commands_.ChangeGroup(index));
}

void CMainDlg::OnQuickSearchChanged(const QString& text) {
    // Kept upper-cased, and FindTyped receives it in that form.
    quickSearchText_ = text.toUpper();
    if (quickSearchText_.isEmpty()) {
        nameList_->SelectRow(-1);
        display_->hide();
        return;
    }
    // Beyond the beginning of a line, also a word in it: a last name typed into a list
    // of first names.
    const int row = nameList_->Model().FindTyped(quickSearchText_);
    // When nothing matches, the current selection and card stay as they are.
    if (row >= 0) {
        nameList_->SelectRow(row);
        OnSelectionChanged();
    }
}

void CMainDlg::OnExit() {
    // Exit shares OnOK's save-then-end path.
    OnOK();
}

void CMainDlg::OnOK() {
    // A book with nothing to save is not written: a read-only one can be left.
    if (!book_.HasUnsavedChanges()) {
        EndProgram(QDialog::Accepted);
        return;
    }
    // If saving fails, the user chooses. Yes runs Save As, and the program stays open if the book
    // is still unsaved afterwards; No exits without the changes; any other answer stays in the
    // program.
    if (const CSaveReport saved = book_.Save(); !saved.ok) {
        const platform::Answer answer = prompter_.Message(
            {saved.text + QStringLiteral("\n\nYour last changes are not saved. Save the address "
                                         "book under another name before you exit?\n\n"
                                         "Yes: save it elsewhere. No: exit without them. "
                                         "Cancel: stay in Orvanta."),
             saved.caption, platform::Icon::Warning, platform::Buttons::YesNoCancel});
        if (answer == platform::Answer::Yes) {
            OnFileSaveAs();
            if (book_.HasUnsavedChanges())
                return; // not saved after all: nothing is lost by staying
        } else if (answer != platform::Answer::No) {
            return;
        }
    }
    EndProgram(QDialog::Accepted);
}

void CMainDlg::EndProgram(int result) {
    // finished_ lets a later closeEvent accept without asking again. done emits finished, which
    // ends the event loop that InitInstance runs.
    animation_->Stop();
    // The card's placement is saved to the profile before the card is hidden.
    display_->SavePlacement(profile_);
    display_->hide();
    finished_ = true;
    done(result);
}

void CMainDlg::reject() {
    // Escape first clears what was typed into the quick search; the next one exits.
    if (!quickSearch_->text().isEmpty()) {
        quickSearch_->clear();
        // clear() does not emit textEdited, so the search is reset by hand, which clears the
        // selection and hides the card.
        OnQuickSearchChanged(QString());
        return;
    }
    OnOK();
}

void CMainDlg::closeEvent(QCloseEvent* event) {
    // A close request goes through OnOK; if the user chose to stay, finished_ is still false and
    // the close is ignored.
    if (!finished_) {
        OnOK();
        if (!finished_) {
            event->ignore();
            return;
        }
    }
    event->accept();
}
