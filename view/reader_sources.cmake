# The viewer's reader and page writer: the sources that hashprobe-view and
# the browser page's module (web/) both build. Included by view/ and web/.
set(view_core_sources ${CMAKE_CURRENT_LIST_DIR}/page_writer.cpp
                      ${CMAKE_CURRENT_LIST_DIR}/quote.cpp
                      ${CMAKE_CURRENT_LIST_DIR}/transcript_input.cpp
                      ${CMAKE_CURRENT_LIST_DIR}/transcript_reader.cpp
                      ${CMAKE_CURRENT_LIST_DIR}/view_errors.cpp)
