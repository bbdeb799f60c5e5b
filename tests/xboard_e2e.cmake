# Two games in the real xboard against fairymax, under Xvfb; skipped, with the reason, where
# xboard, fairymax or Xvfb is not installed. The sanitizer build plays when there is one, so a
# memory fault in a real game shows as a report on the engine's stderr.
add_test(NAME xboard_match
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/xboard-match.sh $<TARGET_FILE:tarnwick>
                 ${CMAKE_CURRENT_BINARY_DIR}/xboard-match)
set_tests_properties(xboard_match PROPERTIES TIMEOUT 240 SKIP_RETURN_CODE 77)
# The same under protocol 2 (tarnwick --protocol 2, its thinking output shown), and a Chess960
# match (xboard's -variant fischerandom) against a second Tarnwick.
foreach(mode protocol2 chess960)
  add_test(NAME xboard_match_${mode}
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/xboard-match.sh $<TARGET_FILE:tarnwick>
                   ${CMAKE_CURRENT_BINARY_DIR}/xboard-match-${mode} ${mode})
  set_tests_properties(xboard_match_${mode} PROPERTIES TIMEOUT 240 SKIP_RETURN_CODE 77)
endforeach()
