# Every engine command the README and docs/ give, in each client's form, is one the programs take
# (tests/docs/recipes.mjs).
# Every link in the README, NEWS.md and docs/ leads somewhere: to a file of the repository, or to a
# heading of the page it names (remark with remark-validate-links, pinned by
# tests/docs/package-lock.json; links to other hosts are not followed). Where node or npm is
# missing, the checks that need it are reported as skipped.
find_program(TARNWICK_DOCS_NODE node)
find_program(TARNWICK_DOCS_NPM npm)
set(docs_tools ${CMAKE_CURRENT_SOURCE_DIR}/docs)
function(tarnwick_docs_skipped test tool)
  add_test(NAME ${test} COMMAND sh -c "echo 'SKIPPED: ${tool} is not installed; tools/install-deps.sh installs it'; exit 77")
  set_tests_properties(${test} PROPERTIES SKIP_RETURN_CODE 77)
endfunction()
if(NOT TARNWICK_DOCS_NODE)
  tarnwick_docs_skipped(docs_links node)
  tarnwick_docs_skipped(docs_recipes node)
  return()
endif()
add_test(NAME docs_recipes
  COMMAND ${TARNWICK_DOCS_NODE} ${docs_tools}/recipes.mjs ${PROJECT_SOURCE_DIR} $<TARGET_FILE:tarnwick>
          $<TARGET_FILE:tarnwick-uci>)
if(NOT TARNWICK_DOCS_NPM)
  tarnwick_docs_skipped(docs_links npm)
  return()
endif()
tarnwick_npm_ci(tarnwick_docs_test_packages ${docs_tools} ${TARNWICK_DOCS_NPM}
                "tests/docs: remark and remark-validate-links")
add_test(NAME docs_links
  COMMAND ${TARNWICK_DOCS_NODE} ${docs_tools}/node_modules/remark-cli/cli.js --rc-path ${docs_tools}/remarkrc.json
          --frail --quiet --no-stdout --no-color README.md NEWS.md docs
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
