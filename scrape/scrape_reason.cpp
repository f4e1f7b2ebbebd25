/*
 * Supplies the reason texts the scrapers report. fetchPage wraps HttpAccess so that the client's
 * status text lands in the caller's string. fetchFailure and whyEmpty judge from the page and the
 * status whether the fetch itself failed, and plainReason rewrites a status into words.
 */
#include "scrape/scrape_reason.h"

#include "net/http_access.h"
#include "text/gbk_literal.h"
#include "text/text.h"

#include <cctype>

namespace pelizo {
namespace {

// Used when the client left no status text at all.
const char* const kNoPage = u8"没有收到页面"_gbk.data();

} // namespace

const char* hostilePageReason() { return u8"页面内容异常，超出了解析的限度，已放弃解析"_gbk.data(); }

const char* unrecognisedPageReason() { return u8"页面结构无法识别"_gbk.data(); }

const char* nothingListedReason() { return u8"这一页没有列出任何影片"_gbk.data(); }

std::string fetchPage(const std::string& address, std::string& status)
{
    status.clear();
    HttpAccessArgs args;
    // HttpAccess writes its status text through this pointer, into the caller's string.
    args.errorText = &status;
    return HttpAccess(address, args);
}

std::string fetchFailure(const std::string& page, const std::string& status)
{
    // Only a non-empty page whose status starts with '2' counts as arrived whole.
    if (!page.empty() && !status.empty() && status.front() == '2')
        return {};
    // An empty page with "200 OK" still fails, and reports "200 OK".
    return status.empty() ? std::string(kNoPage) : status;
}

std::string plainReason(const std::string& reason)
{
    struct Plain {
        const char* number;
        std::string_view words;
    };
    static constexpr Plain kPlain[] = {
        {"701", u8"地址无效"_gbk},       {"710", u8"请求无法发出"_gbk}, {"711", u8"无法连接"_gbk},
        {"712", u8"服务器没有回应"_gbk}, {"713", u8"数据没有读完"_gbk},
    };
    for (const Plain& plain : kPlain)
        if (reason.size() > 4 && reason.compare(0, 3, plain.number) == 0 && reason[3] == ' ')
            return concat({plain.words, u8"（"_gbk, plain.number, u8"）"_gbk});
    // "404 Not Found": three digits and the status line's words.
    if (reason.size() > 4 && reason[3] == ' ' && reason[0] >= '1' && reason[0] <= '5'
        && std::isdigit(static_cast<unsigned char>(reason[1])) && std::isdigit(static_cast<unsigned char>(reason[2])))
        return concat({u8"服务器返回 "_gbk, reason});
    return reason;
}

std::string whyEmpty(const std::string& page, const std::string& status)
{
    std::string failure = fetchFailure(page, status);
    return failure.empty() ? std::string(unrecognisedPageReason()) : failure;
}

} // namespace pelizo
