/*
 * Creates, lists, changes and removes the effect sends of an engine channel. Clients name a send
 * by its ID, which need not be its position, so commands on an existing send find it through
 * `GetFxSend`. The set commands change the send first and then notify with channel and ID, so a
 * change that throws is not announced.
 */
#include "FxSend.h"
#include "engines/EngineChannel.h"
#include "network/Notifier.h"
#include "network/VXCPHandler.h"
#include "network/commands/Values.h"

namespace Varnox {

// Goes through the positions and compares IDs. If the sends at positions 0 and 1 have the IDs 0
// and 2, then ID 2 gives the second one and ID 1 throws. The reference is good until the send is
// removed.
FxSend& VXCPHandler::GetFxSend(unsigned channel, unsigned id) const {
    const EngineChannel& engineChannel = GetEngineChannel(channel);
    for (unsigned i = 0; i < engineChannel.GetFxSendCount(); ++i) {
        if (FxSend* send = engineChannel.GetFxSend(i); send->Id() == id) return *send;
    }
    throw Exception("There is no FxSend with that ID on the given sampler channel");
}

// The controller is checked before `AddFxSend` is entered, so a rejected number creates nothing.
VXCPResultSet VXCPHandler::CreateFxSend(unsigned channel, unsigned controller, const String& name) {
    return Answer(
        GetEngineChannel(channel).AddFxSend(FxSend::CheckedController(controller), name)->Id());
}

void VXCPHandler::DestroyFxSend(unsigned channel, unsigned id) {
    GetEngineChannel(channel).RemoveFxSend(&GetFxSend(channel, id));
}

VXCPResultSet VXCPHandler::GetFxSends(unsigned channel) {
    return NumberAnswer(GetEngineChannel(channel).GetFxSendCount());
}

// Lists IDs and not positions, since the other commands take IDs.
VXCPResultSet VXCPHandler::ListFxSends(unsigned channel) {
    const EngineChannel& engineChannel = GetEngineChannel(channel);
    return Answer(NumberList(engineChannel.GetFxSendCount(),
                             [&](unsigned i) { return engineChannel.GetFxSend(i)->Id(); }));
}

VXCPResultSet VXCPHandler::GetFxSendInfo(unsigned channel, unsigned id) {
    const FxSend& send = GetFxSend(channel, id);
    // The routing has one entry for each output of the engine channel, so the length of the list
    // comes from there and not from the send.
    const unsigned outputs = GetEngineChannel(channel).Channels();
    Answer answer;
    answer.Add("NAME", _escapeVxcpResponse(send.Name()));
    answer.Add("MIDI_CONTROLLER", send.MidiController());
    answer.Add("LEVEL", ToString(send.Level()));
    answer.Add("AUDIO_OUTPUT_ROUTING",
               NumberList(outputs, [&](int i) { return send.DestinationChannel(i); }));
    return answer;
}

void VXCPHandler::SetFxSendName(unsigned channel, unsigned id, const String& name) {
    GetFxSend(channel, id).SetName(name);
    notifier.SendVXCPNotify(VXCPEvent::FX_SEND_INFO, channel, id);
}

void VXCPHandler::SetFxSendAudioOutputChannel(unsigned channel, unsigned id, unsigned output,
                                              unsigned deviceChannel) {
    GetFxSend(channel, id).SetDestinationChannel(output, deviceChannel);
    notifier.SendVXCPNotify(VXCPEvent::FX_SEND_INFO, channel, id);
}

// Applies the same check as `CreateFxSend`, so a send cannot get a controller later that it could
// not have been created with.
void VXCPHandler::SetFxSendMidiController(unsigned channel, unsigned id, unsigned controller) {
    GetFxSend(channel, id).SetMidiController(FxSend::CheckedController(controller));
    notifier.SendVXCPNotify(VXCPEvent::FX_SEND_INFO, channel, id);
}

void VXCPHandler::SetFxSendLevel(unsigned channel, unsigned id, double level) {
    GetFxSend(channel, id).SetLevel(CheckedGain(level));
    notifier.SendVXCPNotify(VXCPEvent::FX_SEND_INFO, channel, id);
}

}  // namespace Varnox
