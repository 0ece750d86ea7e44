/*
 * Provides a dialog for the CardDAV account (server, user, password and an optional sync interval)
 * and a list of the address books found on the server. Find and New Address Book each hand a
 * CDavClient job to Run, which starts a QThread. The job writes its result into a member (found_,
 * homes_ or createError_). Finished then runs on the window's thread: it joins the thread,
 * re-enables the controls and calls the done step, which reads that result. Only one request runs
 * at a time, because IsBusy guards every action and SetBusy disables the controls meanwhile. OK
 * saves the account, then ties the group to the selected book in the sync state file; Remove
 * forgets the account and unties every group.
 */
#include "AccountDlg.h"

#include "ClientCancel.h"
#include "DavClient.h"
#include "DavUrl.h"
#include "SyncAccount.h"
#include "SyncTie.h"
#include "controls/ControlId.h"
#include "controls/DialogButtons.h"
#include "platform/Prompter.h"
#include "platform/SecretStore.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QThread>
#include <QTreeWidget>
#include <QUuid>
#include <QVBoxLayout>
#include <algorithm>

namespace carddav {

namespace {

// The text is trimmed and parsed tolerantly, so stray spaces or a loosely typed address still give
// a URL; CheckServer decides whether that URL is usable.
QUrl TypedServer(const QLineEdit& box) {
    return QUrl(box.text().trimmed(), QUrl::TolerantMode);
}

// A name for a new address book's address: the group's name in plain letters, so
// every server takes it alike.
QString PathName(const QString& group) {
    // Static, so the pattern is compiled once.
    static const QRegularExpression kOther(QStringLiteral("[^a-z0-9_-]+"));
    // Lowercasing and then KD normalization splits accents off as combining marks, and each run of
    // characters outside a-z, 0-9, _ and - becomes one dash. "Café Friends" becomes
    // "cafe-friends", because the accent and the space fall into one run.
    QString name = group.toLower().normalized(QString::NormalizationForm_KD);
    name.replace(kOther, QStringLiteral("-"));
    while (name.startsWith(QLatin1Char('-')))
        name.remove(0, 1);
    while (name.endsWith(QLatin1Char('-')))
        name.chop(1);
    // A name made only of other scripts, such as Cyrillic, leaves nothing behind, so a random UUID
    // names the book instead.
    if (name.isEmpty())
        name = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Capped at 60 characters; the numeric suffix that OnCreate may add comes after this cap.
    return name.left(60);
}

} // namespace

CAccountDlg::CAccountDlg(platform::SecretStore& secrets, platform::Prompter& prompter,
                         QString statePath, QString group, QWidget* parent)
    : QDialog(parent), secrets_(secrets), prompter_(prompter), statePath_(std::move(statePath)),
      group_(std::move(group)) {
    controls::Named(this, kIdDialog);
    setWindowTitle(QStringLiteral("CardDAV Account"));
    setModal(true);

    auto* account = new QGroupBox(QStringLiteral("Account"), this);
    server_ = controls::Named(new QLineEdit(account), kIdServer);
    server_->setPlaceholderText(QStringLiteral("https://cloud.example.com/remote.php/dav"));
    server_->setMinimumWidth(320);
    user_ = controls::Named(new QLineEdit(account), kIdUser);
    password_ = controls::Named(new QLineEdit(account), kIdPassword);
    password_->setEchoMode(QLineEdit::Password);
    every_ =
        controls::Named(new QCheckBox(QStringLiteral("Sync by &itself every"), account), kIdEvery);
    minutes_ = controls::Named(new QSpinBox(account), kIdMinutes);
    minutes_->setRange(kMinSyncMinutes, kMaxSyncMinutes);
    minutes_->setValue(15);
    minutes_->setSuffix(QStringLiteral(" minutes"));
    minutes_->setEnabled(false);
    connect(every_, &QCheckBox::toggled, minutes_, &QWidget::setEnabled);
    auto* everyRow = new QHBoxLayout;
    everyRow->addWidget(every_);
    everyRow->addWidget(minutes_);
    everyRow->addWidget(new QLabel(QStringLiteral("while Orvanta runs"), account));
    everyRow->addStretch(1);
    auto* fields = new QFormLayout(account);
    fields->addRow(QStringLiteral("Server &address:"), server_);
    fields->addRow(QStringLiteral("&User name:"), user_);
    fields->addRow(QStringLiteral("Pass&word:"), password_);
    fields->addRow(everyRow);

    auto* books = new QGroupBox(QStringLiteral("Address Books"), this);
    find_ = controls::Named(new QPushButton(QStringLiteral("&Find Address Books"), books), kIdFind);
    stop_ = controls::Named(new QPushButton(QStringLiteral("S&top"), books), kIdStop);
    stop_->setEnabled(false);
    status_ = controls::Named(new QLabel(books), kIdStatus);
    status_->setWordWrap(true);
    list_ = controls::Named(new QTreeWidget(books), kIdBooks);
    list_->setColumnCount(2);
    list_->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Address")});
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    list_->setMinimumHeight(120);
    create_ = controls::Named(
        new QPushButton(QStringLiteral("&New Address Book \"%1\"").arg(group_), books), kIdCreate);
    create_->setEnabled(false);
    tie_ = controls::Named(
        new QCheckBox(
            QStringLiteral("&Sync the group \"%1\" with the selected address book").arg(group_),
            books),
        kIdTie);
    tie_->setEnabled(false);
    auto* tiedTo = controls::Named(new QLabel(books), kIdTiedTo);
    tiedTo->setWordWrap(true);

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(find_);
    searchRow->addWidget(stop_);
    searchRow->addStretch(1);
    auto* bookLayout = new QVBoxLayout(books);
    bookLayout->addLayout(searchRow);
    bookLayout->addWidget(status_);
    bookLayout->addWidget(list_);
    bookLayout->addWidget(create_, 0, Qt::AlignLeft);
    bookLayout->addWidget(tie_);
    bookLayout->addWidget(tiedTo);

    QDialogButtonBox* buttons = controls::NewOkCancel(*this, kIdOk, kIdCancel);
    ok_ = controls::FindControl<QPushButton>(*buttons, kIdOk);
    remove_ = controls::Named(new QPushButton(QStringLiteral("&Remove Account")), kIdRemove);
    buttons->addButton(remove_, QDialogButtonBox::ResetRole);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(account);
    layout->addWidget(books, 1);
    layout->addWidget(buttons);

    connect(find_, &QPushButton::clicked, this, &CAccountDlg::OnFind);
    connect(stop_, &QPushButton::clicked, this, &CAccountDlg::OnStop);
    connect(create_, &QPushButton::clicked, this, &CAccountDlg::OnCreate);
    connect(remove_, &QPushButton::clicked, this, &CAccountDlg::OnRemove);
    connect(list_, &QTreeWidget::itemSelectionChanged, this, &CAccountDlg::OnSelectionChanged);

    // A saved interval of zero means no automatic sync, so the box stays unticked and the spin box
    // keeps 15.
    const CAccountSettings saved = LoadAccount();
    if (saved.IsSet()) {
        server_->setText(saved.server.toString());
        user_->setText(saved.userName);
        if (saved.syncMinutes > 0) {
            every_->setChecked(true);
            minutes_->setValue(saved.syncMinutes);
        }
        // A password that is simply absent leaves the box empty without comment; only a failed
        // keyring read is reported, in the status line.
        const auto password = secrets_.Read(SecretKeyFor(saved));
        if (password.Ok())
            password_->setText(password.secret);
        else if (password.status == platform::SecretStore::Status::Failed)
            status_->setText(QStringLiteral("The password could not be read from the keyring: %1")
                                 .arg(password.error));
    }
    QString error;
    // tiedTo_ records the book the group already syncs with, so that the first Find selects it; if
    // the state file cannot be read, its error fills that line instead.
    if (const auto state = ReadSyncState(statePath_, error)) {
        if (const CSyncedGroup* tied = state->FindGroup(group_)) {
            tiedTo_ = tied->collection;
            tiedTo->setText(QStringLiteral("The group \"%1\" syncs with %2.")
                                .arg(group_, tiedTo_.toDisplayString()));
        }
    } else {
        tiedTo->setText(error);
    }
    server_->setFocus();
}

CAccountDlg::~CAccountDlg() {
    // Cancelling first lets a running request end, so the wait does not hang on a slow server. The
    // wait is needed because the worker's job writes into this dialog's members.
    if (work_)
        work_->Cancel();
    if (thread_)
        thread_->wait();
}

bool CAccountDlg::IsBusy() const {
    return thread_ != nullptr;
}

void CAccountDlg::Tell(const QString& text) {
    platform::Tell(prompter_, text, kAccountCaption, platform::Icon::Warning);
}

bool CAccountDlg::CheckServer() {
    // Focus goes back to the address box so the user can correct it.
    if (const auto refused = RefusedReason(TypedServer(*server_))) {
        Tell(*refused);
        server_->setFocus();
        return false;
    }
    return true;
}

void CAccountDlg::Report(const CDavError& error) {
    // A request the user stopped shows "Stopped." quietly instead of a warning box.
    if (error.kind == ErrorKind::Cancelled) {
        status_->setText(QStringLiteral("Stopped."));
        return;
    }
    status_->clear();
    Tell(error.message);
}

void CAccountDlg::SetBusy(bool busy, const QString& status) {
    status_->setText(status);
    // These controls could start another request or change the account, so they are disabled while
    // a job runs; Stop is enabled only then.
    for (QWidget* control :
         {static_cast<QWidget*>(server_), static_cast<QWidget*>(user_),
          static_cast<QWidget*>(password_), static_cast<QWidget*>(find_),
          static_cast<QWidget*>(list_), static_cast<QWidget*>(remove_), static_cast<QWidget*>(ok_)})
        control->setEnabled(!busy);
    stop_->setEnabled(busy);
    // Create and Tie depend on their own conditions as well as the busy state, so they are set
    // apart from the list.
    create_->setEnabled(!busy && CanCreate());
    tie_->setEnabled(!busy && !SelectedBook().isEmpty());
}

void CAccountDlg::Run(const QString& status, std::function<void(CDavClient&)> job,
                      std::function<void()> done) {
    // The cancel handle is shared between work_ and the worker, and Stop reaches the client
    // through it.
    auto work = std::make_shared<CClientCancel>();
    work_ = work;
    // The account is read from the fields here, on the window's thread; the worker only sees this
    // copy, never the widgets.
    CAccount account{TypedServer(*server_), user_->text(), password_->text()};
    // The client is attached to the cancel handle only while the job runs, and is detached before
    // it goes out of scope.
    thread_.reset(QThread::create([work, account, job = std::move(job)] {
        CDavClient client(account);
        work->Attach(&client);
        job(client);
        work->Attach(nullptr);
    }));
    // finished is emitted from the worker thread; with this as the context object, Finished runs
    // queued on the window's thread.
    connect(thread_.get(), &QThread::finished, this,
            [this, done = std::move(done)] { Finished(done); });
    // thread_ is already set here, so IsBusy is true before the job can start.
    SetBusy(true, status);
    thread_->start();
}

void CAccountDlg::Finished(const std::function<void()>& done) {
    // Joining the thread ensures that everything the job wrote is visible here before done reads
    // it.
    thread_->wait();
    thread_.reset();
    work_.reset();
    // The controls are re-enabled before done runs, so that ShowBooks inside done can set Create
    // and Tie from their own conditions.
    SetBusy(false, QString());
    done();
    // Back where the user goes on, not on whatever took the focus meanwhile.
    if (list_->topLevelItemCount() > 0)
        list_->setFocus();
    else
        find_->setFocus();
}

void CAccountDlg::OnFind() {
    if (IsBusy() || !CheckServer())
        return;
    Run(
        QStringLiteral("Looking for address books\u2026"),
        [this](CDavClient& client) {
            // Runs on the worker; found_ and homes_ are read only by the done step, after the
            // thread has been joined.
            found_ = client.DiscoverAddressBooks();
            homes_ = client.HomeSet();
        },
        [this] {
            // On failure, books_ keeps the list from the previous search.
            if (!found_.Ok()) {
                Report(found_.error);
                return;
            }
            books_ = found_.value;
            ShowBooks(tiedTo_);
            // No books shows the hint to make one, 1 shows the singular text, and 3 shows "3
            // address books found.".
            status_->setText(books_.empty() ? QStringLiteral("No address book found for this user. "
                                                             "Make one for the group with the "
                                                             "button below.")
                             : books_.size() == 1
                                 ? QStringLiteral("1 address book found.")
                                 : QStringLiteral("%1 address books found.").arg(books_.size()));
        });
}

void CAccountDlg::OnStop() {
    if (work_)
        work_->Cancel();
}

void CAccountDlg::OnCreate() {
    if (IsBusy() || !CanCreate() || !CheckServer())
        return;
    // Made in the user's home collection, beside the other address books.
    const QUrl selected = SelectedBook();
    // Without a home collection, "../" is resolved against the selected book's collection, or the
    // first book's, which gives the collection it sits in. CanCreate ensures books_ is non-empty
    // whenever homes_ is empty.
    const QUrl home = !homes_.empty()
                          ? AsCollection(homes_.front())
                          : AsCollection(selected.isEmpty() ? books_.front().url : selected)
                                .resolved(QUrl("../"));
    const QString base = PathName(group_);
    QUrl url;
    // Tries the base name, then appends -2, -3 and so on until the address matches none of the
    // known books; if "friends/" is taken, "friends-2/" is tried.
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? base : QStringLiteral("%1-%2").arg(base).arg(n);
        url = home.resolved(QUrl(name + QLatin1Char('/'), QUrl::TolerantMode));
        const bool taken = std::any_of(books_.begin(), books_.end(), [&url](const auto& book) {
            return SameResource(book.url, url);
        });
        if (!taken)
            break;
    }
    const QString displayName = group_;
    Run(
        QStringLiteral("Making the address book \"%1\"\u2026").arg(group_),
        [this, url, displayName](CDavClient& client) {
            createError_ = client.CreateAddressBook(url, displayName);
        },
        [this, url, displayName] {
            if (createError_.Failed()) {
                Report(createError_);
                return;
            }
            // The new book is added to the list directly rather than found by a new search. It is
            // then selected, which turns the tie box on.
            books_.push_back({url, displayName, {}, {}});
            ShowBooks(url);
            tie_->setChecked(true);
            status_->setText(QStringLiteral("Address book \"%1\" made.").arg(displayName));
        });
}

bool CAccountDlg::CanCreate() const {
    return !books_.empty() || !homes_.empty();
}

// List rows follow books_ one to one; SelectedBook relies on this to map a row back to its book.
void CAccountDlg::ShowBooks(const QUrl& select) {
    list_->clear();
    for (const CAddressBook& book : books_) {
        auto* item = new QTreeWidgetItem(
            list_, {book.displayName.isEmpty() ? book.url.path() : book.displayName,
                    book.url.toDisplayString()});
        if (!select.isEmpty() && SameResource(book.url, select))
            item->setSelected(true);
    }
    create_->setEnabled(CanCreate());
    // Called directly so the tie box follows the new selection even when nothing ended up
    // selected.
    OnSelectionChanged();
}

QUrl CAccountDlg::SelectedBook() const {
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty())
        return {};
    const int row = list_->indexOfTopLevelItem(selected.front());
    // A row outside books_ yields an empty URL rather than an index past the end.
    return row >= 0 && std::size_t(row) < books_.size() ? books_[std::size_t(row)].url : QUrl();
}

void CAccountDlg::OnSelectionChanged() {
    const bool any = !SelectedBook().isEmpty();
    tie_->setEnabled(any && !IsBusy());
    // Selecting a book ticks the tie box and deselecting clears it, so every new selection
    // proposes a tie.
    tie_->setChecked(any);
}

void CAccountDlg::accept() {
    if (IsBusy())
        return;
    // Zero minutes means no automatic sync, matching how the constructor reads syncMinutes.
    const int minutes = every_->isChecked() ? minutes_->value() : 0;
    const CAccountOutcome saved =
        SaveAccount({TypedServer(*server_), user_->text(), minutes}, password_->text(), secrets_);
    for (const platform::MessageBox& box : saved.messages)
        prompter_.Message(box);
    // If saving fails, the dialog stays open and nothing is tied.
    if (!saved.done)
        return;
    const QUrl book = SelectedBook();
    if (tie_->isChecked() && !book.isEmpty()) {
        // The first call does not retie. When the outcome asks to retie, Yes repeats the call with
        // true; No returns with the dialog open, but the account has already been saved.
        CTieOutcome tied = TieGroupInFile(statePath_, group_, book, false);
        if (tied.kind == CTieOutcome::Kind::AskRetie) {
            if (prompter_.Message({tied.message, kAccountCaption, platform::Icon::Question,
                                   platform::Buttons::YesNo}) != platform::Answer::Yes)
                return;
            tied = TieGroupInFile(statePath_, group_, book, true);
        }
        if (tied.kind == CTieOutcome::Kind::Failed) {
            Tell(tied.message);
            return;
        }
    }
    QDialog::accept();
}

void CAccountDlg::reject() {
    // Cancelling and then joining means no worker is still writing into the dialog once it closes.
    if (work_)
        work_->Cancel();
    if (thread_)
        thread_->wait();
    QDialog::reject();
}

void CAccountDlg::OnRemove() {
    if (IsBusy())
        return;
    if (prompter_.Message({QStringLiteral("Remove the CardDAV account? Its password leaves the "
                                          "keyring and no group syncs with an address book any "
                                          "more. The contacts stay in Orvanta."),
                           kAccountCaption, platform::Icon::Question, platform::Buttons::YesNo}) !=
        platform::Answer::Yes)
        return;
    const CAccountOutcome forgotten = ForgetAccount(secrets_);
    for (const platform::MessageBox& box : forgotten.messages)
        prompter_.Message(box);
    // Groups are untied only after the account has been forgotten; if either step fails, the
    // dialog stays open.
    if (!forgotten.done)
        return;
    QString error;
    if (!UntieAllInFile(statePath_, error)) {
        Tell(error);
        return;
    }
    // The base accept is called so that closing does not save the account again.
    QDialog::accept();
}

} // namespace carddav
