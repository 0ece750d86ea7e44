#pragma once

#include "GroupSync.h"
#include "SyncResult.h"

#include <QDialog>
#include <memory>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QThread;

namespace carddav {

struct CSyncProgress;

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

    explicit CSyncDlg(CSyncPlan plan, QWidget* parent = nullptr);
    ~CSyncDlg() override;

    // For tests: how long the server may stay silent, and a call before each request.
    void SetTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }
    void SetBeforeStep(CGroupSync::Hook hook) { beforeStep_ = std::move(hook); }

    const CSyncPlan& Plan() const { return plan_; }
    // Once the dialog has closed: one result per group that ran.
    std::vector<CGroupSyncResult>& Results() { return results_; }
    bool IsRunning() const { return thread_ != nullptr; }

    // Escape and the close button stop the sync; the window closes when it has.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct CWork;

    void Start();
    void Show(const CSyncProgress& progress);
    void Finished();

    CSyncPlan plan_;
    std::chrono::milliseconds timeout_;
    CGroupSync::Hook beforeStep_;
    std::vector<CGroupSyncResult> results_;
    std::shared_ptr<CWork> work_;
    std::unique_ptr<QThread> thread_;
    bool started_ = false;

    QLabel* status_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace carddav
