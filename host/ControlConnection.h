#pragma once

#include <string>

#include "Descriptor.h"

namespace host {

/// A front-end's connection to the sampler on this machine. Everything throws `Failure`.
class ControlConnection {
public:
    /// A sampler whose port is taken would wait for it for minutes, so the host looks first.
    static void RequireFreePort();

    ControlConnection();

    /// Sends one command and returns its answer, the lines joined by line feeds. An error answer
    /// becomes the message of the `Failure`.
    std::string Ask(const std::string& command);

    /// Of an error answer "ERR:code:message", the message; as the sampler also prints it.
    static std::string ErrorMessage(const std::string& answer);

    /// An absolute path as a command takes it, whatever bytes it holds.
    static std::string Quote(const std::string& path);

private:
    std::string ReadLine();

    Descriptor connection;
    std::string received;
};

}  // namespace host
