#include <AudioUnit/AUBase.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <tuple>

namespace {

constexpr double kLowestSampleRate = 1000;
constexpr double kHighestSampleRate = 768000;
constexpr uint32_t kLargestSlice = 65536;

auto LayoutOf(const AudioStreamBasicDescription& format) {
    return std::tuple(format.mFormatID, format.mFormatFlags, format.mBytesPerPacket,
                      format.mFramesPerPacket, format.mBytesPerFrame, format.mChannelsPerFrame,
                      format.mBitsPerChannel);
}

template <class Value>
OSStatus Answer(AudioUnitPropertyCall& call, const Value& value) {
    if (!call.data || call.size < sizeof value) return kComponentErr_BadParameter;
    std::memcpy(call.data, &value, sizeof value);
    call.size = sizeof value;
    return noErr;
}

/// Hands the call's value to `setter`, if the value has the size of the setter's argument.
template <class Object, class Argument>
OSStatus Accept(const AudioUnitPropertyCall& call, Object& object,
                OSStatus (Object::*setter)(Argument)) {
    std::remove_cvref_t<Argument> value{};
    if (!call.data || call.size != sizeof value) return kComponentErr_BadParameter;
    std::memcpy(&value, call.data, sizeof value);
    return (object.*setter)(value);
}

}  // namespace

OSStatus AUOutputElement::SetStreamFormat(const AudioStreamBasicDescription& wanted) {
    const bool saneRate =
        wanted.mSampleRate >= kLowestSampleRate && wanted.mSampleRate <= kHighestSampleRate;
    if (!saneRate || LayoutOf(wanted) != LayoutOf(format)) return kAudioUnitErr_FormatNotSupported;
    format = wanted;
    return noErr;
}

OSStatus AUOutputElement::SetBufferList(const AudioBufferList* list, uint32_t frames) {
    if (!list || !list->mBuffers || list->mNumberBuffers != kChannels)
        return kComponentErr_BadParameter;
    for (const AudioBuffer& buffer : std::span(list->mBuffers, kChannels))
        if (!buffer.mData || buffer.mDataByteSize / sizeof(float) < frames)
            return kComponentErr_BadParameter;
    buffers = list;
    return noErr;
}

void AUBase::PostConstructor() {
    outputs.resize(elementCounts[kAudioUnitScope_Output]);
    classInfo.version = Version();
}

OSStatus AUBase::Dispatch(ComponentParameters& call) {
    switch (call.what) {
        case kAudioUnitInitializeSelect: return DoInitialize();
        case kAudioUnitUninitializeSelect: initialized = false; return noErr;
        case kAudioUnitGetPropertySelect: return GetProperty(call.property);
        case kAudioUnitSetPropertySelect: return SetProperty(call.property);
        case kAudioUnitRenderSelect: return DoRender(call.render);
        default: return ComponentBase::Dispatch(call);
    }
}

OSStatus AUBase::DoInitialize() {
    initialized = false;
    const OSStatus status = Initialize();
    initialized = status == noErr;
    return status;
}

OSStatus AUBase::DoRender(AudioUnitRenderCall& call) {
    if (!IsInitialized()) return kAudioUnitErr_Uninitialized;
    if (call.bus >= outputs.size()) return kAudioUnitErr_InvalidElement;
    if (call.frames > maxFramesPerSlice) return kAudioUnitErr_TooManyFramesToProcess;
    if (const OSStatus refusal = outputs[call.bus].SetBufferList(call.buffers, call.frames))
        return refusal;
    // A cycle without frames would only use up the MIDI that waits for the next real one.
    return call.frames == 0 ? noErr : Render(call.actionFlags, call.timeStamp, call.frames);
}

OSStatus AUBase::CheckAddress(const AudioUnitPropertyCall& call) const {
    if (call.scope >= elementCounts.size()) return kAudioUnitErr_InvalidScope;
    if (call.id != kAudioUnitProperty_StreamFormat) return noErr;
    if (call.scope != kAudioUnitScope_Output) return kAudioUnitErr_InvalidScope;
    if (call.element >= outputs.size()) return kAudioUnitErr_InvalidElement;
    return noErr;
}

OSStatus AUBase::GetProperty(AudioUnitPropertyCall& call) {
    if (const OSStatus refusal = CheckAddress(call)) return refusal;
    switch (call.id) {
        case kAudioUnitProperty_ClassInfo: return Answer(call, classInfo);
        case kAudioUnitProperty_ParameterList: call.size = 0; return noErr;
        case kAudioUnitProperty_StreamFormat:
            return Answer(call, outputs[call.element].GetStreamFormat());
        case kAudioUnitProperty_ElementCount: return Answer(call, elementCounts[call.scope]);
        case kAudioUnitProperty_MaximumFramesPerSlice: return Answer(call, maxFramesPerSlice);
        default: return kAudioUnitErr_InvalidProperty;
    }
}

OSStatus AUBase::SetProperty(const AudioUnitPropertyCall& call) {
    if (const OSStatus refusal = CheckAddress(call)) return refusal;
    switch (call.id) {
        case kAudioUnitProperty_ClassInfo: return Accept(call, *this, &AUBase::RestoreState);
        case kAudioUnitProperty_StreamFormat:
            if (!StreamFormatWritable(call.scope, call.element))
                return kAudioUnitErr_PropertyNotWritable;
            return Accept(call, outputs[call.element], &AUOutputElement::SetStreamFormat);
        case kAudioUnitProperty_MaximumFramesPerSlice:
            return Accept(call, *this, &AUBase::SetMaxFramesPerSlice);
        case kAudioUnitProperty_ParameterList:
        case kAudioUnitProperty_ElementCount: return kAudioUnitErr_PropertyNotWritable;
        default: return kAudioUnitErr_InvalidProperty;
    }
}

OSStatus AUBase::SetMaxFramesPerSlice(uint32_t frames) {
    // An initialised unit has sized its buffers by it.
    if (IsInitialized()) return kAudioUnitErr_PropertyNotWritable;
    if (frames == 0 || frames > kLargestSlice) return kAudioUnitErr_InvalidPropertyValue;
    maxFramesPerSlice = frames;
    return noErr;
}

OSStatus AUBase::RestoreState(const AudioUnitClassInfo& saved) {
    if (!std::ranges::equal(saved.type, classInfo.type) ||
        !std::ranges::equal(saved.subtype, classInfo.subtype) ||
        !std::ranges::equal(saved.manufacturer, classInfo.manufacturer))
        return kAudioUnitErr_InvalidPropertyValue;
    // The last byte stays zero, so the name always ends.
    std::copy_n(saved.presetName, sizeof saved.presetName - 1, classInfo.presetName);
    return noErr;
}
