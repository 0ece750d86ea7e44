#pragma once

#include "app/BookClaim.h"
#include "app/BookCommands.h"
#include "app/MainMenu.h"
#include "groups/SearchHost.h"
#include "mail/ComposeHost.h"
#include "platform/Clock.h"
#include "platform/SecretStore.h"
#include "platform/Tray.h"
#include "settings/Preferences.h"
#include "store/ContactBook.h"

#include <QDialog>
#include <QPointer>
#include <map>
#include <memory>

class CAnimateCtrl;
class CProfile;
class CButtonDialog;
class CSearchDlg;
class CComposeDlg;
class CBitmapPushButton;
class CColorLabel;
class CGroupSelector;
class CNameListBox;
class CRepeatIconButton;
class QLineEdit;
class QMenu;
class QMenuBar;
class QTimer;

namespace carddav {
class CBackgroundSync;
}

namespace platform {
class Clipboard;
class Desktop;
class Prompter;
class SecretStore;
} // namespace platform

// The main window: tool buttons, group selector, quick search, the name list of the
// current group and, beside it, the card of the selected entry. It owns the contact
// book of the open data file. Every command arrives as a number and goes through one
// table to its handler, whether it came from a menu, a button or a context menu.
class CMainDlg final : public QDialog, public CSearchHost, public CComposeHost {
    Q_OBJECT

public:
    // The window state (its place, the card's, the chosen group) is read from and
    // written to profile, which must outlive the window.
    CMainDlg(platform::Prompter& prompter, platform::Desktop& desktop, CProfile& profile,
             QWidget* parent = nullptr);
    ~CMainDlg() override;

    // Everything start-up does before the window shows: placement, the data file in
    // folder (created when missing), trailer, settings, groups. False when the
    // program must end without showing the window.
    bool OnInitDialog(const QString& folder);
    // The data file the program keeps in folder.
    static QString DataFilePath(const QString& folder);
    // Shows the window above the others, as a second start asks.
    void BringToFront();
    // The lock on the open book, which the file commands move to another file; none
    // in tests that do not look at it.
    // Through it the command line asks the window to sync.
    void SetBookClaim(CBookClaim* claim);
    // The notification-area icon the window minimises to, which must outlive the
    // window. Without one every minimise is an ordinary one.
    void SetTray(platform::Tray& tray);
    // Shows the window at the end of start-up: as the tray icon alone when the
    // preferences ask for it and the desktop has a notification area.
    void ShowAtStart();
    // Hidden, with only the tray icon to bring it back.
    bool InTray() const { return inTray_; }
    // The printer the print commands use, which must outlive the window; without one
    // they use the desktop's print dialog and printers.
    void SetPrintDevice(platform::PrintDevice* device) { printDevice_ = device; }

    // Where the copy commands put their texts; the desktop's clipboard unless set.
    void SetClipboard(platform::Clipboard& clipboard) { clipboard_ = &clipboard; }
    // Where the CardDAV password is kept; the desktop's keyring unless set.
    void SetSecretStore(platform::SecretStore& secrets) { secrets_ = &secrets; }

    // Syncs every tied group in the background, as the account's interval asks; called
    // by the interval's timer. Quiet unless there are conflicts or it fails (the
    // first time in a row).
    void SyncByItself();
    // The same for the command line, which the sync's end answers with its report
    // (group: only that one when not empty). Busy while a sync runs or a dialog is
    // open.
    void SyncAsked(const QString& group, CHandoverServer::SyncReply reply);
    // Import vCard on these files, as opening them with Orvanta asks; waits for a
    // dialog the user is in.
    void ImportVCardFiles(const QStringList& paths);
    // The timer of the account's interval; inactive without one.
    const QTimer* SyncTimer() const { return syncTimer_; }
    bool IsSyncingByItself() const;

    // Runs a command by its number, if it is available now.
    void OnCommand(int id);
    // False for commands whose work is not available (not built, or not now).
    bool IsCommandEnabled(int id) const;

    // A control of the window by its number; a menu action by its command number.
    QWidget* Control(int id) const;
    QAction* MenuAction(int id) const;

    CContactBook& Book() { return book_; }
    const CPreferences& Preferences() const { return preferences_; }

    void FillNameList(int group);
    void UpdateCounts() override;
    void SetSortMode(int mode) override;
    void PlayAnimation() override;

    // What the search window asks of the main window.
    const CGroupStore& SearchStore() const override { return book_.Store(); }
    void SelectGroup(int group) override;
    void SelectFoundEntry(int group, int position) override;
    void SearchClosed() override;

    // What the compose window asks of the main window.
    std::optional<CEntry> SelectedEntry() const override;
    std::optional<std::string> SelectedName() const override;
    int CurrentGroup() const override { return book_.Store().CurrentGroup(); }
    std::vector<CEntry> GroupEntries(int group) const override;
    CodePage GetCodePage() const override { return book_.Store().GetCodePage(); }
    void ComposeClosed(CComposeDlg* window) override;

    CButtonDialog& Display() const { return *display_; }

    // Handlers of the controls' notifications.
    void OnSelectionChanged();
    void OnGroupChanged(int index);
    void OnQuickSearchChanged(const QString& text);

    // Leaves the program: saves, then ends the dialog. A save that fails keeps the
    // window open.
    void OnOK();
    // Every end of the window takes the tray icon with it.
    void done(int result) override;

    // Dialog units of the window's font to pixels.
    QRect DialogRect(int x, int y, int width, int height) const;

    static constexpr int kIdDialog = 102;
    static constexpr int kDefaultWidth = 464;
    static constexpr int kDefaultHeight = 423;

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Handler = void (CMainDlg::*)();
    int takenLetterKey_ = 0; // the key press still to come of a letter taken
    static const std::map<int, Handler>& CommandTable();

    void CreateControls();
    void CreateMenus();
    void PlaceWindow();
    void LayoutControls();
    void PaintSurface(QPainter& painter);
    // Alt and a letter that both a tool button and a menu title carry would reach
    // neither; the button takes it. True when the key was taken.
    bool TakeToolButtonLetter(QObject* watched, QEvent* event);
    // False when the user refused the password: the program ends unseen.
    bool LoadSettings();
    bool AskPassword();
    void UpdateGroupCommands();
    // The Sort menu's check mark on the store's order.
    void MarkSortMode();
    void ApplyDisplayStyle();
    void WriteWindowState();

    // Command handlers.
    void OnExit();
    void OnDeleteEntry();
    // Sets the mode, refills the list and remembers the choice at once.
    void ChangeSortMode(int mode);
    void OnSortByFirstName();
    void OnSortByLastName();
    void OnSortByCompanyName();
    void OnAbout();
    void OnManual();
    void OnPrintButton();
    void OnFind();
    void OnSwapEntries();
    void OnAddEntry();
    void OnEditEntry();
    void OnAddGroup();
    void OnDeleteGroup();
    void OnRenameGroup();
    // The group name dialog on the store's GroupNameText; true on OK.
    bool AskGroupName();
    void OnEmail();
    void OnSettings();
    void OnFieldLabels();
    void OnFileNew();
    void OnFileOpen();
    void OnFileSave();
    void OnFileSaveAs();
    void OnFileBackup();
    // The file dialog of the file commands, with their title; the path, or none.
    std::optional<QString> AskDataFile(const QString& title, bool save,
                                       bool confirmOverwrite = true);
    // The claim on path for a command that moves the book there; another running
    // copy holding it is refused with a message (heldByOther).
    CBookClaim::Pending PrepareClaim(const QString& path);
    void AdoptClaim(CBookClaim::Pending pending);
    // Reads the book's file in as a start does: trailer, preferences and password,
    // groups; then shows it with group as the current group. False when the password
    // was refused.
    bool LoadBook(int group);
    // Reads in the file a command just moved the book to; a refused password ends
    // the program without saving.
    void SwitchBook();
    // New (create) or Open: asks for the file, moves the book and its claim there and
    // reads it in.
    void SwitchToFile(const QString& title, bool create);
    void OnPassword();
    void OnSyncAccount();
    void OnSyncNow();
    // Starts or stops the interval's timer after the account's settings.
    void ScheduleSync();
    bool IsInDialog() const;
    void StartSyncByItself(carddav::CSyncPlan plan);
    void SyncByItselfFinished();
    platform::SecretStore& Secrets();
    // The tray icon's commands.
    void OnTrayShow();
    void OnTrayExit();
    // Start-up ends in the tray; the password question then waits for the window.
    bool StartsInTray() const;
    // Hides the minimised window behind the tray icon and saves the book; shown again,
    // it is maximized when it was before.
    void MinimizeToTray(bool wasMaximized);
    // Ends the program after a successful save, with result as the dialog's.
    void EndProgram(int result);
    void OnPrintSelected();
    void OnPrintAllByFirstName();
    void OnPrintAllByLastName();
    void OnPrintAllByCompanyName();
    void PrintAll(int order);
    platform::PrintDevice& Printer();
    // The copy commands, one for what each copies, from whichever menu.
    void OnCopyFullName();
    void OnCopyCompanyName();
    void OnCopyEmailAddress();
    void OnCopyWorkPhone();
    void OnCopyHomePhone();
    void OnCopyMobilePhone();
    void OnCopyPagerNumber();
    void OnCopyFaxNumber();
    void OnCopyStreetAddress();
    void OnCopyHomepage();
    void OnCopyNote();
    void OnCopyAllFields();
    void OnCopyLetterAddress();
    void CopyToClipboard(CopyItem item);
    void OnPost();
    void OnExport();
    void OnImport();
    // vCard: import into a new group; export of a scope in the version the menu's
    // check mark shows, which the profile remembers.
    void OnImportVCard();
    void OnExportVCardGroup();
    void OnExportVCardEntry();
    void OnExportVCardBook();
    void ExportVCard(CBookCommands::VCardScope scope);
    void OnVCardVersion4();
    void OnVCardVersion3();
    vcard::Version VCardVersion() const;
    void MarkVCardVersion();
    void OnCall();
    // The feedback window belongs to the About box, so it can be used while the
    // box is up.
    void OpenFeedback(QWidget* aboutBox);
    void RefreshGroupSelector();
    // Selects the list line of the entry at pos in the current group and shows it.
    void ShowEntryAt(int pos);
    // The position of the selected entry in the current group, 0 when none is.
    int SelectedPosition() const;
    // Hands the list's selection to the commands before one runs.
    void SyncSelection();
    // Shows what a command did: its messages (then ends the program when the book is
    // lost), then what it changed, then the entry it
    // selected. Returns whether the command was carried out.
    bool Apply(const CCommandOutcome& outcome);

    platform::Prompter& prompter_;
    platform::Desktop& desktop_;
    platform::Clipboard* clipboard_;
    CProfile& profile_;
    platform::SystemClock clock_;
    CBookClaim* claim_ = nullptr;
    platform::PrintDevice* printDevice_ = nullptr;
    platform::SecretStore* secrets_ = nullptr;
    std::unique_ptr<platform::SecretStore> ownSecrets_;
    QTimer* syncTimer_ = nullptr;
    std::unique_ptr<carddav::CBackgroundSync> autoSync_;
    // The book the background sync was planned on; another one by its end takes nothing.
    QString autoSyncBook_;
    bool autoSyncFailed_ = false;
    // Who asked for the sync under way; empty for one of the window's own.
    CHandoverServer::SyncReply syncReply_;
    std::unique_ptr<platform::PrintDevice> ownPrintDevice_;
    CContactBook book_;
    CBookCommands commands_{book_};
    CPreferences preferences_;
    QString quickSearchText_;
    bool finished_ = false;
    platform::NoTray noTray_;
    platform::Tray* tray_ = &noTray_;
    bool inTray_ = false;
    bool startedUp_ = false;

    QMenuBar* menuBar_ = nullptr;
    QWidget* surface_ = nullptr;
    QMenu* optionsMenu_ = nullptr;
    std::map<int, QPointer<QWidget>> controls_;
    std::map<int, QPointer<QAction>> actions_;
    CAnimateCtrl* animation_ = nullptr;
    CGroupSelector* groups_ = nullptr;
    QLineEdit* quickSearch_ = nullptr;
    CNameListBox* nameList_ = nullptr;
    CColorLabel* nameListLabel_ = nullptr;
    CButtonDialog* display_ = nullptr;
    QPointer<CSearchDlg> searchDlg_;
    QPointer<CComposeDlg> composeDlg_;
    CMenuHooks hooks_;
    int baseX_ = 6;
    int baseY_ = 13;
};
