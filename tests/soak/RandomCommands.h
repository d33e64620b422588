#pragma once

#include <random>
#include <string>
#include <vector>

#include "support/ControlClient.h"

namespace Varnox::test {

/// Makes up well-formed commands about the channels, devices and maps that the sampler has just
/// now. Another client may have removed them by the time a command arrives.
class RandomCommands {
public:
    RandomCommands(ControlClient& client, std::vector<std::string> files, unsigned seed)
        : client(client), files(std::move(files)), random(seed) {}

    std::string Next();

    /// Replaces each {word} of `pattern` by something of that kind, and {N} by a number below N.
    std::string Fill(std::string pattern);

private:
    std::string Choose(const std::string& kind);
    std::string OneOf(const std::string& commaSeparated);

    ControlClient& client;
    const std::vector<std::string> files;
    std::minstd_rand random;
};

}  // namespace Varnox::test
