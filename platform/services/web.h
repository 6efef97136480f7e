// A plain asynchronous web GET over http and https, advanced once per frame on the main thread.
//
//   auto request = WebRequest::Get("https://example.com/DevAccountMoreGamesLink.xml");
//   co_await WaitUntil([&] { return request->isDone(); });
//   if (request->result() == WebResult::Success) Use(request->text());
//   else Log::Warning("ERROR: " + request->error());
//
// Contract:
// - Only http and https addresses are fetched, and redirects (at most 5) only to http and
//   https; anything else ends as InvalidUrl. TLS certificates are always verified.
// - Nothing runs in the background: transfers advance only inside web_detail::Poll(), which the
//   engine calls once per frame. Timeouts are measured on the wall clock, since the network is.
// - The body is capped at `maxBytes`; a larger answer is cut off and ends as TooLarge.
// - A request is used from the main thread. Dropping the last reference aborts its transfer.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace sable {

enum class WebResult {
    InProgress,
    Success,          // the server answered with a status below 400; text() is the body
    ConnectionError,  // no answer: name lookup, refused connection, TLS failure, aborted...
    ProtocolError,    // the server answered with a status of 400 or more, or not in HTTP
    Timeout,          // the connection or the whole transfer took longer than allowed
    TooLarge,         // the body exceeded maxBytes
    InvalidUrl,       // not an http or https address, or redirected to one that is not
};

// "InProgress", "Success", ... for messages and test output.
std::string_view WebResultName(WebResult result);

struct WebRequestOptions {
    // Whole transfer, connection included, in seconds. Values <= 0 take the default.
    double timeoutSeconds = 10.0;
    // Establishing the connection (name lookup and TLS included), in seconds; <= 0 takes
    // the default.
    double connectTimeoutSeconds = 5.0;
    // Largest body accepted, in bytes.
    std::size_t maxBytes = std::size_t{1} << 20;
};

class WebRequest {
public:
    // Starts a GET of `url`. Never throws and never returns null: an address that is refused
    // gives a request that is already done with InvalidUrl.
    static std::shared_ptr<WebRequest> Get(std::string_view url, WebRequestOptions options = {});
    // While set, only addresses on this machine (localhost, 127.0.0.0/8, [::1]) are fetched;
    // any other is refused at once (InvalidUrl). For runs that must stay on this machine and
    // be the same every time, such as the autoplay bot's. Engine::Reset leaves it as it is.
    static void SetLoopbackOnly(bool only);
    static bool loopbackOnly();

    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    // The address as it was asked for.
    const std::string& url() const { return url_; }
    bool isDone() const { return result_ != WebResult::InProgress; }
    WebResult result() const { return result_; }
    // The HTTP status of the last answer (after redirects); 0 when none arrived.
    long responseCode() const { return responseCode_; }
    // The body on Success and ProtocolError (the server's error page); "" otherwise.
    const std::string& text() const { return text_; }
    // One line naming the address and what went wrong; "" while in progress and on Success.
    const std::string& error() const { return error_; }

private:
    struct Transfer;
    friend struct WebRequestAccess;

    explicit WebRequest(std::string url);

    std::string url_;
    WebResult result_ = WebResult::InProgress;
    long responseCode_ = 0;
    std::string text_;
    std::string error_;
    std::unique_ptr<Transfer> transfer_;  // set while in flight
};

namespace web_detail {
// Advances every transfer in flight without blocking and completes those that ended. Called by
// the engine once per frame; costs nothing while no request is in flight.
void Poll();
// Aborts every transfer in flight (each ends as ConnectionError, "aborted") and drops the
// cached connections. Called by Engine::Reset.
void Reset();
// Number of transfers in flight (for tests).
std::size_t ActiveCount();
}  // namespace web_detail

}  // namespace sable
