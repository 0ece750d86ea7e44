#pragma once

#include "FakeClipboard.h"
#include "FakeDesktop.h"
#include "FakePrintDevice.h"
#include "FakePrompter.h"
#include "FakeTray.h"
#include "TestFiles.h"
#include "app/MainDlg.h"
#include "app/NameListBox.h"
#include "controls/CommandIds.h"
#include "controls/ControlId.h"
#include "settings/Profile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace orvtest {

// A main window started in a folder of its own, with its own settings folder.
struct Session {
    QTemporaryDir folder;
    QTemporaryDir config;
    FakePrompter prompter;
    FakeDesktop desktop;
    // Without a notification area unless a test gives it one.
    FakeTray tray;
    FakePrintDevice printer;
    FakeClipboard clipboard;
    // Before the window, which writes its state into it as it goes.
    std::unique_ptr<CProfile> profile;
    std::unique_ptr<CMainDlg> window;

    explicit Session(const QString& dataFile = {}) {
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        if (!dataFile.isEmpty())
            QFile::copy(DataPath(dataFile), Path());
        QFile::setPermissions(Path(), QFile::ReadOwner | QFile::WriteOwner);
    }
    QString Path() const { return folder.filePath("data.dat"); }

    // The window as the program makes it, before its start-up.
    CMainDlg& Create() {
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        profile = std::make_unique<CProfile>();
        window = std::make_unique<CMainDlg>(prompter, desktop, *profile);
        window->SetTray(tray);
        window->SetPrintDevice(&printer);
        window->SetClipboard(clipboard);
        return *window;
    }
    CMainDlg& Start() {
        Create();
        window->OnInitDialog(folder.path());
        window->ShowAtStart();
        return *window;
    }
    // Ends the window the way the program does, keeping the settings folder.
    void Close() {
        window.reset();
        profile.reset();
    }

    CNameListBox& List() const {
        return *static_cast<CNameListBox*>(window->Control(cmd::NameList));
    }
    // Selects the list line that starts with text and shows its entry, as a click does.
    void SelectName(const QString& text) {
        const int row = List().Model().FindPrefix(text.toUpper());
        QVERIFY(row >= 0);
        List().SelectRow(row);
        window->OnSelectionChanged();
    }
    QStringList Names() const {
        QStringList names;
        for (int row = 0; row < List().Model().Count(); ++row)
            names << List().Model().Text(row);
        return names;
    }
    QString Label() const {
        return static_cast<QLabel*>(window->Control(cmd::LabelNameList))->text();
    }
    QComboBox& Groups() const {
        return *static_cast<QComboBox*>(window->Control(cmd::GroupSelector));
    }
};

// Answers the next modal dialog (known by its number or its caption): fills boxes,
// presses a button. If it never comes, whatever modal window is open is closed so
// that the test fails instead of hanging.
inline void AnswerDialog(const QString& dialog, QList<QPair<int, QString>> boxes, int button) {
    auto attempt = std::make_shared<std::function<void(int)>>();
    *attempt = [=](int triesLeft) {
        QWidget* modal = QApplication::activeModalWidget();
        const bool found =
            modal != nullptr && (modal->objectName() == dialog || modal->windowTitle() == dialog);
        if (!found) {
            if (triesLeft > 0) {
                QTimer::singleShot(10, [attempt, triesLeft] { (*attempt)(triesLeft - 1); });
            } else if (auto* other = qobject_cast<QDialog*>(modal)) {
                other->reject();
            }
            return;
        }
        for (const auto& [id, text] : boxes)
            controls::FindControl<QLineEdit>(*modal, id)->setText(text);
        controls::FindControl<QAbstractButton>(*modal, button)->click();
    };
    QTimer::singleShot(0, [attempt] { (*attempt)(500); });
}

} // namespace orvtest
