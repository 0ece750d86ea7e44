#include "DisplayWindowFixture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

namespace orvtest {

DisplayWindowFixture::DisplayWindowFixture(const QString& library) {
    // The profile file sits in the fixture's own temporary folder, so placement starts from a file
    // no earlier test wrote.
    profile = std::make_unique<CProfile>(folder.filePath(QStringLiteral("Orvanta.ini")));
    main.resize(kClientSize);
    nameList = new QWidget(&main);
    nameList->setGeometry(kNameList);
    groupSelector = new QWidget(&main);
    groupSelector->setGeometry(kGroupSelector);
    display = std::make_unique<CButtonDialog>(prompter, desktop, &main, QStringList{library});
    display->SetNeighbours(nameList, groupSelector);
    display->SetGroupName("Personal");
    display->SetStyle({0x000000, 0xFFFFFF, 0xFF0000}, QStringLiteral("DejaVu Sans"));
    main.show();
}

QPixmap DisplayWindowFixture::Select(const CEntry& entry) {
    display->SetEntry(entry);
    display->show();
    // Placement runs after show and reads the profile.
    display->Place(*profile);
    return Settle();
}

QPixmap DisplayWindowFixture::Settle() {
    // This first shot is only a fallback; every pass of the loop below replaces it.
    QPixmap shot = display->grab();
    // The picture is decoded on a worker thread; its arrival repaints the card.
    if (display->IsPicturePending() &&
        !QTest::qWaitFor([this] { return !display->IsPicturePending(); }, 10000))
        qWarning("The card's picture is still being decoded");
    // At most 5 grabs. The loop stops at the first grab that leaves the geometry unchanged,
    // otherwise the fifth shot is returned.
    for (int round = 0; round < 5; ++round) {
        const QRect before = display->geometry();
        shot = display->grab();
        if (display->geometry() == before)
            break;
    }
    return shot;
}

namespace {

void Send(QWidget& widget, QEvent::Type type, QPoint point, Qt::MouseButton button,
          Qt::MouseButtons buttons) {
    // Both the local point and its global mapping are given. sendEvent delivers the event
    // synchronously instead of posting it.
    QMouseEvent event(type, QPointF(point), QPointF(widget.mapToGlobal(point)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

} // namespace

void DisplayWindowFixture::Press(QPoint point, Qt::MouseButton button) {
    Send(*display, QEvent::MouseButtonPress, point, button, button);
}

void DisplayWindowFixture::MoveTo(QPoint point, Qt::MouseButtons buttons) {
    Send(*display, QEvent::MouseMove, point, Qt::NoButton, buttons);
}

void DisplayWindowFixture::Release(QPoint point) {
    // A release always reports the left button, with no buttons still held.
    Send(*display, QEvent::MouseButtonRelease, point, Qt::LeftButton, Qt::NoButton);
}

CEntry FullEntry() {
    CEntry entry;
    entry.SetFirstName("Ann");
    entry.SetLastName("Lee");
    entry.SetCompanyName("Acme Anvils");
    entry.SetWorkPhone("555-0100");
    entry.SetHomePhone("555-0199");
    entry.SetStreetAddress("12 Elm Street");
    entry.SetCity("Springfield");
    entry.SetState("IL");
    entry.SetZipCode("62704");
    entry.SetCountry("USA");
    entry.SetEmailAddress("ann@acme.example");
    entry.SetHomepage("www.acme.example");
    // The note contains a CR LF break and a long line.
    entry.SetNote("Call after five.\r\nPrefers e-mail for anything that can wait until the "
                  "next morning, and never on Sundays.");
    return entry;
}

} // namespace orvtest
