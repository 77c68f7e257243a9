#pragma once

#include <QObject>

class QSocketNotifier;

namespace quillon {

// Turns the requests to end the program that the desktop sends at the end of
// a session (SIGTERM, SIGHUP) or a terminal sends (SIGINT) into a Qt signal on
// the user-interface thread: the handler only writes the signal's number into
// a socket pair, and a socket notifier reads it there. One instance at a time.
class SessionSignals : public QObject {
    Q_OBJECT

public:
    explicit SessionSignals(QObject *parent = nullptr);
    // Gives the signals back their default handling.
    ~SessionSignals() override;

    bool isInstalled() const { return m_notifier != nullptr; }

signals:
    void received(int signalNumber);

private:
    void readSignal();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace quillon
