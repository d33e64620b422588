#pragma once

#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace Varnox::test {

/// What happened, in order, as lines of text that a test can compare. Any thread.
class Journal {
public:
    using Lines = std::vector<std::string>;

    /// Adds a line of the words, with blanks between them.
    template <class First, class... More>
    void Add(const First& first, const More&... more) {
        std::ostringstream line;
        ((line << first), ..., (line << ' ' << more));
        const std::lock_guard guard(mutex);
        lines.push_back(line.str());
    }

    Lines Read() const {
        const std::lock_guard guard(mutex);
        return lines;
    }

    /// The lines since the last call.
    Lines Take() {
        const std::lock_guard guard(mutex);
        return std::exchange(lines, {});
    }

private:
    mutable std::mutex mutex;
    Lines lines;
};

}  // namespace Varnox::test
