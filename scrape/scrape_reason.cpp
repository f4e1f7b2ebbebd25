#include "scrape/scrape_reason.h"

namespace pelizo {

const char* hostilePageReason() { return "页面内容异常，超出了解析的限度，已放弃解析"; }

} // namespace pelizo
