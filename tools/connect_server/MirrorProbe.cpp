/*
 * Runs one check of an FTP patch server on the connect server's epoll loop. Begin opens a
 * non-blocking connection and registers it. OnEvent confirms the connect through SO_ERROR and then
 * hands reading to ReadGreeting, which decides on the first line received. Expire ends a check
 * that is past its deadline. Every ending goes through Finish, which unregisters and closes the
 * socket and records the outcome and reason that the rotation reads afterwards.
 */
#include "tools/connect_server/MirrorProbe.h"

#include <arpa/inet.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// A greeting line longer than this is not an FTP greeting.
const size_t kMaxGreetingLine = 512;

// Errors that come from this machine, not from the mirror: short of descriptors,
// memory or local ports.
bool IsLocalError(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM ||
           error == EADDRNOTAVAIL || error == EAGAIN;
}

} // namespace

// Family and port are fixed here; Begin fills in the address anew on each round.
MirrorProbe::MirrorProbe(uint16_t port)
{
    memset(&address_, 0, sizeof(address_));
    address_.sin_family = AF_INET;
    address_.sin_port = htons(port);
}

MirrorProbe::~MirrorProbe()
{
    if (fd_ >= 0)
        close(fd_);
}

void MirrorProbe::Begin(int epollFd, const std::string& address, int64_t nowMs, int timeoutMs)
{
    // A second Begin while a check runs does nothing.
    if (fd_ >= 0)
        return;
    // A string that is not a dotted IPv4 address decides the check as down without opening a
    // socket.
    if (inet_pton(AF_INET, address.c_str(), &address_.sin_addr) != 1) {
        Finish(kCheckDown, "its host name did not resolve");
        return;
    }
    epollFd_ = epollFd;
    timeoutMs_ = timeoutMs;
    deadline_ = nowMs + timeoutMs;
    connected_ = false;
    line_.clear();
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        Finish(kCheckUndecided, std::string("no socket for the check: ") + strerror(errno));
        return;
    }
    // EINPROGRESS is the normal answer of a non-blocking connect; the result arrives later as
    // EPOLLOUT.
    if (connect(fd_, reinterpret_cast<const sockaddr*>(&address_), sizeof(address_)) != 0 &&
        errno != EINPROGRESS) {
        int error = errno;
        Finish(IsLocalError(error) ? kCheckUndecided : kCheckDown,
               std::string("connect failed: ") + strerror(error));
        return;
    }
    epoll_event event;
    memset(&event, 0, sizeof(event));
    event.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP;
    event.data.fd = fd_;
    if (epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd_, &event) != 0) {
        int error = errno;
        // Closed here rather than in Finish, because the descriptor never made it into the epoll
        // set.
        close(fd_);
        fd_ = -1;
        Finish(kCheckUndecided, std::string("cannot watch the check: ") + strerror(error));
    }
}

int MirrorProbe::OnEvent(uint32_t events)
{
    if (fd_ < 0)
        return 1;
    // The first writable or error event ends the connect; SO_ERROR tells whether it succeeded.
    if (!connected_ && (events & (EPOLLOUT | EPOLLERR | EPOLLHUP))) {
        int error = 0;
        socklen_t length = sizeof(error);
        getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error != 0) {
            Finish(IsLocalError(error) ? kCheckUndecided : kCheckDown,
                   std::string("connect failed: ") + strerror(error));
            return 1;
        }
        connected_ = true;
        // From now on only the greeting matters.
        epoll_event event;
        memset(&event, 0, sizeof(event));
        event.events = EPOLLIN | EPOLLRDHUP;
        event.data.fd = fd_;
        // A connected socket stays writable, so keeping EPOLLOUT in the level-triggered set would
        // wake the loop on every wait.
        epoll_ctl(epollFd_, EPOLL_CTL_MOD, fd_, &event);
    }
    if (connected_ && (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)))
        return ReadGreeting();
    return 0;
}

int MirrorProbe::ReadGreeting()
{
    char buffer[256];
    // Reads until the socket is drained, because the greeting may arrive split over several
    // events; line_ keeps what has come so far.
    for (;;) {
        ssize_t got = recv(fd_, buffer, sizeof(buffer), 0);
        if (got > 0) {
            line_.append(buffer, static_cast<size_t>(got));
            size_t end = line_.find('\n');
            if (end != std::string::npos) {
                std::string first = line_.substr(0, end);
                // Only the first line counts. "220 ready\r" passes by the space at index 3, and a
                // bare "220\r" by its carriage return; "2201 x" fails because index 3 is a digit.
                if (first.compare(0, 3, "220") == 0 && (first.size() == 3 || first[3] == ' ' ||
                                                        first[3] == '-' || first[3] == '\r')) {
                    // Leave politely; the answer does not matter.
                    send(fd_, "QUIT\r\n", 6, MSG_NOSIGNAL | MSG_DONTWAIT);
                    Finish(kCheckLive, "");
                } else {
                    while (!first.empty() && (first.back() == '\r'))
                        first.pop_back();
                    Finish(kCheckDown, "greeting \"" + first.substr(0, 60) + "\" is not 220");
                }
                return 1;
            }
            // With no newline after more than 512 bytes, the check gives up instead of buffering
            // on.
            if (line_.size() > kMaxGreetingLine) {
                Finish(kCheckDown, "greeting line too long");
                return 1;
            }
            continue;
        }
        if (got == 0) {
            Finish(kCheckDown, "closed before its greeting");
            return 1;
        }
        if (errno == EINTR)
            continue;
        // Nothing more to read now; the check waits for the next event or for its deadline.
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        int error = errno;
        Finish(IsLocalError(error) ? kCheckUndecided : kCheckDown,
               std::string("receive failed: ") + strerror(error));
        return 1;
    }
}

int MirrorProbe::Expire(int64_t nowMs)
{
    if (fd_ < 0 || nowMs < deadline_)
        return 0;
    // The reason tells a silent mirror from an unreachable one, e.g. "no greeting within 3000 ms".
    Finish(kCheckDown, std::string(connected_ ? "no greeting" : "no connection") + " within " +
                      std::to_string(timeoutMs_) + " ms");
    return 1;
}

void MirrorProbe::Finish(int outcome, const std::string& reason)
{
    // Removed from the epoll set before closing; Finish is also called when no socket was ever
    // opened.
    if (fd_ >= 0) {
        epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd_, nullptr);
        close(fd_);
        fd_ = -1;
    }
    outcome_ = outcome;
    reason_ = reason;
}
