# The Debian package: made with `make deb` in a scratch build, its contents, the unpacked
# programs and lintian checked.
add_test(NAME deb_package
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/deb-check.sh ${PROJECT_SOURCE_DIR}
                 ${CMAKE_CURRENT_BINARY_DIR}/deb-package ${PROJECT_VERSION})
set_tests_properties(deb_package PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77)
