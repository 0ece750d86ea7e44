#pragma once

#include "platform/PrintDevice.h"

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace orvtest {

// A printer that keeps what it was given: each job's title and its pages, each page
// its lines with their tops. The print dialog answers `choose`; the job starts unless
// `refuse`.
class FakePrintDevice final : public platform::PrintDevice {
public:
    using Page = std::vector<std::pair<int, QString>>;
    struct Job {
        QString title;
        std::vector<Page> pages;
        bool ended = false;
    };

    bool Choose() override {
        ++asked;
        return choose;
    }
    platform::PageMetrics Metrics() const override { return metrics; }
    bool BeginDocument(const QString& title) override {
        if (refuse)
            return false;
        jobs.push_back({title, {Page{}}, false});
        return true;
    }
    void DrawLine(int top, const QString& text) override {
        jobs.back().pages.back().emplace_back(top, text);
    }
    // Every character is charWidth wide.
    int TextWidth(const QString& text) const override { return int(text.size()) * charWidth; }
    bool NewPage() override {
        jobs.back().pages.emplace_back();
        return true;
    }
    void EndDocument() override { jobs.back().ended = true; }

    // The texts of one printed page, top down.
    QStringList Texts(std::size_t job, std::size_t page) const {
        QStringList texts;
        for (const auto& line : jobs.at(job).pages.at(page))
            texts << line.second;
        return texts;
    }

    bool choose = true;
    bool refuse = false;
    platform::PageMetrics metrics{600, 620, 10}; // 62 lines: five entries
    int charWidth = 10;                          // 60 characters a line
    int asked = 0;
    std::vector<Job> jobs;
};

} // namespace orvtest
