# varnox_layer(NAME SOURCE...)
# The target of one folder of src/. Its objects become part of libvarnox.so.
function(varnox_layer name)
    add_library(${name} OBJECT ${ARGN})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src
                                               ${PROJECT_SOURCE_DIR}/platform)
    target_sources(varnox PRIVATE $<TARGET_OBJECTS:${name}>)
endfunction()

# Makes TARGET wait for a check that every include points down the list of folders.
function(varnox_check_includes_before target)
    set(root ${PROJECT_SOURCE_DIR})
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${root}/platform/* ${root}/src/* ${root}/host/*)
    add_custom_command(
        OUTPUT includes.checked
        COMMAND ${CMAKE_COMMAND} -DROOT=${root} -P ${root}/cmake/CheckIncludes.cmake
        COMMAND ${CMAKE_COMMAND} -E touch includes.checked
        DEPENDS ${files} ${root}/cmake/CheckIncludes.cmake ${root}/cmake/Folders.cmake
        COMMENT "Checking the direction of includes")
    add_custom_target(check_includes DEPENDS includes.checked)
    add_dependencies(${target} check_includes)
endfunction()
