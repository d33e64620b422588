/*
 * Turns the command line into one `Options`, which both subcommands fill, and runs the one that
 * was chosen. Parsing comes first, then the checks across options, then the default bundle path,
 * and only then the signal handlers and the work itself. The text that the work returns goes to
 * standard error, and every failure ends in `Complain`, which also passes on the exit status.
 */
#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <limits>

#include "Commands.h"
#include "Descriptor.h"
#include "Signals.h"

namespace {

constexpr int kFailed = 1;
constexpr int kBadUsage = 2;

/// The build and the installation both have bin/ beside lib/.
std::string BundleBesideHost() {
    // The link is resolved to the real program, so starting the host through a symlink elsewhere
    // still finds the bundle. For /opt/x/bin/host the result is /opt/x/lib/varnox.component.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() /
           "lib/varnox.component";
}

/// Unlike CLI::Range, it also refuses NaN.
CLI::Validator NotNegative() {
    // An empty string means that the text passes. `strtod` gives 0 for text that is no number, so
    // such text passes too: only negative values and NaN are refused here.
    const auto check = [](const std::string& text) -> std::string {
        return std::strtod(text.c_str(), nullptr) >= 0 ? "" : text + " is not 0 or more";
    };
    return {check, ""};
}

/// Runs before any check, which then reads "0512" as 512, not as octal, and does not call
/// 44100.5 out of range.
CLI::Validator DecimalNumber() {
    const auto transform = [](std::string& text) -> std::string {
        const bool negative = text.starts_with('-');
        const size_t start = negative || text.starts_with('+') ? 1 : 0;
        // The first digit that counts, or `npos` when there are only zeros. "-0512" has `start` 1
        // and `digits` 2 and becomes "-512"; "+000" becomes "0".
        const size_t digits = text.find_first_not_of('0', start);
        // The first test catches an empty text and a lone sign, in which the second would find no
        // wrong character.
        if (text.size() == start ||
            text.find_first_not_of("0123456789", start) != std::string::npos)
            return text + " is not a whole number";
        text = (negative ? "-" : "") + (digits == std::string::npos ? "0" : text.substr(digits));
        return "";
    };
    return {transform, ""};
}

void AddCommonOptions(CLI::App& command, host::Options& options) {
    command.add_option("--instrument", options.instrument, "A .gig file to play")
        ->type_name("FILE");
    command.add_option("--index", options.index, "Which of the file's instruments")
        ->type_name("N")
        ->transform(DecimalNumber())
        // As far as the sampler reads an index.
        ->check(CLI::Range(0, std::numeric_limits<int32_t>::max()).description(""))
        ->capture_default_str();
    command.add_option("--script", options.script, "Control commands to send first, one a line")
        ->type_name("FILE");
    command.add_option("--rate", options.rate, "Sample rate, 1000 to 768000")
        ->type_name("HZ")
        ->transform(DecimalNumber())
        ->check(CLI::Range(1000, 768000).description(""))
        ->capture_default_str();
    command.add_option("--block", options.block, "Frames in a render call, 1 to 65536")
        ->type_name("FRAMES")
        ->transform(DecimalNumber())
        ->check(CLI::Range(1, 65536).description(""))
        ->capture_default_str();
    command.add_option("--bundle", options.bundle, "The plug-in, if not the one beside the host")
        ->type_name("PATH");
}

// The caller keeps the returned pointer to ask, after parsing, whether this was the subcommand
// given.
CLI::App* AddRender(CLI::App& app, host::Options& options) {
    CLI::App* render = app.add_subcommand("render", "Play a MIDI file into a WAV file");
    AddCommonOptions(*render, options);
    render
        ->add_option("--speed", options.speed,
                     "Times real time; 0 never waits, so a note streamed from disk may be cut off, "
                     "or run dry and go on late, which the closing line counts")
        ->type_name("X")
        ->check(NotNegative())
        ->capture_default_str();
    render
        ->add_option("--tail", options.tail,
                     "Time after the end of the song, where all keys and pedals are let go")
        ->type_name("SECONDS")
        ->check(NotNegative())
        ->capture_default_str();
    render
        ->add_option(
            "SONG.mid", options.song,
            "A Standard MIDI File. With --instrument, each MIDI channel that it uses plays "
            "on a sampler channel of its own, numbered from 0 in their order")
        ->type_name("")
        ->required();
    render->add_option("OUT.wav", options.out, "32-bit float stereo")->type_name("")->required();
    return render;
}

void AddServe(CLI::App& app, host::Options& options) {
    CLI::App* serve = app.add_subcommand("serve", "Play live, for front-ends on port 8888");
    AddCommonOptions(*serve, options);
    serve->add_option("--instances", options.instances, "Instances of the plug-in, 1 to 256")
        ->type_name("N")
        ->transform(DecimalNumber())
        ->check(CLI::Range(1, 256).description(""))
        ->capture_default_str();
    serve
        ->add_option(
            "--midi", options.midi,
            "A device file or FIFO with raw MIDI bytes. With --instrument, each instance's "
            "sampler channel plays all 16 MIDI channels")
        ->type_name("PATH");
    serve->add_option("--out", options.out, "A WAV file, or - for raw floats on standard output")
        ->type_name("OUT.wav|-");
}

int Complain(const std::string& message, int status) {
    std::cerr << "varnox-host: " + message + '\n';
    return status;
}

/// The mistakes in the command line that its parser cannot see, or "".
std::string MistakeIn(const host::Options& options, bool rendering) {
    if (rendering && options.instrument.empty() && options.script.empty())
        return "render needs an --instrument, or a --script that loads one";
    // Without a file to write, nothing can be overwritten: "-" is standard output, and `serve` may
    // have no output at all.
    if (options.out.empty() || options.out == "-") return "";
    const std::pair<const char*, const std::string&> inputs[] = {
        {"instrument", options.instrument}, {"song", options.song}, {"script", options.script}};
    for (const auto& [role, input] : inputs) {
        // The same file under another name, or through a link.
        std::error_code ignored;
        // With an error code, `equivalent` returns false instead of throwing when a file is
        // missing, so an output that does not exist yet passes.
        if (input.empty() || !std::filesystem::equivalent(options.out, input, ignored)) continue;
        // The input is named only if it is spelled differently: "a.mid is the song ./a.mid; ..."
        // but "a.mid is the song; ...".
        return options.out + " is the " + role + (options.out == input ? "" : " " + input) +
               "; the output must be another file";
    }
    return "";
}

}  // namespace

// The `try` spans the whole body, so whatever the setup or either command throws as a
// `std::exception` becomes one line and status 1.
int main(int argc, char** argv) try {
    host::KeepStandardStreamsOpen();
    host::Options options;
    CLI::App app("A small Audio Unit host for the Varnox sampler", "varnox-host");
    const CLI::App* render = AddRender(app, options);
    AddServe(app, options);
    app.require_subcommand(1);
    try {
        // `CLI::Success`, which a request for help throws, derives from `CLI::ParseError`, so its
        // handler must stand first, or help would be reported as bad usage.
        app.parse(argc, argv);
    } catch (const CLI::Success& help) {
        return app.exit(help);
    } catch (const CLI::ParseError& error) {
        return Complain(error.what() + std::string(" (try --help)"), kBadUsage);
    }
    if (const std::string mistake = MistakeIn(options, render->parsed()); !mistake.empty())
        return Complain(mistake, kBadUsage);
    // Looked up only when needed, since `read_symlink` throws if it fails.
    if (options.bundle.empty()) options.bundle = BundleBesideHost();

    // Must come before either command starts, as both stop by polling the flag that the handlers
    // set.
    host::CatchSignals();
    std::cerr << (render->parsed() ? host::Render(options) : host::Serve(options)) + '\n';
    return 0;
} catch (const std::exception& error) {
    return Complain(error.what(), kFailed);
}
