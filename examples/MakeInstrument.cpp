// Writes a small piano-like instrument with the file library: synthesised strings in three velocity
// layers, long enough that the sampler has to stream them from disk.
//
//     make-instrument OUT.gig

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <iostream>
#include <numbers>
#include <string_view>
#include <vector>

#include "sorvel/gig.h"

namespace {

constexpr int kSampleRate = 44100;
constexpr int kFrames = 4 * kSampleRate;
constexpr int kChannels = 2;

constexpr int kLowestKey = 24;
constexpr int kHighestKey = 101;
constexpr int kKeysPerRegion = 6;

struct Layer {
    const char* name;
    uint8_t highestVelocity;
    double brightnessHz;  ///< A harder blow leaves more of the partials above this.
};
constexpr Layer kLayers[] = {{"soft", 55, 700}, {"medium", 95, 1400}, {"loud", 127, 2800}};

/// Adds a sine that dies away, by turning and shrinking a phasor.
void AddPartial(std::vector<double>& mix, int channel, double hz, double level, double seconds) {
    const std::complex<double> step =
        std::polar(std::exp(-1 / (seconds * kSampleRate)), 2 * std::numbers::pi * hz / kSampleRate);
    std::complex<double> phasor = level;
    for (size_t i = channel; i < mix.size(); i += kChannels) {
        mix[i] += phasor.imag();
        phasor *= step;
    }
}

/// Two strings, one on each side and a hair apart in pitch, struck at an eighth of their length.
std::vector<double> StrikeStrings(int key, const Layer& layer) {
    constexpr int kPartials = 24;
    constexpr double kHighestHz = 9000;
    constexpr double kStiffness = 1e-4;  // stretches the upper partials, as in a real string
    constexpr double kDetuning[kChannels] = {0.9996, 1.0004};

    const double fundamental = 440 * std::exp2((key - 69) / 12.0);
    std::vector<double> mix(size_t{kFrames} * kChannels);
    for (int n = 1; n <= kPartials; ++n) {
        const double hz = n * fundamental * std::sqrt(1 + kStiffness * (n * n - 1));
        if (hz > kHighestHz) break;
        const double level = std::sin(n * std::numbers::pi / 8) / std::pow(n, 1.3) /
                             (1 + std::pow(hz / layer.brightnessHz, 2));
        const double seconds = 1.8 / (1 + hz / 900);
        for (int channel = 0; channel < kChannels; ++channel)
            AddPartial(mix, channel, hz * kDetuning[channel], level, seconds);
    }
    return mix;
}

/// Normalised, with the hammer's soft onset and a fade at the end.
std::vector<int16_t> ToWords(const std::vector<double>& mix) {
    constexpr double kPeakWord = 0.5 * INT16_MAX;  // room for a chord under the pedal
    constexpr double kOnsetFrames = 0.002 * kSampleRate;
    constexpr double kFadeFrames = 0.5 * kSampleRate;

    double peak = 0;
    for (const double value : mix) peak = std::max(peak, std::abs(value));

    std::vector<int16_t> words(mix.size());
    for (size_t i = 0; i < mix.size(); ++i) {
        const int frame = static_cast<int>(i / kChannels);
        const double gain = std::min({1.0, frame / kOnsetFrames, (kFrames - frame) / kFadeFrames});
        words[i] = static_cast<int16_t>(std::lround(kPeakWord * gain * mix[i] / peak));
    }
    return words;
}

struct Recording {
    gig::Sample* sample;
    int key;
    const Layer* layer;
};

gig::Sample* AddSample(gig::File& file, const std::string& name) {
    gig::Sample* sample = file.AddSample();
    sample->InfoStrings->Name = name;
    sample->Channels = kChannels;
    sample->BitsPerSample = 16;
    sample->FrameSize = sample->BlockAlign = kChannels * sizeof(int16_t);
    sample->SamplesPerSecond = kSampleRate;
    sample->AverageBytesPerSecond = kSampleRate * sample->FrameSize;
    sample->Resize(kFrames);
    return sample;
}

void AddRegion(gig::File& file, gig::Instrument& instrument, int lowKey,
               std::vector<Recording>& recordings) {
    gig::Region* region = instrument.AddRegion();
    region->SetKeyRange(lowKey, lowKey + kKeysPerRegion - 1);
    const gig::dimension_def_t velocity{
        .dimension = gig::dimension_velocity, .bits = 2, .zones = std::size(kLayers)};
    region->AddDimension(&velocity);

    const int rootKey = lowKey + kKeysPerRegion / 2;
    for (size_t zone = 0; const Layer& layer : kLayers) {
        gig::DimensionRegion& cell = *region->DimensionRegions[zone++];
        cell.SampleRef = AddSample(file, std::to_string(rootKey) + " " + layer.name);
        cell.UnityNote = rootKey;
        cell.DimensionUpperLimits[0] = layer.highestVelocity;
        cell.EG1Release = 0.6;
        recordings.push_back({cell.SampleRef, rootKey, &layer});
    }
    region->UpdateVelocityTable();
}

void WriteInstrument(const std::string& path) {
    gig::File file;
    gig::Instrument* instrument = file.AddInstrument();
    instrument->InfoStrings->Name = "Struck Strings";

    std::vector<Recording> recordings;
    for (int key = kLowestKey; key <= kHighestKey; key += kKeysPerRegion)
        AddRegion(file, *instrument, key, recordings);

    // Saving makes room for the samples; their frames then go straight into the file.
    file.Save(path);
    for (const auto& [sample, key, layer] : recordings)
        sample->Write(ToWords(StrikeStrings(key, *layer)).data(), kFrames);
}

}  // namespace

int main(int argc, char** argv) {
    constexpr const char* kUsage =
        "usage: make-instrument OUT.gig\nWrites an instrument of synthesised strings, 28 MB.\n";
    // An option would otherwise be taken for the name of the file to write.
    if (std::find(argv + 1, argv + argc, std::string_view("--help")) != argv + argc) {
        std::cout << kUsage;
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-') {
        std::cerr << kUsage;
        return 2;
    }
    try {
        WriteInstrument(argv[1]);
    } catch (const RIFF::Exception& error) {
        std::cerr << "make-instrument: " << error.Message << '\n';
        return 1;
    }
    return 0;
}
