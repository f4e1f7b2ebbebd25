// InetAccess over whatever a server may answer: the input is the raw
// response. The input's last byte picks the method and the options.
#include "net/inet_access.h"
#include "raw_response_server.h"

#include <cstdint>
#include <string>

using namespace pelizo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto& server = fuzzing::RawResponseServer::instance();
    server.answerWith(data, size);
    const uint8_t options = size ? data[size - 1] : 0;

    std::string cookies = "a=1";
    std::string returned, headers, location, raw;
    InetAccessArgs args;
    args.method = (options & 1) ? 1 : 0;
    args.postText = "k=v";
    args.cookies = &cookies;
    args.returnedCookies = &returned;
    args.headers = &headers;
    args.location = &location;
    args.noRedirect = (options & 2) != 0;
    args.proxy = server.proxy();
    args.rawHeaders = &raw;
    (void)InetAccess(server.address(), args);
    return 0;
}
