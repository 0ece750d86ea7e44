#include "platform/QtPrintDevice.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

namespace platform {

QtPrintDevice::QtPrintDevice(QWidget* parent) : parent_(parent), font_(PrintFont()) {}

QtPrintDevice::~QtPrintDevice() {
    EndDocument();
}

QFont QtPrintDevice::PrintFont() {
    // A printer's own default face is a fixed-pitch one; lines of labels read as a form.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
    return font;
}

bool QtPrintDevice::Choose() {
    EndDocument();
    // A new printer for every job: the dialog starts on the default printer each time.
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!pdfPath_.isEmpty()) {
        printer_->setOutputFormat(QPrinter::PdfFormat);
        printer_->setOutputFileName(pdfPath_);
        return true;
    }
    QPrintDialog dialog(printer_.get(), parent_);
    // Which entries to print is the command's choice, not the dialog's.
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    if (dialog.exec() != QDialog::Accepted) {
        printer_.reset();
        return false;
    }
    return true;
}

PageMetrics QtPrintDevice::Metrics() const {
    if (!printer_)
        return {};
    const QFontMetrics metrics(font_, printer_.get());
    return {printer_->width(), printer_->height(), std::max(1, metrics.lineSpacing())};
}

bool QtPrintDevice::BeginDocument(const QString& title) {
    if (!printer_)
        return false;
    printer_->setDocName(title);
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(printer_.get())) {
        painter_.reset();
        return false;
    }
    painter_->setFont(font_);
    painter_->setClipRect(QRect(0, 0, printer_->width(), printer_->height()));
    return true;
}

void QtPrintDevice::DrawLine(int top, const QString& text) {
    if (!painter_)
        return;
    // Cut after the last character that fits whole; the clip keeps the rest off the
    // page's margin, where some printers would still print it.
    const QFontMetrics metrics(font_, printer_.get());
    const int width = printer_->width();
    qsizetype fits = text.size();
    if (metrics.horizontalAdvance(text) > width) {
        qsizetype low = 0;            // fits
        qsizetype high = text.size(); // does not
        while (high - low > 1) {
            const qsizetype middle = (low + high) / 2;
            (metrics.horizontalAdvance(text.left(middle)) <= width ? low : high) = middle;
        }
        fits = low;
    }
    painter_->drawText(QPoint(0, top + metrics.ascent()), text.left(fits));
}

int QtPrintDevice::TextWidth(const QString& text) const {
    if (!printer_)
        return QFontMetrics(font_).horizontalAdvance(text);
    return QFontMetrics(font_, printer_.get()).horizontalAdvance(text);
}

bool QtPrintDevice::NewPage() {
    return painter_ && printer_->newPage();
}

void QtPrintDevice::EndDocument() {
    if (painter_) {
        painter_->end();
        painter_.reset();
    }
}

} // namespace platform
