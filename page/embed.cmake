# Turns the page's files into a C++ source that holds their bytes as arrays,
# with the SHA-256 of the style and the script in the base64 form that a
# Content-Security-Policy names. Run at build time:
#   cmake -DHTML=... -DCSS=... "-DJS=a.js;b.js" -DOUTPUT=... -P embed.cmake
# JS may list several files: the page's one script is them in that order,
# each ending in a line break, so each feature keeps a file of its own.

# The bytes of FILE as a C array initializer, in VARIABLE, and their count in VARIABLE_SIZE.
function(bytes_of file variable)
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," array "${hex}")
  # Line breaks now and then, so compilers and editors meet no giant line.
  string(REGEX REPLACE "((0x..,){32})" "\\1\n" array "${array}")
  set(${variable} "${array}" PARENT_SCOPE)
  set(${variable}_SIZE "${size}" PARENT_SCOPE)
endfunction()

# "sha256-" and the base64 of the SHA-256 of FILE, in VARIABLE.
function(csp_hash_of file variable)
  file(SHA256 "${file}" digest)
  set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  set(encoded "")
  # 32 bytes: ten groups of three, then two bytes and one '='.
  foreach(group RANGE 0 10)
    math(EXPR start "${group} * 6")
    if(group LESS 10)
      string(SUBSTRING "${digest}" ${start} 6 chunk)
      math(EXPR bits "0x${chunk}")
      set(count 4)
    else()
      string(SUBSTRING "${digest}" ${start} 4 chunk)
      math(EXPR bits "0x${chunk} * 256")
      set(count 3)
    endif()
    foreach(index RANGE 1 ${count})
      math(EXPR shift "18 - 6 * (${index} - 1)")
      math(EXPR sextet "(${bits} >> ${shift}) & 63")
      string(SUBSTRING "${alphabet}" ${sextet} 1 letter)
      string(APPEND encoded "${letter}")
    endforeach()
  endforeach()
  set(${variable} "sha256-${encoded}=" PARENT_SCOPE)
endfunction()

# The script, joined from its files beside OUTPUT, so that it is hashed as sent.
set(script "${OUTPUT}.js")
file(WRITE "${script}" "")
foreach(part IN LISTS JS)
  file(READ "${part}" text)
  if(NOT text MATCHES "\n$")
    string(APPEND text "\n")
  endif()
  file(APPEND "${script}" "${text}")
endforeach()

bytes_of("${HTML}" html)
bytes_of("${CSS}" css)
bytes_of("${script}" js)
csp_hash_of("${CSS}" style_hash)
csp_hash_of("${script}" script_hash)

file(WRITE "${OUTPUT}.new" "// Made by embed.cmake from the page's HTML, style and scripts; do not edit.
#include \"page_assets.h\"

namespace page_assets {

const unsigned char kHtml[] = {
${html}};
const std::size_t kHtmlSize = ${html_SIZE};
const unsigned char kCss[] = {
${css}};
const std::size_t kCssSize = ${css_SIZE};
const unsigned char kJs[] = {
${js}};
const std::size_t kJsSize = ${js_SIZE};
const char kStyleHash[] = \"${style_hash}\";
const char kScriptHash[] = \"${script_hash}\";

}  // namespace page_assets
")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
