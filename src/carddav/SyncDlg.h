#pragma once

#include "BackgroundSync.h"

#include <QDialog>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;

namespace carddav {

// Sync Now while it runs: the sync works on a thread of its own, this window says
// where it is and lets the user stop it. It closes by itself once the sync has ended,
// gone through or not, with the results for the book to apply. Being modal, it keeps
// the groups as the sync found them.
class CSyncDlg final : public QDialog {
    Q_OBJECT

public:
    static constexpr int kIdDialog = 320;
    static constexpr int kIdStatus = 1301;
    static constexpr int kIdProgress = 1302;
    static constexpr int kIdCancel = 2;

    // secrets gives the account's password, on the sync's thread.
    CSyncDlg(CSyncPlan plan, platform::SecretStore* secrets, QWidget* parent = nullptr);

    CBackgroundSync& Sync() { return sync_; }
    const CSyncPlan& Plan() const { return sync_.Plan(); }
    // Once the dialog has closed: one result per group that ran.
    const std::vector<CGroupSyncResult>& Results() const { return sync_.Results(); }

    // Escape and the close button stop the sync; the window closes when it has.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Show(const CSyncProgress& progress);

    CSyncPlan plan_;
    platform::SecretStore* secrets_;
    CBackgroundSync sync_;
    bool started_ = false;

    QLabel* status_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace carddav
