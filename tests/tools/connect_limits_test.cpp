// The connect server's parts that keep it sound when the machine runs short: the
// once-a-second tally of shed connections and the mirror checks.
#include <gtest/gtest.h>

#include "tools/connect_server/EventTally.h"

TEST(EventTallyTest, FirstEventIsReportedAtOnceThenAtMostOncePerInterval)
{
    EventTally tally(1000);
    uint64_t count = 0;
    EXPECT_EQ(tally.Due(0, count), 0);   // nothing happened
    EXPECT_EQ(tally.NextDueMs(), INT64_MAX);

    tally.Add();
    EXPECT_EQ(tally.NextDueMs(), INT64_MIN);
    ASSERT_EQ(tally.Due(5000, count), 1);
    EXPECT_EQ(count, 1u);

    // A flood within the second: no line until the second is over, then one with the count.
    for (int i = 0; i < 100000; ++i)
        tally.Add();
    EXPECT_EQ(tally.NextDueMs(), 6000);
    EXPECT_EQ(tally.Due(5001, count), 0);
    EXPECT_EQ(tally.Due(5999, count), 0);
    ASSERT_EQ(tally.Due(6000, count), 1);
    EXPECT_EQ(count, 100000u);
    EXPECT_EQ(tally.Pending(), 0u);
    EXPECT_EQ(tally.Due(9000, count), 0);   // nothing new: no line
}

TEST(EventTallyTest, LinesPerSecondStayBoundedWhateverTheRate)
{
    EventTally tally(1000);
    uint64_t count = 0;
    uint64_t reported = 0;
    int lines = 0;
    // Ten seconds of a loop that sheds a connection every 10 microseconds, the clock
    // read in steps of a millisecond.
    for (int64_t now = 0; now < 10000; ++now) {
        tally.Add(100);
        if (tally.Due(now, count)) {
            ++lines;
            reported += count;
        }
    }
    EXPECT_LE(lines, 11);
    EXPECT_EQ(reported + tally.Pending(), 1000000u);
}

// ---- Mirror checks ----

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/connect_server/ClientLog.h"
#include "tools/connect_server/HostResolver.h"
#include "tools/connect_server/MirrorRotation.h"

namespace {

// Until destroyed, the process can open no further descriptor (EMFILE), as a connect
// server whose table is full. gtest_discover_tests runs each test in its own process.
struct NoFreeDescriptor {
    rlimit saved{};
    NoFreeDescriptor()
    {
        getrlimit(RLIMIT_NOFILE, &saved);
        int lowest = dup(2);
        close(lowest);
        rlimit low = saved;
        low.rlim_cur = static_cast<rlim_t>(lowest);
        setrlimit(RLIMIT_NOFILE, &low);
    }
    ~NoFreeDescriptor() { setrlimit(RLIMIT_NOFILE, &saved); }
};

// A loopback port that refuses connections: bound, never listening.
struct RefusingPort {
    int fd = -1;
    uint16_t port = 0;
    RefusingPort()
    {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~RefusingPort() { close(fd); }
};

// A loopback FTP server reduced to its greeting.
struct GreetingPort {
    int fd = -1;
    uint16_t port = 0;
    GreetingPort()
    {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        listen(fd, 8);
        socklen_t length = sizeof(address);
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~GreetingPort() { close(fd); }
    void Serve()
    {
        int client;
        while ((client = accept(fd, nullptr, nullptr)) >= 0) {
            send(client, "220 ready\r\n", 11, MSG_NOSIGNAL);
            close(client);
        }
    }
};

struct MirrorFixture : ::testing::Test {
    std::string logPath;
    ClientLog log;
    int epollFd = -1;
    std::vector<PatchServerEntry> servers;

    void SetUp() override
    {
        logPath = ::testing::TempDir() + "mirror_checks_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
        remove(logPath.c_str());
        std::string error;
        ASSERT_EQ(log.Open(logPath, error), 1) << error;
        epollFd = epoll_create1(EPOLL_CLOEXEC);
    }
    void TearDown() override { close(epollFd); }

    void AddServer(const std::string& host, uint16_t port)
    {
        PatchServerEntry entry;
        entry.host = host;
        entry.port = port;
        entry.user = "zr";
        entry.catalogue = "version.cvd";
        servers.push_back(entry);
    }

    // Runs the loop until no check is running (or 5 s of real time went by).
    void Settle(MirrorRotation& rotation, int64_t nowMs, GreetingPort* greeter = nullptr)
    {
        for (int i = 0; i < 500; ++i) {
            if (greeter)
                greeter->Serve();
            epoll_event events[8];
            int count = epoll_wait(epollFd, events, 8, 10);
            for (int j = 0; j < count; ++j)
                rotation.HandleEvent(events[j].data.fd, events[j].events);
            rotation.Tick(nowMs);
            if (rotation.NextWakeMs() > nowMs)
                return;
        }
    }

    std::string LogText()
    {
        log.Flush();
        std::string text;
        if (FILE* file = fopen(logPath.c_str(), "r")) {
            char buffer[4096];
            size_t got;
            while ((got = fread(buffer, 1, sizeof buffer, file)) > 0)
                text.append(buffer, got);
            fclose(file);
        }
        return text;
    }
};

} // namespace

TEST_F(MirrorFixture, ALocalErrorLeavesALiveMirrorLive)
{
    GreetingPort greeter;
    AddServer("127.0.0.1", greeter.port);
    MirrorRotation rotation(servers, log);
    rotation.Start(epollFd, 1000, 10000, 3000);
    Settle(rotation, 1000, &greeter);
    ASSERT_EQ(rotation.LiveCount(), 1u) << LogText();
    // The next round finds no free descriptor for its check. (A first round without
    // the limit also matters to the sanitizers: they check a type the first time
    // through a pipe, which a full table refuses.)
    {
        NoFreeDescriptor full;
        rotation.Tick(11000);
    }
    Settle(rotation, 11000, &greeter);
    EXPECT_EQ(rotation.LiveCount(), 1u) << LogText();
    EXPECT_EQ(LogText().find("is down"), std::string::npos) << LogText();
    EXPECT_NE(LogText().find("not checked (no socket for the check: Too many open files): it "
                             "stays live"),
              std::string::npos)
        << LogText();
}

TEST_F(MirrorFixture, ALocalErrorLeavesADownMirrorDown)
{
    RefusingPort refusing;
    AddServer("127.0.0.1", refusing.port);
    MirrorRotation rotation(servers, log);
    rotation.Start(epollFd, 1000, 10000, 3000);
    Settle(rotation, 1000);
    ASSERT_EQ(rotation.LiveCount(), 0u) << LogText();
    {
        NoFreeDescriptor full;
        rotation.Tick(11000);
    }
    Settle(rotation, 11000);
    EXPECT_EQ(rotation.LiveCount(), 0u) << LogText();
    EXPECT_EQ(LogText().find("live again"), std::string::npos) << LogText();
}

namespace {

// A resolver whose answers the test sets: "host" -> address, "" for a name that does
// not resolve; a host missing from the map gets a local error.
struct FakeResolver : HostResolver {
    struct Answers {
        std::map<std::string, std::string> byHost;
        int lookups = 0;
    };
    explicit FakeResolver(Answers& answers) : answers_(answers) {}
    struct Lookup : HostLookup {
        int state;
        std::string address;
        int Poll(std::string& out, std::string& detail) override
        {
            out = address;
            detail = state == kLookupLocalError ? "no lookup here" : "";
            return state;
        }
    };
    std::unique_ptr<HostLookup> Begin(const std::string& host) override
    {
        ++answers_.lookups;
        std::unique_ptr<Lookup> lookup(new Lookup);
        auto found = answers_.byHost.find(host);
        lookup->state = found == answers_.byHost.end() ? kLookupLocalError : kLookupDone;
        lookup->address = found == answers_.byHost.end() ? "" : found->second;
        return std::unique_ptr<HostLookup>(lookup.release());
    }
    Answers& answers_;
};

} // namespace

TEST_F(MirrorFixture, TheNameIsLookedUpAtEachRoundSoADnsChangeIsSeen)
{
    GreetingPort greeter;   // listens on 127.0.0.1 only: 127.0.0.2 refuses
    AddServer("ftp.example.net", greeter.port);
    FakeResolver::Answers answers;
    answers.byHost["ftp.example.net"] = "127.0.0.2";
    MirrorRotation rotation(servers, log, std::unique_ptr<HostResolver>(new FakeResolver(answers)));
    rotation.Start(epollFd, 1000, 10000, 3000);
    Settle(rotation, 1000, &greeter);
    EXPECT_EQ(answers.lookups, 1);
    ASSERT_EQ(rotation.LiveCount(), 0u) << LogText();

    answers.byHost["ftp.example.net"] = "127.0.0.1";   // the record moves to a live mirror
    rotation.Tick(11000);
    Settle(rotation, 11000, &greeter);
    EXPECT_EQ(answers.lookups, 2);
    EXPECT_EQ(rotation.LiveCount(), 1u) << LogText();
    EXPECT_NE(LogText().find("ftp.example.net:" + std::to_string(greeter.port) + " is live again"),
              std::string::npos)
        << LogText();

    answers.byHost["ftp.example.net"] = "";             // the name goes away
    rotation.Tick(21000);
    Settle(rotation, 21000, &greeter);
    EXPECT_EQ(answers.lookups, 3);
    EXPECT_EQ(rotation.LiveCount(), 0u) << LogText();
}

TEST_F(MirrorFixture, ALookupThatFailsHereLeavesTheStateAsItWas)
{
    GreetingPort greeter;
    AddServer("ftp.example.net", greeter.port);
    FakeResolver::Answers answers;
    answers.byHost["ftp.example.net"] = "127.0.0.1";
    MirrorRotation rotation(servers, log, std::unique_ptr<HostResolver>(new FakeResolver(answers)));
    rotation.Start(epollFd, 1000, 10000, 3000);
    Settle(rotation, 1000, &greeter);
    ASSERT_EQ(rotation.LiveCount(), 1u) << LogText();

    answers.byHost.clear();   // the next lookup fails for a local reason
    rotation.Tick(11000);
    Settle(rotation, 11000, &greeter);
    EXPECT_EQ(rotation.LiveCount(), 1u) << LogText();
    EXPECT_NE(LogText().find("not checked (no lookup here): it stays live"), std::string::npos)
        << LogText();
}

TEST(SystemResolverTest, ANumericAddressIsKnownAtOnce)
{
    std::unique_ptr<HostResolver> resolver = MakeSystemResolver();
    std::unique_ptr<HostLookup> lookup = resolver->Begin("127.0.0.1");
    std::string address;
    std::string detail;
    EXPECT_EQ(lookup->Poll(address, detail), kLookupDone);
    EXPECT_EQ(address, "127.0.0.1");
}
