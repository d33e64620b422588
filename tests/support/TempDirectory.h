#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace Varnox::test {

/// A new, empty directory that is removed with all it holds when this object goes.
class TempDirectory {
public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    std::string Path() const { return root; }
    std::string Path(std::string_view name) const { return root / name; }

    /// Creates or replaces a file and returns its path.
    std::string Write(std::string_view name, std::string_view bytes) const;

private:
    std::filesystem::path root;
};

/// The bytes of a file. Throws when it cannot be opened.
std::string ReadFile(const std::string& path);

}  // namespace Varnox::test
