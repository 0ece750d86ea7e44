#pragma once

#include "dial/CallPlan.h"
#include "dial/DialSession.h"
#include "store/Entry.h"
#include "store/FieldLabels.h"
#include "store/TextCodec.h"

#include <QDialog>
#include <vector>

class CProfile;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace platform {
class Desktop;
class Prompter;
} // namespace platform

// "Make a call": the user picks one of the entry's numbers, tone or pulse, an
// outside-line number and a call-waiting code, and presses Dial; once the handset is
// picked up, Talk now releases the modem and closes the dialog. Without a modem the
// status line says so and the number can go to the desktop's phone application.
class CCallDlg final : public QDialog {
    Q_OBJECT

public:
    static constexpr int kIdDialog = 136;
    static constexpr int kIdName = 1036;
    static constexpr int kIdNumbers = 1100;
    static constexpr int kIdTone = 1104;
    static constexpr int kIdPulse = 1105;
    static constexpr int kIdOutsideTick = 1091;
    static constexpr int kIdOutside = 1127;
    static constexpr int kIdWaitingTick = 1125;
    static constexpr int kIdWaitingCodes = 1126;
    static constexpr int kIdDial = 1030;
    static constexpr int kIdTalkNow = 1031;
    static constexpr int kIdHangUp = 1029;
    static constexpr int kIdCancel = 2;
    // Ours: the session's last report, and the hand-over to a phone application.
    static constexpr int kIdStatus = 1128;
    static constexpr int kIdPhoneApp = 1129;

    // The profile holds "Outside" and "OutsideTick" and must outlive the dialog.
    CCallDlg(const CEntry& entry, const CFieldLabels& labels, const TextCodec& codec,
             CProfile& profile, platform::Prompter& prompter, platform::Desktop& desktop,
             CLineLibrary& library, const CLineOptions& options, QWidget* parent = nullptr);
    ~CCallDlg() override;

    CDialSession& Session() { return session_; }

    void OnDial();
    void OnHangUp();
    void OnTalkNow();
    void OnPhoneApp();

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    void OnOutsideTick();
    void OnWaitingTick();
    // Dial, Cancel enabled; Talk now, Hang up not.
    void ShowIdle();
    void ShowCalling();
    void ShowStatus(const QString& text);
    // Looks for a line when the dialog opens; without one, says so and offers the
    // phone application.
    void CheckLines();

    const CEntry entry_;
    const CFieldLabels labels_;
    const TextCodec codec_;
    CProfile& profile_;
    platform::Prompter& prompter_;
    platform::Desktop& desktop_;
    CDialSession session_;
    std::vector<dial::NumberItem> items_;
    char dialMode_ = 'T';
    int outsideLine_ = 1;
    bool outsideFlag_ = false;
    bool waitingFlag_ = false;
    bool callOver_ = false;

    QLabel* name_ = nullptr;
    QComboBox* numbers_ = nullptr;
    QRadioButton* tone_ = nullptr;
    QRadioButton* pulse_ = nullptr;
    QCheckBox* outsideTick_ = nullptr;
    QLineEdit* outside_ = nullptr;
    QCheckBox* waitingTick_ = nullptr;
    QComboBox* codes_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* phoneApp_ = nullptr;
    QPushButton* dial_ = nullptr;
    QPushButton* talkNow_ = nullptr;
    QPushButton* hangUp_ = nullptr;
    QPushButton* cancel_ = nullptr;
};
