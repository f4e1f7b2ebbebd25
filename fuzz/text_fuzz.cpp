// The marker helpers and the five primitives over arbitrary text, markers,
// positions and counts. Beyond memory safety it checks what every caller
// relies on: a position is -1 or lies inside the text, a cut-out piece is
// never longer than what it was cut from.
#include "text/text.h"

#include "input_reader.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace pelizo;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// An empty needle may also be found just past the last byte.
void checkPosition(long position, std::string_view text, std::string_view needle)
{
    const size_t last = text.size() + (needle.empty() ? 1 : 0);
    check(position == -1 || (position >= 1 && static_cast<size_t>(position) <= last));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Layout: operation, flag, two signed 16-bit positions or counts, two
    // markers, the text.
    fuzzing::InputReader in(data, size);
    const uint8_t which = in.byte();
    const bool flag = in.byte() & 1;
    const long number1 = in.int16();
    const long number2 = in.int16();
    const std::string marker1 = in.piece();
    const std::string marker2 = in.piece();
    const std::string text = in.rest();

    switch (which % 10) {
    case 0:
        checkPosition(findText(text, marker1, number1, flag), text, marker1);
        break;
    case 1:
        checkPosition(findTextBackwards(text, marker1, number1, flag), text, marker1);
        break;
    case 2:
        check(midText(text, number1, number2).size() <= text.size());
        break;
    case 3:
        check(trimBlanks(text).size() <= text.size());
        break;
    case 4:
        (void)replaceText(text, marker1, marker2, number1, number2, flag);
        break;
    case 5:
        check(textBetween(text, marker1, marker2, number1, flag).size() <= text.size());
        break;
    case 6:
        check(textBetweenAnyCase(text, marker1, marker2, number1, flag).size() <= text.size());
        break;
    case 7:
        check(textBetweenLast(text, marker1, marker2, number1, flag).size() <= text.size());
        break;
    case 8: {
        BetweenAllOptions options;
        options.matchCase = flag;
        options.maximumLength = number2 % 40;
        options.minimumLength = number2 % 7;
        const size_t half = marker2.size() / 2;
        options.prefix = marker2.substr(0, half);
        options.suffix = marker2.substr(half);
        options.withLeftMarker = (which & 0x10) != 0;
        options.withRightMarker = (which & 0x20) != 0;
        options.start = number1;
        std::vector<std::string> output{"stale"};
        const long count = textBetweenAll(text, marker1.substr(0, marker1.size() / 2),
                                          marker1.substr(marker1.size() / 2), output, options);
        check(count == static_cast<long>(output.size()));
        break;
    }
    default: {
        const size_t half = marker1.size() / 2;
        const std::vector<Replacement> pairs{{marker1.substr(0, half), marker1.substr(half)},
                                             {marker2, "x"},
                                             {"<", marker2}};
        (void)replaceEach(text, pairs, number1, number2, flag);
        break;
    }
    }
    return 0;
}
