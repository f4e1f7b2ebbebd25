// The listing scraper over an arbitrary page.
#include "scrape/listing_scraper.h"

#include "walk_budget.h"

#include <cstdint>
#include <string>
#include <vector>

using namespace pelizo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string page(reinterpret_cast<const char*>(data), size);
    std::vector<ListingItem> items(1);
    const int pages = parseListingPage(page, items);
    if (items.empty() && pages != 0)
        __builtin_trap(); // a page without an entry counts no pages
    return 0;
}
