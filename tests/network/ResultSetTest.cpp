#include <gtest/gtest.h>

#include "network/VXCPEvent.h"
#include "network/VXCPResultSet.h"
#include "support/ErrorOf.h"

namespace Varnox::test {
namespace {

using namespace std::string_literals;

constexpr char kIllegal[] = "Attempting to create illegal resultset";

TEST(ResultSet, GrowsFromAValueToASetUntilAFailureReplacesIt) {
    VXCPResultSet answer(3);
    EXPECT_EQ(answer.Produce(), "OK[3]\r\n");
    answer.Add(-7);
    EXPECT_EQ(answer.Produce(), "-7\r\n");
    EXPECT_EQ(ErrorOf([&] { answer.Add("second"); }), kIllegal);

    answer.Add("A", 0.1f);
    answer.Add(std::vector<String>{"", "x", "y"});
    EXPECT_EQ(answer.Produce(), "-7\r\nA: 0.100\r\n|x|y\r\n.\r\n");

    answer.Warning("careful", 4);
    EXPECT_EQ(answer.Produce(), "WRN[3]:4:careful\r\n");
    answer.Error("failed", 5);
    EXPECT_EQ(answer.Produce(), "ERR:5:failed\r\n");
    EXPECT_EQ(ErrorOf([&] { answer.Add("B", true); }), kIllegal);
}

TEST(ResultSet, NoTextCanForgeALine) {
    const String text = "a\r\n.\0\t\\'"s;
    const String sent = "a\\x0d\\x0a.\\x00\t\\'\r\n";
    EXPECT_EQ(VXCPResultSet(text).Produce(), sent);
    VXCPResultSet answer;
    answer.Add("KEY", text);
    EXPECT_EQ(answer.Produce(), "KEY: " + sent + ".\r\n");
    answer.Error(text);
    EXPECT_EQ(answer.Produce(), "ERR:0:" + sent);
}

TEST(ResultSet, EscapingKeepsOnlyPrintableAsciiWithoutQuotes) {
    const String kept = " !#$%&()*+,-./09:;<=>?@AZ[]^_`az{|}~";
    EXPECT_EQ(_escapeVxcpResponse(kept), kept);
    EXPECT_EQ(_escapeVxcpResponse("\x1f\"'\\\x7f\x80\xff"), R"(\x1f\x22\x27\x5c\x7f\x80\xff)");
}

TEST(Event, UnknownNamesAndTypesAreToldApart) {
    EXPECT_EQ(ErrorOf([] { VXCPEvent("CHANNEL"); }), "Event does not exist");
    EXPECT_EQ(VXCPEvent::Name(VXCPEvent::event_t{26}), "UNKNOWN");
}

}  // namespace
}  // namespace Varnox::test
