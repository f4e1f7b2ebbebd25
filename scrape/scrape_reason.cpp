#include "scrape/scrape_reason.h"

#include "net/http_access.h"
#include "text/gbk_literal.h"

namespace pelizo {
namespace {

const char* const kNoPage = u8"没有收到页面"_gbk.data();

} // namespace

const char* hostilePageReason() { return u8"页面内容异常，超出了解析的限度，已放弃解析"_gbk.data(); }

const char* unrecognisedPageReason() { return u8"页面结构无法识别"_gbk.data(); }

const char* nothingListedReason() { return u8"这一页没有列出任何影片"_gbk.data(); }

std::string fetchPage(const std::string& address, std::string& status)
{
    status.clear();
    HttpAccessArgs args;
    args.errorText = &status;
    return HttpAccess(address, args);
}

std::string fetchFailure(const std::string& page, const std::string& status)
{
    if (!page.empty() && !status.empty() && status.front() == '2')
        return {};
    return status.empty() ? std::string(kNoPage) : status;
}

std::string whyEmpty(const std::string& page, const std::string& status)
{
    std::string failure = fetchFailure(page, status);
    return failure.empty() ? std::string(unrecognisedPageReason()) : failure;
}

} // namespace pelizo
