// 测试 on the sources page, and `pelizo-cli sources --test`: one listing page,
// one search and one details page fetched through the scrapers from the
// hosts given, each told in plain words ("列表：35部，正常", "搜索：无法连接
// （711）", "详情：页面结构无法识别"). Every host takes part: the listing is the
// film host's first page, the search asks the search host for the first
// title listed, and the details are those of the first title on the series
// host's first page. Each call blocks for as long as its fetches take (the
// clients' own limits); run it on a worker.
#pragma once

#include "scrape/catalogue_hosts.h"

#include <string>

namespace pelizo {

enum class SourceCheckStep { Listing, Search, Details };

struct SourceCheck {
    bool ok = false;
    std::string words; // code page 936: "35部，正常", "无法连接（711）"
};

// "listing", "search", "details".
const char* checkStepName(SourceCheckStep step);

// The step's words after its name: "列表：35部，正常" (code page 936).
std::string checkLine(SourceCheckStep step, const SourceCheck& check);

// The film host's first listing page; `firstTitle`, when given, receives the
// first title listed ("" when none).
SourceCheck checkListing(const CatalogueHosts& hosts, std::string* firstTitle = nullptr);

// A search for `keyword` ("" asks for a keyword of the check's own). A page of
// the search's kind with no hits is a working host.
SourceCheck checkSearch(const CatalogueHosts& hosts, const std::string& keyword);

// The details page of the first title on the series host's first listing
// page, through the series scraper.
SourceCheck checkDetails(const CatalogueHosts& hosts);

struct SourceChecks {
    SourceCheck listing;
    SourceCheck search;
    SourceCheck details;
};

// The three in turn, the search for the first title the listing gave.
SourceChecks checkSources(const CatalogueHosts& hosts);

} // namespace pelizo
