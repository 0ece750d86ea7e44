#include "SyncDlg.h"

#include "DavClient.h"
#include "SyncRunner.h"
#include "controls/ControlId.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <mutex>

namespace carddav {

// The client of the sync under way, which the window's thread may only cancel.
struct CSyncDlg::CWork {
    std::mutex mutex;
    CDavClient* client = nullptr;
    bool cancelled = false;

    void Cancel() {
        const std::lock_guard<std::mutex> lock(mutex);
        cancelled = true;
        if (client)
            client->Cancel();
    }
    void Attach(CDavClient* running) {
        const std::lock_guard<std::mutex> lock(mutex);
        client = running;
        if (client && cancelled)
            client->Cancel();
    }
};

CSyncDlg::CSyncDlg(CSyncPlan plan, QWidget* parent)
    : QDialog(parent), plan_(std::move(plan)), timeout_(CDavClient::kDefaultTimeout) {
    controls::Named(this, kIdDialog);
    setWindowTitle(kSyncCaption);
    setModal(true);

    status_ = controls::Named(new QLabel(this), kIdStatus);
    status_->setWordWrap(true);
    status_->setMinimumWidth(360);
    progress_ = controls::Named(new QProgressBar(this), kIdProgress);
    progress_->setTextVisible(false);
    // One group has no steps to count ahead: the bar then only shows that it works.
    progress_->setRange(0, plan_.jobs.size() > 1 ? int(plan_.jobs.size()) : 0);
    auto* buttons = new QDialogButtonBox(this);
    cancel_ = controls::Named(buttons->addButton(QDialogButtonBox::Cancel), kIdCancel);
    connect(cancel_, &QPushButton::clicked, this, &CSyncDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(status_);
    layout->addWidget(progress_);
    layout->addWidget(buttons);
    status_->setText(QStringLiteral("Connecting to %1\u2026").arg(plan_.account.server.host()));
}

CSyncDlg::~CSyncDlg() {
    if (work_)
        work_->Cancel();
    if (thread_)
        thread_->wait();
}

void CSyncDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!started_)
        Start();
}

void CSyncDlg::Start() {
    started_ = true;
    auto work = std::make_shared<CWork>();
    work_ = work;
    QPointer<CSyncDlg> window(this);
    thread_.reset(QThread::create([this, work, window] {
        CDavClient client(plan_.account);
        client.SetTimeout(timeout_);
        work->Attach(&client);
        // The window waits for this thread before it goes, so it outlives every call
        // queued here; a late one is dropped with it.
        results_ = RunSyncPlan(
            plan_, client,
            [window](const CSyncProgress& progress) {
                QMetaObject::invokeMethod(
                    window, [window, progress] { window->Show(progress); }, Qt::QueuedConnection);
            },
            beforeStep_);
        work->Attach(nullptr);
    }));
    connect(thread_.get(), &QThread::finished, this, &CSyncDlg::Finished);
    thread_->start();
}

void CSyncDlg::Show(const CSyncProgress& progress) {
    if (work_ && work_->cancelled)
        return;
    QString text = plan_.jobs.size() > 1
                       ? QStringLiteral("Syncing \"%1\" (%2 of %3)\u2026")
                             .arg(progress.group)
                             .arg(progress.job + 1)
                             .arg(progress.jobs)
                       : QStringLiteral("Syncing \"%1\"\u2026").arg(progress.group);
    QStringList done;
    if (progress.saves > 0)
        done << QStringLiteral("%1 sent").arg(progress.saves);
    if (progress.deletes > 0)
        done << QStringLiteral("%1 deleted").arg(progress.deletes);
    if (!done.isEmpty())
        text += QStringLiteral("\nCards ") + done.join(QStringLiteral(", ")) + QLatin1Char('.');
    status_->setText(text);
    if (progress_->maximum() > 0)
        progress_->setValue(progress.job);
}

void CSyncDlg::reject() {
    if (!thread_) {
        QDialog::reject();
        return;
    }
    if (work_)
        work_->Cancel();
    cancel_->setEnabled(false);
    status_->setText(QStringLiteral("Stopping\u2026"));
}

void CSyncDlg::Finished() {
    thread_->wait();
    thread_.reset();
    work_.reset();
    // Stopped or not, what the sync did is for the book to take: the window closes as
    // a sync that ended.
    accept();
}

} // namespace carddav
