// Plays each file in dialogues/ against a server of its own. A line of such a file begins with
//   >  a line to send,
//   <  the very next line to arrive (a field without a value may leave out its last space),
//   ~  one line of the set that arrives next, whose other lines do not matter, or
//   #  a remark.

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

#include "network/ProbeDriver.h"
#include "network/ServerTest.h"
#include "support/FakeEngine.h"

namespace Varnox::test {
namespace {

std::vector<std::filesystem::path> DialogueFiles() {
    return {std::filesystem::directory_iterator(DIALOGUE_FOLDER), {}};
}

class Dialogue : public ServerTest, public testing::WithParamInterface<std::filesystem::path> {
protected:
    Dialogue() { RegisterFakeEngine(); }

    void Play(char mark, const String& text) {
        if (mark == '>') {
            set.clear();
            client->Send(text + "\r\n");
        } else if (mark == '<') {
            EXPECT_EQ(client->ReadLine(), text.ends_with(':') ? text + ' ' : text);
        } else if (mark == '~') {
            while (set.empty() || set.back() != ".") set.push_back(client->ReadLine());
            EXPECT_THAT(set, testing::Contains(text));
        } else {
            EXPECT_EQ(mark, '#');
        }
    }

    ProbeDriver probeDriver;
    std::vector<String> set;
};

TEST_P(Dialogue, GetsExactlyItsAnswers) {
    std::ifstream file(GetParam());
    int number = 0;
    for (String line; std::getline(file, line) && !HasFailure();) {
        const testing::ScopedTrace trace(GetParam().c_str(), ++number, line);
        if (!line.empty()) Play(line[0], line.size() > 2 ? line.substr(2) : "");
    }
    EXPECT_GT(number, 0);
    client->Send("QUIT\r\n");
    EXPECT_EQ(client->ReadToEnd(), "Bye!\r\n");
}

INSTANTIATE_TEST_SUITE_P(, Dialogue, testing::ValuesIn(DialogueFiles()),
                         [](const auto& file) { return file.param.stem().string(); });

}  // namespace
}  // namespace Varnox::test
