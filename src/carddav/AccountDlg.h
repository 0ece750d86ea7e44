#pragma once

#include "DavTypes.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QThread;
class QTreeWidget;

namespace platform {
class Prompter;
class SecretStore;
} // namespace platform

namespace carddav {

class CClientCancel;
class CDavClient;

// The CardDAV account (server, user, password) and which address book the current
// group syncs with. The server is asked on a worker thread, so the window stays
// responsive and a slow server can be stopped. OK keeps the account in the settings
// and the keyring and ties the group in the sync state file.
class CAccountDlg final : public QDialog {
    Q_OBJECT

public:
    static constexpr int kIdDialog = 310;
    static constexpr int kIdServer = 1201;
    static constexpr int kIdUser = 1202;
    static constexpr int kIdPassword = 1203;
    static constexpr int kIdFind = 1204;
    static constexpr int kIdStop = 1205;
    static constexpr int kIdStatus = 1206;
    static constexpr int kIdBooks = 1207;
    static constexpr int kIdCreate = 1208;
    static constexpr int kIdTie = 1209;
    static constexpr int kIdTiedTo = 1210;
    static constexpr int kIdRemove = 1211;
    static constexpr int kIdEvery = 1212;
    static constexpr int kIdMinutes = 1213;
    static constexpr int kIdOk = 1;
    static constexpr int kIdCancel = 2;

    // group is the current group's name; statePath the book's sync state file.
    CAccountDlg(platform::SecretStore& secrets, platform::Prompter& prompter, QString statePath,
                QString group, QWidget* parent = nullptr);
    ~CAccountDlg() override;

    // A request to the server is under way.
    bool IsBusy() const;
    // The address books the last search found, with any made since.
    const std::vector<CAddressBook>& AddressBooks() const { return books_; }

    void accept() override;
    void reject() override;

private:
    void OnFind();
    void OnStop();
    void OnCreate();
    void OnRemove();
    void OnSelectionChanged();
    // job runs on a worker thread with a client of the account as typed; done runs
    // back on the window's thread once it has ended.
    void Run(const QString& status, std::function<void(CDavClient&)> job,
             std::function<void()> done);
    void Finished(const std::function<void()>& done);
    void SetBusy(bool busy, const QString& status);
    // The address as typed, or nothing with the reason shown.
    bool CheckServer();
    void ShowBooks(const QUrl& select);
    // Shows the error of a request unless the user stopped it.
    void Report(const CDavError& error);
    void Tell(const QString& text);
    QUrl SelectedBook() const;
    // Where a new address book would go is known.
    bool CanCreate() const;

    platform::SecretStore& secrets_;
    platform::Prompter& prompter_;
    QString statePath_;
    QString group_;
    QUrl tiedTo_;

    QLineEdit* server_ = nullptr;
    QLineEdit* user_ = nullptr;
    QLineEdit* password_ = nullptr;
    QCheckBox* every_ = nullptr;
    QSpinBox* minutes_ = nullptr;
    QPushButton* find_ = nullptr;
    QPushButton* stop_ = nullptr;
    QLabel* status_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QPushButton* create_ = nullptr;
    QCheckBox* tie_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* ok_ = nullptr;

    std::vector<CAddressBook> books_;
    // Where the user's address books are kept, as the last search found.
    std::vector<QUrl> homes_;
    std::shared_ptr<CClientCancel> work_;
    std::unique_ptr<QThread> thread_;
    // What the worker hands back, read only once it has ended.
    CDavResult<std::vector<CAddressBook>> found_;
    CDavError createError_;
};

} // namespace carddav
