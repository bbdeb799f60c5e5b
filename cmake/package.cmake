# The Debian package, made by CPack's DEB generator: `make deb`, or `cpack -G DEB` in a build.
# It holds the installed tree under /usr, except that Debian wants the manual pages and the
# changelog compressed and a copyright file beside the README: those come from the component
# `debian`, which a plain `cmake --install` leaves out.
set(TARNWICK_PACKAGE_MAINTAINER "Tarnwick developers <tarnwick@example.org>"
    CACHE STRING "Maintainer field of the Debian package")

# gzip -9n, as Debian's tools compress: no name and no time stamp in the header, so the same
# page gives the same bytes.
find_program(TARNWICK_GZIP gzip REQUIRED)
set(TARNWICK_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/tarnwick)
set(compressed)
foreach(source IN ITEMS ${TARNWICK_MAN_PAGES} data/debian/changelog)
  get_filename_component(name ${source} NAME)
  if(name STREQUAL changelog)
    set(name changelog.Debian)
  endif()
  set(output ${CMAKE_CURRENT_BINARY_DIR}/package/${name}.gz)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/package
    COMMAND ${TARNWICK_GZIP} -9n -c ${CMAKE_CURRENT_SOURCE_DIR}/${source} > ${output}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${source}
    VERBATIM)
  list(APPEND compressed ${output})
endforeach()
add_custom_target(tarnwick_package_files ALL DEPENDS ${compressed})
list(FILTER compressed INCLUDE REGEX "\\.6\\.gz$")
install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT debian EXCLUDE_FROM_ALL)
# The README links to LICENSE, whose text the copyright file holds: a link to it there, which
# Debian takes as no second licence file.
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/package)
file(CREATE_LINK copyright ${CMAKE_CURRENT_BINARY_DIR}/package/LICENSE SYMBOLIC)
install(FILES README.md NEWS.md data/debian/copyright ${CMAKE_CURRENT_BINARY_DIR}/package/changelog.Debian.gz
              ${CMAKE_CURRENT_BINARY_DIR}/package/LICENSE
        DESTINATION ${TARNWICK_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
# The pages the README links to and the pictures they show, so that their links lead somewhere
# in the installed copy too.
file(GLOB TARNWICK_DOC_PAGES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/docs/*.md
     ${CMAKE_CURRENT_SOURCE_DIR}/docs/*.png)
install(FILES ${TARNWICK_DOC_PAGES} DESTINATION ${TARNWICK_DOCDIR}/docs COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnwick)
set(CPACK_PACKAGE_VENDOR "the Tarnwick developers")
set(CPACK_PACKAGE_CONTACT "${TARNWICK_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Everything installed by default but the uncompressed pages, and the component `debian`.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_BINARY_DIR};Tarnwick;Unspecified;/" "${CMAKE_BINARY_DIR};Tarnwick;debian;/")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_ENHANCES "xboard, pychess, scid, chessx")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "chess engine for xboard and UCI GUIs that answers at once
Tarnwick plays one side of a game of standard chess, and of Chess960
(Fischer Random) in the UCI program. It checks every move against the full
rules (castling, en passant, promotion, no move that leaves one's own king in
check), takes moves back and replays them, lets the GUI set up positions, and
announces checkmate and stalemate.

It does not search: it answers at once with one of its legal moves, picked
by the clock's seconds. That makes it a sparring partner that never thinks
and a quick opponent for testing GUIs, bots and tournament managers; with
--frozen-clock its games replay identically.

Two programs: tarnwick speaks the xboard/WinBoard protocol (version 1, or
version 2 with --protocol 2) and appears in xboard's engine list; tarnwick-uci speaks UCI, for GUIs such as
Scid, ChessX and PyChess, and plays Chess960 too (UCI_Chess960).")
include(CPack)
