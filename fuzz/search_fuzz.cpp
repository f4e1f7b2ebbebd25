// The search scraper over an arbitrary page.
#include "scrape/search_scraper.h"

#include "walk_budget.h"

#include <cstdint>
#include <string>
#include <vector>

using namespace pelizo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string page(reinterpret_cast<const char*>(data), size);
    std::vector<SearchResult> results(1);
    parseSearchPage(page, results);
    return 0;
}
