#pragma once
// The patch servers of one channel, handed out in turn, skipping those whose last
// check failed. Each is checked again every interval (see MirrorProbe) inside the
// connect server's event loop. When none is live the log says so and they are handed
// out in the configured order, as if nothing were checked: a player may still get
// through, and a check that is wrong must not shut everyone out. Host names are looked
// up anew at each round, without blocking the loop; a check that could not run for a
// local reason (no descriptor, no lookup) leaves the server's state as it was.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/connect_server/ClientLog.h"
#include "tools/connect_server/HostResolver.h"
#include "tools/connect_server/MirrorProbe.h"
#include "tools/connect_server/ServerConfig.h"

class MirrorRotation {
public:
    // `resolver` looks up the servers' names at each round; null takes the system's.
    MirrorRotation(const std::vector<PatchServerEntry>& servers, ClientLog& log,
                   std::unique_ptr<HostResolver> resolver = nullptr);
    ~MirrorRotation();
    MirrorRotation(const MirrorRotation&) = delete;
    MirrorRotation& operator=(const MirrorRotation&) = delete;

    // Starts the first round of checks; intervalMs 0 turns checking off.
    void Start(int epollFd, int64_t nowMs, int intervalMs, int timeoutMs);
    // Handles an event of one of the checks' sockets; 0 when `fd` is not one of them.
    int HandleEvent(int fd, uint32_t events);
    // Ends checks whose time is up and begins the next round when it is due.
    void Tick(int64_t nowMs);
    // When Tick has something to do next; INT64_MAX when nothing is pending.
    int64_t NextWakeMs() const;

    // The next server to hand out.
    const PatchServerEntry& Next();
    size_t LiveCount() const;

private:
    void PollLookups(int64_t nowMs);
    void Ended(size_t index);
    void ReportNoneLive();

    const std::vector<PatchServerEntry>& servers_;
    ClientLog& log_;
    std::unique_ptr<HostResolver> resolver_;
    std::vector<std::unique_ptr<MirrorProbe>> probes_;
    std::vector<std::unique_ptr<HostLookup>> lookups_;   // a name being looked up
    std::vector<int64_t> lookupDeadlines_;
    std::vector<bool> live_;
    std::vector<bool> unchecked_;    // the last check could not run: logged once
    int epollFd_ = -1;
    int intervalMs_ = 0;
    int timeoutMs_ = 0;
    int64_t nextRoundMs_ = 0;
    int64_t lastTickMs_ = 0;
    size_t next_ = 0;
    bool noneLive_ = false;
};
