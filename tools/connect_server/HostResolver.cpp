/*
 * Turns a patch server's host into a dotted IPv4 address for the checks. A numeric host is
 * answered at once by KnownAddress. Any other name is queued with getaddrinfo_a, and its state is
 * read back by polling, so the caller never waits on DNS. SystemResolver chooses between the two,
 * and MakeSystemResolver hands it out behind the HostResolver interface.
 */
#include "tools/connect_server/HostResolver.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>

#include <cerrno>
#include <cstring>

namespace {

// Only the first result is used; the AF_INET hint makes its address a sockaddr_in.
std::string AddressText(const addrinfo* found)
{
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr, text,
              sizeof(text));
    return text;
}

// A numeric address, known at once.
class KnownAddress : public HostLookup {
public:
    explicit KnownAddress(const std::string& address) : address_(address) {}
    int Poll(std::string& address, std::string& detail) override
    {
        address = address_;
        detail.clear();
        return kLookupDone;
    }

private:
    std::string address_;
};

class AsyncLookup : public HostLookup {
public:
    // The block lives on the heap because the request points into its own host string and hints,
    // and the resolver thread writes into it, so none of them may move while the lookup runs.
    explicit AsyncLookup(const std::string& host) : block_(new Block)
    {
        block_->host = host;
        block_->hints.ai_family = AF_INET;
        block_->hints.ai_socktype = SOCK_STREAM;
        block_->request.ar_name = block_->host.c_str();
        block_->request.ar_request = &block_->hints;
        gaicb* list[1] = {&block_->request};
        // Nonzero means the request was never queued; Poll then reports that error instead of
        // asking gai_error.
        started_ = getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr);
    }
    ~AsyncLookup() override
    {
        // A request that was never queued has nothing to cancel or free.
        if (started_ != 0)
            return;
        gaicb* request = &block_->request;
        if (gai_cancel(request) == EAI_NOTCANCELED) {
            // Still running in the resolver's thread, which writes into the block: give
            // it a moment, and if it is still busy leave the block to it (the server is
            // stopping or the check gave up on it).
            const gaicb* list[1] = {request};
            timespec wait = {1, 0};
            gai_suspend(list, 1, &wait);
            if (gai_error(request) == EAI_INPROGRESS) {
                block_.release();
                return;
            }
        }
        if (request->ar_result)
            freeaddrinfo(request->ar_result);
    }
    int Poll(std::string& address, std::string& detail) override
    {
        address.clear();
        // A queueing failure such as EAI_AGAIN is classified below exactly like an error from the
        // lookup itself.
        int result = started_ != 0 ? started_ : gai_error(&block_->request);
        if (result == EAI_INPROGRESS)
            return kLookupPending;
        if (result == 0 && block_->request.ar_result) {
            address = AddressText(block_->request.ar_result);
            detail.clear();
            return kLookupDone;
        }
        if (result == EAI_SYSTEM || result == EAI_MEMORY || result == EAI_AGAIN) {
            // No answer from here says nothing about the server itself.
            detail = std::string("cannot look up its name from here: ") + gai_strerror(result);
            return kLookupLocalError;
        }
        // Any other error, such as a name that does not exist, counts as an answer about the
        // server: done, with no address.
        detail = std::string("its host name does not resolve: ") + gai_strerror(result);
        return kLookupDone;
    }

private:
    struct Block {
        std::string host;
        addrinfo hints{};
        gaicb request{};
    };
    std::unique_ptr<Block> block_;
    int started_ = 0;
};

class SystemResolver : public HostResolver {
public:
    std::unique_ptr<HostLookup> Begin(const std::string& host) override
    {
        in_addr numeric;
        // A dotted address needs no resolver thread.
        if (inet_pton(AF_INET, host.c_str(), &numeric) == 1)
            return std::unique_ptr<HostLookup>(new KnownAddress(host));
        return std::unique_ptr<HostLookup>(new AsyncLookup(host));
    }
};

} // namespace

std::unique_ptr<HostResolver> MakeSystemResolver()
{
    return std::unique_ptr<HostResolver>(new SystemResolver());
}
