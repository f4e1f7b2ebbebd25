// The catalogue's search page.
#pragma once

#include "scrape/catalogue_hosts.h"

#include <string>
#include <vector>

namespace pelizo {

struct SearchResult {
    std::string title;
    std::string kind;      // the site's category label of the hit
    std::string detailUrl; // absolute, as the page gives it
    std::string posterUrl; // "http:" + the picture's data-src
};

// The search address for an already trimmed keyword: empty category slot,
// page 0, the keyword inserted unchanged.
std::string searchAddress(const CatalogueHosts& hosts, const std::string& keyword);

// Replaces `results` with the hits the site lists before its first
// advertisement. The forms with `reason` empty it, or set it to
// hostilePageReason() when the page was refused as hostile (no hits then).
// The fetching form sets it to the client's status text when the page did not
// come whole; a page that came with no hits found nothing, and says nothing.
void searchTitles(const CatalogueHosts& hosts, const std::string& keyword, std::vector<SearchResult>& results);
void searchTitles(const CatalogueHosts& hosts, const std::string& keyword, std::vector<SearchResult>& results,
                  std::string& reason);

// The same, and `recognised` says whether the page that came holds the
// search's result block at all (empty on a page with no hits): a page that
// came whole without it is not a search page the scraper knows.
void searchTitles(const CatalogueHosts& hosts, const std::string& keyword, std::vector<SearchResult>& results,
                  std::string& reason, bool& recognised);

void parseSearchPage(const std::string& page, std::vector<SearchResult>& results);
void parseSearchPage(const std::string& page, std::vector<SearchResult>& results, std::string& reason);

} // namespace pelizo
