#include "scrape/scrape_reason.h"

#include "text/gbk_literal.h"

namespace pelizo {

const char* hostilePageReason() { return u8"页面内容异常，超出了解析的限度，已放弃解析"_gbk.data(); }

} // namespace pelizo
