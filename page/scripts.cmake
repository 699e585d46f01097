# The teaching page, which hashprobe-view writes for a transcript and
# hashprobe.html shows live beside the program: its one list of scripts, in
# the order they load, and the one rule that embeds the page in a C++
# source. Included by view/ and web/.
#
# The page's script is these files joined, in this order; each defines one
# global (hashprobeFormat, hashprobeView, ...) from those before it, as the
# page runs them in one script element under one policy hash. First the
# rules, which need no document (rules/: node loads each to test it, by
# require, the same files): the escapes of words, number formats, how
# sentences count and list things, shortening, the replay of a session,
# predict mode's questions and the rule of what the page may tell, the
# expectation of a walk's cost and what chance gives a session, the walk
# order, the goals of challenges, the fold and the costs. Then the core
# (core/): the element helpers and the page itself (page.js: createPage, its
# one state and the view every region draws). Then the regions (regions/),
# each drawing its own part of the page, the charts last of those that open
# with the page (measuring their labels' font makes the browser work out the
# page's style, best done once the rest is drawn). Last, the start (boot.js).
set(page_dir ${CMAKE_CURRENT_LIST_DIR})
set(page_scripts ${page_dir}/rules/escapes.js
                 ${page_dir}/rules/format.js
                 ${page_dir}/rules/sentences.js
                 ${page_dir}/rules/shortening.js
                 ${page_dir}/rules/replay.js
                 ${page_dir}/rules/questions.js
                 ${page_dir}/rules/telling.js
                 ${page_dir}/rules/expectation.js
                 ${page_dir}/rules/chance.js
                 ${page_dir}/rules/walk_order.js
                 ${page_dir}/rules/goals.js
                 ${page_dir}/rules/folding.js
                 ${page_dir}/rules/cost.js
                 ${page_dir}/core/dom.js
                 ${page_dir}/core/page.js
                 ${page_dir}/regions/header.js
                 ${page_dir}/regions/controls.js
                 ${page_dir}/regions/step.js
                 ${page_dir}/regions/predict.js
                 ${page_dir}/regions/challenges.js
                 ${page_dir}/regions/table.js
                 ${page_dir}/regions/second.js
                 ${page_dir}/regions/walk.js
                 ${page_dir}/regions/transcript.js
                 ${page_dir}/regions/figures.js
                 ${page_dir}/regions/fold.js
                 ${page_dir}/regions/cost_chart.js
                 ${page_dir}/regions/print.js
                 ${page_dir}/regions/charts.js
                 ${page_dir}/regions/whole_word.js
                 ${page_dir}/core/boot.js)

# hashprobe_embed_page(ASSETS): a rule that makes ASSETS, a C++ source
# holding the page's HTML, style and joined script as arrays with the
# hashes its Content-Security-Policy names (embed.cmake), and leaves the
# joined script beside it as ASSETS.js, which hashprobe.html's policy names
# too.
function(hashprobe_embed_page assets)
  add_custom_command(
    OUTPUT ${assets} ${assets}.js
    COMMAND ${CMAKE_COMMAND}
      -DHTML=${page_dir}/page.html -DCSS=${page_dir}/page.css "-DJS=${page_scripts}"
      -DOUTPUT=${assets} -P ${page_dir}/embed.cmake
    DEPENDS ${page_dir}/page.html ${page_dir}/page.css ${page_scripts} ${page_dir}/embed.cmake
      ${page_dir}/scripts.cmake
    COMMENT "Embedding the teaching page"
    VERBATIM)
endfunction()
