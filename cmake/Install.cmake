# The installed tree has the layout of the build tree, in which the host finds the bundle and the
# bundle its libraries, so it runs from any prefix.
set_target_properties(varnox varnox_component PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS sorvel EXPORT sorvel
        LIBRARY DESTINATION lib)
install(TARGETS varnox varnox_component varnox-host
        LIBRARY DESTINATION lib
        RUNTIME DESTINATION bin)

# For users of the file library and for instrument editors, with include/varnox on their include
# path.
install(DIRECTORY src/common src/plugins src/sorvel DESTINATION include/varnox
        FILES_MATCHING PATTERN *.h)
install(FILES src/drivers/midi/VirtualMidiDevice.h DESTINATION include/varnox/drivers/midi)

# The file library for a build that uses it, as find_package(sorvel) with the target sorvel::sorvel,
# or as pkg-config's sorvel. Both find the rest of the tree from where they are, as the host does.
include(CMakePackageConfigHelpers)
set(sorvel_package_directory lib/cmake/sorvel)
install(EXPORT sorvel NAMESPACE sorvel:: FILE sorvelTargets.cmake
        DESTINATION ${sorvel_package_directory})
file(WRITE ${PROJECT_BINARY_DIR}/sorvelConfig.cmake
     "include(\${CMAKE_CURRENT_LIST_DIR}/sorvelTargets.cmake)\n")
write_basic_package_version_file(${PROJECT_BINARY_DIR}/sorvelConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/sorvelConfig.cmake
              ${PROJECT_BINARY_DIR}/sorvelConfigVersion.cmake
        DESTINATION ${sorvel_package_directory})

configure_file(cmake/sorvel.pc.in ${PROJECT_BINARY_DIR}/sorvel.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/sorvel.pc DESTINATION lib/pkgconfig)
