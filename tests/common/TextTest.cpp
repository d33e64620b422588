/*
 * Checks number formatting and parsing under a foreign global locale, hexadecimal pairs, and
 * console output of long or percent-laden texts.
 */
#include <gmock/gmock.h>

#include <locale>

#include "common/Console.h"
#include "common/Exception.h"
#include "common/global_private.h"

namespace Varnox {
namespace {

using testing::ThrowsMessage;

struct GermanNumbers : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // Groups of three digits, which would turn 44100 into "44.100" if the global locale were used.
    std::string do_grouping() const override { return "\3"; }
};

TEST(Text, NumbersIgnoreTheHostsLocale) {
    // The locale owns the new facet and deletes it with its last reference.
    const std::locale before = std::locale::global({std::locale::classic(), new GermanNumbers});

    EXPECT_EQ(ToString(-44100), "-44100");
    EXPECT_EQ(ToString(uint8_t{65}), "65");
    EXPECT_EQ(ToString(0.1f), "0.1");
    EXPECT_EQ(ToString(44100.0), "44100");
    EXPECT_EQ(ToString(1234567.0f), "1.23457e+06");
    EXPECT_EQ(ToString(0.00001), "1e-05");
    // Under the German facet the dot could pass for a separator and give 1000.
    EXPECT_EQ(ToInt("1.000"), 1);

    std::locale::global(before);
}

TEST(Text, ToIntReadsTheLeadingIntegerOrThrows) {
    EXPECT_EQ(ToInt("  42abc"), 42);
    EXPECT_EQ(ToInt("-7"), -7);
    // 4294967298 is 2^32 + 2 and must not wrap to 2.
    for (const char* text : {"abc", "", "-", "4294967298"})
        EXPECT_THAT([&] { ToInt(text); }, ThrowsMessage<Exception>("Not an integer")) << text;
}

TEST(Text, HexPairsComeLowDigitFirst) {
    // The second digit weighs 16: 2 * 16 + 15 = 0x2f. Characters that are not digits count as 0.
    EXPECT_EQ(hexsToNumber('f', '2'), 0x2f);
    EXPECT_EQ(hexsToNumber('9', 'A'), 0xa9);
    EXPECT_EQ(hexsToNumber('z', '1'), 0x10);
    EXPECT_EQ(hexsToNumber('-', 'g'), 0);
}

TEST(Console, TextsOfAnyLengthArriveWhole) {
    const String longText(5000, 'x');
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Print("%d<%s>", 7, longText.c_str());
    // The message must be printed as plain text, not used as a format.
    Exception("100%s").PrintMessage();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "7<" + longText + ">");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "100%s\n");
}

}  // namespace
}  // namespace Varnox
