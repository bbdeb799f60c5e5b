# The release archive of the Windows build: tarnwick-<version>-win64.zip with both programs, the
# text for Windows users and the licence, made by CPack's ZIP generator (`cpack` in the build
# folder, or `make windows`).
install(TARGETS tarnwick tarnwick-uci RUNTIME DESTINATION .)

# Notepad and the other Windows viewers expect CRLF line ends in a text file.
set(TARNWICK_WINDOWS_README ${CMAKE_CURRENT_BINARY_DIR}/README.txt)
configure_file(docs/windows/README.txt ${TARNWICK_WINDOWS_README} @ONLY NEWLINE_STYLE CRLF)
set(TARNWICK_WINDOWS_LICENSE ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt)
configure_file(LICENSE ${TARNWICK_WINDOWS_LICENSE} @ONLY NEWLINE_STYLE CRLF)
install(FILES ${TARNWICK_WINDOWS_README} ${TARNWICK_WINDOWS_LICENSE} DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME tarnwick)
set(CPACK_PACKAGE_FILE_NAME tarnwick-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
include(CPack)
