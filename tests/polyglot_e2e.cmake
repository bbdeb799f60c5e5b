# Two games in the real xboard against fairymax, the UCI program behind polyglot, under Xvfb;
# skipped, with the reason, where polyglot, xboard, fairymax or Xvfb is not installed. The
# sanitizer build plays when there is one, so a memory fault in a real game shows as a report
# on the engine's stderr. It runs beside xboard_match on displays of its own.
add_test(NAME polyglot_match
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/polyglot-match.sh $<TARGET_FILE:tarnwick-uci>
                 ${CMAKE_CURRENT_BINARY_DIR}/polyglot-match)
set_tests_properties(polyglot_match PROPERTIES TIMEOUT 240 SKIP_RETURN_CODE 77)
