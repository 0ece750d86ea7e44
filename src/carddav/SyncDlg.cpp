/*
 * A modal dialog that runs a sync plan on a CBackgroundSync and shows its progress. The sync
 * starts on the first show rather than in the constructor, Progress signals update the text and
 * bar, and Finished accepts the dialog whether the sync ended or was stopped. Cancel asks a
 * running sync to stop and waits for Finished instead of closing at once.
 */
#include "SyncDlg.h"

#include "controls/ControlId.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace carddav {

CSyncDlg::CSyncDlg(CSyncPlan plan, platform::SecretStore* secrets, QWidget* parent)
    : QDialog(parent), plan_(std::move(plan)), secrets_(secrets) {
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

    connect(&sync_, &CBackgroundSync::Progress, this, &CSyncDlg::Show);
    // Stopped or not, what the sync did is for the book to take: the window closes as
    // a sync that ended.
    connect(&sync_, &CBackgroundSync::Finished, this, &QDialog::accept);
}

void CSyncDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // plan_ is moved into the sync here, so started_ keeps a second show from starting it again
    // with an emptied plan.
    if (!started_) {
        started_ = true;
        sync_.Start(std::move(plan_), secrets_);
    }
}

void CSyncDlg::Show(const CSyncProgress& progress) {
    // After Cancel, later progress would overwrite "Stopping…", so it is dropped.
    if (sync_.IsCancelled())
        return;
    // job counts from 0, so job 0 of 3 reads "(1 of 3)".
    QString text = progress.jobs > 1 ? QStringLiteral("Syncing \"%1\" (%2 of %3)\u2026")
                                           .arg(progress.group)
                                           .arg(progress.job + 1)
                                           .arg(progress.jobs)
                                     : QStringLiteral("Syncing \"%1\"\u2026").arg(progress.group);
    QStringList done;
    if (progress.saves > 0)
        done << (progress.saves == 1 ? QStringLiteral("1 card sent")
                                     : QStringLiteral("%1 cards sent").arg(progress.saves));
    if (progress.deletes > 0)
        done << (progress.deletes == 1 ? QStringLiteral("1 card deleted")
                                       : QStringLiteral("%1 cards deleted").arg(progress.deletes));
    if (!done.isEmpty())
        text += QLatin1Char('\n') + done.join(QStringLiteral(", ")) + QLatin1Char('.');
    status_->setText(text);
    // Skipped for the single-group busy bar, whose maximum is 0.
    if (progress_->maximum() > 0)
        progress_->setValue(progress.job);
}

void CSyncDlg::reject() {
    // Escape and closing the window also come here. A sync that is not running lets the dialog
    // close at once; a running one is only asked to stop, and its Finished signal closes the
    // window later.
    if (!sync_.IsRunning()) {
        QDialog::reject();
        return;
    }
    sync_.Cancel();
    cancel_->setEnabled(false);
    status_->setText(QStringLiteral("Stopping\u2026"));
}

} // namespace carddav
