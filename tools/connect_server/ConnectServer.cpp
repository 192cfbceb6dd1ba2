/*
 * Runs a single-threaded, level-triggered epoll loop that answers version checks. It accepts TCP
 * clients, sends each a greeting at once and reads its version request. It compares that version
 * with the newest one in the watched catalogue (the test catalogue for test requests, when
 * configured). It then appends either an up-to-date reply or a patch reply that names a patch
 * server, logs one line and closes the connection. Clients are indexed by descriptor, by deadline
 * and by address. Signals arrive through a signalfd, and the patch-server checks share the same
 * loop. Start must succeed before Run.
 */
#include "tools/connect_server/ConnectServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// At most this many connections are taken (or shed) per wake of the loop, so a flood
// of connections never keeps it from its clients, its checks and the signals.
const int kAcceptBatch = 256;
// With the descriptor table full, the listening socket rests this long before the
// next try, instead of waking the loop for every connection in the queue.
const int kListenPauseMs = 100;

// The three outcomes of AcceptOne: nothing is waiting; one connection was handled, whether kept or
// closed; or the descriptor table or memory ran out.
enum { kAcceptNone = 0, kAcceptTaken = 1, kAcceptNoDescriptor = 2 };

// Monotonic milliseconds, so deadlines and pauses are unaffected by changes to the wall clock.
int64_t NowMs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

std::string VersionText(PackedVersion packed)
{
    char text[16];
    FormatVersionPlain(UnpackVersion(packed), text, sizeof text);
    return text;
}

} // namespace

// One accepted connection. It is created in AcceptOne and deleted only by CloseClient, which also
// removes it from every index.
struct ConnectServer::Client {
    int fd = -1;
    uint32_t address = 0;                 // network byte order
    char peer[32] = {};                   // "a.b.c.d:port" for the log
    // This is an absolute monotonic time. Every client gets NowMs() plus the same timeout and is
    // appended to byDeadline_, so that list stays sorted by deadline.
    int64_t deadline = 0;
    // This iterator lets CloseClient remove the client from byDeadline_ without searching it.
    std::list<Client*>::iterator deadlineEntry;
    VersionRequest request;
    // The greeting is written first and the single reply is appended after it. outSent counts how
    // many of the outLength bytes have been sent.
    uint8_t out[kGreetingSize + kPatchReplySize] = {};
    size_t outLength = 0;
    size_t outSent = 0;
    // This is set once a complete request has been answered. Later input is ignored, and the
    // connection closes as soon as all output has been sent.
    bool answered = false;
    // This is true while EPOLLOUT is registered, so it is added and removed only once per stall.
    bool wantWrite = false;
    std::string answer;                   // what the log line reports
};

// Without a test catalogue path, test requests are answered from the main catalogue.
ConnectServer::ConnectServer(const ServerConfig& config, ClientLog& log)
    : config_(config), log_(log), catalogue_(config.cataloguePath), patchServers_(config, log)
{
    if (!config.testCataloguePath.empty())
        testCatalogue_.reset(new CatalogueWatcher(config.testCataloguePath));
}

ConnectServer::~ConnectServer()
{
    // Clients still open are closed and freed. Descriptors already set to -1, such as the listener
    // after Shutdown, are skipped.
    for (Client* client : clientsByFd_) {
        if (client) {
            close(client->fd);
            delete client;
        }
    }
    for (int fd : {listenFd_, epollFd_, signalFd_, reserveFd_}) {
        if (fd >= 0)
            close(fd);
    }
}

int ConnectServer::Start(std::string& error)
{
    std::string problem;
    // Refresh returns 0 only when no good read exists yet, so the server refuses to start without
    // a readable catalogue.
    if (!catalogue_.Refresh(problem)) {
        error = problem;
        return 0;
    }
    if (testCatalogue_ && !testCatalogue_->Refresh(problem)) {
        error = problem;
        return 0;
    }

    sigset_t signals;
    // SIGTERM and SIGINT are blocked before the signalfd is made, so they arrive as readable
    // events instead of ending the process.
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    if (sigprocmask(SIG_BLOCK, &signals, nullptr) != 0 ||
        (signalFd_ = signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC)) < 0) {
        error = std::string("cannot take SIGTERM and SIGINT into the event loop: ") + strerror(errno);
        return 0;
    }
    // A write to a closed socket then returns an error instead of raising a signal that would end
    // the process.
    signal(SIGPIPE, SIG_IGN);

    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) {
        error = std::string("cannot create the listening socket: ") + strerror(errno);
        return 0;
    }
    int one = 1;
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in address;
    memset(&address, 0, sizeof(address));
    address.sin_family = AF_INET;
    address.sin_port = htons(config_.listenPort);
    inet_pton(AF_INET, config_.listenAddress.c_str(), &address.sin_addr);
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(listenFd_, 65535) != 0) {
        error = "cannot listen on " + config_.listenAddress + ":" +
                std::to_string(config_.listenPort) + ": " + strerror(errno);
        return 0;
    }
    // The port is read back, so a configured port of 0, which lets the kernel pick one, is still
    // known.
    socklen_t length = sizeof(address);
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    boundPort_ = ntohs(address.sin_port);

    epollFd_ = epoll_create1(EPOLL_CLOEXEC);
    if (epollFd_ < 0) {
        error = std::string("cannot create the event loop: ") + strerror(errno);
        return 0;
    }
    listening_ = true;
    // Both descriptors are stored by number in data.fd, and Run tells them apart by comparing it.
    for (int fd : {listenFd_, signalFd_}) {
        epoll_event event;
        memset(&event, 0, sizeof(event));
        event.events = EPOLLIN;
        event.data.fd = fd;
        epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &event);
    }
    // One spare descriptor is held so that, when the table is full, ShedWaiting can free a slot
    // long enough to accept and close a waiting connection.
    reserveFd_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
    log_.Line("listening on %s:%u, catalogue %s (newest %s)", config_.listenAddress.c_str(),
              boundPort_, catalogue_.Path().c_str(), VersionText(catalogue_.Latest()).c_str());
    // The patch-server checks are started only once the epoll descriptor exists.
    patchServers_.Start(epollFd_, NowMs());   // their checks run in this loop, never blocking it
    log_.Flush();
    return 1;
}

// Returns 1 after a signal has shut the server down, and 0 if epoll_wait fails with anything but
// EINTR.
int ConnectServer::Run()
{
    epoll_event events[256];
    for (;;) {
        int count = epoll_wait(epollFd_, events, 256, WaitTimeoutMs());
        if (count < 0) {
            if (errno == EINTR)
                continue;
            log_.Line("event loop failed: %s", strerror(errno));
            log_.Flush();
            return 0;
        }
        for (int i = 0; i < count; ++i) {
            int fd = events[i].data.fd;
            // The first signal ends the loop. Only a full read that names SIGTERM is logged as
            // SIGTERM; anything else is logged as SIGINT.
            if (fd == signalFd_) {
                signalfd_siginfo info;
                ssize_t got = read(signalFd_, &info, sizeof(info));
                bool isTerm = (got == sizeof(info) && info.ssi_signo == SIGTERM);
                Shutdown(isTerm ? "SIGTERM" : "SIGINT");
                return 1;
            }
            if (fd == listenFd_) {
                AcceptClients(NowMs());
                continue;
            }
            // A descriptor with no client in its slot is handed to the patch-server checks.
            if (fd >= 0 && static_cast<size_t>(fd) < clientsByFd_.size() && clientsByFd_[fd])
                HandleClientEvent(clientsByFd_[fd], events[i].events);
            else
                patchServers_.HandleEvent(fd, events[i].events);
        }
        // The timed work runs after each wake, whether it came from events or from the timeout.
        ExpireClients();
        int64_t now = NowMs();
        patchServers_.Tick(now);
        if (!listening_ && now >= resumeListeningMs_)
            ResumeListening(now);
        ReportShed(now);
        log_.Flush();
    }
}

// Takes the earliest due time of the patch checks, the first client deadline, the end of a
// listening pause and the next shed report. If all report INT64_MAX, the wait is infinite (-1).
// Otherwise it waits until that time: for example, a deadline 250 ms away gives 250, and a past
// one gives 0.
int ConnectServer::WaitTimeoutMs() const
{
    int64_t wake = patchServers_.NextWakeMs();
    if (!byDeadline_.empty())
        wake = std::min(wake, byDeadline_.front()->deadline);
    if (!listening_ && listenFd_ >= 0)
        wake = std::min(wake, resumeListeningMs_);
    wake = std::min(wake, shed_.NextDueMs());
    if (wake == INT64_MAX)
        return -1;
    int64_t now = NowMs();
    if (wake <= now)
        return 0;
    // The result is clamped so it fits the int that epoll_wait takes.
    return static_cast<int>(std::min<int64_t>(wake - now, INT32_MAX));
}

void ConnectServer::AcceptClients(int64_t nowMs)
{
    // Take what is waiting, so a burst of connections is served in one go.
    for (int taken = 0; taken < kAcceptBatch; ++taken) {
        int result = AcceptOne();
        if (result == kAcceptNone)
            return;
        if (result == kAcceptNoDescriptor) {
            // Close what waits now, so those clients learn it at once, then rest: the
            // clients already connected are served meanwhile, and their closes free
            // descriptors for the next try.
            ShedWaiting();
            PauseListening(nowMs);
            return;
        }
    }
}

// Each round closes the reserve to free one slot, accepts one waiting connection and closes it at
// once, then reopens the reserve. It stops after kAcceptBatch rounds, when accept fails or when
// the reserve cannot be reopened.
void ConnectServer::ShedWaiting()
{
    if (reserveFd_ < 0)
        reserveFd_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
    for (int shed = 0; shed < kAcceptBatch && reserveFd_ >= 0; ++shed) {
        close(reserveFd_);
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            close(fd);
            shed_.Add();
        }
        reserveFd_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;   // nothing waits any more (Linux says EMFILE even with an empty queue)
    }
}

// Removes the listener from epoll, so a full queue cannot wake the loop again, and sets the time
// after which Run re-adds it.
void ConnectServer::PauseListening(int64_t nowMs)
{
    if (!listening_)
        return;
    epoll_ctl(epollFd_, EPOLL_CTL_DEL, listenFd_, nullptr);
    listening_ = false;
    resumeListeningMs_ = nowMs + kListenPauseMs;
}

// If re-adding fails, the listener stays paused for another kListenPauseMs and is tried again.
void ConnectServer::ResumeListening(int64_t nowMs)
{
    if (listening_ || listenFd_ < 0)
        return;
    epoll_event event;
    memset(&event, 0, sizeof(event));
    event.events = EPOLLIN;
    event.data.fd = listenFd_;
    if (epoll_ctl(epollFd_, EPOLL_CTL_ADD, listenFd_, &event) == 0)
        listening_ = true;
    else
        resumeListeningMs_ = nowMs + kListenPauseMs;   // the loop itself is short of memory
}

// The count of shed connections is logged only when shed_ reports it as due. Shutdown passes
// INT64_MAX so that any remaining count is written out.
void ConnectServer::ReportShed(int64_t nowMs)
{
    uint64_t count = 0;
    if (shed_.Due(nowMs, count))
        log_.Line("out of file descriptors: closed %llu new connection(s) at once, %d clients "
                  "connected (at most one such line a second)",
                  static_cast<unsigned long long>(count), clientCount_);
}

// The global limit is checked before the per-address limit. Only a connection that passes both is
// counted and registered.
int ConnectServer::AcceptOne()
{
    sockaddr_in peer;
    socklen_t peerLength = sizeof(peer);
    int fd = accept4(listenFd_, reinterpret_cast<sockaddr*>(&peer), &peerLength,
                     SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
            return kAcceptNoDescriptor;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return kAcceptNone;
        // The loop in AcceptClients goes on to the next waiting connection.
        return kAcceptTaken;   // an error that concerns only that one connection
    }

    char peerText[32];
    char addressText[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &peer.sin_addr, addressText, sizeof(addressText));
    snprintf(peerText, sizeof(peerText), "%s:%u", addressText, ntohs(peer.sin_port));
    uint32_t address = peer.sin_addr.s_addr;

    if (clientCount_ >= config_.maxClients) {
        log_.Line("%s dropped: server full (%d clients)", peerText, clientCount_);
        close(fd);
        return kAcceptTaken;
    }
    // operator[] inserts a zero count for a new address. The count is raised only after both
    // checks pass.
    int& fromAddress = perAddress_[address];
    if (config_.maxPerAddress > 0 && fromAddress >= config_.maxPerAddress) {
        log_.Line("%s dropped: too many connections from this address (limit %d)", peerText,
                  config_.maxPerAddress);
        if (fromAddress == 0)
            perAddress_.erase(address);
        close(fd);
        return kAcceptTaken;
    }
    ++fromAddress;
    ++clientCount_;

    Client* client = new Client();
    client->fd = fd;
    client->address = address;
    // peer and peerText are both 32 bytes, so the whole formatted text is copied, terminator
    // included.
    memcpy(client->peer, peerText, sizeof(peerText));
    client->deadline = NowMs() + config_.clientTimeoutMs;
    client->deadlineEntry = byDeadline_.insert(byDeadline_.end(), client);
    // The table grows with 1024 spare slots past the new descriptor, so it rarely has to grow
    // again.
    if (clientsByFd_.size() <= static_cast<size_t>(fd))
        clientsByFd_.resize(static_cast<size_t>(fd) + 1024, nullptr);
    clientsByFd_[fd] = client;

    epoll_event event;
    memset(&event, 0, sizeof(event));
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.fd = fd;
    // The client is already in every index at this point, so Drop, through CloseClient, undoes all
    // of it.
    if (epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &event) != 0) {
        Drop(client, std::string("cannot watch the socket: ") + strerror(errno));
        return kAcceptTaken;
    }
    // The greeting is sent before any request is read.
    BuildGreeting(client->out);
    client->outLength = kGreetingSize;
    WritePending(client);
    return kAcceptTaken;
}

// Writing comes first because a finished write closes an answered client. The slot is compared
// through the saved fd before any read, since client may already be freed.
void ConnectServer::HandleClientEvent(Client* client, uint32_t events)
{
    int fd = client->fd;
    if (events & EPOLLOUT) {
        WritePending(client);
        if (clientsByFd_[fd] != client)
            return;   // closed after its reply went out
    }
    if (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR))
        ReadRequest(client);
}

// Reads until the socket would block. The request is fed in whatever pieces arrive, and one
// complete request is answered once.
void ConnectServer::ReadRequest(Client* client)
{
    uint8_t buffer[512];
    int fd = client->fd;
    for (;;) {
        ssize_t got = recv(client->fd, buffer, sizeof(buffer), 0);
        if (got > 0) {
            // Bytes that arrive after the answer are drained so they do not keep waking the loop.
            if (client->answered)
                continue;   // nothing more is expected; the reply is on its way
            int state = client->request.Feed(buffer, static_cast<size_t>(got));
            if (state == kRequestBad) {
                Drop(client, client->request.Problem());
                return;
            }
            if (state == kRequestComplete) {
                Answer(client);
                // Answer may send everything and close the client, so only the saved fd is used
                // from here.
                if (clientsByFd_[fd] != client)
                    return;
            }
            continue;
        }
        // An answered client that is still open has not yet sent its whole reply, because a
        // completed write closes it.
        if (got == 0) {
            if (!client->answered)
                Drop(client, "closed by the client before its request was complete");
            else
                Drop(client, "closed by the client before the reply was sent");
            return;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return;
        if (errno == EINTR)
            continue;
        Drop(client, std::string("receive failed: ") + strerror(errno));
        return;
    }
}

// Each problem text is logged once, not on every request. An empty problem marks a recovery, so
// the next failure is logged again.
void ConnectServer::ReportCatalogueProblem(const std::string& problem)
{
    if (problem == lastCatalogueProblem_)
        return;
    lastCatalogueProblem_ = problem;
    if (!problem.empty())
        log_.Line("%s; the last good read stays in use", problem.c_str());
}

const PatchServerEntry& ConnectServer::NextPatchServer(bool testChannel)
{
    return patchServers_.Next(testChannel);
}

// The catalogue is refreshed on every answer, and Refresh rereads it only when the file's
// identity, size or time has changed. For example, an installed 1.0.4 against a newest 1.0.4 is
// current, while an installed 1.0.2 gets a patch reply.
void ConnectServer::Answer(Client* client)
{
    client->answered = true;
    int requestOp = client->request.Op();
    bool testChannel = (requestOp == kOpVersionTest);
    CatalogueWatcher& watcher =
        (testChannel && testCatalogue_) ? *testCatalogue_ : catalogue_;
    std::string problem;
    watcher.Refresh(problem);
    ReportCatalogueProblem(problem);

    VersionTriple version = client->request.Version();
    PackedVersion installed = PackVersion(version);
    PackedVersion latest = watcher.Latest();
    char text[256];
    if (installed >= latest) {
        BuildUpToDate(client->out + client->outLength);
        client->outLength += kUpToDateSize;
        snprintf(text, sizeof(text), "current (newest %s)", VersionText(latest).c_str());
    } else {
        // The reply op comes from the configured table, indexed by how far the request op lies
        // from kOpVersionNormal.
        int replyOp = config_.replyOp[requestOp - kOpVersionNormal];
        const PatchServerEntry& server = NextPatchServer(testChannel);
        BuildPatchReply(replyOp, server, client->out + client->outLength);
        client->outLength += kPatchReplySize;
        snprintf(text, sizeof(text), "patch op=%02X server=%s:%u catalogue=%s (newest %s)",
                 replyOp, server.host.c_str(), server.port, server.catalogue.c_str(),
                 VersionText(latest).c_str());
    }
    char request[64];
    snprintf(request, sizeof(request), "request=%02X version=%u.%u.%u ", requestOp,
             version.major, version.minor, version.patch);
    client->answer = std::string(request) + "answer=" + text;
    WritePending(client);
}

// Sends until all output is gone or the socket would block. EPOLLOUT is registered only while
// output remains and is removed afterwards, so the level-triggered loop does not wake on every
// writable socket. Once an answered client's output is complete, its log line is written and it is
// closed.
void ConnectServer::WritePending(Client* client)
{
    while (client->outSent < client->outLength) {
        ssize_t sent = send(client->fd, client->out + client->outSent,
                            client->outLength - client->outSent, MSG_NOSIGNAL);
        if (sent > 0) {
            client->outSent += static_cast<size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!client->wantWrite) {
                epoll_event event;
                memset(&event, 0, sizeof(event));
                event.events = EPOLLIN | EPOLLRDHUP | EPOLLOUT;
                event.data.fd = client->fd;
                epoll_ctl(epollFd_, EPOLL_CTL_MOD, client->fd, &event);
                client->wantWrite = true;
            }
            return;
        }
        Drop(client, std::string("send failed: ") + strerror(errno));
        return;
    }
    if (client->wantWrite) {
        epoll_event event;
        memset(&event, 0, sizeof(event));
        event.events = EPOLLIN | EPOLLRDHUP;
        event.data.fd = client->fd;
        epoll_ctl(epollFd_, EPOLL_CTL_MOD, client->fd, &event);
        client->wantWrite = false;
    }
    if (client->answered) {
        log_.Line("%s %s", client->peer, client->answer.c_str());
        CloseClient(client);
    }
}

// Once a client has been answered, the log line keeps that answer and adds why the connection was
// dropped.
void ConnectServer::Drop(Client* client, const std::string& why)
{
    if (client->answered && !client->answer.empty())
        log_.Line("%s %s; dropped: %s", client->peer, client->answer.c_str(), why.c_str());
    else
        log_.Line("%s dropped: %s", client->peer, why.c_str());
    CloseClient(client);
}

// The address count is lowered and its entry erased at zero, so perAddress_ holds only addresses
// with open connections.
void ConnectServer::CloseClient(Client* client)
{
    epoll_ctl(epollFd_, EPOLL_CTL_DEL, client->fd, nullptr);
    close(client->fd);
    clientsByFd_[client->fd] = nullptr;
    byDeadline_.erase(client->deadlineEntry);
    auto entry = perAddress_.find(client->address);
    if (entry != perAddress_.end() && --entry->second <= 0)
        perAddress_.erase(entry);
    --clientCount_;
    delete client;
}

// byDeadline_ is sorted, so the loop stops at the first deadline that is not yet due. Drop removes
// the front each time, so the loop always makes progress.
void ConnectServer::ExpireClients()
{
    int64_t now = NowMs();
    while (!byDeadline_.empty() && byDeadline_.front()->deadline <= now) {
        Client* client = byDeadline_.front();
        char why[96];
        snprintf(why, sizeof(why), "timeout after %d ms", config_.clientTimeoutMs);
        Drop(client, why);
    }
}

// Any pending shed count is logged first. The listener is then closed so nothing new arrives, and
// every client is dropped with a log line before the final flush.
void ConnectServer::Shutdown(const char* signalName)
{
    ReportShed(INT64_MAX);
    log_.Line("stopping on %s with %d clients connected", signalName, clientCount_);
    close(listenFd_);
    listenFd_ = -1;
    while (!byDeadline_.empty())
        Drop(byDeadline_.front(), "server stopping");
    log_.Line("stopped");
    log_.Flush();
}
