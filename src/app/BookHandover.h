#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;

// How a second start on the same data file reaches the program that holds it: the
// holder listens on a local socket named by its book lock; the second start asks it
// to show itself and ends without touching the file.
class CHandoverServer final : public QObject {
    Q_OBJECT

public:
    // Listens on name, replacing a socket a crashed holder left (only the lock's
    // holder calls this, so nobody else can be serving there).
    CHandoverServer(const QString& name, std::function<void()> show, QObject* parent = nullptr);
    ~CHandoverServer() override;

    bool IsListening() const;

private:
    void OnConnection();

    QLocalServer* server_ = nullptr;
    std::function<void()> show_;
};

// Asks the holder listening on name to show its window. True when it answered within
// timeoutMs.
bool AskHolderToShow(const QString& name, int timeoutMs);
