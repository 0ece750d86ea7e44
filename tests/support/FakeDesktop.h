#pragma once

#include "platform/Desktop.h"

#include <utility>
#include <vector>

namespace orvtest {

// Records what the program asks the desktop to open or start; answers with `succeed`.
class FakeDesktop final : public platform::Desktop {
public:
    bool OpenUrl(const QUrl& url) override {
        opened.push_back(url);
        return succeed;
    }
    bool StartDetached(const QString& program, const QStringList& arguments) override {
        started.emplace_back(program, arguments);
        return succeed;
    }

    bool succeed = true;
    std::vector<QUrl> opened;
    std::vector<std::pair<QString, QStringList>> started;
};

} // namespace orvtest
