#pragma once

#include "editor/EntryForm.h"

#include <QDialog>

class CAddPP1;
class CAddPP2;
class QPushButton;
class QTabWidget;

namespace platform {
class Prompter;
}

// The entry editor: a modal two-page dialog over one entry the caller owns. It does
// not know whether it adds or edits. exec() == Accepted: the entry holds the edited
// texts (Group Name untouched). Rejected: the entry is exactly as it was handed in.
class CAddPS final : public QDialog {
    Q_OBJECT

public:
    static constexpr int kIdOk = 1;
    static constexpr int kIdCancel = 2;

    CAddPS(CEntry& entry, const CFieldLabels& labels, const TextCodec& codec,
           platform::Prompter& prompter, QWidget* parent = nullptr);

    CAddPP1& InformationPage() const { return *page1_; }
    CAddPP2& NotePage() const { return *page2_; }
    QTabWidget& Tabs() const { return *tabs_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }
    bool NotePageShown() const { return noteShown_; }

    // OK: refused, with a message, while the e-mail address is not acceptable.
    void accept() override;
    // Cancel or Escape: after changes, asks before they are thrown away.
    void reject() override;

private:
    void UpdateOk();
    // When the code page cannot hold some typed characters, asks whether to store
    // them as '?'; false keeps the editor open.
    bool AcceptUnstorable();
    void OnPageChanged(int index);

    CEntry& entry_;
    const TextCodec codec_;
    platform::Prompter& prompter_;
    CEntryForm form_;
    // The boxes as they were filled, to tell a change from none.
    CEntryForm shown_;
    bool noteShown_ = false;
    QTabWidget* tabs_ = nullptr;
    CAddPP1* page1_ = nullptr;
    CAddPP2* page2_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};
