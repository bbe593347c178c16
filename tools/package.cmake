# What `cmake --install` puts where, and the Debian package cpack makes of it.
# Both take what is built (the viewer target brings all they install), so
# cpack does not first build the tests and benches.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
# The binary finds the module and the artist table from its own folder
# (ANSIVIEW_MODULE_FROM_BIN, ANSIVIEW_DATA_FROM_BIN), so any prefix works.
install(TARGETS ansiview RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Loaded with dlopen, never run: not executable.
install(TARGETS ansiview-sdl LIBRARY DESTINATION ${ANSIVIEW_MODULE_DIR}
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES data/artists.txt DESTINATION ${ANSIVIEW_DATA_DIR})
install(FILES data/desktop/ansiview.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/desktop/ansiview.png DESTINATION ${CMAKE_INSTALL_DATADIR}/pixmaps)
install(FILES completions/ansiview.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME ansiview)
install(FILES completions/_ansiview DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES completions/ansiview.fish DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)

# cpack -G DEB in the build folder. The run-time dependencies are what
# dpkg-shlibdeps finds the binary and the module linked to, and console-data,
# whose fonts the window and --png draw with.
set(CPACK_PACKAGE_NAME ansiview)
set(CPACK_PACKAGE_VENDOR "ansiview")
set(CPACK_PACKAGE_CONTACT "ansiview developers <ansiview@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen ANSI art viewer in the manner of DOS")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A full-screen viewer of ANSI art as a DOS PC showed it, in the terminal or
in a window: a scrolling list of files, pictures drawn with their colours,
cursor movements and ANSI music, snapshots, MOD music in the background.
With file arguments it is a pager for art from the shell, and it writes
pictures to PNG files with no screen.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS console-data)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
