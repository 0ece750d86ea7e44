#pragma once

#include "platform/WorkProgress.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

namespace platform {

enum class Icon { None, Information, Question, Warning, Stop };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };

// A message box as the program asks for it; also what the test fake records.
struct MessageBox {
    QString text;
    QString caption;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
};

struct FileDialogRequest {
    QString caption;
    QString directory;
    QString fileName;      // preselected name
    QStringList filters;   // "Text files (*.txt)", ...
    QString defaultSuffix; // added to a typed name without one, before any overwrite question
    // False: a save dialog does not ask whether to replace a file that is there, as
    // the caller asks itself once it has looked at the choice.
    bool confirmOverwrite = true;
};

// A file chosen in a save dialog with several filters, and the filter active when the
// user pressed the button (0-based, in the request's order).
struct FileChoice {
    QString path;
    int filter = 0;
};

// Every message box and common dialog of the program goes through this seam, so
// that windows can be driven headlessly and their messages read back.
class Prompter {
public:
    virtual ~Prompter() = default;

    virtual Answer Message(const MessageBox& box) = 0;
    // Empty result: the user cancelled.
    virtual std::optional<QString> OpenFileName(const FileDialogRequest& request) = 0;
    virtual std::optional<QStringList> OpenFileNames(const FileDialogRequest& request) = 0;
    virtual std::optional<QString> SaveFileName(const FileDialogRequest& request) = 0;
    // The same, also telling which filter was chosen; a prompter that offers no choice
    // of filter gives the first.
    virtual std::optional<FileChoice> SaveFileChoice(const FileDialogRequest& request);
    // Colours are 0x00BBGGRR.
    virtual std::optional<std::uint32_t> ChooseColor(std::uint32_t initial) = 0;

    // Runs work, which may take long, on a worker thread; while it runs, the user sees
    // caption and text with how far it got and may cancel it. False when cancelled.
    // The work must touch nothing the window's thread may change meanwhile. This one
    // runs it at once on the calling thread, never cancelled.
    virtual bool RunWork(const QString& caption, const QString& text,
                         const std::function<void(WorkProgress&)>& work);

    // Ends the process with the given exit code. Never returns: the real prompter
    // exits, the test fake throws FatalExit.
    [[noreturn]] virtual void Terminate(int exitCode) = 0;
};

// The one way out for errors that make the data unusable: a stop box with only an
// OK button, then the process ends with exit code -1.
[[noreturn]] void FailFatal(Prompter& prompter, const QString& text, const QString& caption);

// Shorthand for the common OK box.
Answer Tell(Prompter& prompter, const QString& text, const QString& caption, Icon icon);

} // namespace platform
