// The code-page conversions: both fixed directions, arbitrary charset pairs
// through iconv, and convertCharset with its defaults and start position.
#include "net/inet_access.h"
#include "text/codepage.h"

#include "input_reader.h"

#include <cstdint>
#include <optional>
#include <string>

using namespace pelizo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Layout: operation, source charset, target charset (empty: the
    // defaults), signed 16-bit start position, the bytes. codepage.dict
    // offers the charset names seen in pages and headers.
    fuzzing::InputReader in(data, size);
    const uint8_t which = in.byte() % 5;
    std::string from = in.piece();
    std::string to = in.piece();
    const long start = in.int16();
    const std::string bytes = in.rest();

    switch (which) {
    case 0:
        (void)utf8ToGbk(bytes);
        break;
    case 1:
        (void)gbkToUtf8(bytes);
        break;
    case 2: {
        bool ok = true;
        const std::string out = convertEncoding(bytes, from, to, &ok);
        if (!ok && out != bytes)
            __builtin_trap(); // an unknown charset gives the input back unchanged
        (void)isKnownCharset(from);
        break;
    }
    case 3:
        (void)convertCharset(bytes, &from, &to, start);
        break;
    default:
        (void)convertCharset(bytes);
        for (size_t i = 0; i < bytes.size(); i += gbkCharLength(bytes, i)) {
        }
        break;
    }
    return 0;
}
