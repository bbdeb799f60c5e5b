# The release archive of the Windows build: tarnwick-<version>-win64.zip with both programs and
# the text for Windows users, made by CPack's ZIP generator (`cpack` in the build folder, or
# `make windows`).
install(TARGETS tarnwick tarnwick-uci RUNTIME DESTINATION .)

# Notepad and the other Windows viewers expect CRLF line ends in a text file.
set(TARNWICK_WINDOWS_README ${CMAKE_CURRENT_BINARY_DIR}/README.txt)
configure_file(docs/windows/README.txt ${TARNWICK_WINDOWS_README} @ONLY NEWLINE_STYLE CRLF)
install(FILES ${TARNWICK_WINDOWS_README} DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME tarnwick)
set(CPACK_PACKAGE_FILE_NAME tarnwick-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
include(CPack)
