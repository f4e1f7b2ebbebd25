/*
 * Fetches one http or https address with a single GET capped at kMaxPosterBytes. It returns the
 * body only for a complete 2xx answer, reading the code from the status line's tenth character, so
 * "HTTP/1.1 404 Not Found" gives 404 and an empty result.
 */
#include "net/download.h"

#include "net/curl_transfer.h"

#include <cstdlib>

namespace pelizo {

std::string downloadBytes(const std::string& url, TransferLimits limits)
{
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0)
        return {};
    TransferRequest request;
    request.url = wireAddress(url);
    request.verb = "GET";
    request.limits = limits;
    request.maxBodyBytes = kMaxPosterBytes;
    TransferResult result = runTransfer(request);
    const std::string status = result.statusLine();
    const int code = status.size() > 9 ? std::atoi(status.c_str() + 9) : 0;
    if (result.incomplete() || code < 200 || code > 299)
        return {};
    return std::move(result.body);
}

} // namespace pelizo
