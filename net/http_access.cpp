#include "net/http_access.h"

#include "net/curl_transfer.h"
#include "net/header_lines.h"
#include "text/charset_declaration.h"
#include "text/codepage.h"
#include "text/gbk_literal.h"
#include "text/text.h"

#include <algorithm>
#include <curl/curl.h>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace pelizo {
namespace {

constexpr std::string_view kError701 = u8"701 解析URL地址失败!"_gbk;
constexpr std::string_view kError710 = u8"710 设置协议头失败!"_gbk;
constexpr std::string_view kError711 = u8"711 发送请求失败!"_gbk;
constexpr std::string_view kError712 = u8"712 服务器未响应!"_gbk;
constexpr std::string_view kError713 = u8"713 读取数据失败!"_gbk;

struct CrackedUrl {
    bool secure = false;
    std::string requestAddress; // the address without user information
};

bool isPort(const std::string& text)
{
    return !text.empty() && text.size() <= 5 && text.find_first_not_of("0123456789") == std::string::npos
        && std::stol(text) <= 65535;
}

// Splits the address the way the system URL cracker does: a scheme of http
// or https, a host (a bracketed IPv6 literal among them), an optional
// numeric port. User information before an "@" is cracked off and not sent:
// only the credential arguments are. False when it cannot be split.
bool crackUrl(const std::string& address, CrackedUrl& out)
{
    const auto schemeEnd = address.find("://");
    if (schemeEnd == std::string::npos)
        return false;
    std::string scheme = address.substr(0, schemeEnd);
    for (auto& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "http" && scheme != "https")
        return false;
    out.secure = scheme == "https";
    const auto hostStart = schemeEnd + 3;
    const auto hostEnd = std::min(address.find_first_of("/?#", hostStart), address.size());
    std::string authority = address.substr(hostStart, hostEnd - hostStart);
    const auto at = authority.rfind('@');
    if (at != std::string::npos)
        authority.erase(0, at + 1);
    std::string host;
    std::string afterHost;
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string::npos || close == 1
            || authority.find_first_not_of("0123456789abcdefABCDEF:.", 1) != close)
            return false;
        host = authority.substr(0, close + 1);
        afterHost = authority.substr(close + 1);
    } else {
        const auto colon = authority.find(':');
        host = authority.substr(0, colon);
        afterHost = colon == std::string::npos ? std::string() : authority.substr(colon);
    }
    if (host.empty())
        return false;
    if (!afterHost.empty() && (afterHost.front() != ':' || !isPort(afterHost.substr(1))))
        return false;
    out.requestAddress = address.substr(0, hostStart) + authority + address.substr(hostEnd);
    return true;
}

// A composed header block that can go out: every line a "name: value" line
// with no control bytes in it.
bool headerLinesAreSound(const std::vector<std::string>& lines)
{
    for (const auto& line : lines)
        if (!line.empty() && (line.find(':') == std::string::npos || hasHeaderControlBytes(line)))
            return false;
    return true;
}

const char* verbFor(int method)
{
    switch (method) {
    case 1:
        return "POST";
    case 2:
        return "HEAD";
    case 3:
        return "PUT";
    default:
        return "GET";
    }
}

std::string buildHeaderBlock(const HttpAccessArgs& args)
{
    std::string block = args.extraHeaders.empty() ? std::string() : args.extraHeaders + "\r\n";
    struct Default {
        const char* key;
        bool anyCase;
        const char* line;
    };
    static const Default defaults[] = {
        {"User-Agent: ", true, "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)"},
        {"Accept: ", true, "Accept: text/html, application/xhtml+xml, */*"},
        {"Accept-Encoding: ", true, "Accept-Encoding: gbk, GB2312"},
        {"Accept-Language: ", true, "Accept-Language: zh-cn"},
        {"Content-Type:", false, "Content-Type: application/x-www-form-urlencoded"},
        {"Cache-Control: ", true, "Cache-Control: no-cache"},
    };
    for (const auto& d : defaults)
        if (findText(block, d.key, 1, d.anyCase) == -1)
            block += std::string(d.line) + "\r\n";
    if (args.cookies && !args.cookies->empty() && findText(block, "Cookie: ", 1, true) == -1)
        block += "Cookie: " + *args.cookies + "\r\n";
    return block;
}

void fail(const HttpAccessArgs& args, std::string_view text)
{
    if (args.errorText)
        *args.errorText = text;
}

// Removes every blank, the space and the double-byte space A1A1, walking
// character by character so that no double-byte character is split.
std::string withoutBlanks(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const size_t length = c >= 0x80 && i + 1 < text.size() ? 2 : 1;
        const bool blank = c == ' ' || (length == 2 && c == 0xA1 && static_cast<unsigned char>(text[i + 1]) == 0xA1);
        if (!blank)
            out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

// Parts between ";": an empty part between two ";" counts, a trailing empty
// one does not.
std::vector<std::string_view> splitCookieParts(std::string_view text)
{
    std::vector<std::string_view> parts;
    size_t from = 0;
    while (from < text.size()) {
        const auto semicolon = text.find(';', from);
        if (semicolon == std::string_view::npos) {
            parts.push_back(text.substr(from));
            break;
        }
        parts.push_back(text.substr(from, semicolon - from));
        from = semicolon + 1;
    }
    return parts;
}

// The text before the first "=", or the whole part; the texts hold no
// blanks any more, so there is nothing to trim.
std::string_view cookieName(std::string_view part) { return part.substr(0, part.find('=')); }

} // namespace

std::string HttpAccess(const std::string& address, const HttpAccessArgs& args)
{
    if (args.incomplete)
        *args.incomplete = true; // until a whole response has arrived
    CrackedUrl cracked;
    if (!crackUrl(address, cracked)) {
        fail(args, kError701);
        return {};
    }
    // The cookie text goes out as one line: a CR LF in it would start lines
    // of its own, which no check of the split lines could see.
    const std::vector<std::string> headerLines = splitHeaderLines(buildHeaderBlock(args));
    if (!headerLinesAreSound(headerLines) || (args.cookies && hasHeaderControlBytes(*args.cookies))) {
        fail(args, kError710);
        return {};
    }

    TransferRequest request;
    request.url = wireAddress(cracked.requestAddress);
    request.verb = verbFor(args.method);
    request.body = args.body;
    request.sendBody = !args.body.empty() || args.method == 1 || args.method == 3;
    request.headerLines = mergeHeaderLinesReplacing(headerLines);
    request.followRedirects = !args.noRedirect;
    request.cookies = args.cookies ? TransferRequest::Cookies::PerCall : TransferRequest::Cookies::Off;
    request.limits.idleMs = args.timeoutSeconds > 0 ? args.timeoutSeconds * 1000L : 30000L;
    request.limits.totalMs = request.limits.idleMs * kHttpAccessDeadlineFactor;
    if (!args.serverUser.empty() && !args.serverPassword.empty()) {
        request.serverUser = args.serverUser;
        request.serverPassword = args.serverPassword;
    }
    request.useProxy = !args.proxy.empty();
    request.proxy = args.proxy;
    if (!args.proxyUser.empty() && !args.proxyPassword.empty()) {
        request.proxyUser = args.proxyUser;
        request.proxyPassword = args.proxyPassword;
    }

    TransferResult response = runTransfer(request);
    if (args.incomplete)
        *args.incomplete = response.incomplete();
    if (response.unsafeHeader) {
        fail(args, kError710);
        return {};
    }
    // An address that fails before anything went out is the caller's; one
    // that fails later is a redirect target that cannot be followed, so the
    // response failed.
    if (!response.requestSent
        && (response.curlCode == CURLE_URL_MALFORMAT || response.curlCode == CURLE_UNSUPPORTED_PROTOCOL)) {
        fail(args, kError701);
        return {};
    }
    if (response.incomplete()) {
        if (!response.finalHeadersSeen) {
            fail(args, response.requestSent ? kError712 : kError711);
            return {};
        }
        fail(args, kError713); // the part read so far is still used
    }
    if (response.rawHeaders.empty())
        return {};

    const std::string headers = replaceText(response.rawHeaders, "set-cookie", "Set-Cookie", 1, -1, false);
    if (args.responseHeaders)
        *args.responseHeaders = headers;
    if (args.errorText)
        *args.errorText = statusText(headers);

    std::string received;
    for (const auto& line : splitResponseLines(headers)) {
        if (line.find("Set-Cookie") != std::string::npos) {
            std::string cookie = line.find(';') == std::string::npos ? replaceText(line, "Set-Cookie:", "", 1, -1, true)
                                                                     : textBetween(line, "Set-Cookie:", ";");
            // A cookie with control bytes is dropped, as browsers drop it:
            // it would otherwise travel in the next request's Cookie line.
            if (!hasHeaderControlBytes(cookie))
                received += trimBlanks(cookie) + "; ";
        }
        if (args.location && line.size() >= 10 && findText(line.substr(0, 10), "Location: ", 1, true) == 1)
            *args.location = line.substr(10);
    }
    if (received.size() >= 2)
        received.resize(received.size() - 2);
    if (args.mergeCookies && args.cookies)
        received = mergeCookies(*args.cookies, received);
    if (args.receivedCookies)
        *args.receivedCookies = received;
    if (args.responseBody)
        *args.responseBody = response.body;

    std::string result = std::move(response.body);
    result.resize(std::min(result.size(), result.find('\0')));
    return decodeDeclaredCharset(std::move(result));
}

std::string mergeCookies(std::string& cookieText, std::string& received)
{
    cookieText = withoutBlanks(cookieText);
    received = withoutBlanks(received);

    // One pass over each text, with sets of what is already in: linear in
    // the number of parts. The views point into the two texts above.
    std::vector<std::string_view> merged = splitCookieParts(received);
    std::unordered_set<std::string_view> names;
    for (const auto part : merged)
        names.insert(cookieName(part));
    for (const auto old : splitCookieParts(cookieText))
        if (names.insert(cookieName(old)).second)
            merged.push_back(old);

    std::unordered_set<std::string_view> kept;
    std::string result;
    for (const auto part : merged) {
        const bool deleted = part.size() >= 8 && part.substr(part.size() - 8) == "=deleted";
        if (deleted || !kept.insert(part).second)
            continue;
        if (!result.empty() || kept.size() > 1)
            result += "; ";
        result += part;
    }
    cookieText = result;
    return result;
}

} // namespace pelizo
