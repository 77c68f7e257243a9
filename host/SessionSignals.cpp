/*
 * Turns the requests to end the program (SIGTERM, SIGHUP, SIGINT) into the Qt signal received on
 * the event loop. The handler writes the signal's number as one byte into one end of a socket
 * pair; a QSocketNotifier on the other end wakes the loop, and readSignal reads the byte and emits
 * it. The pair and the handlers belong to the whole process, so an instance made while the pair is
 * open installs nothing and reports isInstalled false. The destructor gives the signals their
 * default handling back before it closes the pair.
 */
#include "SessionSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quillon {

namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};
// [0] is written by the handler, [1] read by the notifier.
int s_pipe[2] = {-1, -1};

extern "C" void onEndSignal(int signalNumber)
{
    // The handler touches only write and errno, and it puts errno back so the code it interrupted
    // sees no change.
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(s_pipe[0], &number, 1);
    errno = savedErrno;
}

} // namespace

SessionSignals::SessionSignals(QObject *parent) : QObject(parent)
{
    // SOCK_CLOEXEC keeps both ends out of programs the editor launches.
    if (s_pipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s_pipe) != 0)
        return;
    // A full pipe must never block the handler: one pending byte is enough.
    ::fcntl(s_pipe[0], F_SETFL, ::fcntl(s_pipe[0], F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(s_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SessionSignals::readSignal);

    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes system calls the signal interrupts instead of having them fail with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (const int number : kEndSignals)
        ::sigaction(number, &action, nullptr);
}

SessionSignals::~SessionSignals()
{
    if (!m_notifier)
        return;
    // Default handling comes back before the descriptors close, so a late signal never writes into
    // a closed or reused descriptor.
    for (const int number : kEndSignals)
        ::signal(number, SIG_DFL);
    delete m_notifier;
    ::close(s_pipe[0]);
    ::close(s_pipe[1]);
    s_pipe[0] = s_pipe[1] = -1;
}

void SessionSignals::readSignal()
{
    unsigned char number = 0;
    // Each number was cut to one byte by the handler; SIGTERM, SIGHUP and SIGINT all fit, and the
    // byte is widened back to int here.
    if (::read(s_pipe[1], &number, 1) == 1)
        emit received(number);
}

} // namespace quillon
