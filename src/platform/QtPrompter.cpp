/*
 * Answers the Prompter's requests with Qt dialogs, each parented to parent_. A cancelled dialog
 * comes back as an empty optional or as Answer::Cancel. A message box whose text is too long gets
 * its label moved into a scroll area. RunWork runs a job on a worker thread while this thread
 * spins a local event loop. That loop first holds user input back, then, if the job lasts past a
 * short wait, shows a progress dialog whose Cancel sets the shared WorkProgress flag; RunWork
 * returns only after the worker is joined.
 */
#include "platform/QtPrompter.h"

#include <QColorDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>

namespace platform {

namespace {

// Icon::Stop becomes Qt's Critical icon; None, or any value not listed, gives no icon.
QMessageBox::Icon ToQtIcon(Icon icon) {
    switch (icon) {
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Question:
        return QMessageBox::Question;
    case Icon::Warning:
        return QMessageBox::Warning;
    case Icon::Stop:
        return QMessageBox::Critical;
    case Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// Ok, and any value not listed, gives a box with the single Ok button.
QMessageBox::StandardButtons ToQtButtons(Buttons buttons) {
    switch (buttons) {
    case Buttons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case Buttons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case Buttons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Buttons::Ok:
        break;
    }
    return QMessageBox::Ok;
}

QString JoinFilters(const QStringList& filters) {
    return filters.join(QStringLiteral(";;"));
}

// The dialog's starting point: "docs" and "a.txt" are joined as "docs/a.txt"; when one of them is
// empty, the other is used alone.
QString StartPath(const FileDialogRequest& request) {
    if (request.fileName.isEmpty())
        return request.directory;
    if (request.directory.isEmpty())
        return request.fileName;
    return request.directory + QLatin1Char('/') + request.fileName;
}

// A text too long for the screen (a list of a hundred recipients, say) scrolls
// inside the box, so its buttons stay on the screen.
void MakeScrollable(QMessageBox& dialog) {
    // Finds the box's own text label by Qt's internal object name; without it or a grid layout,
    // the box is left as it is.
    auto* label = dialog.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    const int index = label && grid ? grid->indexOf(label) : -1;
    if (index < 0)
        return;
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(index, &row, &column, &rows, &columns);
    grid->removeWidget(label);
    auto* scroll = new QScrollArea(&dialog);
    scroll->setObjectName(QStringLiteral("orv_msgbox_scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    label->setWordWrap(true);
    scroll->setWidget(label);
    scroll->setWidgetResizable(true);
    const QScreen* screen = dialog.screen();
    // At most half the screen's free area; with no screen, 400 high by 500 wide.
    const int tallest = screen ? screen->availableGeometry().height() / 2 : 400;
    const int widest = screen ? screen->availableGeometry().width() / 2 : 500;
    const QSize wanted = label->sizeHint();
    // A 1200-pixel-wide label on a 1920-wide screen gets 960 plus the scroll bar's width, and a
    // 3000-pixel-high one on a 1080-high screen gets 540.
    scroll->setMinimumSize(std::min(std::max(wanted.width(), 300), widest) +
                               scroll->verticalScrollBar()->sizeHint().width(),
                           std::min(wanted.height(), tallest));
    grid->addWidget(scroll, row, column, rows, columns);
}

bool TooLongForABox(const QString& text) {
    constexpr int kMostLines = 24;
    constexpr int kMostCharacters = 2000;
    // 24 line breaks (25 lines) or more than 2000 characters count as too long.
    return text.count(QLatin1Char('\n')) >= kMostLines || text.size() > kMostCharacters;
}

} // namespace

Answer QtPrompter::Message(const MessageBox& box) {
    QMessageBox dialog(ToQtIcon(box.icon), box.caption, box.text, ToQtButtons(box.buttons),
                       parent_);
    if (TooLongForABox(box.text))
        MakeScrollable(dialog);
    // Cancel, and any result not mapped above, reads as Cancel.
    switch (dialog.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Ok:
        return Answer::Ok;
    default:
        return Answer::Cancel;
    }
}

std::optional<QString> QtPrompter::OpenFileName(const FileDialogRequest& request) {
    const QString name = QFileDialog::getOpenFileName(parent_, request.caption, StartPath(request),
                                                      JoinFilters(request.filters));
    // Qt reports a cancelled dialog as an empty name.
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

std::optional<QStringList> QtPrompter::OpenFileNames(const FileDialogRequest& request) {
    const QStringList names = QFileDialog::getOpenFileNames(
        parent_, request.caption, StartPath(request), JoinFilters(request.filters));
    if (names.isEmpty())
        return std::nullopt;
    return names;
}

std::optional<QString> QtPrompter::SaveFileName(const FileDialogRequest& request) {
    const std::optional<FileChoice> choice = SaveFileChoice(request);
    if (!choice)
        return std::nullopt;
    return choice->path;
}

std::optional<FileChoice> QtPrompter::SaveFileChoice(const FileDialogRequest& request) {
    QFileDialog dialog(parent_, request.caption, StartPath(request), JoinFilters(request.filters));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(request.defaultSuffix);
    // Qt asks before overwriting unless told not to, so the option is the inverse of the request.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // The chosen filter's index in request.filters; -1, as when no filters were given, becomes 0.
    const int filter = int(request.filters.indexOf(dialog.selectedNameFilter()));
    return FileChoice{dialog.selectedFiles().constFirst(), filter < 0 ? 0 : filter};
}

std::optional<std::uint32_t> QtPrompter::ChooseColor(std::uint32_t initial) {
    // initial holds red in its low byte, then green, then blue: 0x0000FF00 is pure green; the
    // result is packed the same way, without alpha.
    const QColor start(int(initial & 0xFF), int((initial >> 8) & 0xFF),
                       int((initial >> 16) & 0xFF));
    const QColor chosen = QColorDialog::getColor(start, parent_);
    if (!chosen.isValid())
        return std::nullopt;
    return std::uint32_t(chosen.red()) | (std::uint32_t(chosen.green()) << 8) |
           (std::uint32_t(chosen.blue()) << 16);
}

bool QtPrompter::RunWork(const QString& caption, const QString& text,
                         const std::function<void(WorkProgress&)>& work) {
    WorkProgress progress;
    std::atomic<bool> finished{false};
    // The worker captures these locals by reference, so the join below must come before they go
    // out of scope.
    std::thread worker([&] {
        work(progress);
        finished.store(true);
    });
    // Work that ends soon shows nothing; until the bar shows, the user's clicks and
    // keys wait, so that nothing starts beside the work.
    constexpr int kShowAfterMs = 400;
    constexpr int kSteps = 1000;
    QEventLoop loop;
    QTimer poll;
    // Every 30 ms the timer checks for the end of the work, for the moment to show the dialog, and
    // for the bar's value.
    poll.setInterval(30);
    QElapsedTimer elapsed;
    elapsed.start();
    std::optional<QProgressDialog> dialog;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (finished.load()) {
            loop.quit();
            return;
        }
        if (!dialog && elapsed.elapsed() >= kShowAfterMs) {
            loop.quit(); // to go on taking input with the dialog up
            return;
        }
        if (dialog) {
            const std::uint64_t total = progress.Total();
            if (total > 0)
                dialog->setValue(
                    int(std::min<std::uint64_t>(progress.Done(), total) * kSteps / total));
        }
    });
    poll.start();
    // First wait: clicks and keys are held back until the work ends or the dialog is up.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finished.load()) {
        dialog.emplace(text, QStringLiteral("Cancel"), 0, kSteps, parent_);
        dialog->setWindowTitle(caption);
        dialog->setWindowModality(Qt::ApplicationModal);
        // No auto close or reset, so the dialog stays until the loop ends, even at full value.
        dialog->setAutoClose(false);
        dialog->setAutoReset(false);
        dialog->setMinimumDuration(0);
        // Cancel only asks the work to stop; the loop keeps running until the worker sets
        // finished.
        QObject::connect(&*dialog, &QProgressDialog::canceled, [&] {
            progress.Cancel();
            dialog->setLabelText(QStringLiteral("Cancelling..."));
        });
        dialog->show();
        // Second wait, with input now allowed, so that Cancel can be clicked.
        loop.exec();
    }
    poll.stop();
    worker.join();
    // A cancelled job reports false even when the work ran to its end.
    return !progress.Cancelled();
}

void QtPrompter::Terminate(int exitCode) {
    // std::exit ends the process here; objects on the stack are not destroyed.
    std::exit(exitCode);
}

} // namespace platform
