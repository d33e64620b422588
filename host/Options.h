#pragma once

#include <string>

namespace host {

/// The command line. An empty path is one that was not given.
struct Options {
    std::string instrument;
    unsigned index = 0;
    std::string script;
    int rate = 44100;
    unsigned block = 256;
    std::string bundle;
    std::string out;

    // render
    std::string song;
    double speed = 1;
    double tail = 2;

    // serve
    unsigned instances = 1;
    std::string midi;
};

}  // namespace host
