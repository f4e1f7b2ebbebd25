// InetAccess over whatever a server may answer: the input is the raw
// response, delivered through the transport seam. The input's last byte
// picks the method and the options (redirects off, a proxy whose name is not
// looked up).
#include "net/inet_access.h"
#include "seam_input.h"

#include <cstdint>
#include <string>

using namespace pelizo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzzing::answerWith(data, size))
        return 0;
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
    if (options & 4)
        args.proxy = "proxy.fuzz.invalid:3128";
    args.rawHeaders = &raw;
    (void)InetAccess("http://127.0.0.1/fuzz", args);
    return 0;
}
