#include "Output.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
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
    explicit Draft(const std::string& name)
        : device(IsDevice(name)), target(device ? fs::path(name) : Resolved(name)), path(target) {
        if (!device) path += "." + std::to_string(getpid()) + ".tmp";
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
    /// A device such as /dev/null must be written to, not replaced; and its name need not lead
    /// to a path, as /dev/stdout into a pipe does not.
    static bool IsDevice(const std::string& name) {
        std::error_code ignored;
        const fs::file_status status = fs::status(name, ignored);
        return fs::exists(status) && !fs::is_regular_file(status);
    }

    /// Through links, so that the draft lies beside the file that it replaces.
    static fs::path Resolved(const std::string& name) {
        std::error_code error;
        fs::path resolved = fs::weakly_canonical(name, error);
        if (error) throw Failure("cannot write " + name + ": " + error.message());
        return resolved;
    }

    const bool device;
    const fs::path target;
    fs::path path;
};

class WavOutput : public Output {
public:
    WavOutput(const std::string& name, int sampleRate, Recording recording)
        : name(name),
          recording(recording),
          draft(name),
          descriptor(open(draft.Path(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)) {
        if (descriptor < 0) throw SystemFailure("write", name);
        // The header is written again at the end, with the sizes.
        struct stat kind {};
        if (fstat(descriptor, &kind) == 0 && (S_ISFIFO(kind.st_mode) || S_ISSOCK(kind.st_mode)))
            throw Failure("cannot write " + name + ": a WAV file cannot go into a pipe (- gives " +
                          "bare frames)");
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
        if (!file) return;
        const uint64_t count = samples.size() / 2;
        if (frames + count > kMostWavFrames) return EndTake(name + " is full");
        // The file's header counts what a short write did put down, in whole frames.
        const sf_count_t written =
            sf_writef_float(file.get(), samples.data(), static_cast<sf_count_t>(count));
        frames += std::max<sf_count_t>(written, 0);
        if (written != static_cast<sf_count_t>(count)) {
            if (recording == Recording::Whole) throw WriteFailure();
            EndTake(WriteFailure().what());
        }
    }

    void Finish() override {
        if (!file) return;
        if (sf_close(file.release()) != 0) throw WriteFailure();
        draft.Publish();
    }

private:
    Failure WriteFailure() const {
        return Failure("cannot write " + name + ": " + sf_strerror(file.get()));
    }

    /// Keeps what has been recorded, under its name, and plays on.
    void EndTake(const std::string& reason) {
        std::string outcome = name + " keeps the " + std::to_string(frames) + " frames recorded";
        try {
            Finish();
        } catch (const Failure& failure) {
            outcome = failure.what();
        }
        std::fprintf(stderr, "%s; %s; playing on without recording\n", reason.c_str(),
                     outcome.c_str());
    }

    const std::string name;
    const Recording recording;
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

std::unique_ptr<Output> Output::Open(const std::string& path, int sampleRate, Recording recording) {
    if (path == "-") return std::make_unique<RawOutput>();
    return std::make_unique<WavOutput>(path, sampleRate, recording);
}

}  // namespace host
