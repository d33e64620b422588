// Stands in for libFuzzer's main, so that every build runs the seeds through the fuzz targets.

#include <cstdint>
#include <iostream>

#include "support/TempDirectory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "No input to replay\n";
        return 1;
    }
    for (int i = 1; i < argc; ++i) {
        std::cerr << "Replaying " << argv[i] << '\n';
        const std::string input = Varnox::test::ReadFile(argv[i]);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    }
    return 0;
}
