# The files of the viewer's page script, in order: first the rules, which
# need no document (node loads them to test them): number formats, the
# escapes of words, shortening, the replay, predict mode's rules, the
# expectation for random home slots, the walk order, the fold and the walks'
# costs; then the element helpers and page.js, which makes the page; then
# the regions that register with it. Included by view/ and by web/, whose
# page shows the view and whose terminal shows words by the same escapes.
set(page_scripts ${CMAKE_CURRENT_LIST_DIR}/format.js
                 ${CMAKE_CURRENT_LIST_DIR}/escapes.js
                 ${CMAKE_CURRENT_LIST_DIR}/shortening.js
                 ${CMAKE_CURRENT_LIST_DIR}/replay.js
                 ${CMAKE_CURRENT_LIST_DIR}/questions.js
                 ${CMAKE_CURRENT_LIST_DIR}/expectation.js
                 ${CMAKE_CURRENT_LIST_DIR}/walk_order.js
                 ${CMAKE_CURRENT_LIST_DIR}/folding.js
                 ${CMAKE_CURRENT_LIST_DIR}/cost.js
                 ${CMAKE_CURRENT_LIST_DIR}/dom.js
                 ${CMAKE_CURRENT_LIST_DIR}/page.js
                 ${CMAKE_CURRENT_LIST_DIR}/walk.js
                 ${CMAKE_CURRENT_LIST_DIR}/fold.js
                 ${CMAKE_CURRENT_LIST_DIR}/cost_chart.js
                 ${CMAKE_CURRENT_LIST_DIR}/practice.js
                 ${CMAKE_CURRENT_LIST_DIR}/print.js
                 ${CMAKE_CURRENT_LIST_DIR}/compare.js)
