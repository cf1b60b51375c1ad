# What `cmake --install` adds beside the programs (the metainfo file and the
# manual pages), and the Debian package `cpack -G DEB` makes from the install
# rules of the whole tree. The programs, the desktop entry and the icon are
# installed by the folders that build them.

set(QUENMARSH_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

install(FILES ${QUENMARSH_PACKAGING_DIR}/org.quenmarsh.quenmarsh.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Debian installs manual pages compressed; -n keeps the name and the time out
# of the archive so that the same page always gives the same bytes.
set(man_pages)
foreach(page quenmarsh psdl)
    set(out ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
    add_custom_command(
        OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
        COMMAND gzip -9 -n -c ${QUENMARSH_PACKAGING_DIR}/${page}.1 > ${out}
        DEPENDS ${QUENMARSH_PACKAGING_DIR}/${page}.1
        COMMENT "Compressing the manual page ${page}(1)"
        VERBATIM)
    list(APPEND man_pages ${out})
endforeach()
add_custom_target(quenmarsh_man_pages ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quenmarsh)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for the city terrain files (.psdl) of a racing game")
set(CPACK_PACKAGE_CONTACT "Quenmarsh developers <quenmarsh@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # quenmarsh_2.0.0_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The library dependencies come from the binaries themselves, never by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The summary above is the first line; this is the long description under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Quenmarsh opens one terrain file, draws its vertices and polygon outlines
from above, shows the coordinates of a picked point, moves the point by
dragging a marker or changes its height, and saves the file, keeping
everything but the vertex coordinates byte for byte.
.
The package also holds psdl, the command-line companion that reads, checks,
edits, compares and generates terrain files from scripts.")
include(CPack)
