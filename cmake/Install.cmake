# The installed tree has the layout of the build tree, in which the host finds the bundle and the
# bundle its libraries, so it runs from any prefix.
set_target_properties(varnox varnox_component PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS sorvel varnox varnox_component varnox-host
        LIBRARY DESTINATION lib
        RUNTIME DESTINATION bin)

# For users of the file library and for instrument editors, with include/varnox on their include
# path.
install(DIRECTORY src/common src/plugins src/sorvel DESTINATION include/varnox
        FILES_MATCHING PATTERN *.h)
install(FILES src/drivers/midi/VirtualMidiDevice.h DESTINATION include/varnox/drivers/midi)
