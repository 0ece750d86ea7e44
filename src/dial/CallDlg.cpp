/*
 * The modal call dialog. It lists the entry's numbers, builds a dial string from the chosen number
 * and the tone/pulse, outside-line and call-waiting settings, and hands it to the line session.
 * The buttons switch between two states: ShowIdle (Dial and Cancel) and ShowCalling (Talk now and
 * Hang up). reject and closeEvent test whether Cancel is enabled to keep the dialog open during a
 * call. The outside-line number and its tick are kept in the profile; the call-waiting tick is
 * not.
 */
#include "dial/CallDlg.h"

#include "controls/ControlId.h"
#include "platform/Desktop.h"
#include "platform/Prompter.h"
#include "settings/Profile.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString kOutside = QStringLiteral("Outside");
const QString kOutsideTick = QStringLiteral("OutsideTick");

// InvalidAddress gets a plain explanation. Any other result is shown as eight hex digits of its
// unsigned value, so -5 reads as fffffffb.
QString RefusalText(int result) {
    if (result == line_error::InvalidAddress)
        return QStringLiteral("The modem cannot dial this number: it holds characters that are "
                              "not digits or dialling marks.");
    return QStringLiteral("The call could not be placed (line service error 0x%1).")
        .arg(quint32(result), 8, 16, QLatin1Char('0'));
}

} // namespace

CCallDlg::CCallDlg(const CEntry& entry, const CFieldLabels& labels, const TextCodec& codec,
                   CProfile& profile, platform::Prompter& prompter, platform::Desktop& desktop,
                   CLineLibrary& library, const CLineOptions& options, QWidget* parent)
    : QDialog(parent), entry_(entry), labels_(labels), codec_(codec), profile_(profile),
      prompter_(prompter), desktop_(desktop), session_(library, prompter, options),
      items_(dial::NumberItems(entry, labels)) {
    controls::Named(this, kIdDialog);
    setWindowTitle(QStringLiteral("Make a call"));
    setModal(true);
    CreateControls();

    // Once a call is torn down, a late word of the service about it would hide how it
    // ended; the line shows the session again from the next Dial.
    session_.onStatus = [this](const QString& text) {
        if (!callOver_)
            ShowStatus(text);
    };
    // A call the line ended by itself (busy, no answer) leaves nothing to hang up.
    session_.onCallEnded = [this] {
        ShowIdle();
        callOver_ = true;
    };

    name_->setText(codec_.ToUi(dial::CallName(entry_)));
    for (const dial::NumberItem& item : items_)
        numbers_->addItem(codec_.ToUi(item.text));
    // With no numbers, -1 leaves the box empty, and OnDial and OnPhoneApp then return early.
    numbers_->setCurrentIndex(items_.empty() ? -1 : 0);
    tone_->setChecked(true);
    // When the profile holds no value, the outside line defaults to 1 and its tick to off.
    outsideLine_ = profile_.ReadInt(kOutside, 1);
    codes_->addItems(dial::CallWaitingCodes());
    // No code is selected at first, so a ticked call-waiting box sends nothing until the user
    // picks a code.
    codes_->setCurrentIndex(-1);
    outside_->setEnabled(false);
    codes_->setEnabled(false);
    // Only a stored value of exactly 1 enables the outside field. Call waiting always starts
    // unticked, with its codes disabled.
    if (profile_.ReadInt(kOutsideTick, 0) == 1) {
        outside_->setEnabled(true);
        outsideFlag_ = true;
    }
    outsideTick_->setChecked(outsideFlag_);
    outside_->setText(QString::number(outsideLine_));
    ShowIdle();
    CheckLines();
}

CCallDlg::~CCallDlg() = default;

void CCallDlg::CreateControls() {
    const auto label = [this](const QString& text) { return new QLabel(text, this); };
    name_ = controls::Named(new QLabel(this), kIdName);
    numbers_ = controls::Named(new QComboBox(this), kIdNumbers);
    numbers_->setMinimumWidth(220);

    auto* mode = new QGroupBox(this);
    tone_ = controls::Named(new QRadioButton(QStringLiteral("&Tone Dial"), mode), kIdTone);
    pulse_ = controls::Named(new QRadioButton(QStringLiteral("&Pulse Dial"), mode), kIdPulse);
    auto* modeLayout = new QHBoxLayout(mode);
    modeLayout->addWidget(tone_);
    modeLayout->addWidget(pulse_);
    // dialMode_ changes only through these clicks; the initial setChecked(true) on tone_ emits no
    // clicked signal.
    connect(tone_, &QRadioButton::clicked, this, [this] { dialMode_ = 'T'; });
    connect(pulse_, &QRadioButton::clicked, this, [this] { dialMode_ = 'P'; });

    outsideTick_ = controls::Named(
        new QCheckBox(QStringLiteral("To call outside line, dial:"), this), kIdOutsideTick);
    outside_ = controls::Named(new QLineEdit(this), kIdOutside);
    outside_->setMaximumWidth(60);
    waitingTick_ = controls::Named(
        new QCheckBox(QStringLiteral("To disable call waiting, dial:"), this), kIdWaitingTick);
    codes_ = controls::Named(new QComboBox(this), kIdWaitingCodes);
    codes_->setEditable(true);
    // The box can be typed in, but NoInsert keeps typed text out of the list. OnDial's test for a
    // chosen item depends on this.
    codes_->setInsertPolicy(QComboBox::NoInsert);
    codes_->setMaximumWidth(90);
    connect(outsideTick_, &QCheckBox::clicked, this, [this] { OnOutsideTick(); });
    connect(waitingTick_, &QCheckBox::clicked, this, [this] { OnWaitingTick(); });

    status_ = controls::Named(new QLabel(this), kIdStatus);
    status_->setWordWrap(true);
    status_->setFrameShape(QFrame::StyledPanel);
    // Leaves room for two lines of status plus the panel frame.
    status_->setMinimumHeight(status_->fontMetrics().lineSpacing() * 2 + 6);
    phoneApp_ =
        controls::Named(new QPushButton(QStringLiteral("Use a &Phone App..."), this), kIdPhoneApp);
    // autoDefault is off on every button, so Enter triggers only Cancel, the one default button.
    phoneApp_->setAutoDefault(false);
    phoneApp_->hide();
    connect(phoneApp_, &QPushButton::clicked, this, [this] { OnPhoneApp(); });

    const auto button = [this](int id, const QString& text) {
        auto* made = controls::Named(new QPushButton(text, this), id);
        made->setAutoDefault(false);
        return made;
    };
    dial_ = button(kIdDial, QStringLiteral("&Dial"));
    talkNow_ = button(kIdTalkNow, QStringLiteral("T&alk now"));
    hangUp_ = button(kIdHangUp, QStringLiteral("&Hang up"));
    cancel_ = button(kIdCancel, QStringLiteral("&Cancel"));
    cancel_->setDefault(true);
    connect(dial_, &QPushButton::clicked, this, [this] { OnDial(); });
    connect(talkNow_, &QPushButton::clicked, this, [this] { OnTalkNow(); });
    connect(hangUp_, &QPushButton::clicked, this, [this] { OnHangUp(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });

    auto* grid = new QGridLayout;
    grid->addWidget(label(QStringLiteral("Dial to")), 0, 0);
    grid->addWidget(name_, 0, 1, 1, 2);
    grid->addWidget(label(QStringLiteral("At")), 1, 0);
    grid->addWidget(numbers_, 1, 1, 1, 2);
    grid->addWidget(mode, 2, 0, 1, 3);
    grid->addWidget(outsideTick_, 3, 0, 1, 2);
    grid->addWidget(outside_, 3, 2);
    grid->addWidget(waitingTick_, 4, 0, 1, 2);
    grid->addWidget(codes_, 4, 2);
    grid->setColumnStretch(1, 1);

    auto* steps = new QVBoxLayout;
    steps->addWidget(label(QStringLiteral("Press \"Dial\" button to dial out.")));
    steps->addWidget(label(QStringLiteral("Pick up the phone and")));
    steps->addWidget(label(QStringLiteral("press \"Talk Now\" button to talk.")));

    auto* buttons = new QVBoxLayout;
    for (QPushButton* each : {dial_, talkNow_, hangUp_, cancel_})
        buttons->addWidget(each);
    buttons->addStretch(1);

    auto* left = new QVBoxLayout;
    left->addLayout(grid);
    left->addLayout(steps);
    left->addWidget(status_);
    left->addWidget(phoneApp_, 0, Qt::AlignLeft);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);
    // SetFixedSize fixes the dialog at its layout's size hint, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CCallDlg::CheckLines() {
    std::uint32_t lines = 0;
    // A negative result is reported as the line service failing to load, and zero lines as no
    // modem. Either way Dial is disabled.
    const LineResult started = session_.StartService(&lines);
    if (started >= 0 && lines > 0)
        return;
    ShowStatus(started < 0
                   ? QStringLiteral("No call can be placed from here: the line service %1 "
                                    "could not be loaded.")
                         .arg(QString::fromLatin1(CLineLibrary::kFileName))
                   : QStringLiteral("No modem was found. Connect a modem, or hand the number "
                                    "to a phone application."));
    dial_->setEnabled(false);
    // The phone-app button appears only when there is a number to hand over.
    phoneApp_->setVisible(!items_.empty());
}

void CCallDlg::ShowStatus(const QString& text) {
    status_->setText(text);
}

void CCallDlg::ShowIdle() {
    talkNow_->setEnabled(false);
    hangUp_->setEnabled(false);
    dial_->setEnabled(true);
    cancel_->setEnabled(true);
}

void CCallDlg::ShowCalling() {
    cancel_->setEnabled(false);
    talkNow_->setEnabled(true);
    talkNow_->setFocus();
    hangUp_->setEnabled(true);
    dial_->setEnabled(false);
}

void CCallDlg::OnOutsideTick() {
    // The handler flips its own flag instead of reading the box, then sets the box to match. The
    // constructor puts the two in step, and the new state is written to the profile at once.
    outsideFlag_ = !outsideFlag_;
    outside_->setEnabled(outsideFlag_);
    outsideTick_->setChecked(outsideFlag_);
    profile_.WriteInt(kOutsideTick, outsideFlag_ ? 1 : 0);
}

void CCallDlg::OnWaitingTick() {
    waitingFlag_ = !waitingFlag_;
    codes_->setEnabled(waitingFlag_);
    // This flag is not stored, so call waiting starts off each time the dialog opens.
    waitingTick_->setChecked(waitingFlag_);
}

void CCallDlg::OnDial() {
    callOver_ = false;
    bool whole = false;
    // Example: " 9 " trims to "9" and is used, while "9a" fails, shows the warning, and dialling
    // goes on with the previous number.
    const int typed = outside_->text().trimmed().toInt(&whole);
    if (whole) {
        outsideLine_ = typed;
    } else {
        // The number in use before stays, and dialling goes on.
        platform::Tell(prompter_, QStringLiteral("Please enter an integer."),
                       QStringLiteral("Orvanta"), platform::Icon::Warning);
    }
    QString code;
    // Only a code chosen from the list counts, not one typed over it.
    const int chosen = codes_->currentIndex();
    // currentText equals the chosen item's text only if the user has not edited it; any text typed
    // over it sends no code.
    if (waitingFlag_ && chosen >= 0 && codes_->currentText() == codes_->itemText(chosen))
        code = codes_->itemText(chosen);
    const std::optional<int> outside =
        outsideFlag_ ? std::optional<int>(outsideLine_) : std::nullopt;

    session_.BindWindow(this);
    const int item = numbers_->currentIndex();
    // With no number chosen, the method returns after binding the window, without a status or a
    // state change.
    if (item < 0 || item >= int(items_.size()))
        return;
    const std::string number(entry_.Get(items_[size_t(item)].field));
    // A negative value means no call was placed. -1 adds no text here; any other negative value is
    // described by RefusalText.
    const int placed = session_.PlaceCall(dial::DialString(dialMode_, code, outside, number));
    if (placed < 0) {
        // Only a call the service took is a call: the dialog stays ready to dial.
        if (placed != -1)
            ShowStatus(RefusalText(placed));
        return;
    }
    ShowCalling();
    // The outside-line number is saved only once a call has been placed, so a refused dial leaves
    // the stored number unchanged.
    profile_.WriteInt(kOutside, outsideLine_);
}

void CCallDlg::OnHangUp() {
    session_.EndCall();
    ShowIdle();
    // From here, status reports are ignored until the next OnDial clears the flag.
    callOver_ = true;
}

void CCallDlg::OnTalkNow() {
    session_.EndCall();
    ShowIdle();
    callOver_ = true;
    // Talk now ends the line's part of the call, as the dialog's steps tell the user to pick up
    // the phone first, and closes the dialog as accepted.
    accept();
}

void CCallDlg::OnPhoneApp() {
    const int item = numbers_->currentIndex();
    if (item < 0 || item >= int(items_.size()))
        return;
    // Uses the raw field, not the dial string, so no mode, outside-line number or waiting code
    // reaches the phone application.
    const QUrl url = dial::TelUrl(std::string(entry_.Get(items_[size_t(item)].field)));
    if (url.isValid() && desktop_.OpenUrl(url))
        ShowStatus(QStringLiteral("The number was handed to the phone application."));
    else
        ShowStatus(QStringLiteral("No phone application took the number."));
}

// Both the Cancel button and Escape end up here. Cancel is disabled only by ShowCalling, so a
// disabled Cancel means a call is up.
void CCallDlg::reject() {
    // While a call is up only Hang up or Talk now end it.
    if (!cancel_->isEnabled())
        return;
    QDialog::reject();
}

void CCallDlg::closeEvent(QCloseEvent* event) {
    // The same guard as reject: the window's close request is ignored while a call is up.
    if (!cancel_->isEnabled()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
