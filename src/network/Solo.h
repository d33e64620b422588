#pragma once

// While any channel is solo, the others are "muted by solo": a state of its own, so that the end
// of the solo leaves alone what the user has muted. All of this runs under the control lock.

namespace Varnox {

class EngineChannel;
class Sampler;

bool HasSoloChannel(const Sampler& sampler);

/// Switches the channel's solo on or off as SET CHANNEL SOLO does, muting or unmuting the others.
void SetSolo(const Sampler& sampler, EngineChannel& channel, bool solo);

/// What a channel with a new engine channel goes through: while another channel is solo, it is
/// muted by solo.
void JoinSolo(const Sampler& sampler, EngineChannel& channel);

/// Does nothing to a channel that is solo or muted already.
void MuteBySolo(EngineChannel& channel);
void MuteNonSoloChannels(const Sampler& sampler);

/// Does nothing to a channel that the user has muted.
void UnmuteFromSolo(EngineChannel& channel);
void UnmuteChannels(const Sampler& sampler);

}  // namespace Varnox
