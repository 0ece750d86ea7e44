#pragma once

#include "mail/SendJob.h"
#include "store/TextCodec.h"

#include <QDialog>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace platform {
class Prompter;
class SecretStore;
} // namespace platform

// The window that shows one delivery while its own thread performs it. Run it with
// exec(): it ends with Accepted when the message went out, with Rejected when it
// failed or the user cancelled it (Cancelled() tells which). Only its timer ends it, and only once
// the thread has finished, so nothing the thread uses goes away under it.
class CSendingDlg final : public QDialog {
    Q_OBJECT

public:
    static constexpr int kTimerMillis = 500;

    static constexpr int kIdDialog = 144;
    static constexpr int kIdStatus = 1038;
    static constexpr int kIdProgress = 1037;
    static constexpr int kIdCancel = 1098;
    static constexpr int kIdTimer = 1;

    CSendingDlg(CSendRequest request, platform::Prompter& prompter, CodePage page,
                QWidget* owner = nullptr);
    ~CSendingDlg() override;

    // The flags the thread sets at its end, read as the timer reads them.
    bool Finished() const { return finished_.load(std::memory_order_acquire) != 0; }
    bool Succeeded() const { return success_.load(std::memory_order_acquire) != 0; }
    bool KeepGoing() const { return keepGoing_.load(std::memory_order_acquire) != 0; }
    // True once the thread has ended a send that the user cancelled.
    bool Cancelled() const { return cancelled_.load(std::memory_order_acquire) != 0; }
    // True while the thread waits for a message it has to say to be shown.
    bool MessageWaiting();
    // How the send ended, what went and what did not; read it once Finished.
    const CSendResult& Result() const { return result_; }

    // Where the thread reads a login's password; set before the window is shown.
    void SetSecretStore(platform::SecretStore* secrets) { secrets_ = secrets; }

    // The Cancel button: asks the thread to stop; the window stays until it has.
    void OnCancel();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    class Progress;

    void SendingThread();
    void OnTimer();
    // From the thread: shows the message on the window's thread and waits for it.
    void TellFromThread(const std::string& text);
    void ShowMessage(const std::string& text);

    const CSendRequest request_;
    platform::Prompter& prompter_;
    platform::SecretStore* secrets_ = nullptr;
    // Written by the thread before it sets Finished.
    CSendResult result_;
    const TextCodec codec_;

    QLabel* status_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QTimer* timer_ = nullptr;

    std::atomic<int> keepGoing_{1};
    std::atomic<int> finished_{0};
    std::atomic<int> success_{0};
    std::atomic<int> cancelled_{0};
    std::thread thread_;

    // A message the thread waits on; the window answers it or, going away, drops it.
    std::mutex messageMutex_;
    std::condition_variable messageRead_;
    bool messagePending_ = false;
    bool closing_ = false;
};
