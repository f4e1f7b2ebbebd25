// Features the program turns off in the engine join the ones the user or
// the event handler turned off, in the single switch Chromium reads.
#include "browser/engine_command_line.h"

#include <gtest/gtest.h>

using pelizo::browser::withFeaturesDisabled;

TEST(EngineCommandLine, DisabledFeaturesMeetInOneSwitch)
{
    struct Case {
        const char* flags;
        const char* expected;
    };
    const Case cases[] = {
        {"", "--disable-features=A,B"},
        {"--lang=zh-CN", "--lang=zh-CN --disable-features=A,B"},
        {"--disable-features=X --lang=zh-CN", "--lang=zh-CN --disable-features=X,A,B"},
        // Two switches (the user's, the handler's): Chromium would keep the last.
        {"--disable-features=X --no-sandbox --disable-features=Y,Z", "--no-sandbox --disable-features=X,Y,Z,A,B"},
        {"--disable-features= --lang=zh-CN", "--lang=zh-CN --disable-features=A,B"},
        {"  --lang=zh-CN   --mute-audio ", "--lang=zh-CN --mute-audio --disable-features=A,B"},
        // Only the exact switch: others that look like it stay as they are.
        {"--disable-features-x=1 --enable-features=Q",
         "--disable-features-x=1 --enable-features=Q --disable-features=A,B"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(withFeaturesDisabled(c.flags, "A,B"), c.expected) << "flags: " << c.flags;
    EXPECT_EQ(withFeaturesDisabled("--disable-features=X", ""), "--disable-features=X");
    EXPECT_EQ(withFeaturesDisabled("--lang=zh-CN", ""), "--lang=zh-CN");
}
