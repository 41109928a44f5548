// SIGTERM, SIGHUP and SIGINT (Ctrl-C in the shell that started the program)
// end the program the way closing its window does: a running transfer is aborted and allowed to finish its abort (EOT to the
// terminal, the temporary file removed) before the program ends.
//
// The handler only writes the signal's number into a pipe; a socket notifier
// on the pipe's other end calls `onSignal` from the event loop, which the
// engine keeps running during a transfer. Nothing else runs in the handler.
// One instance at a time; its destructor puts the previous handlers back.
#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace dalvex {

class TerminationSignals : public QObject {
public:
    explicit TerminationSignals(std::function<void(int signal)> onSignal, QObject *parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals &) = delete;
    TerminationSignals &operator=(const TerminationSignals &) = delete;

    bool installed() const { return m_installed; }

private:
    void readSignals();

    std::function<void(int)> m_onSignal;
    QSocketNotifier *m_notifier = nullptr;
    bool m_installed = false;
};

} // namespace dalvex
