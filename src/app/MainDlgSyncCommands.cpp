#include "app/MainDlg.h"
#include "carddav/AccountDlg.h"
#include "platform/KeychainSecretStore.h"

// Sync Account: the CardDAV account and the address book the current group syncs with.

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
