find_package(GTest REQUIRED)
include(GoogleTest)

# varnox_test(NAME SOURCE... [LIBRARIES target...] [TIMEOUT seconds] [WHOLE_TIMEOUT seconds]
#             [USES_CONTROL_PORT])
# A GoogleTest program. CTest runs each of its tests in a process of its own, which names the test
# that fails or hangs, within TIMEOUT (60 s by default). It also runs the program whole, in a random
# order, as GoogleTest means a program to be run, within WHOLE_TIMEOUT (300 s by default): no test
# may lean on a process of its own, or on the tests before it. Tests that use port 8888 run one at a
# time, and only once ControlPort.IsFree has found it free.
set(VARNOX_USES_CONTROL_PORT RESOURCE_LOCK control_port FIXTURES_REQUIRED control_port)

function(varnox_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "USES_CONTROL_PORT" "TIMEOUT;WHOLE_TIMEOUT" "LIBRARIES")
    if(NOT arg_TIMEOUT)
        set(arg_TIMEOUT 60)
    endif()
    if(NOT arg_WHOLE_TIMEOUT)
        set(arg_WHOLE_TIMEOUT 300)
    endif()
    set(lock)
    add_executable(${name} ${arg_UNPARSED_ARGUMENTS})
    if(arg_USES_CONTROL_PORT)
        set(lock ${VARNOX_USES_CONTROL_PORT})
        target_link_libraries(${name} PRIVATE control_port_check)
    endif()
    target_link_libraries(${name} PRIVATE test_support ${arg_LIBRARIES} GTest::gmock_main)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                         PROPERTIES TIMEOUT ${arg_TIMEOUT} ${lock})

    add_test(NAME WholeProgram.${name} COMMAND ${name} --gtest_shuffle)
    set_tests_properties(WholeProgram.${name} PROPERTIES TIMEOUT ${arg_WHOLE_TIMEOUT} ${lock})
endfunction()

# varnox_fuzzer(NAME SOURCE... [LIBRARIES target...])
# A libFuzzer program in the `fuzz` preset; in the others, a program that runs the files it is
# given. Either way a test replays the seeds in fuzz/seeds/NAME.
function(varnox_fuzzer name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LIBRARIES")
    add_executable(fuzz_${name} ${arg_UNPARSED_ARGUMENTS})
    target_link_libraries(fuzz_${name} PRIVATE test_support ${arg_LIBRARIES})
    if(VARNOX_SANITIZE MATCHES "fuzzer")
        target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    else()
        target_sources(fuzz_${name} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/Replay.cpp)
    endif()

    file(GLOB seeds CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/fuzz/seeds/${name}/*)
    add_test(NAME FuzzSeeds.${name} COMMAND fuzz_${name} ${seeds})
    set_tests_properties(FuzzSeeds.${name} PROPERTIES TIMEOUT 120)
endfunction()
