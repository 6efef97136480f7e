/*
 * Runs HTTP GETs on libcurl's multi interface and turns their endings into a result, a text and an
 * error line. Get checks the address, wraps a curl easy handle in a Transfer and adds it to one
 * shared multi handle. Poll then moves the data: curl feeds body bytes to WriteBody, and Poll
 * passes finished handles to Complete. The Registry lists requests in flight by raw pointer, so a
 * request must leave it before it dies, which the destructor ensures through Detach. The registry
 * has no lock, so calls belong on one thread.
 */
#include "platform/services/web.h"

#include <cctype>

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/services/application.h"

namespace sable {

// curl keeps raw pointers to this object and to errorText, so it must stay at one address until
// `easy` is cleaned up. That is why the request holds it through a unique_ptr.
struct WebRequest::Transfer {
    CURL* easy = nullptr;
    std::size_t maxBytes = 0;
    bool tooLarge = false;
    std::string body;
    std::string shownUrl;  // the address for messages, without any password
    char errorText[CURL_ERROR_SIZE] = {};
};

namespace {

// Given to curl for both first addresses and redirects. CheckUrl compares schemes on its own, so a
// change here needs the same change there.
constexpr const char* kAllowedProtocols = "http,https";
// A long because curl_easy_setopt is variadic and reads this option as a long; an int would not be
// converted.
constexpr long kMaxRedirects = 5;

// The pointers in `active` own nothing. A request is listed from a successful
// curl_multi_add_handle until Detach or Reset takes it out.
struct Registry {
    CURLM* multi = nullptr;
    std::vector<WebRequest*> active;
};

Registry& R() {
    static Registry registry;
    return registry;
}

bool GlobalInit() {
    // Once per process; libcurl wants it before any other call and from one thread.
    static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ok;
}

// Created on first use and again after Reset has set it to null. A failed init leaves null, so the
// next call tries again. GlobalInit must have succeeded before.
CURLM* Multi() {
    Registry& r = R();
    if (!r.multi) r.multi = curl_multi_init();
    return r.multi;
}

// Written as !(seconds > 0) so that NaN also takes the fallback, as infinity does. Rounding up
// matters: 0.0002 s becomes 1 ms, where truncation would give 0, which curl does not take as an
// immediate timeout. The cap of 86400 s gives 86,400,000 ms, which fits a 32-bit long.
long Milliseconds(double seconds, double fallback) {
    if (!(seconds > 0) || !std::isfinite(seconds)) seconds = fallback;
    return static_cast<long>(std::ceil(std::min(seconds, 86400.0) * 1000.0));
}

// Addresses end up in log lines: control characters are made visible and a runaway length cut.
std::string Printable(std::string_view text) {
    constexpr std::size_t kMaxShown = 300;
    std::string out;
    for (char c : text.substr(0, kMaxShown)) {
        const auto u = static_cast<unsigned char>(c);
        out += (u < 0x20 || u == 0x7f) ? '?' : c;
    }
    if (text.size() > kMaxShown) out += "...";
    return out;
}

// An address as messages may show it: whatever stands before an '@' in its authority (the
// "user:password@" part) becomes "***", so a refused or redirected address never prints a
// password, however malformed the rest of it is.
std::string WithoutCredentials(std::string_view url) {
    const std::size_t scheme = url.find("://");
    const std::size_t start = scheme == std::string_view::npos ? 0 : scheme + 3;
    const std::size_t end = std::min(url.find_first_of("/?#", start), url.size());
    const std::size_t at = url.substr(0, end).rfind('@');
    if (at == std::string_view::npos || at < start) return std::string(url);
    return std::string(url.substr(0, start)) + "***" + std::string(url.substr(at));
}

// Whitespace and control characters are never part of an address we fetch; curl would read
// some of them as the end of the address or as header separators.
bool HasForbiddenBytes(std::string_view url) {
    return std::any_of(url.begin(), url.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7f;
    });
}

// Either `problem` is set and the request must be refused, or `fetch` is filled.
struct CheckedUrl {
    std::string fetch;  // normalised, as handed to curl
    std::string shown;  // for messages: the same without a password
    std::string problem;
};

CheckedUrl CheckUrl(std::string_view url) {
    CheckedUrl checked;
    if (url.empty()) {
        checked.problem = "no address given";
        return checked;
    }
    // This also rules out an embedded NUL, at which the c_str() passed to curl below would end
    // early.
    if (HasForbiddenBytes(url)) {
        checked.problem = "the address contains spaces or control characters";
        return checked;
    }
    CURLU* parsed = curl_url();
    if (!parsed) {
        checked.problem = "out of memory";
        return checked;
    }
    const std::string text(url);
    // With flags 0 curl guesses no scheme, so "example.com/x" fails here. A scheme curl knows but
    // we do not allow, such as ftp, gets past this and is caught by the comparison below.
    if (curl_url_set(parsed, CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
        checked.problem = "not a valid absolute address";
    } else {
        char* scheme = nullptr;
        curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0);
        const std::string_view s = scheme ? scheme : "";
        if (s != "http" && s != "https") {
            checked.problem = "only http and https addresses are allowed";
        } else {
            char* full = nullptr;
            if (curl_url_get(parsed, CURLUPART_URL, &full, 0) == CURLUE_OK) checked.fetch = full;
            curl_free(full);
            curl_url_set(parsed, CURLUPART_PASSWORD, nullptr, 0);
            char* shown = nullptr;
            if (curl_url_get(parsed, CURLUPART_URL, &shown, 0) == CURLUE_OK) checked.shown = shown;
            curl_free(shown);
            if (checked.fetch.empty()) checked.problem = "not a valid absolute address";
        }
        curl_free(scheme);
    }
    curl_url_cleanup(parsed);
    return checked;
}

}  // namespace

// The registry's side of a request: finishing and detaching transfers.
struct WebRequestAccess {
    // curl calls this for each piece of the body. The body never grows past maxBytes, so the
    // subtraction cannot wrap. With a limit of 10 and 6 bytes held, a piece of 4 is kept and a
    // piece of 5 ends the transfer.
    static std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
        auto* t = static_cast<WebRequest::Transfer*>(user);
        const std::size_t n = size * count;
        if (n > t->maxBytes - t->body.size()) {
            // Returning less than given makes curl abort the transfer with CURLE_WRITE_ERROR.
            t->tooLarge = true;
            return 0;
        }
        t->body.append(data, n);
        return n;
    }

    // Does nothing for a request without a transfer, so the destructor may call it on a finished
    // or refused one. The handle leaves the multi handle before it is cleaned up, as libcurl
    // requires. The Transfer itself stays, and callers reset it afterwards, since curl may use its
    // buffers until the cleanup.
    static void Detach(WebRequest& request) {
        WebRequest::Transfer* t = request.transfer_.get();
        if (!t) return;
        Registry& r = R();
        if (r.multi) curl_multi_remove_handle(r.multi, t->easy);
        curl_easy_cleanup(t->easy);
        t->easy = nullptr;
        r.active.erase(std::remove(r.active.begin(), r.active.end(), &request), r.active.end());
    }

    // Maps curl's code and the HTTP status to a WebResult. The order of the tests matters:
    // tooLarge comes before the general cases because our own abort arrives as a plain write
    // error. Everything needed from the easy handle is read or copied before Detach frees it.
    static void Complete(WebRequest& request, CURLcode code) {
        WebRequest::Transfer& t = *request.transfer_;
        long status = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        request.responseCode_ = status;
        const std::string prefix = "GET " + t.shownUrl + ": ";
        // curl's own text is more specific when it wrote one; otherwise the generic text for the
        // code is used.
        const std::string detail = t.errorText[0] ? t.errorText : curl_easy_strerror(code);
        if (code == CURLE_OK && status >= 400) {
            request.result_ = WebResult::ProtocolError;
            request.text_ = std::move(t.body);
            request.error_ = prefix + "the server answered HTTP " + std::to_string(status);
        } else if (code == CURLE_OK) {
            request.result_ = WebResult::Success;
            request.text_ = std::move(t.body);
        } else if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
            request.result_ = WebResult::TooLarge;
            request.error_ = prefix + "the answer is larger than the limit of " +
                             std::to_string(t.maxBytes) + " bytes";
        } else if (code == CURLE_OPERATION_TIMEDOUT) {
            request.result_ = WebResult::Timeout;
            request.error_ = prefix + "timed out (" + detail + ")";
        } else if ((code == CURLE_UNSUPPORTED_PROTOCOL || code == CURLE_URL_MALFORMAT) &&
                   status >= 300 && status < 400) {
            // The first address was checked before; this is where a redirect pointed.
            char* target = nullptr;
            // The string belongs to the easy handle and may stay null, so it is copied into error_
            // before Detach. It comes from the server, hence both the masking and Printable.
            curl_easy_getinfo(t.easy, CURLINFO_REDIRECT_URL, &target);
            request.result_ = WebResult::InvalidUrl;
            request.error_ = prefix + "redirected to a refused address" +
                             (target ? " '" + Printable(WithoutCredentials(target)) + "'" : "") +
                             " (" + detail + ")";
        } else if (code == CURLE_UNSUPPORTED_PROTOCOL || code == CURLE_WEIRD_SERVER_REPLY ||
                   code == CURLE_URL_MALFORMAT) {
            // An answer, but not HTTP: no status line, or one that cannot be read.
            request.result_ = WebResult::ProtocolError;
            request.error_ = prefix + "the answer is not a valid HTTP response (" + detail + ")";
        } else {
            request.result_ = WebResult::ConnectionError;
            request.error_ = prefix + detail;
        }
        Detach(request);
        request.transfer_.reset();
    }

    // Ends a request that is still in flight, so transfer_ must be set. The address is copied
    // first because resetting the transfer destroys it.
    static void Abort(WebRequest& request, std::string why) {
        const std::string shown = request.transfer_->shownUrl;
        Detach(request);
        request.transfer_.reset();
        request.result_ = WebResult::ConnectionError;
        request.error_ = "GET " + shown + ": " + std::move(why);
    }

    static void Refuse(WebRequest& request, WebResult result, std::string message) {
        request.result_ = result;
        request.error_ = std::move(message);
    }

    static WebRequest::Transfer& Start(WebRequest& request) {
        request.transfer_ = std::make_unique<WebRequest::Transfer>();
        return *request.transfer_;
    }
};

std::string_view WebResultName(WebResult result) {
    switch (result) {
        case WebResult::InProgress:
            return "InProgress";
        case WebResult::Success:
            return "Success";
        case WebResult::ConnectionError:
            return "ConnectionError";
        case WebResult::ProtocolError:
            return "ProtocolError";
        case WebResult::Timeout:
            return "Timeout";
        case WebResult::TooLarge:
            return "TooLarge";
        case WebResult::InvalidUrl:
            return "InvalidUrl";
    }
    // Reached only by a value outside the enum. Leaving out a default case lets compilers warn
    // when a new enumerator has no name here.
    return "?";
}

WebRequest::WebRequest(std::string url) : url_(std::move(url)) {}

WebRequest::~WebRequest() {
    WebRequestAccess::Detach(*this);
}

namespace {
// Read only when Get starts a request; changing it leaves transfers already in flight alone.
bool gLoopbackOnly = false;

// The host of an address as a browser would read it: after the scheme, before the path, without
// user information or port. Lower case.
std::string HostOf(std::string_view url) {
    const std::size_t scheme = url.find("://");
    std::string_view rest = scheme == std::string_view::npos ? url : url.substr(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
    if (!rest.empty() && rest.front() == '[') {
        // Brackets are kept and the port dropped: "[::1]:80" gives "[::1]". Without a ']' npos + 1
        // wraps to 0 and the host is empty, which IsLoopbackHost rejects.
        rest = rest.substr(0, rest.find(']') + 1);
    } else {
        rest = rest.substr(0, rest.find(':'));
    }
    std::string host(rest);
    for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return host;
}

bool IsLoopbackHost(const std::string& host) {
    return host == "localhost" || host == "[::1]" || host.rfind("127.", 0) == 0;
}
}  // namespace

void WebRequest::SetLoopbackOnly(bool only) {
    gLoopbackOnly = only;
}

bool WebRequest::loopbackOnly() {
    return gLoopbackOnly;
}

std::shared_ptr<WebRequest> WebRequest::Get(std::string_view url, WebRequestOptions options) {
    // The constructor is private, so make_shared cannot reach it.
    std::shared_ptr<WebRequest> request(new WebRequest(std::string(url)));
    const CheckedUrl checked = CheckUrl(url);
    if (!checked.problem.empty()) {
        WebRequestAccess::Refuse(*request, WebResult::InvalidUrl,
                                 "GET '" + Printable(WithoutCredentials(url)) +
                                     "' refused: " + checked.problem);
        return request;
    }
    // Judges the normalised address, since that is the one curl will be given.
    if (gLoopbackOnly && !IsLoopbackHost(HostOf(checked.fetch))) {
        WebRequestAccess::Refuse(*request, WebResult::InvalidUrl,
                                 "GET " + checked.shown + " refused: this run stays on this machine");
        return request;
    }
    CURLM* multi = GlobalInit() ? Multi() : nullptr;
    CURL* easy = multi ? curl_easy_init() : nullptr;
    if (!easy) {
        WebRequestAccess::Refuse(*request, WebResult::ConnectionError,
                                 "GET " + checked.shown + ": the network library did not start");
        return request;
    }

    WebRequest::Transfer& t = WebRequestAccess::Start(*request);
    t.easy = easy;
    t.maxBytes = options.maxBytes;
    t.shownUrl = checked.shown;
    const std::string agent = "SableOps/" + Application::version();

    curl_easy_setopt(easy, CURLOPT_URL, checked.fetch.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
    // Set separately because curl's default for redirects also admits FTP.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, Milliseconds(options.timeoutSeconds, 10.0));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     Milliseconds(options.connectTimeoutSeconds, 5.0));
    // Refuses early when the server announces a larger body; 0 would mean "no limit" to curl,
    // and the write callback enforces the limit in every case anyway.
    if (options.maxBytes > 0)
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(std::min<std::size_t>(
                             options.maxBytes, std::numeric_limits<curl_off_t>::max())));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WebRequestAccess::WriteBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.errorText);
    // A plain pointer that Poll uses to find the request again; it does not keep the request
    // alive.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, request.get());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);  // no SIGALRM for name-lookup timeouts
    curl_easy_setopt(easy, CURLOPT_USERAGENT, agent.c_str());

    // The request is not in `active` yet, so the handle is freed by hand here, before the Transfer
    // whose buffers it points to.
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
        curl_easy_cleanup(easy);
        request->transfer_.reset();
        WebRequestAccess::Refuse(*request, WebResult::ConnectionError,
                                 "GET " + checked.shown + ": the transfer could not be started");
        return request;
    }
    R().active.push_back(request.get());
    return request;
}

namespace web_detail {

void Poll() {
    Registry& r = R();
    if (r.active.empty() || !r.multi) return;
    int running = 0;
    curl_multi_perform(r.multi, &running);
    int queued = 0;
    // Complete only fills in fields and runs no caller's code, so no request can be destroyed
    // during this loop.
    while (CURLMsg* msg = curl_multi_info_read(r.multi, &queued)) {
        if (msg->msg != CURLMSG_DONE) continue;
        // The message is invalid once its handle leaves the multi handle: read it first.
        CURL* easy = msg->easy_handle;
        const CURLcode code = msg->data.result;
        char* owner = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &owner);
        if (owner) WebRequestAccess::Complete(*reinterpret_cast<WebRequest*>(owner), code);
    }
}

void Reset() {
    Registry& r = R();
    // Aborting edits the list: take it first.
    const std::vector<WebRequest*> inFlight = std::move(r.active);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly.
    r.active.clear();
    for (WebRequest* request : inFlight)
        WebRequestAccess::Abort(*request, "aborted");
    // Comes after the aborts, because easy handles must be removed before their multi handle is
    // cleaned up. Null makes the next Get create a new one.
    if (r.multi) {
        curl_multi_cleanup(r.multi);
        r.multi = nullptr;
    }
}

std::size_t ActiveCount() {
    return R().active.size();
}

}  // namespace web_detail

}  // namespace sable
