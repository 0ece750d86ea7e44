#include "app/MainDlg.h"
#include "carddav/AccountDlg.h"
#include "carddav/SyncDlg.h"
#include "platform/KeychainSecretStore.h"

// Sync Account: the CardDAV account and the address book the current group syncs with.
// Sync Now: every group tied to an address book synced with it.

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
}

void CMainDlg::OnSyncNow() {
    SyncSelection();
    carddav::CSyncPlan plan;
    if (!Apply(commands_.BeginSync(Secrets(), plan)))
        return;
    carddav::CSyncDlg progress(std::move(plan), this);
    progress.exec();
    Apply(commands_.FinishSync(progress.Plan(), progress.Results()));
}
