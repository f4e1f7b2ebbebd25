// The skin engine's C source compiled natively, with "skinhost.dll"
// recording: what it expands from a skin, the caller's colour adjustments,
// the password, and every malformed block it must refuse without a call to
// the host.
#include "host_recorder.h"
#include "skin/engine/skin_format.h"
#include "skin/engine/skinhost.h"
#include "skin/skin_compiler.h"
#include "skin/skin_data.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using pelizo::testing::hostRecord;

namespace {

using Bytes = std::vector<uint8_t>;

// The expected style below shows how each entry kind expands. @name gives the colour as #rrggbb,
// or as rgba() when it has an alpha byte (#11223380 gives rgba(17, 34, 51, 128)). $name gives the
// metric with px, and %name gives it bare. The source comment disappears, and so does the line
// break inside the selector list.
const char* const kFixture = R"(// a small skin touching every kind of entry
colour ink    #102030
colour paper  #f0f0f0
colour glass  #11223380
metric radius 3
metric pad    -2
palette Window @paper
palette Disabled:Text @ink

QPushButton#按钮1,
QLabel {
    color: @ink;
    border-radius: $radius;   // pixels
    margin: %pad;
    background: shade(@ink, 50);
}
QLabel { background-color: @glass; font-family: "Noto Sans"; }
)";

// shade(@ink, 50) must give #878f97. Each channel of #102030 moves half way to 255, rounding down:
// 0x10 gives (16 + 255) / 2 = 135 = 0x87, 0x20 gives 143 = 0x8f and 0x30 gives 151 = 0x97.
const char* const kFixtureStyle = "QPushButton#按钮1, QLabel {\n"
                                  "    color: #102030;\n"
                                  "    border-radius: 3px;\n"
                                  "    margin: -2;\n"
                                  "    background: #878f97;\n"
                                  "}\n"
                                  "QLabel {\n"
                                  "    background-color: rgba(17, 34, 51, 128);\n"
                                  "    font-family: \"Noto Sans\";\n"
                                  "}\n";

// Compiles a source that must be valid. A compile error shows up as a failed expectation here, not
// at the later attach.
Bytes compiled(const std::string& source)
{
    const pelizo::skin::CompiledSkin skin = pelizo::skin::compileSkin(source);
    EXPECT_EQ(skin.error, "");
    return skin.bytes;
}

// Clears the record first, so the counts and texts describe this one attach. With no password and
// all three adjustments at zero, colours stay as compiled.
int attach(const Bytes& bytes, const char* password = nullptr, int hue = 0, int saturation = 0, int brightness = 0)
{
    hostRecord() = {};
    return SkinH_AttachRes(bytes.data(), static_cast<unsigned>(bytes.size()), password, hue, saturation, brightness);
}

// Reads a little-endian 32-bit field. The top byte is widened to uint32_t before its 24-bit shift
// because the other bytes promote to int, where that shift could reach the sign bit.
uint32_t get32(const Bytes& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}
// Writes the low 16 bits of v, low byte first. set32 writes its two halves through it.
void set16(Bytes& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void set32(Bytes& b, size_t at, uint32_t v)
{
    set16(b, at, v);
    set16(b, at + 2, v >> 16);
}
// Stores at header offset 12 the skinHash of everything after the header. A patched block then
// passes the checksum, so it is the engine's later checks that get exercised.
void reseal(Bytes& b)
{
    set32(b, 12, pelizo::skin::skinHash(b.data() + SKIN_HEADER_SIZE, b.size() - SKIN_HEADER_SIZE));
}

// Where the fixture's tables and texts lie.
struct Layout {
    // Takes table positions from the six 32-bit header fields at offsets 36 to 56. Each position
    // is counted from the block's start.
    explicit Layout(const Bytes& b)
        : metrics(get32(b, 36)), palette(get32(b, 40)), rules(get32(b, 44)), declarations(get32(b, 48)),
          pool(get32(b, 52)), poolSize(get32(b, 56))
    {
    }
    // Declaration entries are 12 bytes apiece. The cases below write a 16-bit field at +6 and read
    // the value's pool offset at +8.
    size_t declaration(int i) const { return declarations + 12 * size_t(i); }
    size_t metrics, palette, rules, declarations, pool, poolSize;
};
// Texts are found through 32-bit offsets relative to the pool. The first rule's selector offset
// opens the rule table, and a declaration's property offset opens its entry.
size_t selectorText(const Bytes& b, const Layout& l) { return l.pool + get32(b, l.rules); }
size_t propertyText(const Bytes& b, const Layout& l, int i) { return l.pool + get32(b, l.declaration(i)); }
size_t valueText(const Bytes& b, const Layout& l, int i) { return l.pool + get32(b, l.declaration(i) + 8); }

} // namespace

TEST(SkinEngine, ExpandsRulesAndPaletteOfItsSkin)
{
    const Bytes skin = compiled(kFixture);
    ASSERT_EQ(attach(skin), 1);
    EXPECT_EQ(hostRecord().begins, 1);
    EXPECT_EQ(hostRecord().commits, 1);
    EXPECT_EQ(hostRecord().style, kFixtureStyle);
    // The role is in the low byte and the group in the next: Window gives 10, and Disabled:Text
    // gives 6 with group 2. Colours arrive in the order the palette lines appear.
    const std::vector<std::pair<uint32_t, uint32_t>> palette = {{10, 0xf0f0f0}, {6 | 2 << 8, 0x102030}};
    EXPECT_EQ(hostRecord().colours, palette);
}

// Two hundred rules make a style over 8000 bytes, which the engine may pass in several AppendStyle
// calls. shade(@c, -10) scales each channel down by a tenth, rounding down: 0xab = 171 gives 153 =
// 0x99.
TEST(SkinEngine, LongStyleArrivesWholeInPieces)
{
    std::string source = "colour c #abcdef\n";
    for (int i = 0; i < 200; ++i)
        source += "QLabel#n" + std::to_string(i) + " { color: @c; border: 1px solid shade(@c, -10); }\n";
    ASSERT_EQ(attach(compiled(source)), 1);
    EXPECT_GT(hostRecord().style.size(), 8000u);
    EXPECT_NE(hostRecord().style.find("QLabel#n199 {\n    color: #abcdef;\n    border: 1px solid #99b8d7;\n}\n"),
              std::string::npos);
}

TEST(SkinEngine, HueSaturationAndBrightnessOfTheCaller)
{
    const Bytes skin = compiled("colour c #0000ff\ncolour r #ff0000\npalette Window @c\npalette Base @r\n"
                                "QLabel { color: @c; }\n");
    struct Case {
        int hue, saturation, brightness;
        uint32_t blue, red;
    };
    // Each case gives the expected window (blue) and base (red) colours. Hue 180 turns #0000ff
    // into #ffff00, and -120 turns it into #00ff00. Brightness 100 and -100 give white and black,
    // and 50 moves each channel half way to white (0 becomes 0x7f). Saturation -100 gives a grey
    // whose level depends on the colour.
    const Case cases[] = {
        {0, 0, 0, 0x0000ff, 0xff0000},    {180, 0, 0, 0xffff00, 0x00ffff}, {-120, 0, 0, 0x00ff00, 0x0000ff},
        {0, -100, 0, 0x1c1c1c, 0x4c4c4c}, {0, 0, 100, 0xffffff, 0xffffff}, {0, 0, -100, 0x000000, 0x000000},
        {0, 0, 50, 0x7f7fff, 0xff7f7f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hue << ' ' << c.saturation << ' ' << c.brightness);
        ASSERT_EQ(attach(skin, nullptr, c.hue, c.saturation, c.brightness), 1);
        ASSERT_EQ(hostRecord().colours.size(), 2u);
        EXPECT_EQ(hostRecord().colours[0].second, c.blue);
        EXPECT_EQ(hostRecord().colours[1].second, c.red);
    }
    // A hue beyond ±180, or a saturation or brightness beyond ±100, is refused with 0 before Begin
    // is called.
    for (const auto& [hue, saturation, brightness] : {std::tuple{181, 0, 0}, {-181, 0, 0}, {0, 101, 0}, {0, 0, -101}}) {
        EXPECT_EQ(attach(skin, nullptr, hue, saturation, brightness), 0);
        EXPECT_EQ(hostRecord().begins, 0);
    }
}

TEST(SkinEngine, PasswordOfALockedSkin)
{
    const Bytes locked = compiled(std::string("password 芝麻开门\n") + kFixture);
    // A missing, wrong or empty password each returns 0. Because attach clears the record every
    // time, the begins check that follows covers only the empty-password attempt.
    EXPECT_EQ(attach(locked, nullptr), 0);
    EXPECT_EQ(attach(locked, "wrong"), 0);
    EXPECT_EQ(attach(locked, ""), 0);
    EXPECT_EQ(hostRecord().begins, 0);
    EXPECT_EQ(attach(locked, "芝麻开门"), 1);
    // A password longer than SKIN_MAX_PASSWORD is refused.
    const std::string endless(SKIN_MAX_PASSWORD + 10, 'x');
    EXPECT_EQ(attach(locked, endless.c_str()), 0);
    // A skin without a password takes any.
    EXPECT_EQ(attach(compiled(kFixture), "whatever"), 1);
}

TEST(SkinEngine, HostThatRefusesTheCommit)
{
    const Bytes skin = compiled(kFixture);
    // The record is reset by hand, because attach would also reset commitResult back to 1.
    hostRecord() = {};
    hostRecord().commitResult = 0;
    // The engine answers what Commit answers: with commitResult at 0 the whole call returns 0,
    // after exactly one Commit.
    EXPECT_EQ(SkinH_AttachRes(skin.data(), unsigned(skin.size()), nullptr, 0, 0, 0), 0);
    EXPECT_EQ(hostRecord().commits, 1);
}

// Each case breaks one thing of a sound block; the engine refuses it before
// it calls the host at all.
TEST(SkinEngine, RefusesEveryMalformedBlock)
{
    // The sound block must attach on its own, so each refusal below comes from the one thing its
    // patch changes.
    const Bytes sound = compiled(kFixture);
    ASSERT_EQ(attach(sound), 1);
    const Layout l(sound);
    // Builds a patch that overwrites selector text starting 12 bytes in. Each bytes argument is a
    // string literal, so the stored closure can keep the pointer.
    const auto selectorBytes = [l](const char* bytes) {
        return [l, bytes](Bytes& b) {
            for (size_t i = 0; bytes[i]; ++i)
                b[selectorText(b, l) + 12 + i] = uint8_t(bytes[i]); // over "按" after "QPushButton#"
        };
    };
    struct Case {
        const char* what;
        std::function<void(Bytes&)> patch;
        bool reseal = true;
    };
    // Every case is resealed unless the block is too short to hold a checksum or the checksum
    // itself is what is broken. Positions taken from l belong to the unpatched fixture.
    const Case cases[] = {
        {"shorter than its header", [](Bytes& b) { b.resize(SKIN_HEADER_SIZE - 1); }, false},
        {"magic", [](Bytes& b) { b[0] = 'X'; }},
        {"version", [](Bytes& b) { set16(b, 4, 2); }},
        {"header size", [](Bytes& b) { set16(b, 6, 64); }},
        {"total size above the bytes", [](Bytes& b) { set32(b, 8, uint32_t(b.size() + 1)); }},
        {"bytes beyond the total size", [](Bytes& b) { b.push_back(0); }},
        {"checksum", [l](Bytes& b) { b[l.pool] ^= 1; }, false},
        {"reserved header field", [](Bytes& b) { set16(b, 30, 1); }},
        {"more than 256 colours", [](Bytes& b) { set16(b, 20, 257); }},
        {"colour table past the end", [](Bytes& b) { set32(b, 32, uint32_t(b.size() - 2)); }},
        {"table inside the header", [](Bytes& b) { set32(b, 36, 8); }},
        {"table far beyond the block", [](Bytes& b) { set32(b, 40, 0xFFFFFFF0u); }},
        {"declarations past the end", [](Bytes& b) { set16(b, 28, 0xFFFF); }},
        {"pool offset and size wrap", [](Bytes& b) { set32(b, 52, 0xFFFFFF00u), set32(b, 56, 0x200); }},
        {"pool size past the end", [](Bytes& b) { set32(b, 56, uint32_t(b.size())); }},
        {"metric out of range", [l](Bytes& b) { set32(b, l.metrics, 20000); }},
        {"palette role", [l](Bytes& b) { set16(b, l.palette, 40); }},
        {"palette group", [l](Bytes& b) { set16(b, l.palette, 10 | 4 << 8); }},
        {"palette colour index", [l](Bytes& b) { set16(b, l.palette + 2, 3); }},
        {"selector outside the pool", [l](Bytes& b) { set32(b, l.rules, uint32_t(l.poolSize)); }},
        {"selector length past the pool", [l](Bytes& b) { set16(b, l.rules + 4, uint32_t(l.poolSize)); }},
        {"empty selector", [l](Bytes& b) { set16(b, l.rules + 4, 0); }},
        {"rule without declarations", [l](Bytes& b) { set16(b, l.rules + 6, 0); }},
        {"rule's declarations past the table", [l](Bytes& b) { set16(b, l.rules + 8, 5); }},
        {"rule's reserved field", [l](Bytes& b) { set16(b, l.rules + 10, 1); }},
        {"selector opens a block", selectorBytes("{")},
        {"selector holds a control byte", selectorBytes("\n")},
        {"overlong UTF-8", selectorBytes("\xC0\x80")},
        {"UTF-16 surrogate in UTF-8", selectorBytes("\xED\xA0\x80")},
        {"lone continuation byte", selectorBytes("\x80")},
        {"sequence cut short", selectorBytes("\xE6\x8C"
                                             "A")},
        {"property with capitals", [l](Bytes& b) { b[propertyText(b, l, 0)] = 'C'; }},
        {"property outside the pool", [l](Bytes& b) { set32(b, l.declaration(2), 0xFFFFFFFFu); }},
        {"value past the pool", [l](Bytes& b) { set16(b, l.declaration(5) + 6, uint32_t(l.poolSize)); }},
        {"value ends its declaration", [l](Bytes& b) { b[valueText(b, l, 5) + 3] = ';'; }},
        {"value closes the block", [l](Bytes& b) { b[valueText(b, l, 5) + 3] = '}'; }},
        {"value opens a comment", [l](Bytes& b) { b[valueText(b, l, 5) + 3] = '/', b[valueText(b, l, 5) + 4] = '*'; }},
        {"unpaired quote", [l](Bytes& b) { b[valueText(b, l, 5) + 3] = '"'; }},
        {"colour index beyond the colours", [l](Bytes& b) { b[valueText(b, l, 0) + 1] = 3; }},
        {"metric index beyond the metrics", [l](Bytes& b) { b[valueText(b, l, 1) + 1] = 2; }},
        {"escape cut short", [l](Bytes& b) { set16(b, l.declaration(0) + 6, 1); }},
        {"shade beyond 100 percent", [l](Bytes& b) { b[valueText(b, l, 3) + 2] = 101; }},
        {"control byte in a value", [l](Bytes& b) { b[valueText(b, l, 5) + 3] = '\t'; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes broken = sound;
        c.patch(broken);
        // The size guard keeps reseal from writing past a block shorter than the header.
        if (c.reseal && broken.size() >= SKIN_HEADER_SIZE)
            reseal(broken);
        EXPECT_EQ(attach(broken), 0);
        // A refusal must come before Begin, so no partial style or palette reaches the host.
        EXPECT_EQ(hostRecord().begins, 0);
        EXPECT_EQ(hostRecord().commits, 0);
    }
    hostRecord() = {};
    // A null pointer is refused whatever length it claims.
    EXPECT_EQ(SkinH_AttachRes(nullptr, 100, nullptr, 0, 0, 0), 0);
}

// Every shorter block that claims its own length, and blocks with random
// bytes changed (sealed again so that the checks behind the checksum run):
// refused or applied whole, never read out of bounds.
TEST(SkinEngine, TruncatedAndScrambledBlocks)
{
    const Bytes sound = compiled(kFixture);
    // Every prefix at least a header long gets a matching total size and a fresh checksum, so only
    // the structural checks can refuse it. Each one must be refused.
    for (size_t n = SKIN_HEADER_SIZE; n < sound.size(); ++n) {
        Bytes cut(sound.begin(), sound.begin() + long(n));
        set32(cut, 8, uint32_t(n));
        reseal(cut);
        EXPECT_EQ(attach(cut), 0) << n;
    }
    uint32_t seed = 12345;
    // This linear congruential generator keeps every run's scrambles the same. It drops the low 8
    // bits, the least random ones of such a generator.
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (int round = 0; round < 3000; ++round) {
        Bytes scrambled = sound;
        // Rounds change one, two or three bytes in turn, always after the header, so the header
        // fields stay as compiled.
        for (int k = 0; k < 1 + round % 3; ++k)
            scrambled[SKIN_HEADER_SIZE + next() % (scrambled.size() - SKIN_HEADER_SIZE)] = uint8_t(next());
        reseal(scrambled);
        const int result = attach(scrambled);
        // Either outcome is allowed. A refusal must make no host call, and an acceptance must make
        // exactly one Begin and one Commit.
        EXPECT_EQ(hostRecord().commits, result);
        EXPECT_EQ(hostRecord().begins, result);
    }
}

TEST(SkinEngine, EveryBuiltInSkinIsAcceptedAndDistinct)
{
    // There are ten built-in skins. An index outside 0 to 9 gives empty data.
    ASSERT_EQ(pelizo::skin::skinCount(), 10);
    EXPECT_TRUE(pelizo::skin::skinData(10).empty());
    EXPECT_TRUE(pelizo::skin::skinData(-1).empty());
    // A skin's look is its style followed by role=rgb pairs for its palette. Ten entries in the
    // set mean no two skins expand alike.
    std::set<std::string> looks;
    for (int which = 0; which < pelizo::skin::skinCount(); ++which) {
        SCOPED_TRACE(which);
        const auto skin = pelizo::skin::skinData(which);
        ASSERT_EQ(attach(Bytes(skin.begin(), skin.end())), 1);
        std::string look = hostRecord().style;
        for (const auto& [role, rgb] : hostRecord().colours)
            look += std::to_string(role) + "=" + std::to_string(rgb) + ";";
        looks.insert(look);
        // The title strip's bar and the episode list's name are in every skin.
        EXPECT_NE(hostRecord().style.find("QLabel#图片框3"), std::string::npos);
    }
    EXPECT_EQ(looks.size(), 10u);

    // Skin 0 opens its palette with Window (role 10) at #f3f6fa and carries the two-stop gradient
    // in its style.
    const auto standard = pelizo::skin::skinData(0);
    ASSERT_EQ(attach(Bytes(standard.begin(), standard.end())), 1);
    const std::pair<uint32_t, uint32_t> window{10, 0xf3f6fa};
    EXPECT_EQ(hostRecord().colours.front(), window);
    EXPECT_NE(hostRecord().style.find("stop: 0 #1678c8, stop: 1 #28aadc"), std::string::npos);
}

TEST(SkinCompiler, ReportsTheFirstErrorWithItsLine)
{
    struct Case {
        const char* source;
        const char* error;
    };
    // The compiler stops at the first error, returns no bytes and prefixes the 1-based line. A
    // missing closing brace is reported on the line after the last one.
    const Case cases[] = {
        {"colour a #12345\n", "line 1: colour wants #rrggbb or #rrggbbaa"},
        {"colour a #123456\ncolour a #123456\n", "line 2: colour a twice"},
        {"metric m wide\n", "line 1: metric wants a whole number of pixels"},
        {"palette Sky @a\n", "line 1: unknown palette role Sky"},
        {"colour a #123456\nQLabel {\n color: @b;\n}\n", "line 3: unknown name @b"},
        {"QLabel { color red; }\n", "line 1: declaration without a colon"},
        {"QLabel { color: red;\n", "line 2: block without its closing brace"},
        {"colour a #123456\nQLabel#\xB0\xB4\xC5\xA5 { color: @a; }\n", "line 2: not UTF-8 text"}, // GBK bytes
    };
    for (const Case& c : cases) {
        const pelizo::skin::CompiledSkin skin = pelizo::skin::compileSkin(c.source);
        EXPECT_TRUE(skin.bytes.empty()) << c.source;
        EXPECT_EQ(skin.error, c.error) << c.source;
    }
}
