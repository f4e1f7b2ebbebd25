/*
 * Turns a normal response into one of several broken answers. applyFault either rewrites the body
 * or fills rawParts, which are pieces of the serialised response, each with a delay before it. The
 * two parsers map option text to Fault and LineFault values.
 */
#include "demo/faults.h"

#include "demo/hostile_pictures.h"
#include "demo/png_image.h"

#include <cstdint>

namespace pelizo::demo {
namespace {

// The same noise on every run: a fixed-seed xorshift generator.
std::string noise(size_t size)
{
    std::string bytes(size, '\0');
    uint32_t state = 0x9E3779B9u;
    for (char& c : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        c = static_cast<char>(state & 0xFF);
    }
    return bytes;
}

// The page itself, then filler inside an HTML comment up to `size` bytes.
std::string padded(const std::string& body, size_t size)
{
    std::string out = body + "<!--";
    // A 10-byte body padded to 100: adding "<!--" makes 14 bytes, 'x' fills it to 97, and "-->"
    // closes it at 100. A size too small to pad adds only "<!---->".
    out.resize(size > out.size() + 3 ? size - 3 : out.size(), 'x');
    return out + "-->";
}

// Longer than any client waits; stopping the site ends it early.
constexpr int kSilentMs = 10 * 60 * 1000;

} // namespace

// On an unknown name it returns false and leaves `fault` as it was.
bool faultFromName(const std::string& name, Fault& fault)
{
    static const std::pair<const char*, Fault> names[] = {{"none", Fault::None},       {"truncated", Fault::Truncated},
                                                          {"garbage", Fault::Garbage}, {"huge", Fault::Huge},
                                                          {"slow", Fault::Slow},       {"silent", Fault::Silent},
                                                          {"hostile", Fault::Hostile}};
    for (const auto& [text, value] : names)
        if (name == text) {
            fault = value;
            return true;
        }
    return false;
}

// Reads text such as "1=refused,3=silent", and a later item for the same line wins. Nothing is
// written to `faults` until the whole text is valid, so a failure leaves it untouched; empty text
// succeeds without changing anything.
bool lineFaultsFromText(const std::string& text, std::map<int, LineFault>& faults)
{
    static const std::pair<const char*, LineFault> names[] = {
        {"works", LineFault::Works},     {"refused", LineFault::Refused},       {"silent", LineFault::Silent},
        {"novideo", LineFault::NoVideo}, {"videoerror", LineFault::VideoError}, {"trialclip", LineFault::TrialClip}};
    std::map<int, LineFault> read;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(',', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string item = text.substr(at, end - at);
        const size_t equals = item.find('=');
        // The first non-digit must be the "=" itself, at position 1 to 3, so "=x", "a=works" and
        // "1000=works" all fail.
        if (equals == 0 || equals == std::string::npos || equals > 3 || item.find_first_not_of("0123456789") != equals)
            return false;
        const int line = std::stoi(item.substr(0, equals));
        const std::string kind = item.substr(equals + 1);
        bool known = false;
        for (const auto& [name, value] : names)
            if (kind == name) {
                read[line] = value;
                known = true;
            }
        if (!known || line < 1)
            return false;
        at = end + 1;
    }
    for (const auto& [line, fault] : read)
        faults[line] = fault;
    return true;
}

HttpResponse applyFault(HttpResponse answer, Fault fault, bool picture, const FaultShape& shape, uint32_t seed)
{
    switch (fault) {
    case Fault::None:
        break;
    case Fault::Truncated: {
        const std::string whole = serialise(answer);
        // Drops half the body's length from the end of the serialised answer: with a 101-byte
        // body, the last 50 bytes are cut.
        const size_t cut = whole.size() - answer.body.size() / 2;
        answer.rawParts = {{0, whole.substr(0, cut)}};
        break;
    }
    case Fault::Garbage:
        // The headers stay as they were, so the noise arrives labelled with the original content
        // type.
        answer.body = noise(64 * 1024);
        break;
    case Fault::Huge:
        answer.body = picture ? oversizedPng(40000, 40000) : padded(answer.body, shape.hugeBytes);
        break;
    case Fault::Slow: {
        // Eight pieces, the first after a pause: the headers wait as well.
        const std::string whole = serialise(answer);
        constexpr size_t pieces = 8;
        // The step is one more than an eighth, so there are never more than eight pieces: 1000
        // bytes go out as seven pieces of 126 and one of 118, each after slowMs / 8.
        const size_t step = whole.size() / pieces + 1;
        for (size_t at = 0; at < whole.size(); at += step)
            answer.rawParts.push_back({shape.slowMs / static_cast<int>(pieces), whole.substr(at, step)});
        break;
    }
    case Fault::Silent:
        // A single empty part, sent after ten minutes.
        answer.rawParts = {{kSilentMs, ""}};
        break;
    case Fault::Hostile:
        answer.body = picture ? hostilePictureFor(seed) : noise(64 * 1024);
        break;
    }
    return answer;
}

} // namespace pelizo::demo
