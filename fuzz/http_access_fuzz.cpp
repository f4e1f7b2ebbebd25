// HttpAccess over whatever a server may answer: the input is the raw
// response, delivered through the transport seam. The input's last byte
// picks the method and the options, so that every response is also read as
// the answer to a HEAD, with redirects off, without cookie merging and
// through a proxy (whose name is not looked up either).
#include "net/http_access.h"
#include "seam_input.h"

#include <cstdint>
#include <string>

using namespace pelizo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzzing::answerWith(data, size))
        return 0;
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
    if (options & 16)
        args.proxy = "proxy.fuzz.invalid:3128";
    args.timeoutSeconds = 5;
    args.mergeCookies = (options & 8) == 0;
    (void)HttpAccess("http://127.0.0.1/fuzz", args);
    return 0;
}
