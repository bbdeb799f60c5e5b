# Installation in the layout of Debian's xboard engines:
#   games/tarnwick                          the xboard engine
#   games/tarnwick-uci                      the UCI engine; these two are all that goes on PATH
#   share/man/man6/tarnwick.6               their manual pages
#   share/man/man6/tarnwick-uci.6
#   share/games/plugins/xboard/tarnwick.eng the entry xboard adds to its engine list
#   share/games/plugins/logos/tarnwick.png  the logo xboard shows beside the clock
#   share/doc/tarnwick/LICENSE              the licence (MIT)
# `cmake --install BUILD --prefix P` (or `make install PREFIX=P`) installs under P.
include(GNUInstallDirs)

set(TARNWICK_INSTALL_GAMESDIR games CACHE STRING "Where the engine binary goes, relative to the prefix")
set(TARNWICK_INSTALL_PLUGINDIR ${CMAKE_INSTALL_DATAROOTDIR}/games/plugins
    CACHE STRING "Where xboard looks for engine plugin files, relative to the prefix")

install(TARGETS tarnwick tarnwick-uci RUNTIME DESTINATION ${TARNWICK_INSTALL_GAMESDIR})
# The Debian package ships the pages compressed instead (cmake/package.cmake), hence a
# component of their own.
set(TARNWICK_MAN_PAGES docs/tarnwick.6 docs/tarnwick-uci.6)
install(FILES ${TARNWICK_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT manual)
# The Debian package names the licence in its copyright file instead, as Debian wants, hence a
# component of its own.
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tarnwick COMPONENT licence)

# The logo is drawn at build time from its vector source by a small program of our own, so a
# fresh machine needs nothing beyond the compiler to install it.
add_executable(tarnwick_make_logo data/logo/makeLogo.cpp)
target_link_libraries(tarnwick_make_logo PRIVATE tarnwick_warnings)
set(TARNWICK_LOGO ${CMAKE_CURRENT_BINARY_DIR}/tarnwick.png)
add_custom_command(
  OUTPUT ${TARNWICK_LOGO}
  COMMAND tarnwick_make_logo ${CMAKE_CURRENT_SOURCE_DIR}/data/logo/tarnwick.logo ${TARNWICK_LOGO}
  DEPENDS tarnwick_make_logo ${CMAKE_CURRENT_SOURCE_DIR}/data/logo/tarnwick.logo
  COMMENT "Drawing the logo tarnwick.png")
add_custom_target(tarnwick_logo ALL DEPENDS ${TARNWICK_LOGO})
install(FILES ${TARNWICK_LOGO} DESTINATION ${TARNWICK_INSTALL_PLUGINDIR}/logos)

# The plugin file names the engine by its installed path. The prefix is known only when
# installing (--prefix may differ from CMAKE_INSTALL_PREFIX), so the file is written then.
set(TARNWICK_ENG_FILE ${CMAKE_CURRENT_BINARY_DIR}/tarnwick.eng)
install(CODE "
  set(TARNWICK_INSTALLED_COMMAND \"\${CMAKE_INSTALL_PREFIX}/${TARNWICK_INSTALL_GAMESDIR}/tarnwick\")
  configure_file(\"${CMAKE_CURRENT_SOURCE_DIR}/data/tarnwick.eng.in\" \"${TARNWICK_ENG_FILE}\" @ONLY)
")
install(FILES ${TARNWICK_ENG_FILE} DESTINATION ${TARNWICK_INSTALL_PLUGINDIR}/xboard)
