/*
 * Checks the text protocol from both ends: how a malformed line is reported, how parameter values
 * are normalised on their way to a driver, and how event names select notices. Most tests send
 * lines through the client to the running server and compare the whole answer. The subscription
 * test instead builds a notifier and handler of its own and runs lines on them directly, so
 * answers and notices can be collected apart.
 */
#include <gmock/gmock.h>

#include <vector>

#include "network/EventHandler.h"
#include "network/Notifier.h"
#include "network/ProbeDriver.h"
#include "network/ServerTest.h"
#include "network/vxcpparser.h"

namespace Varnox::test {
namespace {

using namespace std::string_literals;
using testing::ElementsAre;
using testing::IsEmpty;
using Syntax = ServerTest;

TEST_F(Syntax, ErrorNamesTheByteItsPlaceAndWhatWouldHaveFitted) {
    const struct {
        // Rows with an embedded NUL carry the s suffix, because a plain literal would end at that
        // byte and the row would test a shorter line.
        String line;
        String unexpected;
        // Columns count from 1 and point at the offending byte: in "GET  CHANNELS" the second
        // space is the fifth. For "RESET " the six characters are fine, so the line's own end is
        // blamed at column 7.
        int column;
    } cases[] = {
        {"   ", "' '", 1},
        {"get channels", "'g'", 1},
        {"FOO", "'O', expecting 'R'", 3},
        {"GET  CHANNELS", "' '", 5},
        {"CX", "'X', expecting 'L' or 'O' or 'R'", 2},
        {"\xe4", "EXT_ASCII_CHAR", 1},
        {"`", "$undefined", 1},
        {"GET\tCHANNELS", "$undefined, expecting ' '", 4},
        {"GET CH\0ANNELS"s, "$end, expecting 'A'", 7},
        {"RESET ", "'\\r', expecting 'C'", 7},
        {"RESETX", "'X', expecting ' '", 6},
        {"RESET_CHANNEL 0", "'_', expecting ' '", 6},
        {"RESET\tCHANNEL 0", "$undefined, expecting ' '", 6},
        {"RESET\0"s, "$end, expecting ' '", 6},
        {"LOAD ENGINE 'gig' 0", "'''", 13},
        {"LOAD ENGINE \"gig\" 0", "'\"'", 13},
        {"LOAD INSTRUMENT /a 0 0", "'/', expecting ''' or '\"' or 'N'", 17},
        {"LOAD INSTRUMENT 'C:x' 0 0", "'x', expecting '/'", 20},
        {"LOAD INSTRUMENT '/a\\q' 0 0", "'q'", 21},
        {"GET FILE INSTRUMENTS \\", "'\\\\', expecting ''' or '\"'", 22},
        {"ADD MIDI_INSTRUMENT_MAP ''", "'''", 26},
        {"ADD DB_INSTRUMENT_DIRECTORY /db", "'/', expecting ''' or '\"'", 29},
        {"SET VOICES -1", "'-'", 12},
        {"SET VOLUME .5", "'.'", 12},
        {"SET VOLUME 1.", "'\\r'", 14},
        {"SET VOLUME +1", "'\\r'", 14},
        {"SET VOLUME 00", "'\\r'", 14},
        {"CREATE AUDIO_OUTPUT_DEVICE X A=2x", "'x'", 33},
        {"CREATE AUDIO_OUTPUT_DEVICE X A=-1", "'\\r'", 34},
        {"SET MIDI_INPUT_PORT_PARAMETER 0 0 NAME=NOTE", "'T', expecting 'N'", 42},
        {"MAP MIDI_INSTRUMENT 0 0 0 g '/a' 0 1 x", "'x', expecting ''' or '\"' or 'O' or 'P'", 38},
        {"ADD CHANNEL" + String(1011, ' '), "$end", 0},
    };
    Do({"ADD CHANNEL"});
    int number = 1;
    for (const auto& [line, unexpected, column] : cases) {
        EXPECT_EQ(Ask(line), "ERR:0:syntax error, unexpected " + unexpected + " (line:" +
                                 ToString(++number) + ",column:" + ToString(column) + ")")
            << line;
    }
    // None of the rejected lines may have added or reset a channel, and the same connection must
    // still answer after the overlong last one.
    EXPECT_EQ(Ask("GET CHANNELS"), "1");
}

TEST_F(Syntax, ParameterValuesReachTheDriverInOneForm) {
    // Each pair holds the value as written and as read back. Whole numbers stop at 2147483647,
    // decimals are rounded to six places (-0.1234567 gives -0.123457), and one too small for a
    // double becomes 0. A bare NONE empties the value, while the quoted one is ordinary text.
    const std::pair<String, String> cases[] = {
        {"' a b'", "' a b'"},
        {"\"a\\n\"", "'a\\n'"},
        {"x=y", "'x=y'"},
        {"=y", "'=y'"},
        {"+x", "'+x'"},
        {"abc,1", "'abc,1'"},
        {"1,a,b", "'1','a,b'"},
        {"'a','b c',2.5,12.5,3", "'a','b c','2.5','12.5','3'"},
        {"12ab", "'12'"},
        {"1.50", "'1.5'"},
        {"-0.1234567", "'-0.123457'"},
        {"99999999999", "'2147483647'"},
        {"0." + String(400, '0') + "1", "'0'"},
        {"Nabc", "'Nabc'"},
        {"NONE", ""},
        {"'NONE'", "'NONE'"},
        {"NONEX", ""},
    };
    const ProbeDriver driver;
    Do({"CREATE MIDI_INPUT_DEVICE PROBE"});
    for (const auto& [written, received] : cases) {
        Do({"SET MIDI_INPUT_PORT_PARAMETER 0 0 RAW=" + written});
        EXPECT_EQ(client->Fields("GET MIDI_INPUT_PORT INFO 0 0")["RAW"], received) << written;
    }
}

TEST_F(Syntax, DecimalBeyondADoubleIsOutOfRange) {
    // The largest double is about 1.8e308, so 400 digits overflow it.
    EXPECT_EQ(Ask("SET VOLUME " + String(400, '9') + ".0"), "ERR:0:Value out of range");
}

/// Keeps what it is sent.
class RecordingClient : public Client {
public:
    RecordingClient() : Client(-1) {}
    void AnswerClient(std::string_view text) override { answers += text; }
    void Notify(std::string_view text, size_t) override { notices.emplace_back(text); }

    // Answers run together into one string, however many calls deliver them. Notices stay one
    // entry per call, so that their number can be checked.
    String answers;
    std::vector<String> notices;
};

TEST_F(Syntax, SubscribingByNameReachesExactlyThatEvent) {
    Notifier notifier;
    EventHandler events(sampler, notifier);
    VXCPHandler handler(sampler, notifier, events);
    RecordingClient client;
    // Fires each listed event once and returns a copy of what the client received, so a
    // subscription to a wrong or additional event shows up.
    const auto noticesOfAll = [&] {
        client.notices.clear();
        for (const VXCPEvent::event_t type : VXCPEvent::List()) notifier.SendVXCPNotify(type, 7);
        return client.notices;
    };

    const auto run = [&](const String& line) {
        client.answers.clear();
        RunLine(handler, client, line);
        return client.answers;
    };

    // Without the count, an empty list would let the loop below pass without testing anything.
    ASSERT_EQ(VXCPEvent::List().size(), 26u);
    for (const VXCPEvent::event_t type : VXCPEvent::List()) {
        const String name = VXCPEvent::Name(type);
        EXPECT_EQ(run("SUBSCRIBE " + name), "OK\r\n");
        EXPECT_THAT(noticesOfAll(), ElementsAre("NOTIFY:" + name + ":7\r\n"));
        EXPECT_EQ(run("UNSUBSCRIBE " + name), "OK\r\n");
        // Also leaves the client without subscriptions, which the next event's check for exactly
        // one notice relies on.
        EXPECT_THAT(noticesOfAll(), IsEmpty()) << name;
    }
}

}  // namespace
}  // namespace Varnox::test
