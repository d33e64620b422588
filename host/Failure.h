#pragma once

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

namespace host {

/// Ends the host. The message is the one line that the user sees.
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A failed system call: "cannot ACTION SUBJECT: the reason in errno".
inline Failure SystemFailure(const char* action, const std::string& subject) {
    const std::string reason = std::generic_category().message(errno);
    return Failure("cannot " + (action + (" " + subject)) + ": " + reason);
}

}  // namespace host
