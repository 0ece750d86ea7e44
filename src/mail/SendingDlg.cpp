#include "mail/SendingDlg.h"

#include "controls/ControlId.h"
#include "mail/ComposeTexts.h"
#include "mail/SendProgress.h"
#include "platform/Prompter.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

// The window's side of the SMTP client's progress: called on the sending thread, it
// hands the texts to the window's thread and reads the flag that Cancel clears.
class CSendingDlg::Progress final : public CSendProgress {
public:
    explicit Progress(CSendingDlg& window) : window_(window) {}

    void SetStatus(const std::string& text) override {
        QMetaObject::invokeMethod(
            &window_, [w = &window_, text] { w->status_->setText(w->codec_.ToUi(text)); },
            Qt::QueuedConnection);
    }
    void SetPosition(int percent) override {
        QMetaObject::invokeMethod(
            &window_, [w = &window_, percent] { w->bar_->setValue(percent); },
            Qt::QueuedConnection);
    }
    bool KeepGoing() const override { return window_.KeepGoing(); }

private:
    CSendingDlg& window_;
};

CSendingDlg::CSendingDlg(CSendRequest request, platform::Prompter& prompter, CodePage page,
                         QWidget* owner)
    : QDialog(owner), request_(std::move(request)), prompter_(prompter), codec_(page) {
    controls::Named(this, kIdDialog);
    setModal(true);
    if (!request_.eachTo.empty())
        setWindowTitle(QStringLiteral("Send to each of %1 recipients").arg(request_.eachTo.size()));
    else
        setWindowTitle(QStringLiteral("Send to ") +
                       codec_.ToUi(request_.to.empty() ? request_.bcc : request_.to));

    status_ = controls::Named(new QLabel(this), kIdStatus);
    status_->setMinimumWidth(320);
    // "Sending message 2 of 40 to Ann Smith <ann@example.org>..." is read whole.
    status_->setWordWrap(true);
    bar_ = controls::Named(new QProgressBar(this), kIdProgress);
    bar_->setRange(0, 100);
    bar_->setValue(0);
    bar_->setTextVisible(false);
    cancel_ = controls::Named(new QPushButton(QStringLiteral("&Cancel"), this), kIdCancel);
    connect(cancel_, &QPushButton::clicked, this, &CSendingDlg::OnCancel);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(status_);
    layout->addWidget(bar_);
    layout->addLayout(buttons);

    timer_ = controls::Named(new QTimer(this), kIdTimer);
    timer_->setInterval(kTimerMillis);
    connect(timer_, &QTimer::timeout, this, &CSendingDlg::OnTimer);
}

CSendingDlg::~CSendingDlg() {
    // Normally the thread has finished long ago. If the window goes away early (the
    // program ends), stop the thread and let go of any message it waits on.
    keepGoing_.store(0, std::memory_order_release);
    {
        std::lock_guard lock(messageMutex_);
        closing_ = true;
    }
    messageRead_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void CSendingDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (thread_.joinable() || Finished())
        return;
    keepGoing_.store(1, std::memory_order_release);
    finished_.store(0, std::memory_order_release);
    thread_ = std::thread(&CSendingDlg::SendingThread, this);
    timer_->start();
}

void CSendingDlg::SendingThread() {
    Progress progress(*this);
    // Throws nothing: whatever goes wrong inside, memory running out included, comes
    // back as a message and a failed send, not as the end of the program.
    result_ = SendMail(
        request_, progress, [this](const std::string& text) { TellFromThread(text); }, secrets_);
    const SendOutcome outcome = result_.outcome;
    // Success before Finished: the timer reads them the other way round.
    cancelled_.store(outcome == SendOutcome::Cancelled ? 1 : 0, std::memory_order_release);
    success_.store(outcome == SendOutcome::Sent ? 1 : 0, std::memory_order_release);
    finished_.store(1, std::memory_order_release);
}

void CSendingDlg::OnTimer() {
    if (!Finished())
        return;
    timer_->stop();
    if (thread_.joinable())
        thread_.join();
    done(Succeeded() ? QDialog::Accepted : QDialog::Rejected);
}

void CSendingDlg::OnCancel() {
    keepGoing_.store(0, std::memory_order_release);
}

// Escape and the close box cannot end the window under the thread; they ask it to
// stop, as Cancel does.
void CSendingDlg::reject() {
    OnCancel();
}

void CSendingDlg::closeEvent(QCloseEvent* event) {
    event->ignore();
    OnCancel();
}

bool CSendingDlg::MessageWaiting() {
    std::lock_guard lock(messageMutex_);
    return messagePending_;
}

void CSendingDlg::TellFromThread(const std::string& text) {
    std::unique_lock lock(messageMutex_);
    if (closing_)
        return;
    messagePending_ = true;
    QMetaObject::invokeMethod(
        this, [this, text] { ShowMessage(text); }, Qt::QueuedConnection);
    messageRead_.wait(lock, [this] { return !messagePending_ || closing_; });
}

void CSendingDlg::ShowMessage(const std::string& text) {
    platform::MessageBox box;
    box.text = codec_.ToUi(text);
    box.caption = QString::fromUtf8(composetext::kProgramName.data(),
                                    qsizetype(composetext::kProgramName.size()));
    box.icon = platform::Icon::None;
    box.buttons = platform::Buttons::Ok;
    prompter_.Message(box);
    {
        std::lock_guard lock(messageMutex_);
        messagePending_ = false;
    }
    messageRead_.notify_all();
}
