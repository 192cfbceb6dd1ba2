#pragma once
// The check of one FTP patch server: a non-blocking connect and the wait for its
// greeting, run inside the connect server's epoll loop. The mirror is live when the
// greeting's first line starts with "220" within the timeout; a refused or failed
// connection, another reply code, a close or the timeout mark it down. A check that
// cannot run for a reason of this machine's own (no descriptor, no memory, no local
// port) decides nothing: the mirror keeps the state it had.
#include <netinet/in.h>

#include <cstdint>
#include <string>

enum { kCheckLive = 0, kCheckDown = 1, kCheckUndecided = 2 };

class MirrorProbe {
public:
    explicit MirrorProbe(uint16_t port);
    ~MirrorProbe();
    MirrorProbe(const MirrorProbe&) = delete;
    MirrorProbe& operator=(const MirrorProbe&) = delete;

    // Opens the connection to `address` (dotted IPv4, as looked up for this round)
    // and registers it with the loop. A connection that fails at once decides the
    // check on the spot; the result is in Outcome() and Reason().
    void Begin(int epollFd, const std::string& address, int64_t nowMs, int timeoutMs);
    // Ends the check before any connection, e.g. when the name did not resolve.
    void Decide(int outcome, const std::string& reason) { Finish(outcome, reason); }
    // Handles an event of Fd(). Returns 1 when the check has ended (Fd() is -1 then).
    int OnEvent(uint32_t events);
    // Ends a running check whose time is up. Returns 1 when it did so.
    int Expire(int64_t nowMs);

    bool Running() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    int64_t Deadline() const { return deadline_; }
    int Outcome() const { return outcome_; }
    const std::string& Reason() const { return reason_; }

private:
    int ReadGreeting();
    void Finish(int outcome, const std::string& reason);

    sockaddr_in address_;
    int epollFd_ = -1;
    int fd_ = -1;
    bool connected_ = false;
    int64_t deadline_ = 0;
    int timeoutMs_ = 0;
    std::string line_;
    int outcome_ = kCheckUndecided;
    std::string reason_;
};
