#pragma once

#include "platform/PrintDevice.h"

#include <QFont>
#include <QPointer>
#include <QWidget>
#include <memory>

class QPainter;
class QPrinter;

namespace platform {

// The real printer: the desktop's print dialog (its printers, or a PDF file), lines in
// the system's fixed-pitch font.
class QtPrintDevice final : public PrintDevice {
public:
    explicit QtPrintDevice(QWidget* parent = nullptr);
    ~QtPrintDevice() override;
    void SetParent(QWidget* parent) { parent_ = parent; }
    // From now on every job goes to a PDF file at path, without asking.
    void PrintToFile(const QString& path) { pdfPath_ = path; }

    bool Choose() override;
    PageMetrics Metrics() const override;
    bool BeginDocument(const QString& title) override;
    void DrawLine(int top, const QString& text) override;
    int TextWidth(const QString& text) const override;
    bool NewPage() override;
    void EndDocument() override;

    // The font lines are printed in.
    static QFont PrintFont();

private:
    QPointer<QWidget> parent_;
    QString pdfPath_;
    QFont font_;
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<QPainter> painter_;
};

} // namespace platform
