/*
 * Converts a dimension region's parameters to and from the "3ewa" chunk. Layout names each field's
 * place once and runs with a Reader or a Writer, so that both directions agree. Fields that need
 * more than copying pass through Codes: Decode turns them into parameters after Layout has read
 * them, and Encode prepares them before Layout writes them. The upper limits follow the fixed part
 * and are handled outside Layout, because a chunk may end before them.
 */
#include "sorvel/gig/ParameterChunk.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "sorvel/DLS.h"
#include "sorvel/gig/Exception.h"
#include "sorvel/gig/Ids.h"
#include "sorvel/gig/LeverageController.h"

namespace gig {
namespace {

constexpr uint32_t kSizeVersion2 = 140;
constexpr uint32_t kSizeVersion3 = kSizeVersion2 + kMaxDimensions;  // Ends in the upper limits.

/// Times and frequencies are stored as powers of this.
constexpr double kExponentBase = 1.000000008813822;
// Stands for about 6e-9, the smallest value the format can express. Zero and negative values are
// stored as this.
constexpr int32_t kMinExponent = std::numeric_limits<int32_t>::min();
/// In place of a second decay's exponent.
constexpr int32_t kInfiniteSustain = std::numeric_limits<int32_t>::max();

/// What a chunk without room for the upper limits gives.
constexpr std::array<uint8_t, kMaxDimensions> kNoUpperLimits = {};

constexpr int kDepthsPerCurve = 5;
constexpr int kMaxPan = 63;
constexpr int kMinPan = -64;

/// The fields that do not stand for exactly one parameter, as they are stored.
struct Codes {
    // No member has a default, so Layout or Encode must set each one before it is used.
    _lev_ctrl_t eg1Controller, eg2Controller, attenuationController;
    uint8_t velocityResponse, releaseVelocityResponse, cutoffVelocityResponse;
    uint8_t pan, filterType, resonanceController;
    bool noPitchTrack, bypassFirst, bypassSecond;
    bool turbo, hasResonanceController, staticResonance;
};

/// The chunk, in ascending order, for both directions. `Bits` takes the offset, the lowest bit and
/// the number of bits.
template <class Transfer, class P, class C>
void Layout(Transfer io, P& p, C& codes) {
    // Fields that share a byte must stay next to each other: Writer clears a byte whenever the
    // offset changes, so coming back to one later would wipe the bits already written. Bytes 0 to
    // 3 hold the chunk's size and are left to WriteParameterChunk.
    io.Exponent(4, p.LFO3Frequency);
    io.Exponent(8, p.EG3Attack);
    io.Word(14, p.LFO1InternalDepth);
    io.Word(18, p.LFO3InternalDepth);
    io.Word(22, p.LFO1ControlDepth);
    io.Word(26, p.LFO3ControlDepth);
    io.Exponent(28, p.EG1Attack);
    io.Exponent(32, p.EG1Decay1);
    io.Word(38, p.EG1Sustain);
    io.Exponent(40, p.EG1Release);
    io.Bits(44, 0, 8, codes.eg1Controller);
    // Inverted, with influences 2, 1 and 3 for attack, decay and release, this byte is 1 + (2 <<
    // 1) + (1 << 3) + (3 << 5) = 109.
    io.Bits(45, 0, 1, p.EG1ControllerInvert);
    io.Bits(45, 1, 2, p.EG1ControllerAttackInfluence);
    io.Bits(45, 3, 2, p.EG1ControllerDecayInfluence);
    io.Bits(45, 5, 2, p.EG1ControllerReleaseInfluence);
    io.Bits(46, 0, 8, codes.eg2Controller);
    io.Bits(47, 0, 1, p.EG2ControllerInvert);
    io.Bits(47, 1, 2, p.EG2ControllerAttackInfluence);
    io.Bits(47, 3, 2, p.EG2ControllerDecayInfluence);
    io.Bits(47, 5, 2, p.EG2ControllerReleaseInfluence);
    io.Exponent(48, p.LFO1Frequency);
    io.Exponent(52, p.EG2Attack);
    io.Exponent(56, p.EG2Decay1);
    io.Word(62, p.EG2Sustain);
    io.Exponent(64, p.EG2Release);
    io.Word(70, p.LFO2ControlDepth);
    io.Exponent(72, p.LFO2Frequency);
    io.Word(78, p.LFO2InternalDepth);
    io.SecondDecay(80, p.EG1Decay2, p.EG1InfiniteSustain);
    io.Word(86, p.EG1PreAttack);
    io.SecondDecay(88, p.EG2Decay2, p.EG2InfiniteSustain);
    io.Word(94, p.EG2PreAttack);
    io.Bits(96, 0, 8, codes.velocityResponse);
    io.Bits(97, 0, 8, codes.releaseVelocityResponse);
    io.Bits(98, 0, 8, p.VelocityResponseCurveScaling);
    io.Bits(99, 0, 8, p.AttenuationControllerThreshold);
    io.Word(104, p.SampleStartOffset);
    io.Bits(108, 0, 1, codes.noPitchTrack);
    io.Bits(108, 4, 1, codes.bypassFirst);
    io.Bits(108, 5, 1, codes.bypassSecond);
    io.Bits(109, 0, 8, codes.pan);
    io.Bits(110, 0, 1, p.Byte110Flag);
    io.Bits(112, 0, 3, p.LFO3Controller);
    io.Bits(112, 5, 1, p.LFO3Sync);
    io.Bits(112, 6, 1, codes.turbo);
    io.Bits(112, 7, 1, p.InvertAttenuationController);
    io.Bits(113, 0, 8, codes.attenuationController);
    io.Bits(114, 0, 3, p.LFO2Controller);
    io.Bits(114, 5, 1, p.LFO2Sync);
    // Tells whether the two bits at byte 115 name a controller at all; Decode ignores them
    // otherwise.
    io.Bits(114, 6, 1, codes.hasResonanceController);
    io.Bits(114, 7, 1, p.LFO2FlipPhase);
    io.Bits(115, 0, 3, p.LFO1Controller);
    io.Bits(115, 4, 2, codes.resonanceController);
    io.Bits(115, 6, 1, p.LFO1Sync);
    io.Bits(115, 7, 1, p.LFO1FlipPhase);
    io.Word(116, p.EG3Depth);
    // Sits in the upper six bits, so a value of 20 is stored as 80. The lower two bits belong to
    // no field and are written as 0.
    io.Bits(120, 2, 6, p.Byte120Value);
    io.Bits(121, 0, 1, p.Byte121Flag0);
    io.Bits(121, 1, 1, p.Byte121Flag1);
    io.Bits(124, 0, 8, p.VelocityUpperLimit);
    io.Bits(128, 0, 8, p.ReleaseTriggerDecay);
    io.Bits(131, 7, 1, p.EG1Hold);
    io.Bits(132, 0, 7, p.VCFCutoff);
    io.Bits(132, 7, 1, p.VCFEnabled);
    io.Bits(133, 0, 8, p.VCFCutoffController);
    io.Bits(134, 0, 7, p.VCFVelocityScale);
    io.Bits(134, 7, 1, p.VCFCutoffControllerInvert);
    io.Bits(136, 0, 7, p.VCFResonance);
    io.Bits(136, 7, 1, codes.staticResonance);
    io.Bits(137, 0, 7, p.VCFKeyboardTrackingBreakpoint);
    io.Bits(137, 7, 1, p.VCFKeyboardTracking);
    io.Bits(138, 0, 8, codes.cutoffVelocityResponse);
    io.Bits(139, 0, 8, codes.filterType);
}

double Power(int32_t exponent) {
    return std::pow(kExponentBase, exponent);
}

int32_t Logarithm(double value) {
    // Written as a negation so that NaN ends up here as well.
    if (!(value > 0)) return kMinExponent;
    const double exponent = std::log(value) / std::log(kExponentBase);
    // The upper bound stays one below kInfiniteSustain, so that no finite time, however long,
    // turns into an endless sustain. The cast drops the fraction: 2.0 becomes an exponent of about
    // 78.6 million.
    return static_cast<int32_t>(std::clamp<double>(exponent, kMinExponent, kInfiniteSustain - 1));
}

// Takes the fixed part in one go and picks the fields out of the copy. The chunk must be at its
// start, because Layout counts offsets from there, and is left just before the upper limits.
class Reader {
public:
    explicit Reader(RIFF::Chunk* chunk)
        : swapped(chunk->GetFile()->GetByteOrder() == RIFF::big_endian) {
        chunk->ReadUint8(bytes.data(), bytes.size());
    }

    template <class T>
    void Bits(size_t offset, int lowest, int count, T& value) const {
        // The shift binds tighter than the mask. From byte 109, two bits starting at bit 3 give
        // 109 >> 3 = 13, and 13 & 3 = 1.
        value = static_cast<T>(bytes[offset] >> lowest & ((1 << count) - 1));
    }

    template <class T>
    void Word(size_t offset, T& value) const {
        // Copies as many bytes as the target has. A field that Layout passes to Word must
        // therefore be a 16-bit member, since Writer stores two bytes for it.
        std::memcpy(&value, &bytes[offset], sizeof value);
        if (swapped) DLS::SwapMemoryArea(&value, sizeof value, 1);
    }

    int32_t Exponent(size_t offset, double& value) const {
        int32_t exponent;
        Word(offset, exponent);
        value = Power(exponent);
        // The raw exponent goes back to SecondDecay, which has to tell the marker from a time.
        return exponent;
    }

    void SecondDecay(size_t offset, double& time, bool& infinite) const {
        // With the marker, `time` still receives the power of the largest exponent, a huge but
        // finite number.
        infinite = Exponent(offset, time) == kInfiniteSustain;
    }

private:
    std::array<uint8_t, kSizeVersion2> bytes;
    bool swapped;
};

// Changes the chunk's body in place. The old content matters: Exponent and SecondDecay compare
// with it, and bytes without any field keep it.
class Writer {
public:
    explicit Writer(std::span<uint8_t> body) : body(body) {}

    /// The first field of a byte clears the bits that no field claims.
    void Bits(size_t offset, int lowest, int count, unsigned value) {
        if (std::exchange(lastOffset, offset) != offset) body[offset] = 0;
        // The mask keeps a value that is too large out of its neighbours: 9 in three bits is
        // stored as 1.
        body[offset] |= (value & ((1 << count) - 1)) << lowest;
    }

    void Word(size_t offset, uint16_t value) { DLS::store16(&body[offset], value); }

    /// An untouched value keeps its word, which the logarithm would not always give back.
    void Exponent(size_t offset, double value) {
        if (Power(Stored(offset)) != value) DLS::store32(&body[offset], Logarithm(value));
    }

    void SecondDecay(size_t offset, double time, bool infinite) {
        if (infinite) {
            DLS::store32(&body[offset], kInfiniteSustain);
        } else if (Stored(offset) == kInfiniteSustain) {
            // The marker has to be replaced even if the time was not changed. Exponent would find
            // that the marker's power equals the time read from it, and would leave the sustain
            // endless.
            DLS::store32(&body[offset], Logarithm(time));
        } else {
            Exponent(offset, time);
        }
    }

private:
    int32_t Stored(size_t offset) const {
        int32_t exponent;
        std::memcpy(&exponent, &body[offset], sizeof exponent);
        return exponent;
    }

    std::span<uint8_t> body;
    // Zero is no bit field's offset, so the first call of Bits already counts as a new byte.
    size_t lastOffset = 0;
};

// The quotient is the curve and the remainder the depth: 7 is curve 1 with depth 2. A quotient
// above the last curve gives the unknown curve and depth 0.
void DecodeResponse(uint8_t code, curve_type_t& curve, uint8_t& depth) {
    const bool known = code / kDepthsPerCurve <= curve_type_special;
    curve = known ? static_cast<curve_type_t>(code / kDepthsPerCurve) : curve_type_unknown;
    depth = known ? code % kDepthsPerCurve : 0;
}

[[noreturn]] void RefuseUnknown(const String& member) {
    throw Exception("Could not update DimensionRegion's chunk, unknown " + member + " selected");
}

uint8_t EncodeResponse(const char* name, curve_type_t curve, uint8_t depth) {
    // A depth of 5 would run into the next curve: 1 * 5 + 5 = 10 reads back as curve 2 with depth
    // 0.
    if (depth >= kDepthsPerCurve) throw Exception(String(name) + "Depth must be between 0 and 4");
    if (curve < curve_type_nonlinear || curve > curve_type_special) {
        RefuseUnknown(String(name) + "Curve");
    }
    return curve * kDepthsPerCurve + depth;
}

/// Positions left of the centre are stored as 64 (for -1) to 127. The mapping is its own inverse.
int MirrorPan(int pan) {
    // 10 stays 10, -64 becomes 63 + 64 = 127, and 127 becomes 63 - 127 = -64.
    return pan >= 0 && pan <= kMaxPan ? pan : kMaxPan - pan;
}

void Decode(const Codes& codes, Parameters& p) {
    // An unknown controller code throws, so the whole chunk is refused.
    p.EG1Controller = DecodeLeverageController(codes.eg1Controller);
    p.EG2Controller = DecodeLeverageController(codes.eg2Controller);
    p.AttenuationController = DecodeLeverageController(codes.attenuationController);

    DecodeResponse(codes.velocityResponse, p.VelocityResponseCurve, p.VelocityResponseDepth);
    DecodeResponse(codes.releaseVelocityResponse, p.ReleaseVelocityResponseCurve,
                   p.ReleaseVelocityResponseDepth);
    // Not checked against the known curves, unlike the two above. Any code survives a load and a
    // save: 23 splits into 4 and 3, and Encode makes 4 * 5 + 3 = 23 of them.
    p.VCFVelocityCurve = static_cast<curve_type_t>(codes.cutoffVelocityResponse / kDepthsPerCurve);
    p.VCFVelocityDynamicRange = codes.cutoffVelocityResponse % kDepthsPerCurve;

    p.PitchTrack = !codes.noPitchTrack;
    // A byte above 127 mirrors to less than -64, such as 200 to -137, and is raised to the
    // leftmost position.
    p.Pan = std::max(MirrorPan(codes.pan), kMinPan);
    // With both bits set the first one wins, and a save then writes that bit alone.
    p.DimensionBypass = codes.bypassFirst    ? dim_bypass_ctrl_first
                        : codes.bypassSecond ? dim_bypass_ctrl_second
                                             : dim_bypass_ctrl_none;

    p.VCFType = static_cast<vcf_type_t>(codes.filterType);
    // The turbo bit counts for a low pass only. With other filter types it is ignored, and a save
    // clears it.
    if (p.VCFType == vcf_type_lowpass && codes.turbo) p.VCFType = vcf_type_lowpassturbo;
    p.VCFResonanceDynamic = !codes.staticResonance;
    p.VCFResonanceController = codes.hasResonanceController
                                   ? static_cast<vcf_res_ctrl_t>(codes.resonanceController)
                                   : vcf_res_ctrl_none;
}

Codes Encode(const Parameters& p) {
    Codes codes;
    codes.velocityResponse =
        EncodeResponse("VelocityResponse", p.VelocityResponseCurve, p.VelocityResponseDepth);
    codes.releaseVelocityResponse = EncodeResponse(
        "ReleaseVelocityResponse", p.ReleaseVelocityResponseCurve, p.ReleaseVelocityResponseDepth);
    codes.cutoffVelocityResponse = static_cast<uint8_t>(p.VCFVelocityCurve) * kDepthsPerCurve +
                                   p.VCFVelocityDynamicRange % kDepthsPerCurve;

    codes.noPitchTrack = !p.PitchTrack;
    // Limited before mirroring, so that the result fits into 0 to 127.
    codes.pan = MirrorPan(std::clamp<int>(p.Pan, kMinPan, kMaxPan));
    codes.bypassFirst = p.DimensionBypass == dim_bypass_ctrl_first;
    codes.bypassSecond = p.DimensionBypass == dim_bypass_ctrl_second;
    if (!codes.bypassFirst && !codes.bypassSecond && p.DimensionBypass != dim_bypass_ctrl_none) {
        RefuseUnknown("DimensionBypass");
    }

    codes.turbo = p.VCFType == vcf_type_lowpassturbo;
    // Turbo has no filter code of its own: it is stored as a low pass plus the turbo bit, which
    // Decode joins again.
    codes.filterType = codes.turbo ? vcf_type_lowpass : p.VCFType;
    codes.staticResonance = !p.VCFResonanceDynamic;
    codes.hasResonanceController = p.VCFResonanceController != vcf_res_ctrl_none;
    codes.resonanceController = codes.hasResonanceController ? p.VCFResonanceController : 0;

    codes.eg1Controller = EncodeLeverageController(p.EG1Controller);
    codes.eg2Controller = EncodeLeverageController(p.EG2Controller);
    codes.attenuationController = EncodeLeverageController(p.AttenuationController);
    return codes;
}

}  // namespace

Parameters ReadParameterChunk(RIFF::Chunk* chunk) {
    Parameters parameters;
    Codes codes;
    // Decode needs the codes that Layout fills in, so the order is fixed.
    Layout(Reader(chunk), parameters, codes);
    Decode(codes, parameters);

    auto& limits = parameters.DimensionUpperLimits;
    // Continues where Reader stopped. If even one limit is missing, those already read are dropped
    // too, so a partly filled array does not get out.
    if (chunk->Read(limits.data(), limits.size(), 1) < limits.size()) limits = kNoUpperLimits;
    return parameters;
}

Parameters MissingParameterChunk(bool isVersion3) {
    Parameters parameters;
    // In version 3 the limits keep the defaults of Parameters. Other versions get the same limits
    // as a chunk without room for them.
    if (!isVersion3) parameters.DimensionUpperLimits = kNoUpperLimits;
    return parameters;
}

void WriteParameterChunk(const Parameters& parameters, RIFF::List* list, bool isVersion3) {
    // Encode throws for values the format cannot express. Running it first leaves the chunk as it
    // was in that case.
    const Codes codes = Encode(parameters);
    // A chunk too short for the upper limits grows only when it would lose some: untouched, it
    // saves as it was read.
    const bool getsLimits = isVersion3 && (!list->GetSubChunk(kChunk3ewa) ||
                                           parameters.DimensionUpperLimits != kNoUpperLimits);
    DLS::ChunkWriter chunk(list, kChunk3ewa, getsLimits ? kSizeVersion3 : kSizeVersion2);

    // The first word is the body's real size, which may be more than was asked for if the chunk
    // was already longer.
    chunk.Put32(chunk.Body().size());
    Layout(Writer(chunk.Body()), parameters, codes);
    // Goes by the real size and not by getsLimits, so a chunk that already has room gets the
    // current limits in any version.
    if (chunk.Body().size() >= kSizeVersion3) {
        chunk.Seek(kSizeVersion2).PutBytes(parameters.DimensionUpperLimits);
    }
}

}  // namespace gig
