/*
 * Keeps the live state of each patch server of one channel and hands the servers out in turn. Tick
 * drives each round: it expires overdue probes, polls name lookups and, once per interval, begins
 * a lookup for each idle server. A resolved address starts that server's MirrorProbe, and socket
 * events reach the probe through HandleEvent. Every decided check passes through Ended, which
 * updates live_, logs changes and tracks whether no server is live, the state that Next reads.
 */
#include "tools/connect_server/MirrorRotation.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <climits>

namespace {

// How often a running lookup is polled.
const int kLookupPollMs = 20;

} // namespace

// live_ starts all true, so servers are handed out in turn before their first check finishes.
MirrorRotation::MirrorRotation(const std::vector<PatchServerEntry>& servers, ClientLog& log,
                               std::unique_ptr<HostResolver> resolver)
    : servers_(servers), log_(log), resolver_(std::move(resolver)),
      lookups_(servers.size()), lookupDeadlines_(servers.size(), 0),
      live_(servers.size(), true), unchecked_(servers.size(), false)
{
    if (!resolver_)
        resolver_ = MakeSystemResolver();
    for (const PatchServerEntry& server : servers)
        probes_.emplace_back(new MirrorProbe(server.port));
}

MirrorRotation::~MirrorRotation() = default;

void MirrorRotation::Start(int epollFd, int64_t nowMs, int intervalMs, int timeoutMs)
{
    epollFd_ = epollFd;
    intervalMs_ = intervalMs;
    timeoutMs_ = timeoutMs;
    // Making the round due now lets the Tick below begin the first round at once.
    nextRoundMs_ = nowMs;
    Tick(nowMs);
}

int MirrorRotation::HandleEvent(int fd, uint32_t events)
{
    for (size_t i = 0; i < probes_.size(); ++i) {
        if (probes_[i]->Fd() != fd)
            continue;
        if (probes_[i]->OnEvent(events))
            Ended(i);
        // Returns 1 as soon as the descriptor belongs to a probe, whether or not its check ended.
        return 1;
    }
    return 0;
}

void MirrorRotation::Tick(int64_t nowMs)
{
    // With checking off nothing is ever started, and NextWakeMs likewise reports nothing to wait
    // for.
    if (intervalMs_ <= 0)
        return;
    lastTickMs_ = nowMs;
    // Overdue checks are ended before a new round, so a server whose probe just expired can start
    // again in the same tick.
    for (size_t i = 0; i < probes_.size(); ++i)
        if (probes_[i]->Expire(nowMs))
            Ended(i);
    PollLookups(nowMs);
    if (nowMs < nextRoundMs_)
        return;
    nextRoundMs_ = nowMs + intervalMs_;
    for (size_t i = 0; i < probes_.size(); ++i) {
        if (probes_[i]->Running() || lookups_[i])
            continue;   // still waiting from the last round (interval shorter than timeout)
        lookups_[i] = resolver_->Begin(servers_[i].host);
        // A lookup gets the same time budget as the connection check that follows it.
        lookupDeadlines_[i] = nowMs + timeoutMs_;
    }
    PollLookups(nowMs);   // a numeric address is known at once
}

void MirrorRotation::PollLookups(int64_t nowMs)
{
    for (size_t i = 0; i < lookups_.size(); ++i) {
        if (!lookups_[i])
            continue;
        std::string address;
        std::string detail;
        int state = lookups_[i]->Poll(address, detail);
        // Lookups are polled rather than signalled, so a stuck one is noticed only on a later
        // tick; running out of time decides nothing about the server.
        if (state == kLookupPending) {
            if (nowMs < lookupDeadlines_[i])
                continue;
            lookups_[i].reset();
            probes_[i]->Decide(kCheckUndecided, "its name was not looked up within " +
                                                    std::to_string(timeoutMs_) + " ms");
            Ended(i);
            continue;
        }
        lookups_[i].reset();
        if (state == kLookupLocalError)
            probes_[i]->Decide(kCheckUndecided, detail);
        else if (address.empty())
            probes_[i]->Decide(kCheckDown, detail.empty() ? "its host name does not resolve" : detail);
        else
            probes_[i]->Begin(epollFd_, address, nowMs, timeoutMs_);
        if (!probes_[i]->Running())
            Ended(i);   // decided at once, e.g. connection refused on the spot
    }
}

int64_t MirrorRotation::NextWakeMs() const
{
    if (intervalMs_ <= 0)
        return INT64_MAX;
    int64_t wake = nextRoundMs_;
    for (const auto& probe : probes_)
        if (probe->Running())
            wake = std::min(wake, probe->Deadline());
    // A pending lookup brings the loop back every 20 ms to poll it.
    for (const auto& lookup : lookups_)
        if (lookup)
            wake = std::min(wake, lastTickMs_ + kLookupPollMs);
    return wake;
}

void MirrorRotation::Ended(size_t index)
{
    const PatchServerEntry& server = servers_[index];
    // An undecided check returns before the none-live test, so it neither raises nor clears that
    // state.
    if (probes_[index]->Outcome() == kCheckUndecided) {
        // Nothing was learnt about the server: it keeps its state.
        if (!unchecked_[index])
            log_.Line("patch server %s:%u not checked (%s): it stays %s", server.host.c_str(),
                      server.port, probes_[index]->Reason().c_str(),
                      live_[index] ? "live" : "down");
        // Stays set through consecutive undecided checks, so the line is logged only on the first
        // of them.
        unchecked_[index] = true;
        return;
    }
    unchecked_[index] = false;
    bool live = probes_[index]->Outcome() == kCheckLive;
    if (live != live_[index]) {
        if (live)
            log_.Line("patch server %s:%u is live again", server.host.c_str(), server.port);
        else
            log_.Line("patch server %s:%u is down (%s): not handed out until it answers",
                      server.host.c_str(), server.port, probes_[index]->Reason().c_str());
        live_[index] = live;
    }
    if (LiveCount() == 0)
        ReportNoneLive();
    else
        noneLive_ = false;
}

void MirrorRotation::ReportNoneLive()
{
    if (noneLive_)
        return;
    noneLive_ = true;
    log_.Line("no patch server is live: handing them out in the configured order");
}

size_t MirrorRotation::LiveCount() const
{
    return static_cast<size_t>(std::count(live_.begin(), live_.end(), true));
}

const PatchServerEntry& MirrorRotation::Next()
{
    size_t count = servers_.size();
    // With none live this is plain round robin: next_ 4 over 3 servers gives index 1.
    if (noneLive_)
        return servers_[next_++ % count];
    // Example: with live_ [true, false, true] and next_ 1, index 1 is skipped, index 2 is
    // returned, and next_ ends at 3.
    for (size_t tried = 0; tried < count; ++tried) {
        size_t index = next_++ % count;
        if (live_[index])
            return servers_[index];
    }
    return servers_[next_++ % count];
}
