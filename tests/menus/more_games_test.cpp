// The more-games link: the document fetched with the web GET from a real HTTP server on this
// machine (a good document, a bad one, a missing one, a slow one, a redirect to another host),
// the one fallback, and the rule that only an https page on exactly the store host opens.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "menus/LoadAccountNameURL.h"
#include "tests/menus/MenuFixture.h"
#include "tests/support/LoopbackHttp.h"

namespace sable {
namespace {

using namespace std::chrono_literals;

constexpr const char* kStorePage = "https://store.sableops.example/apps/developer?id=Sable+Ops+Studio";

std::string Document(const std::string& url) {
    return "<?xml version=\"1.0\"?>\n<AccountURL>\n  <URL>\n    " + url + "\n  </URL>\n</AccountURL>\n";
}

// An HTTP server on a loopback port, one thread per connection, with fixed pages. It stops by
// itself when the test ends (and gives up on a connection after a few seconds).
class PageServer {
public:
    PageServer() {
        listen_ = tests::http::Listen(port_);
        if (listen_ >= 0) acceptor_ = std::thread([this] { Accept(); });
    }
    ~PageServer() {
        stop_ = true;
        if (acceptor_.joinable()) acceptor_.join();
        for (std::thread& t : connections_)
            t.join();
        if (listen_ >= 0) ::close(listen_);
    }

    bool ok() const { return port_ != 0; }
    // An address of this server by its number, or by the name "localhost" (another host).
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    std::string OtherHostUrl(const std::string& path) const {
        return "http://localhost:" + std::to_string(port_) + path;
    }
    int Hits(const std::string& path) {
        std::lock_guard lock(mutex_);
        return hits_[path];
    }

private:
    void Accept() {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0) continue;
            const int client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) connections_.emplace_back([this, client] { Answer(client); });
        }
    }

    void Answer(int fd) {
        const std::string path = tests::http::ReadRequestPath(fd, 2);
        {
            std::lock_guard lock(mutex_);
            ++hits_[path];
        }
        if (path == "/good.xml") {
            tests::http::Send(fd, tests::http::Reply("200 OK", Document(kStorePage), "Content-Type: text/xml\r\n"));
        } else if (path == "/bad.xml") {
            tests::http::Send(fd, tests::http::Reply("200 OK", "<AccountURL><URL>" + std::string(kStorePage)));
        } else if (path == "/nolink.xml") {
            tests::http::Send(fd, tests::http::Reply("200 OK", "<AccountURL><Name>Sable Ops Studio</Name></AccountURL>"));
        } else if (path == "/elsewhere.xml") {
            tests::http::Send(fd, tests::http::Reply("200 OK", Document("https://evil.example/?store.sableops.example")));
        } else if (path == "/slow.xml") {
            // Answers only after the client has given up.
            for (int i = 0; i < 150 && !stop_; ++i)
                std::this_thread::sleep_for(10ms);
            tests::http::Send(fd, tests::http::Reply("200 OK", Document(kStorePage)));
        } else if (path == "/moved.xml") {
            tests::http::Send(fd, tests::http::Reply("302 Found", "", "Location: " + OtherHostUrl("/elsewhere.xml") + "\r\n"));
        } else if (path == "/moved-good.xml") {
            tests::http::Send(fd, tests::http::Reply("302 Found", "", "Location: " + OtherHostUrl("/good.xml") + "\r\n"));
        } else {
            tests::http::Send(fd, tests::http::Reply("404 Not Found", "no such page"));
        }
        ::close(fd);
    }

    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread acceptor_;
    std::vector<std::thread> connections_;  // touched by the acceptor only, joined at the end
    std::mutex mutex_;
    std::map<std::string, int> hits_;
};

class MoreGamesTest : public tests::MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        ASSERT_TRUE(server.ok());
        // The fetch below is the only traffic, and it stays on this machine.
        Application::SetInternetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
        LoadScene("MainMenuUI", 0);
        CreateServices();
    }

    // The loader as the first scene made it, pointed at this machine, fetched to the end.
    LoadAccountNameURL& Fetch(const std::string& first, const std::string& fallback) {
        LoadAccountNameURL& loader = *LoadAccountNameURL::Instance();
        loader.cloudURLFromDropbox = first;
        loader.cloudURLFromGDrive = fallback;
        loader.requestOptions.timeoutSeconds = 0.5;
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!loader.isFetchDone() && std::chrono::steady_clock::now() < deadline) {
            Step();
            std::this_thread::sleep_for(1ms);  // the answer comes over the wire
        }
        EXPECT_TRUE(loader.isFetchDone());
        return loader;
    }

    PageServer server;
};

struct FetchCase {
    const char* name;
    const char* first;
    const char* fallback;
    bool opens;         // the store page opens; else the "MORE GAMES" notice
    int fallbackHits;   // requests that reached the fallback's page
};

TEST_F(MoreGamesTest, TheLinkOpensOnlyForAStorePageAndTheFallbackIsTriedOnceAfterAFailure) {
    const FetchCase cases[] = {
        {.name = "good", .first = "/good.xml", .fallback = "/nolink.xml", .opens = true,
         .fallbackHits = 0},
        // Transport failures: the fallback is asked once.
        {.name = "missing", .first = "/missing.xml", .fallback = "/good.xml", .opens = true,
         .fallbackHits = 1},
        {.name = "slow", .first = "/slow.xml", .fallback = "/good.xml", .opens = true,
         .fallbackHits = 1},
        {.name = "both missing", .first = "/missing.xml", .fallback = "/gone.xml",
         .opens = false, .fallbackHits = 1},
        // An answer that is no use is not a transport failure: no fallback.
        {.name = "bad", .first = "/bad.xml", .fallback = "/good.xml", .opens = false,
         .fallbackHits = 0},
        {.name = "no link", .first = "/nolink.xml", .fallback = "/good.xml", .opens = false,
         .fallbackHits = 0},
        {.name = "outside page", .first = "/elsewhere.xml", .fallback = "/good.xml",
         .opens = false, .fallbackHits = 0},
        // A redirect to another host is followed, and what it serves is judged the same way.
        {.name = "moved elsewhere", .first = "/moved.xml", .fallback = "/good.xml",
         .opens = false, .fallbackHits = 0},
        {.name = "moved to a store page", .first = "/moved-good.xml", .fallback = "/nolink.xml",
         .opens = true, .fallbackHits = 0},
    };
    for (const FetchCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const int before = server.Hits(c.fallback);
        LoadAccountNameURL& loader = Fetch(server.Url(c.first), server.Url(c.fallback));
        Step(2);  // the menu is up
        EXPECT_EQ(server.Hits(c.fallback) - before, c.fallbackHits);
        EXPECT_EQ(loader.checkedLinkOfGDrive, c.fallbackHits > 0);

        ASSERT_TRUE(Tap("MoreGamesButton"));
        Step();
        if (c.opens) {
            ASSERT_EQ(Application::OpenedURLs().size(), 1u);
            EXPECT_EQ(Application::OpenedURLs()[0], kStorePage);
            EXPECT_EQ(PopUpTitle(), "");
        } else {
            EXPECT_TRUE(Application::OpenedURLs().empty());
            EXPECT_EQ(PopUpTitle(), "MORE GAMES");
        }
    }
}

TEST(StoreAddressTest, OnlyHttpsOnExactlyTheStoreHostCounts) {
    struct Case {
        const char* url;
        bool store;
    };
    const Case cases[] = {
        {"https://store.sableops.example/apps/developer?id=1", true},
        {"https://store.sableops.example", true},
        {"HTTPS://Store.SableOps.Example/x", true},
        {"https://store.sableops.example:443/x", true},
        {"  https://store.sableops.example/x\n", true},
        {"https://evil.example/?store.sableops.example", false},
        {"https://store.sableops.example.evil.example/", false},
        {"https://evilstore.sableops.example/", false},
        {"https://store.sableops.example@evil.example/", false},
        {"https://user@store.sableops.example/", false},
        {"https://store.sableops.example:8443/", false},
        {"http://store.sableops.example/", false},
        {"javascript:alert(1)//https://store.sableops.example/", false},
        {"https://store.sableops.example\\@evil.example/", false},
        {"https://store.sableops.example/a b", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadAccountNameURL::IsStoreAddress(c.url, "store.sableops.example"), c.store)
            << c.url;
    EXPECT_FALSE(LoadAccountNameURL::IsStoreAddress("https://store.sableops.example/", ""));
}

}  // namespace
}  // namespace sable
