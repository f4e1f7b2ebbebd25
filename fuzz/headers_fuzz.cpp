// Header parsing: the CR LF block helpers, the address and header-value
// pieces of the second client, the address as it goes on the wire, and
// mergeCookies over two arbitrary cookie texts.
#include "net/curl_transfer.h"
#include "net/header_lines.h"
#include "net/http_access.h"
#include "net/inet_access.h"

#include "input_reader.h"

#include <cstdint>
#include <string>

using namespace pelizo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Layout: operation, a first text (16-bit length), a second text.
    fuzzing::InputReader in(data, size);
    const uint8_t which = in.byte() % 4;
    std::string first = in.longPiece();
    std::string second = in.rest();

    switch (which) {
    case 0: {
        const std::string merged = mergeCookies(first, second);
        if (merged != first)
            __builtin_trap(); // the merge is stored into the cookie text it returns
        break;
    }
    case 1:
        (void)mergeHeaderLinesReplacing(splitHeaderLines(first + second));
        break;
    case 2: {
        TransferResult response;
        response.rawHeaders = first + second;
        (void)response.statusLine();
        (void)headerValue(second);
        break;
    }
    default:
        (void)urlHost(second, true, false);
        (void)urlHost(second, false, true);
        (void)urlPort(second);
        (void)urlPath(second);
        (void)wireAddress(second);
        break;
    }
    return 0;
}
