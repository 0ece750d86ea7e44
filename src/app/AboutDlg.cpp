/*
 * Builds the About dialog: a picture on the left, and beside it a bold version line over a link
 * whose target is read from a per-user settings key, with a feedback button and an OK button
 * below. The dialog is then fixed at its natural size. The feedback button starts disabled.
 * SetFeedbackHandler stores the action the button's click runs and enables the button only for a
 * non-empty action.
 */
#include "app/AboutDlg.h"

#include "controls/Artwork.h"
#include "controls/ControlId.h"
#include "controls/LinkStatic.h"
#include "settings/SettingsKey.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QString CAboutDlg::HomePage() {
    // A setting, so that a packager can point it elsewhere.
    QString address = QStringLiteral("https://orvanta.org");
    // If the key cannot be opened, the built-in address is returned unchanged.
    CSettingsKey key;
    if (key.Open(CSettingsKey::CurrentUser, kOrvantaKey) == CSettingsKey::Success)
        key.ReadString(QStringLiteral("Home Page"), address);
    return address;
}

CAboutDlg::CAboutDlg(platform::Prompter& prompter, platform::Desktop& desktop, QWidget* parent)
    : QDialog(parent) {
    controls::Named(this, kIdDialog);
    setWindowTitle(QStringLiteral("About Orvanta"));

    auto* picture = controls::Named(new QLabel(this), kIdPicture);
    picture->setPixmap(artwork::AboutPicture());

    auto* version = new QLabel(QStringLiteral("Orvanta Version 3.53"), this);
    version->setObjectName(QStringLiteral("version"));
    QFont bold = version->font();
    bold.setBold(true);
    version->setFont(bold);

    auto* link = controls::Named(new CLinkStatic(desktop, prompter, this), kIdHomePage);
    link->SetLinkTarget(HomePage());
    link->SetLinkColours(0xFF0000, 0x00FF00, 0x00FF00);
    link->SetUnderlined(true);

    auto* feedback = controls::Named(
        new QPushButton(QStringLiteral("&Email me bugs or suggestions..."), this), kIdFeedback);
    feedback->setEnabled(false);
    // Kept so that SetFeedbackHandler, called after construction, can enable or disable the
    // button.
    feedback_ = feedback;
    // The handler is read when the button is clicked, not when it is connected, so a handler set
    // later is the one that runs, and an empty one does nothing.
    connect(feedback, &QPushButton::clicked, this, [this] {
        if (feedbackHandler_)
            feedbackHandler_();
    });
    auto* ok = controls::Named(new QPushButton(QStringLiteral("&Ok"), this), kIdOk);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    texts->addWidget(version);
    texts->addWidget(link);
    texts->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(feedback);
    buttons->addStretch();
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // Taken after every layout is filled, so the fixed size fits all the contents and the dialog
    // cannot be resized.
    setFixedSize(sizeHint());
}

void CAboutDlg::SetFeedbackHandler(std::function<void()> handler) {
    feedbackHandler_ = std::move(handler);
    // An empty function disables the button again.
    feedback_->setEnabled(bool(feedbackHandler_));
}
