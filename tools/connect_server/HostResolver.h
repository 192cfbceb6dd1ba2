#pragma once
// Looks up a patch server's host name (IPv4) for each round of checks, so a change of
// its DNS record reaches the checks without a restart. Lookups run beside the event
// loop (getaddrinfo_a) and are polled from it; they never block it. Tests give the
// mirror rotation a resolver of their own.
#include <memory>
#include <string>

enum { kLookupPending = 0, kLookupDone = 1, kLookupLocalError = 2 };

class HostLookup {
public:
    virtual ~HostLookup() = default;
    // kLookupPending while it runs; kLookupDone with `address` the dotted IPv4
    // address, or empty when the name does not resolve; kLookupLocalError when this
    // machine could not look it up (out of memory or descriptors), which says nothing
    // about the server. `detail` says why when there is no address.
    virtual int Poll(std::string& address, std::string& detail) = 0;
};

class HostResolver {
public:
    virtual ~HostResolver() = default;
    virtual std::unique_ptr<HostLookup> Begin(const std::string& host) = 0;
};

// The system's resolver: a numeric address at once, a name through getaddrinfo_a.
std::unique_ptr<HostResolver> MakeSystemResolver();
