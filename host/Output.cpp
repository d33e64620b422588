#include "Output.h"

#include <fcntl.h>
#include <sndfile.h>

#include <cstdio>
#include <filesystem>

#include "Descriptor.h"
#include "Failure.h"
#include "Signals.h"

namespace host {
namespace {

namespace fs = std::filesystem;

/// A file that is written under another name and takes its own only when it is complete.
class Draft {
public:
    explicit Draft(const std::string& name) : target(fs::weakly_canonical(name)), path(target) {
        // A device such as /dev/null must be written to, not replaced.
        if (!fs::exists(target) || fs::is_regular_file(target))
            path += "." + std::to_string(getpid()) + ".tmp";
    }
    ~Draft() {
        std::error_code ignored;
        if (path != target) fs::remove(path, ignored);
    }
    Draft(const Draft&) = delete;
    Draft& operator=(const Draft&) = delete;

    const char* Path() const { return path.c_str(); }

    void Publish() const {
        if (path != target && std::rename(path.c_str(), target.c_str()) != 0)
            throw SystemFailure("write", target);
    }

private:
    const fs::path target;
    fs::path path;
};

class WavOutput : public Output {
public:
    WavOutput(const std::string& name, int sampleRate)
        : name(name),
          draft(name),
          descriptor(open(draft.Path(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)) {
        if (descriptor < 0) throw SystemFailure("write", name);
        SF_INFO format{};
        format.samplerate = sampleRate;
        format.channels = 2;
        format.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        file.reset(sf_open_fd(descriptor, SFM_WRITE, &format, SF_FALSE));
        if (!file) throw WriteFailure();
        // That chunk holds the time of day, and equal renders should give equal files.
        sf_command(file.get(), SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    }

    void Write(std::span<const float> samples) override {
        if (frames > kMostWavFrames) return;
        frames += samples.size() / 2;
        if (frames > kMostWavFrames) {
            std::fprintf(stderr, "%s is full; playing on without recording\n", name.c_str());
        } else if (sf_write_float(file.get(), samples.data(), std::ssize(samples)) !=
                   std::ssize(samples)) {
            throw WriteFailure();
        }
    }

    void Finish() override {
        if (sf_close(file.release()) != 0) throw WriteFailure();
        draft.Publish();
    }

private:
    Failure WriteFailure() const {
        return Failure("cannot write " + name + ": " + sf_strerror(file.get()));
    }

    const std::string name;
    Draft draft;
    Descriptor descriptor;
    std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> file{nullptr, sf_close};
    uint64_t frames = 0;
};

class RawOutput : public Output {
public:
    RawOutput() : sound(fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1)) {
        if (sound < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
            throw SystemFailure("use", "standard output");
    }

    void Write(std::span<const float> samples) override {
        auto bytes = std::as_bytes(samples);
        while (!bytes.empty() && !StopRequested()) {
            const ssize_t written = write(sound, bytes.data(), bytes.size());
            if (written >= 0) {
                bytes = bytes.subspan(written);
            } else if (errno != EINTR && !StopRequested()) {
                throw SystemFailure("write to", "standard output");
            }
        }
    }

private:
    Descriptor sound;
};

}  // namespace

std::unique_ptr<Output> Output::Open(const std::string& path, int sampleRate) {
    if (path == "-") return std::make_unique<RawOutput>();
    return std::make_unique<WavOutput>(path, sampleRate);
}

}  // namespace host
