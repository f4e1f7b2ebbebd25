// Why a scraper came back empty: no page came, the page was not what the
// scraper knows, or it was refused as hostile. The texts are code page 936,
// meant to be shown to the user after a word of what failed.
#pragma once

#include <string>

namespace pelizo {

// The page made one of the scraper's patterns use up its step budget: a
// hostile page, of which nothing is taken.
const char* hostilePageReason();

// The page arrived, but the markers the scraper looks for were not in it.
const char* unrecognisedPageReason();

// The page was read whole and as known, and lists nothing (a page number or
// a filter past what the catalogue holds).
const char* nothingListedReason();

// The page at `address` as the scrapers read it; `status` receives the
// client's status text (a numbered error such as "712 ...", or the status
// line's text such as "404 Not Found").
std::string fetchPage(const std::string& address, std::string& status);

// The client's status text when no page came or its status was no success;
// empty when a page came whole.
std::string fetchFailure(const std::string& page, const std::string& status);

// A reason in words a user reads: the client's numbered errors as what
// happened with the number after it ("711 发送请求失败!" becomes
// "无法连接（711）"), an HTTP status as what the server answered ("服务器返回
// 404 Not Found"); any other reason as it is.
std::string plainReason(const std::string& reason);

// Why a page that yielded nothing did: fetchFailure() when it did not come
// whole, else unrecognisedPageReason().
std::string whyEmpty(const std::string& page, const std::string& status);

} // namespace pelizo
