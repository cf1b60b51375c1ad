# SPDX-License-Identifier: MIT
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

# Who the package names as its maintainer. A packager sets it:
#   cmake -DQUENMARSH_MAINTAINER="Name <address>" ...
set(QUENMARSH_MAINTAINER "The Quenmarsh developers <maintainers@quenmarsh.org>"
    CACHE STRING "The Maintainer field of the Debian package, as Name <address>")
# The Debian revision: the package is this version packaged for Debian, the
# upstream history being the project's own.
set(QUENMARSH_DEBIAN_REVISION 1 CACHE STRING "The Debian revision of the package's version")
set(QUENMARSH_PACKAGE_VERSION ${PROJECT_VERSION}-${QUENMARSH_DEBIAN_REVISION})
# The day of this version's release, as the metainfo's <release> gives it; the
# changelog takes it so that every build of a version gives the same bytes.
set(QUENMARSH_RELEASE_DATE_RFC2822 "Sun, 13 Dec 2026 00:00:00 +0000")

# The package's licence and history, where Debian keeps them.
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/quenmarsh)
configure_file(${QUENMARSH_PACKAGING_DIR}/changelog.Debian.in
               ${CMAKE_BINARY_DIR}/packaging/changelog.Debian @ONLY)
set(changelog ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz)
add_custom_command(
    OUTPUT ${changelog}
    COMMAND gzip -9 -n -c ${CMAKE_BINARY_DIR}/packaging/changelog.Debian > ${changelog}
    DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.Debian
    COMMENT "Compressing the Debian changelog"
    VERBATIM)
add_custom_target(quenmarsh_changelog ALL DEPENDS ${changelog})
install(FILES ${QUENMARSH_PACKAGING_DIR}/copyright ${changelog} DESTINATION ${doc_dir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quenmarsh)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for the city terrain files (.psdl) of a racing game")
set(CPACK_PACKAGE_CONTACT "${QUENMARSH_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUENMARSH_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${QUENMARSH_DEBIAN_REVISION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # quenmarsh_2.0.0-1_<arch>.deb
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
