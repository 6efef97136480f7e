#include "platform/services/web.h"
#include "tests/support/LoopbackHttp.h"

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

namespace sable {
namespace {

using namespace std::chrono_literals;
namespace http = tests::http;

// A one-connection-at-a-time HTTP server on an ephemeral loopback port with canned answers.
// It stops by itself when the test ends (or after a few seconds at the latest).
class LoopbackServer {
public:
    LoopbackServer() {
        listen_ = http::Listen(port_);
        if (listen_ >= 0) thread_ = std::thread([this] { Serve(); });
    }
    ~LoopbackServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        for (int fd : held_)
            ::close(fd);
        if (listen_ >= 0) ::close(listen_);
    }

    bool ok() const { return port_ != 0; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    int Hits(const std::string& path) {
        std::lock_guard lock(mutex_);
        return hits_[path];
    }

private:
    void Serve() {
        const auto deadline = std::chrono::steady_clock::now() + 8s;
        while (!stop_ && std::chrono::steady_clock::now() < deadline) {
            pollfd p{listen_, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0) continue;
            const int client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) Answer(client);
        }
    }

    void Answer(int fd) {
        const timeval limit{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        const std::string path = http::ReadRequestPath(fd, 1);
        {
            std::lock_guard lock(mutex_);
            ++hits_[path];
        }

        if (path == "/hello") {
            http::Send(fd, http::Reply("200 OK", "hello, sable", "Content-Type: text/plain\r\n"));
        } else if (path == "/missing") {
            http::Send(fd, http::Reply("404 Not Found", "no such page"));
        } else if (path == "/broken") {
            http::Send(fd, http::Reply("500 Internal Server Error", "oops"));
        } else if (path == "/hop") {
            http::Send(fd, http::Reply("302 Found", "", "Location: /hello\r\n"));
        } else if (path == "/to-file") {
            http::Send(fd, http::Reply("302 Found", "", "Location: file:///etc/hostname\r\n"));
        } else if (path == "/loop") {
            http::Send(fd, http::Reply("302 Found", "", "Location: /loop\r\n"));
        } else if (path == "/not-http") {
            http::Send(fd, "SSH-2.0-OpenSSH_9.6\r\n\r\n");
        } else if (path == "/bad-status") {
            http::Send(fd, "HTTP/1.1 two hundred OK\r\nContent-Length: 2\r\n\r\nhi");
        } else if (path == "/thousand") {
            http::Send(fd, http::Reply("200 OK", std::string(1000, 'x')));
        } else if (path == "/big-announced") {
            http::Send(fd, http::Reply("200 OK", std::string(4000, 'x')));
        } else if (path == "/big-unannounced") {
            // No length up front: only counting the bytes as they come can stop this one.
            http::Send(fd, http::Head("200 OK") + "\r\n" + std::string(256 * 1024, 'x'));
        } else if (path == "/slow") {
            held_.push_back(fd);  // never answered; closed when the server stops
            return;
        } else {
            http::Send(fd, http::Reply("400 Bad Request", ""));
        }
        ::close(fd);
    }

    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::vector<int> held_;  // touched by the server thread only, until it is joined
    std::mutex mutex_;
    std::map<std::string, int> hits_;
};

// Polls as the engine would each frame, with a bounded number of rounds.
bool PollUntilDone(const WebRequest& request, std::chrono::milliseconds limit = 3s) {
    for (int i = 0; i < limit.count() && !request.isDone(); ++i) {
        web_detail::Poll();
        std::this_thread::sleep_for(1ms);
    }
    return request.isDone();
}

class WebRequestTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.ok()) << "no loopback port"; }
    void TearDown() override { web_detail::Reset(); }

    LoopbackServer server;
};

struct FetchCase {
    const char* path;
    std::size_t maxBytes;
    WebResult result;
    long responseCode;
    const char* text;  // nullptr: not checked
};

TEST_F(WebRequestTest, AnswersEndInTheResultTheyDeserve) {
    const FetchCase cases[] = {
        {.path = "/hello",
         .maxBytes = 1 << 20,
         .result = WebResult::Success,
         .responseCode = 200,
         .text = "hello, sable"},
        {.path = "/hop",
         .maxBytes = 1 << 20,
         .result = WebResult::Success,
         .responseCode = 200,
         .text = "hello, sable"},
        {.path = "/missing",
         .maxBytes = 1 << 20,
         .result = WebResult::ProtocolError,
         .responseCode = 404,
         .text = "no such page"},
        {.path = "/broken",
         .maxBytes = 1 << 20,
         .result = WebResult::ProtocolError,
         .responseCode = 500,
         .text = nullptr},
        {.path = "/thousand",
         .maxBytes = 1000,
         .result = WebResult::Success,
         .responseCode = 200,
         .text = nullptr},  // exactly at the limit
        {.path = "/thousand",
         .maxBytes = 999,
         .result = WebResult::TooLarge,
         .responseCode = 200,
         .text = ""},
        {.path = "/big-announced",
         .maxBytes = 1000,
         .result = WebResult::TooLarge,
         .responseCode = 200,
         .text = ""},
        {.path = "/big-unannounced",
         .maxBytes = 64 * 1024,
         .result = WebResult::TooLarge,
         .responseCode = 200,
         .text = ""},
        {.path = "/to-file",
         .maxBytes = 1 << 20,
         .result = WebResult::InvalidUrl,
         .responseCode = 302,
         .text = ""},
        {.path = "/not-http",
         .maxBytes = 1 << 20,
         .result = WebResult::ProtocolError,
         .responseCode = 0,
         .text = ""},
        {.path = "/bad-status",
         .maxBytes = 1 << 20,
         .result = WebResult::ProtocolError,
         .responseCode = 0,
         .text = ""},
    };
    for (const FetchCase& c : cases) {
        SCOPED_TRACE(c.path);
        WebRequestOptions options;
        options.maxBytes = c.maxBytes;
        const auto request = WebRequest::Get(server.Url(c.path), options);
        ASSERT_TRUE(PollUntilDone(*request));
        EXPECT_EQ(WebResultName(request->result()), WebResultName(c.result)) << request->error();
        EXPECT_EQ(request->responseCode(), c.responseCode);
        if (c.text) {
            EXPECT_EQ(request->text(), c.text);
        }
        if (c.result == WebResult::Success) {
            EXPECT_EQ(request->error(), "");
        } else {
            // Each fault is told as what it is.
            const bool redirected = c.responseCode >= 300 && c.responseCode < 400;
            EXPECT_EQ(request->error().find("redirected") != std::string::npos, redirected)
                << request->error();
            EXPECT_NE(request->error().find(server.Url(c.path)), std::string::npos)
                << request->error();
        }
    }
    EXPECT_EQ(web_detail::ActiveCount(), 0u);
}

TEST_F(WebRequestTest, TheDefaultLimitIsOneMebibyte) {
    EXPECT_EQ(WebRequestOptions{}.maxBytes, std::size_t{1} << 20);
    EXPECT_EQ(WebRequestOptions{}.timeoutSeconds, 10.0);
    EXPECT_EQ(WebRequestOptions{}.connectTimeoutSeconds, 5.0);
}

TEST_F(WebRequestTest, RedirectsAreFollowedAtMostFiveTimes) {
    const auto request = WebRequest::Get(server.Url("/loop"));
    ASSERT_TRUE(PollUntilDone(*request));
    EXPECT_EQ(request->result(), WebResult::ConnectionError);
    EXPECT_EQ(server.Hits("/loop"), 6);  // the first request and five redirects
}

TEST_F(WebRequestTest, OnlyHttpAndHttpsAddressesAreEverFetched) {
    const std::string port = server.Url("");
    const std::string refused[] = {
        "",
        "file:///etc/passwd",
        "ftp://127.0.0.1/x",
        "gopher://127.0.0.1/",
        "dict://127.0.0.1:11111/info",
        "javascript:alert(1)",
        "127.0.0.1/hello",  // no scheme: curl would guess one
        port + "/he llo",
        port + "/hello\r\nX-Injected: 1",
        std::string("http://127.0.0.1/\0hidden", 24),
    };
    for (const std::string& url : refused) {
        SCOPED_TRACE(url);
        const auto request = WebRequest::Get(url);
        EXPECT_TRUE(request->isDone());
        EXPECT_EQ(request->result(), WebResult::InvalidUrl);
        EXPECT_NE(request->error().find("refused"), std::string::npos) << request->error();
        EXPECT_EQ(request->error().find_first_of("\r\n"), std::string::npos);
    }
    EXPECT_EQ(web_detail::ActiveCount(), 0u);
}

TEST_F(WebRequestTest, ASilentServerTimesOut) {
    WebRequestOptions options;
    options.timeoutSeconds = 1;
    const auto request = WebRequest::Get(server.Url("/slow"), options);
    ASSERT_TRUE(PollUntilDone(*request));
    EXPECT_EQ(request->result(), WebResult::Timeout);
    EXPECT_NE(request->error().find(server.Url("/slow")), std::string::npos) << request->error();
}

TEST_F(WebRequestTest, ARefusedConnectionIsAConnectionErrorNamingTheAddress) {
    // A port that was just free: nothing listens there.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/x";

    const auto request = WebRequest::Get(url);
    ASSERT_TRUE(PollUntilDone(*request));
    EXPECT_EQ(request->result(), WebResult::ConnectionError);
    EXPECT_EQ(request->responseCode(), 0);
    EXPECT_NE(request->error().find(url), std::string::npos) << request->error();
}

TEST_F(WebRequestTest, APasswordInTheAddressNeverReachesTheMessage) {
    const std::string url = "http://sable:hunter2@" + server.Url("/missing").substr(7);
    const auto request = WebRequest::Get(url);
    ASSERT_TRUE(PollUntilDone(*request));
    EXPECT_EQ(request->result(), WebResult::ProtocolError);
    EXPECT_EQ(request->error().find("hunter2"), std::string::npos) << request->error();
    EXPECT_NE(request->error().find("127.0.0.1"), std::string::npos) << request->error();

    // Refused before any transfer, however the address is written.
    for (const std::string& refused :
         {std::string("ftp://sable:hunter2@127.0.0.1/x"), std::string("sable:hunter2@127.0.0.1/x"),
          std::string("http://sable:hunter2@127.0.0.1/he llo"),
          std::string("gopher://a@b:hunter2@127.0.0.1/")}) {
        SCOPED_TRACE(refused);
        const auto r = WebRequest::Get(refused);
        EXPECT_EQ(r->result(), WebResult::InvalidUrl);
        EXPECT_EQ(r->error().find("hunter2"), std::string::npos) << r->error();
        EXPECT_NE(r->error().find("127.0.0.1"), std::string::npos) << r->error();
    }
}

TEST_F(WebRequestTest, RequestsInFlightTogetherEndIndependently) {
    const auto slow = WebRequest::Get(server.Url("/slow"));
    const auto hello = WebRequest::Get(server.Url("/hello"));
    const auto missing = WebRequest::Get(server.Url("/missing"));
    ASSERT_TRUE(PollUntilDone(*hello));
    ASSERT_TRUE(PollUntilDone(*missing));
    EXPECT_EQ(hello->text(), "hello, sable");
    EXPECT_EQ(missing->result(), WebResult::ProtocolError);
    EXPECT_FALSE(slow->isDone());
    EXPECT_EQ(web_detail::ActiveCount(), 1u);
}

TEST_F(WebRequestTest, ResetAbortsEveryTransferAndLaterRequestsStillWork) {
    const auto request = WebRequest::Get(server.Url("/slow"));
    for (int i = 0; i < 20; ++i) {
        web_detail::Poll();
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_FALSE(request->isDone());

    web_detail::Reset();
    EXPECT_TRUE(request->isDone());
    EXPECT_EQ(request->result(), WebResult::ConnectionError);
    EXPECT_NE(request->error().find("aborted"), std::string::npos) << request->error();
    EXPECT_EQ(web_detail::ActiveCount(), 0u);

    const auto again = WebRequest::Get(server.Url("/hello"));
    ASSERT_TRUE(PollUntilDone(*again));
    EXPECT_EQ(again->result(), WebResult::Success);
}

TEST_F(WebRequestTest, DroppingTheLastReferenceAbortsTheTransfer) {
    auto request = WebRequest::Get(server.Url("/slow"));
    web_detail::Poll();
    EXPECT_EQ(web_detail::ActiveCount(), 1u);
    request.reset();
    EXPECT_EQ(web_detail::ActiveCount(), 0u);
    for (int i = 0; i < 10; ++i)
        web_detail::Poll();  // nothing left that could call back
}

}  // namespace
}  // namespace sable
