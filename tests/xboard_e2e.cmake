# Two games in the real xboard against fairymax, under Xvfb; skipped, with the reason, where
# xboard, fairymax or Xvfb is not installed. The sanitizer build plays when there is one, so a
# memory fault in a real game shows as a report on the engine's stderr.
add_test(NAME xboard_match
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/xboard-match.sh $<TARGET_FILE:tarnwick>
                 ${CMAKE_CURRENT_BINARY_DIR}/xboard-match)
set_tests_properties(xboard_match PROPERTIES TIMEOUT 240 SKIP_RETURN_CODE 77)
