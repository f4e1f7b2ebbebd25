/*
 * Carries out one HTTP exchange through runTransfer. It derives host, port and path from the
 * address, adds default header lines that the caller sees, and parses the raw response headers for
 * Location and Set-Cookie lines. Cookies are either taken from and merged back into the caller's
 * text, or left to the transfer's ProcessStore mode. A body that mentions utf-8 near its start, or
 * whose headers do, is recoded through convertCharset's defaults.
 */
#include "net/inet_access.h"

#include "net/curl_transfer.h"
#include "net/header_lines.h"
#include "net/http_access.h"
#include "text/codepage.h"
#include "text/text.h"

#include <algorithm>
#include <cstdlib>
#include <strings.h>

namespace pelizo {
namespace {

const char* const kDefaultAgent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1; MV8QX; .NET CLR 2.0.50727; "
                                  ".NET CLR 3.0.04506.648; .NET CLR 3.5.21022)";
// The raw header query's buffer holds 5,000 characters, terminator included.
constexpr size_t kRawHeaderBuffer = 5000;

std::string lower(std::string s)
{
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool isSecure(const std::string& url) { return lower(url.substr(0, 5)) == "https"; }

// The address as a header value: control bytes percent-encoded, so that
// it stays on its one line; everything else unchanged.
std::string escapeControlBytes(const std::string& text)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (isHeaderControlByte(c)) {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0x0F]);
        } else {
            out.push_back(ch);
        }
    }
    return out;
}

} // namespace

// Only the first colon splits and the rest is trimmed, so "Host: a:80" gives "a:80".
std::string headerValue(const std::string& text)
{
    const auto colon = text.find(':');
    return colon == std::string::npos ? std::string() : trimBlanks(text.substr(colon + 1));
}

std::string urlHost(const std::string& address, bool lastTwoLabels, bool keepPort)
{
    std::string text = lower(address);
    if (text.empty() || text.back() != '/')
        text += '/';
    std::string prefix = "https://";
    if (text.rfind("https://", 0) != 0) {
        prefix = "http://";
        if (text.find("http://") == std::string::npos)
            text = "http://" + text;
    }
    std::string host = textBetweenAnyCase(text, prefix, "/");
    // A bracketed IPv6 literal keeps its brackets; its colons are not a port.
    if (host.rfind('[', 0) == 0 && host.find(']') != std::string::npos) {
        const auto close = host.find(']');
        // "[::1]:8080" gives "[::1]" without keepPort, and the whole text with it.
        if (!keepPort)
            host.erase(close + 1);
        return host;
    }
    if (lastTwoLabels) {
        const auto last = host.rfind('.');
        if (last != std::string::npos && last > 0) {
            const auto before = host.rfind('.', last - 1);
            if (before != std::string::npos)
                host = host.substr(before + 1);
        }
    }
    if (!keepPort)
        host = host.substr(0, host.find(':'));
    return host;
}

int urlPort(const std::string& address)
{
    const std::string host = urlHost(address, false, true);
    const auto close = host.rfind(']');
    const auto colon = host.rfind(':');
    // A colon counts only after the closing bracket: "[::1]:8080" gives 8080, while "[::1]" gives
    // the scheme's default of 443 or 80.
    if (colon != std::string::npos && (close == std::string::npos || colon > close))
        return std::atoi(host.c_str() + colon + 1);
    return isSecure(address) ? 443 : 80;
}

std::string urlPath(const std::string& address)
{
    const std::string host = urlHost(address);
    long from = 1;
    if (findText(address, "https://", 1, true) == 1)
        from = 9;
    else if (findText(address, "http://", 1, true) == 1)
        from = 8;
    // The host is searched from just past the scheme, position 9 for https and 8 for http,
    // counting from 1; with no slash after the host, the path is "/".
    const long at = findText(address, host, from, true);
    const long slash = at == -1 ? -1 : findText(address, "/", at);
    return slash == -1 ? std::string("/") : address.substr(static_cast<size_t>(slash - 1));
}

std::string convertCharset(const std::string& bytes, std::string* fromCharset, std::string* toCharset,
                           std::optional<long> startPosition)
{
    std::string from = fromCharset ? *fromCharset : std::string();
    std::string to = toCharset ? *toCharset : std::string();
    // Empty or omitted names default to UTF-8 in and GBK out, and the names used are written back
    // through the pointers.
    if (from.empty())
        from = "UTF-8";
    if (to.empty())
        to = "GBK";
    if (fromCharset)
        *fromCharset = from;
    if (toCharset)
        *toCharset = to;

    std::string input = bytes;
    if (strcasecmp(from.c_str(), "UTF-8") == 0 && input.rfind("\xEF\xBB\xBF", 0) == 0)
        input.erase(0, 3); // the text stream reads past a byte-order mark
    bool ok = false;
    // The text passes through code page 936 on its way, as the stream's text does.
    const std::string text = convertEncoding(input, from, "CP936", &ok);
    // A failed step returns the input bytes unchanged, byte-order mark included.
    if (!ok)
        return bytes;
    std::string out = convertEncoding(text, "CP936", to, &ok);
    if (!ok)
        return bytes;
    if (strcasecmp(to.c_str(), "UTF-8") == 0)
        out.insert(0, "\xEF\xBB\xBF"); // written text starts with a byte-order mark
    // Counts bytes of the output, so with UTF-8 as the target a start position of 3 removes
    // exactly the mark added above.
    if (startPosition && *startPosition > 0)
        out.erase(0, std::min(out.size(), static_cast<size_t>(*startPosition)));
    return out;
}

std::string InetAccess(const std::string& url, const InetAccessArgs& args)
{
    if (args.incomplete)
        *args.incomplete = true; // until a whole response has arrived
    std::string headers = args.headers ? *args.headers : std::string();

    std::string agent = kDefaultAgent;
    if (findText(headers, "User-Agent:", 1, true) != -1) {
        agent = trimBlanks(textBetweenAnyCase(headers, "User-Agent:", "\r\n"));
        // When that gives nothing, the text after the block's first colon is used: a block of just
        // "User-Agent: X" gives "X".
        if (agent.empty())
            agent = headerValue(headers);
    }

    const std::string host = urlHost(url);
    if (host.empty())
        return {}; // no connection: nothing written

    // The cookie store goes out as one line: a CR LF in it would start lines
    // of its own. Such a store sends nothing.
    if (args.cookies && hasHeaderControlBytes(*args.cookies))
        return {};

    const bool secure = isSecure(url);
    const std::string path = urlPath(url);

    // The header block is extended in place, as the caller will see it.
    if (findText(headers, "Referer:") == -1)
        headers += (headers.empty() ? "Referer: " : "\r\nReferer: ") + escapeControlBytes(url);
    if (findText(headers, "Accept:") == -1)
        headers += "\r\nAccept: */*";
    if (findText(headers, "Accept-Language:") == -1)
        headers += "\r\nAccept-Language: zh-cn";
    if (findText(headers, "Content-Type:") == -1)
        headers += "\r\nContent-Type: application/x-www-form-urlencoded";
    if (args.cookies && !args.cookies->empty())
        headers += "\r\nCookie: " + *args.cookies;
    if (args.headers)
        *args.headers = headers;

    TransferRequest request;
    // The port is always spelled out, as :80 or :443 when the address names none.
    request.url = wireAddress((secure ? "https://" : "http://") + host + ":" + std::to_string(urlPort(url)) + path);
    request.verb = args.method == 1 ? "POST" : "GET";
    // Any non-zero method sends a body, but only 1 changes the verb: method 2 sends a GET with a
    // body.
    if (args.method != 0) {
        std::string body = args.postBytes ? *args.postBytes : std::string();
        // The post bytes take precedence; when they are empty, the post text is used, and the
        // choice is written back.
        if (body.empty())
            body = args.postText;
        if (args.postBytes)
            *args.postBytes = body;
        request.body = body;
        request.sendBody = true;
    }
    request.headerLines = splitHeaderLines(headers);
    // With a User-Agent line in the block, that line goes out; otherwise the agent is set
    // separately from the lines.
    if (findText(headers, "User-Agent:", 1, true) == -1)
        request.userAgent = agent;
    request.followRedirects = !args.noRedirect;
    // A caller's cookie text replaces the transfer's own cookie handling; without one, the
    // ProcessStore mode is used.
    request.cookies = args.cookies ? TransferRequest::Cookies::Off : TransferRequest::Cookies::ProcessStore;
    request.limits = args.limits;
    // The proxy is named for http requests only.
    request.useProxy = args.proxy.has_value() && !secure;
    request.proxy = args.proxy.value_or(std::string());

    TransferResult response = runTransfer(request);
    if (args.incomplete)
        *args.incomplete = response.incomplete();
    std::string body = std::move(response.body);
    // Headers of 5000 bytes or more are dropped whole, so no Location or cookie is read from them.
    const std::string raw = response.rawHeaders.size() < kRawHeaderBuffer ? response.rawHeaders : std::string();
    if (args.rawHeaders)
        *args.rawHeaders = raw;

    std::string location = args.location ? *args.location : std::string();
    std::string returned;
    for (const auto& line : splitResponseLines(raw)) {
        // The last matching line overrides earlier ones and the caller's value.
        if (line.find("Location:") != std::string::npos)
            location = headerValue(line);
        if (line.find("Set-Cookie") != std::string::npos) {
            // A cookie with control bytes is dropped, as browsers drop it.
            const std::string cookie = textBetweenAnyCase(line, "Set-Cookie:", ";");
            if (!hasHeaderControlBytes(cookie))
                returned += trimBlanks(cookie) + "; ";
        }
    }
    if (returned.size() >= 2)
        returned.resize(returned.size() - 2);
    // mergeCookies also strips blanks from returned, so returnedCookies receives the blank-free
    // text.
    if (args.cookies)
        mergeCookies(*args.cookies, returned);
    if (args.returnedCookies)
        *args.returnedCookies = returned;
    // Without a Location line, the whole raw header text is handed back instead.
    if (location.empty())
        location = raw;
    if (args.location)
        *args.location = location;

    // Plain byte searches: the body is not code page 936 text yet.
    const auto utf8At = body.find("utf-8");
    // The body counts as UTF-8 when "utf-8" starts at byte 498 or earlier, or appears in any case
    // in the headers.
    if ((utf8At != std::string::npos && utf8At + 1 < 500) || lower(raw).find("utf-8") != std::string::npos)
        body = convertCharset(body);
    // Cuts at the first NUL byte; with none, find gives npos and the size stays.
    body.resize(std::min(body.size(), body.find('\0')));
    return body;
}

} // namespace pelizo
