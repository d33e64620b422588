# varnox_layer(NAME SOURCE...)
# The target of one folder of src/. Its objects become part of libvarnox.so.
function(varnox_layer name)
    add_library(${name} OBJECT ${ARGN})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src
                                               ${PROJECT_SOURCE_DIR}/platform)
    target_sources(varnox PRIVATE $<TARGET_OBJECTS:${name}>)
endfunction()
