# The files of the viewer's page script, in order: the escapes of words,
# page.js, then the scripts that build on it (escapes.js and expectation.js
# need no document, and node loads expectation.js to test it). Included by
# view/ and by web/, whose page shows the view and whose terminal shows words
# by the same escapes.
set(page_scripts ${CMAKE_CURRENT_LIST_DIR}/escapes.js
                 ${CMAKE_CURRENT_LIST_DIR}/page.js
                 ${CMAKE_CURRENT_LIST_DIR}/expectation.js
                 ${CMAKE_CURRENT_LIST_DIR}/walk.js
                 ${CMAKE_CURRENT_LIST_DIR}/practice.js
                 ${CMAKE_CURRENT_LIST_DIR}/print.js
                 ${CMAKE_CURRENT_LIST_DIR}/compare.js)
