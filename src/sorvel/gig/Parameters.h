#pragma once

#include <array>
#include <cstdint>

#include "sorvel/gig/Dimension.h"

// A file may hold values that no enumerator names. They are kept, so that a save does not change
// them: whoever uses a value as an index must limit it first.

namespace gig {

enum curve_type_t : int32_t {
    curve_type_unknown = -1,
    curve_type_nonlinear = 0,
    curve_type_linear = 1,
    curve_type_special = 2,
};

/// A source of values from 0 to 127 that scales a parameter.
struct leverage_ctrl_t {
    enum type_t : uint32_t {
        type_none = 0x00,
        type_channelaftertouch = 0x2F,
        type_controlchange = 0xFE,
        type_velocity = 0xFF,
    };

    type_t type = type_none;
    uint32_t controller_number = 0;  ///< Only for `type_controlchange`.

    bool operator==(const leverage_ctrl_t&) const = default;
};

/// What sets an LFO's depth: its internal depth, its control depth scaled by a controller, or both.
enum lfo1_ctrl_t : int32_t {
    lfo1_ctrl_internal = 0,
    lfo1_ctrl_modwheel = 1,
    lfo1_ctrl_breath = 2,
    lfo1_ctrl_internal_modwheel = 3,
    lfo1_ctrl_internal_breath = 4,
};

enum lfo2_ctrl_t : int32_t {
    lfo2_ctrl_internal = 0,
    lfo2_ctrl_modwheel = 1,
    lfo2_ctrl_foot = 2,
    lfo2_ctrl_internal_modwheel = 3,
    lfo2_ctrl_internal_foot = 4,
};

enum lfo3_ctrl_t : int32_t {
    lfo3_ctrl_internal = 0,
    lfo3_ctrl_modwheel = 1,
    lfo3_ctrl_aftertouch = 2,
    lfo3_ctrl_internal_modwheel = 3,
    lfo3_ctrl_internal_aftertouch = 4,
};

enum vcf_type_t : int32_t {
    vcf_type_lowpass = 0,
    vcf_type_bandpass = 1,
    vcf_type_highpass = 2,
    vcf_type_bandreject = 3,
    vcf_type_lowpassturbo = 255,
};

/// Above `vcf_cutoff_ctrl_aftertouch`, the low seven bits are the MIDI controller.
enum vcf_cutoff_ctrl_t : int32_t {
    vcf_cutoff_ctrl_none = 0x00,
    vcf_cutoff_ctrl_none2 = 0x01,
    vcf_cutoff_ctrl_aftertouch = 0x80,
    vcf_cutoff_ctrl_modwheel = 0x81,
    vcf_cutoff_ctrl_breath = 0x82,
    vcf_cutoff_ctrl_foot = 0x84,
    vcf_cutoff_ctrl_effect1 = 0x8C,
    vcf_cutoff_ctrl_effect2 = 0x8D,
    vcf_cutoff_ctrl_sustainpedal = 0xC0,
    vcf_cutoff_ctrl_softpedal = 0xC3,
    vcf_cutoff_ctrl_generalpurpose7 = 0xD2,
    vcf_cutoff_ctrl_generalpurpose8 = 0xD3,
};

enum vcf_res_ctrl_t : int32_t {
    vcf_res_ctrl_none = -1,
    vcf_res_ctrl_generalpurpose3 = 0,  ///< Controller 18.
    vcf_res_ctrl_generalpurpose4 = 1,  ///< Controller 19.
    vcf_res_ctrl_generalpurpose5 = 2,  ///< Controller 80.
    vcf_res_ctrl_generalpurpose6 = 3,  ///< Controller 81.
};

enum dim_bypass_ctrl_t : int32_t {
    dim_bypass_ctrl_none = 0,
    dim_bypass_ctrl_first = 1,
    dim_bypass_ctrl_second = 2,
};

/// The values of the attenuation controller between which a sound fades in and out.
struct crossfade_t {
    uint8_t in_start = 0;
    uint8_t in_end = 0;
    uint8_t out_start = 0;
    uint8_t out_end = 0;  ///< 0 means no crossfade.
};

/// The synthesis parameters of a dimension region: all that its "3ewa" chunk stores, with the
/// values that hold when there is none. Times are in seconds, frequencies in hertz, envelope levels
/// in per mille, and controller influences run from 0 to 3.
struct Parameters {
    // The amplitude envelope.
    uint16_t EG1PreAttack = 0;
    double EG1Attack = 0.0;
    double EG1Decay1 = 0.005;
    double EG1Decay2 = 0.0;
    bool EG1InfiniteSustain = true;  ///< Stays at the sustain level; there is no second decay.
    uint16_t EG1Sustain = 1000;
    double EG1Release = 0.3;
    bool EG1Hold = false;
    leverage_ctrl_t EG1Controller;
    bool EG1ControllerInvert = false;
    uint8_t EG1ControllerAttackInfluence = 0;
    uint8_t EG1ControllerDecayInfluence = 0;
    uint8_t EG1ControllerReleaseInfluence = 0;

    // The amplitude LFO.
    double LFO1Frequency = 1.0;
    uint16_t LFO1InternalDepth = 0;
    uint16_t LFO1ControlDepth = 0;
    lfo1_ctrl_t LFO1Controller = lfo1_ctrl_internal;
    bool LFO1FlipPhase = false;
    bool LFO1Sync = false;

    // The cutoff envelope.
    uint16_t EG2PreAttack = 0;
    double EG2Attack = 0.0;
    double EG2Decay1 = 0.005;
    double EG2Decay2 = 0.0;
    bool EG2InfiniteSustain = true;
    uint16_t EG2Sustain = 1000;
    double EG2Release = 0.3;
    leverage_ctrl_t EG2Controller;
    bool EG2ControllerInvert = false;
    uint8_t EG2ControllerAttackInfluence = 0;
    uint8_t EG2ControllerDecayInfluence = 0;
    uint8_t EG2ControllerReleaseInfluence = 0;

    // The cutoff LFO.
    double LFO2Frequency = 1.0;
    uint16_t LFO2InternalDepth = 0;
    uint16_t LFO2ControlDepth = 0;
    lfo2_ctrl_t LFO2Controller = lfo2_ctrl_internal;
    bool LFO2FlipPhase = false;
    bool LFO2Sync = false;

    // The pitch envelope and LFO, with depths in cents.
    double EG3Attack = 0.0;
    int16_t EG3Depth = 0;
    double LFO3Frequency = 1.0;
    int16_t LFO3InternalDepth = 0;
    int16_t LFO3ControlDepth = 0;
    lfo3_ctrl_t LFO3Controller = lfo3_ctrl_modwheel;
    bool LFO3Sync = false;

    // The filter.
    bool VCFEnabled = false;
    vcf_type_t VCFType = vcf_type_lowpass;
    bool VCFCutoffControllerInvert = false;
    uint8_t VCFCutoff = 0;  ///< 0..127; holds when there is no cutoff controller.
    uint8_t VCFResonance = 0;
    bool VCFResonanceDynamic = false;
    vcf_res_ctrl_t VCFResonanceController = vcf_res_ctrl_none;
    bool VCFKeyboardTracking = false;
    uint8_t VCFKeyboardTrackingBreakpoint = 0;  ///< The key at which tracking is neutral.

    // These select the three velocity tables: change them through DimensionRegion's setters.
    curve_type_t VelocityResponseCurve = curve_type_nonlinear;
    uint8_t VelocityResponseDepth = 3;  ///< 0..4, as are the other depth and the dynamic range.
    uint8_t VelocityResponseCurveScaling = 32;
    curve_type_t ReleaseVelocityResponseCurve = curve_type_nonlinear;
    uint8_t ReleaseVelocityResponseDepth = 3;
    vcf_cutoff_ctrl_t VCFCutoffController = vcf_cutoff_ctrl_none;
    curve_type_t VCFVelocityCurve = curve_type_linear;
    uint8_t VCFVelocityDynamicRange = 4;
    uint8_t VCFVelocityScale = 0;  ///< With a cutoff controller, the lowest cutoff instead.

    // Playback and mix.
    uint16_t SampleStartOffset = 0;  ///< In frames.
    bool PitchTrack = true;          ///< The pitch follows the key.
    int8_t Pan = 0;                  ///< -64 (left) to 63.
    leverage_ctrl_t AttenuationController;
    bool InvertAttenuationController = false;
    uint8_t AttenuationControllerThreshold = 0;  ///< Lower controller values count as this one.
    uint8_t ReleaseTriggerDecay = 0;  ///< How fast the level falls with the time the key was held.

    // Where this cell's zone ends. 0 means not given.
    uint8_t VelocityUpperLimit = 0;  ///< Of the velocity dimension, in version 2 files.
    /// Of each dimension, in version 3 files. A version 2 cell without "3ewa" has none.
    std::array<uint8_t, kMaxDimensions> DimensionUpperLimits = {127, 127, 127, 127,
                                                                127, 127, 127, 127};

    // Kept for other software.
    dim_bypass_ctrl_t DimensionBypass = dim_bypass_ctrl_none;
    bool Byte110Flag = true;
    uint8_t Byte120Value = 0;
    bool Byte121Flag1 = false;
    bool Byte121Flag0 = false;

    bool operator==(const Parameters&) const = default;
};

}  // namespace gig
