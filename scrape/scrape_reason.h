// Why a scraper came back empty although its page arrived.
#pragma once

namespace pelizo {

// The page made one of the scraper's patterns use up its step budget: a
// hostile page, of which nothing is taken. Code page 936 text.
const char* hostilePageReason();

} // namespace pelizo
