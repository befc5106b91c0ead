/*
 * SIGTERM and SIGINT reach Qt through one process-wide socket pair: the handler writes a byte to
 * one end, and a notifier on the other end wakes this object's event loop, which reads the byte
 * and emits Requested.
 */
#include "terminationsignal.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Both ends of the pair stay -1 until the first object makes it; objects made later reuse the same
// pair.
int SignalPipe[2] = {-1, -1};

void OnSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(SignalPipe[1], &byte, 1);
}

} // namespace

TTerminationSignal::TTerminationSignal(QObject* parent)
    : QObject(parent)
{
    // If the pair cannot be made, the object gets no notifier and the process handlers are left
    // unchanged.
    if (SignalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, SignalPipe) != 0)
        return;
    FNotifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        // One byte is read for each activation, so the notifier does not fire again for a byte
        // already handled.
        [[maybe_unused]] const ssize_t n = ::read(SignalPipe[0], &byte, 1);
        emit Requested();
    });
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

TTerminationSignal::~TTerminationSignal()
{
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
}
