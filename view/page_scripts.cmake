# The files of the viewer's page script, in order: page.js, then the scripts
# that build on it (expectation.js needs no document: node loads it too).
# Included by view/ and by web/, whose page shows the view.
set(page_scripts ${CMAKE_CURRENT_LIST_DIR}/page.js
                 ${CMAKE_CURRENT_LIST_DIR}/expectation.js
                 ${CMAKE_CURRENT_LIST_DIR}/walk.js
                 ${CMAKE_CURRENT_LIST_DIR}/practice.js
                 ${CMAKE_CURRENT_LIST_DIR}/print.js
                 ${CMAKE_CURRENT_LIST_DIR}/compare.js)
