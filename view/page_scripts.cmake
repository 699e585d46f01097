# The files of the viewer's page script, in order: first the rules, which
# need no document (node loads them to test them): the escapes of words,
# number formats, how sentences count and list things, shortening, the
# replay of a session, predict mode's
# questions and the rule of what the page may tell, the expectation of a walk's cost and what chance gives a
# session, the walk order, the goals of challenges, the fold and the costs; then the element helpers and the page itself (page.js:
# createPage, its one state and the view every region draws); then the
# regions, each drawing its own part of the page (the charts last of those
# that open with the page: measuring their labels' font makes the browser
# work out the page's style, best done once the rest is drawn); last, the
# start. Included
# by view/ and by web/, whose page shows the view and whose terminal shows
# words by the same escapes.
set(page_scripts ${CMAKE_CURRENT_LIST_DIR}/escapes.js
                 ${CMAKE_CURRENT_LIST_DIR}/format.js
                 ${CMAKE_CURRENT_LIST_DIR}/sentences.js
                 ${CMAKE_CURRENT_LIST_DIR}/shortening.js
                 ${CMAKE_CURRENT_LIST_DIR}/replay.js
                 ${CMAKE_CURRENT_LIST_DIR}/questions.js
                 ${CMAKE_CURRENT_LIST_DIR}/telling.js
                 ${CMAKE_CURRENT_LIST_DIR}/expectation.js
                 ${CMAKE_CURRENT_LIST_DIR}/chance.js
                 ${CMAKE_CURRENT_LIST_DIR}/walk_order.js
                 ${CMAKE_CURRENT_LIST_DIR}/goals.js
                 ${CMAKE_CURRENT_LIST_DIR}/folding.js
                 ${CMAKE_CURRENT_LIST_DIR}/cost.js
                 ${CMAKE_CURRENT_LIST_DIR}/dom.js
                 ${CMAKE_CURRENT_LIST_DIR}/page.js
                 ${CMAKE_CURRENT_LIST_DIR}/header.js
                 ${CMAKE_CURRENT_LIST_DIR}/controls.js
                 ${CMAKE_CURRENT_LIST_DIR}/step.js
                 ${CMAKE_CURRENT_LIST_DIR}/predict.js
                 ${CMAKE_CURRENT_LIST_DIR}/challenges.js
                 ${CMAKE_CURRENT_LIST_DIR}/table.js
                 ${CMAKE_CURRENT_LIST_DIR}/second.js
                 ${CMAKE_CURRENT_LIST_DIR}/walk.js
                 ${CMAKE_CURRENT_LIST_DIR}/transcript.js
                 ${CMAKE_CURRENT_LIST_DIR}/figures.js
                 ${CMAKE_CURRENT_LIST_DIR}/fold.js
                 ${CMAKE_CURRENT_LIST_DIR}/cost_chart.js
                 ${CMAKE_CURRENT_LIST_DIR}/print.js
                 ${CMAKE_CURRENT_LIST_DIR}/charts.js
                 ${CMAKE_CURRENT_LIST_DIR}/whole_word.js
                 ${CMAKE_CURRENT_LIST_DIR}/boot.js)
