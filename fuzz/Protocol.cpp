// Feeds lines through the parser to the real command handlers.
//
// It cannot harm the machine: there is no socket, the audio and MIDI hardware is simulated, and the
// only engine is the fake one, which opens no file and starts no editor. A path is at most looked
// up.

#include <cstdlib>
#include <sstream>

#include "Sampler.h"
#include "network/Client.h"
#include "network/EventHandler.h"
#include "network/Notifier.h"
#include "network/VXCPHandler.h"
#include "network/vxcpparser.h"
#include "support/FakeAudioDevice.h"
#include "support/FakeEngine.h"
#include "support/FakeMidiDevice.h"

namespace Varnox::test {
namespace {

/// The protocol does not cap devices, so an input could otherwise take all memory.
constexpr unsigned kMaxDevices = 8;

/// Aborts on output that a front-end would split into the wrong lines.
class CheckingClient : public Client {
public:
    CheckingClient() : Client(0) {}

    void ExpectAnswer() override { answerIsNext = true; }

    void AnswerClient(std::string_view text) override {
        const bool isEcho = !std::exchange(answerIsNext, false);
        if (isEcho || text.empty()) return;
        const bool isSet = text.ends_with("\r\n.\r\n") && !text.starts_with("ERR:");
        if (CountLines(text) != 1 && !isSet) std::abort();
    }

    void Notify(std::string_view text, size_t) override {
        if (CountLines(text) != 1) std::abort();
    }

private:
    static size_t CountLines(std::string_view text) {
        size_t count = 0;
        for (; !text.empty(); ++count) {
            const size_t end = text.find_first_of(std::string_view("\r\n\0", 3));
            if (end == text.npos || text.substr(end, 2) != "\r\n") std::abort();
            text.remove_prefix(end + 2);
        }
        return count;
    }

    bool answerIsNext = false;
};

void Run(const String& input) {
    Sampler sampler;
    CheckingClient client;
    Notifier notifier;
    EventHandler eventHandler(sampler, notifier);
    VXCPHandler handler(sampler, notifier, eventHandler);
    eventHandler.AddListeners();

    std::istringstream lines(input);
    for (String line; std::getline(lines, line);) {
        std::erase(line, '\r');
        if (!RunLine(handler, client, line)) break;
        if (sampler.AudioOutputDevices() + sampler.MidiInputDevices() > kMaxDevices) break;
        eventHandler.Poll();
        sampler.fireStatistics();
    }
}

}  // namespace
}  // namespace Varnox::test

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Varnox::test;
    static const FakeAudioDriver audioDriver;
    static const FakeMidiDriver midiDriver;
    RegisterFakeEngine();

    Run({data, data + size});
    FakeInstrumentManager::Instance().journal.Take();
    return 0;
}
