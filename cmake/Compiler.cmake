# Compiler settings and output folders, the same for every target.

set(VARNOX_SANITIZE "" CACHE STRING "The sanitizers to build with, as given to -fsanitize")

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)

# No fused multiply-add: an instrument must render the same samples on every processor.
add_compile_options(-Wall -Wextra -ffp-contract=off -fno-semantic-interposition)
add_compile_definitions(_FILE_OFFSET_BITS=64)

# GCC 12 sees an overlapping copy in every `"text" + std::string()` that it inlines (bug 105329).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    add_compile_options(-Wno-restrict)
endif()

if(VARNOX_SANITIZE)
    add_compile_options(-fsanitize=${VARNOX_SANITIZE} -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_compile_definitions(_GLIBCXX_ASSERTIONS)
    add_link_options(-fsanitize=${VARNOX_SANITIZE})
endif()
