// Ending signals hand over to the message queue: the handler only writes the
// signal's number to a pipe, all a handler may safely do, and the signal
// falls back to its default, so that a second one ends the program at once.
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "platform/window/window.h"

namespace {

int endPipe[2] = {-1, -1};

void OnEndSignal(int signal)
{
    int saved = errno;
    unsigned char number = static_cast<unsigned char>(signal);
    (void)!::write(endPipe[1], &number, 1);
    errno = saved;
}

} // namespace

int CatchEndSignals()
{
    if (endPipe[0] < 0 && ::pipe2(endPipe, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
    return endPipe[0];
}

void TakeEndRequest()
{
    unsigned char number = 0;
    int last = 0;
    while (endPipe[0] >= 0 && ::read(endPipe[0], &number, 1) == 1) last = number;
    if (last == 0) return;
    // With no window to close (a box before the first one), the signal does
    // what it would have done uncaught.
    if (!NoteEndRequested()) ::raise(last);
}
