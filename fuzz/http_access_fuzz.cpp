// HttpAccess over whatever a server may answer: the input is the raw
// response. The input's last byte picks the method and the options, so that
// every response is also read as the answer to a HEAD and with redirects off.
#include "net/http_access.h"
#include "raw_response_server.h"

#include <cstdint>
#include <string>

using namespace pelizo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto& server = fuzzing::RawResponseServer::instance();
    server.answerWith(data, size);
    const uint8_t options = size ? data[size - 1] : 0;

    std::string cookies = "a=1; b=2";
    std::string received, headers, location, error, body;
    HttpAccessArgs args;
    args.method = (options & 3) == 3 ? 2 : 0; // HEAD now and then
    args.cookies = &cookies;
    args.receivedCookies = &received;
    args.responseHeaders = &headers;
    args.location = &location;
    args.errorText = &error;
    args.responseBody = &body;
    args.noRedirect = (options & 4) != 0;
    args.proxy = server.proxy();
    args.timeoutSeconds = 5;
    args.mergeCookies = (options & 8) == 0;
    (void)HttpAccess(server.address(), args);
    return 0;
}
