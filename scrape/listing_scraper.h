// The catalogue's paged listings of films and series.
#pragma once

#include "scrape/catalogue_hosts.h"

#include <string>
#include <vector>

namespace pelizo {

struct ListingItem {
    std::string title;
    std::string detailUrl; // "http:" + the entry's link target
    std::string posterUrl; // "http:" + the entry's data-src
};

// Address of one listing page: category 1 films, 2 series; empty codes mean
// "all". Empty for any other category.
std::string listingPageAddress(const CatalogueHosts& hosts, int category, const std::string& typeCode,
                               const std::string& yearCode, int page);

// Fetches one listing page and replaces `items` with its entries. Returns the
// number of listing pages, or 0 when the page yielded no entry. The forms
// with `reason` empty it, or set it to hostilePageReason() when the page was
// refused as hostile (no entries then). When no entry came otherwise, the
// fetching form sets it to the client's status text (the page did not come
// whole), to nothingListedReason() (the list is there, and empty) or to
// unrecognisedPageReason().
int fetchListingPage(const CatalogueHosts& hosts, int category, const std::string& typeCode,
                     const std::string& yearCode, int page, std::vector<ListingItem>& items);
int fetchListingPage(const CatalogueHosts& hosts, int category, const std::string& typeCode,
                     const std::string& yearCode, int page, std::vector<ListingItem>& items, std::string& reason);

// The same over page text already fetched.
int parseListingPage(const std::string& page, std::vector<ListingItem>& items);
int parseListingPage(const std::string& page, std::vector<ListingItem>& items, std::string& reason);

} // namespace pelizo
