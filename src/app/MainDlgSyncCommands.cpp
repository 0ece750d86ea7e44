#include "app/MainDlg.h"
#include "carddav/AccountDlg.h"
#include "carddav/BackgroundSync.h"
#include "carddav/SyncAccount.h"
#include "carddav/SyncDlg.h"
#include "platform/KeychainSecretStore.h"

#include <QApplication>
#include <QTimer>
#include <utility>

// Sync Account: the CardDAV account and the address book the current group syncs with.
// Sync Now: every group tied to an address book synced with it; and the same by itself
// every few minutes, in the background.

platform::SecretStore& CMainDlg::Secrets() {
    if (!secrets_) {
        ownSecrets_ = std::make_unique<platform::KeychainSecretStore>();
        secrets_ = ownSecrets_.get();
    }
    return *secrets_;
}

void CMainDlg::OnSyncAccount() {
    carddav::CAccountDlg dialog(Secrets(), prompter_, commands_.SyncStatePath(),
                                commands_.CurrentGroupName(), this);
    dialog.exec();
    ScheduleSync();
}

void CMainDlg::OnSyncNow() {
    if (IsSyncingByItself()) {
        platform::Tell(prompter_,
                       QStringLiteral("Orvanta is syncing by itself just now. Try again in a "
                                      "moment."),
                       carddav::kSyncCaption, platform::Icon::Information);
        return;
    }
    SyncSelection();
    carddav::CSyncPlan plan;
    if (!Apply(commands_.BeginSync(plan)))
        return;
    carddav::CSyncDlg progress(std::move(plan), &Secrets(), this);
    progress.exec();
    Apply(commands_.FinishSync(progress.Plan(), progress.Results()));
}

void CMainDlg::ScheduleSync() {
    const int minutes = carddav::LoadAccount().syncMinutes;
    if (minutes <= 0) {
        if (syncTimer_)
            syncTimer_->stop();
        return;
    }
    if (!syncTimer_) {
        syncTimer_ = new QTimer(this);
        connect(syncTimer_, &QTimer::timeout, this, &CMainDlg::SyncByItself);
    }
    syncTimer_->start(minutes * 60 * 1000);
}

bool CMainDlg::IsSyncingByItself() const {
    return autoSync_ && autoSync_->IsRunning();
}

// A dialog over the window, or an open menu. The window itself runs modally, as the
// program's one dialog, so it does not count.
bool CMainDlg::IsInDialog() const {
    const QWidget* modal = QApplication::activeModalWidget();
    return (modal != nullptr && modal != this) || QApplication::activePopupWidget() != nullptr;
}

void CMainDlg::SetBookClaim(CBookClaim* claim) {
    claim_ = claim;
    if (claim_)
        claim_->SetSyncRequest([this](const QString& group, CHandoverServer::SyncReply reply) {
            SyncAsked(group, std::move(reply));
        });
    if (claim_)
        claim_->SetImportRequest([this](const QStringList& paths) { ImportVCardFiles(paths); });
}

void CMainDlg::SyncByItself() {
    // Not over a dialog: its work may be about to change a group.
    if (finished_ || IsSyncingByItself() || IsInDialog())
        return;
    SyncSelection();
    carddav::CSyncPlan plan;
    // Nothing to sync: the timer only tries again.
    if (!commands_.BeginSync(plan).done)
        return;
    StartSyncByItself(std::move(plan));
}

void CMainDlg::SyncAsked(const QString& group, CHandoverServer::SyncReply reply) {
    using End = CHandoverServer::SyncEnd;
    if (finished_ || IsSyncingByItself() || IsInDialog()) {
        reply(End::Busy, QStringLiteral("Orvanta is syncing or has a dialog open just now; try "
                                        "again in a moment."));
        return;
    }
    SyncSelection();
    carddav::CSyncPlan plan;
    const CCommandOutcome begun = commands_.BeginSync(plan);
    if (!begun.done) {
        QStringList texts;
        for (const platform::MessageBox& message : begun.messages)
            texts << message.text;
        reply(End::Failed, texts.join(QStringLiteral("\n\n")));
        return;
    }
    if (!group.isEmpty() && !carddav::KeepOnlyGroup(plan, group)) {
        reply(End::Failed,
              QStringLiteral("The group \"%1\" does not sync with an address book.").arg(group));
        return;
    }
    syncReply_ = std::move(reply);
    StartSyncByItself(std::move(plan));
}

void CMainDlg::StartSyncByItself(carddav::CSyncPlan plan) {
    if (!autoSync_) {
        autoSync_ = std::make_unique<carddav::CBackgroundSync>();
        connect(autoSync_.get(), &carddav::CBackgroundSync::Finished, this,
                &CMainDlg::SyncByItselfFinished);
    }
    autoSyncBook_ = book_.Path();
    autoSync_->Start(std::move(plan), &Secrets());
}

void CMainDlg::SyncByItselfFinished() {
    if (finished_)
        return;
    // Its report would open over a dialog the user is in; it waits for the dialog.
    if (IsInDialog()) {
        QTimer::singleShot(500, this, [this] {
            if (!IsSyncingByItself())
                SyncByItselfFinished();
        });
        return;
    }
    const CHandoverServer::SyncReply reply = std::exchange(syncReply_, {});
    // Another book was opened meanwhile: this one's sync is taken up by its next.
    if (!CContactBook::SameFile(autoSyncBook_, book_.Path())) {
        if (reply)
            reply(CHandoverServer::SyncEnd::Failed,
                  QStringLiteral("Another book was opened in Orvanta while this one synced; "
                                 "the next sync takes up what this one did."));
        return;
    }
    SyncSelection();
    const std::vector<carddav::CGroupSyncResult>& results = autoSync_->Results();
    const bool failed = carddav::SyncStopped(autoSync_->Plan(), results);
    CCommandOutcome outcome = commands_.FinishSync(autoSync_->Plan(), results, true);
    // A server that stays away is told of once, not every few minutes.
    if (failed && autoSyncFailed_ && !carddav::SyncHadConflicts(results) &&
        outcome.messages.size() == 1)
        outcome.messages.clear();
    autoSyncFailed_ = failed;
    if (reply) {
        reply(commands_.LastSyncFailed() ? CHandoverServer::SyncEnd::Failed
                                         : CHandoverServer::SyncEnd::Done,
              commands_.LastSyncReport());
        // The report went to whoever asked; the window tells only of a book it could
        // not save.
        std::erase_if(outcome.messages, [](const platform::MessageBox& message) {
            return message.icon != platform::Icon::Stop;
        });
    }
    Apply(outcome);
}
