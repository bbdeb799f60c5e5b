# Every link in the README, NEWS.md and docs/ leads somewhere: to a file of the repository, or to a
# heading of the page it names (remark with remark-validate-links, pinned by
# tests/docs/package-lock.json; links to other hosts are not followed). Where node or npm is
# missing, the check is reported as skipped.
find_program(TARNWICK_DOCS_NODE node)
find_program(TARNWICK_DOCS_NPM npm)
set(docs_tools ${CMAKE_CURRENT_SOURCE_DIR}/docs)
if(NOT TARNWICK_DOCS_NODE OR NOT TARNWICK_DOCS_NPM)
  add_test(NAME docs_links COMMAND sh -c "echo 'SKIPPED: node or npm is not installed; tools/install-deps.sh installs them'; exit 77")
  set_tests_properties(docs_links PROPERTIES SKIP_RETURN_CODE 77)
  return()
endif()
tarnwick_npm_ci(tarnwick_docs_test_packages ${docs_tools} ${TARNWICK_DOCS_NPM}
                "tests/docs: remark and remark-validate-links")
add_test(NAME docs_links
  COMMAND ${TARNWICK_DOCS_NODE} ${docs_tools}/node_modules/remark-cli/cli.js --rc-path ${docs_tools}/remarkrc.json
          --frail --quiet --no-stdout --no-color README.md NEWS.md docs
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
