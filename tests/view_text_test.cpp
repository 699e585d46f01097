// How the viewer writes bytes from a transcript: quoted for a one-line
// message, and as a JSON string inside the page's <script> block.
#include <gtest/gtest.h>

#include <string>

#include "page_writer.h"
#include "quote.h"

namespace {

struct Case {
  std::string bytes;
  std::string written;
};

TEST(QuoteTest, KeepsAMessageOneLineOfPrintableAscii) {
  const Case cases[] = {
      {"", "\"\""},
      {"cat", "\"cat\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\\b", "\"a\\\\b\""},
      {"line\n", "\"line\\n\""},
      {"\t\r", "\"\\t\\r\""},
      {std::string("\0\x01\x1f", 3), "\"\\x00\\x01\\x1F\""},
      {"~\x7f", "\"~\\x7F\""},
      {"\xc3\xa9", "\"\\xC3\\xA9\""},  // even valid UTF-8: a terminal may not show it
      {"\xff", "\"\\xFF\""},
      {"\\xFF", "\"\\\\xFF\""},  // a word's own backslash cannot pass for an escape
  };
  for (const Case& c : cases) EXPECT_EQ(quote(c.bytes), c.written) << c.written;
}

TEST(JsonStringTest, KeepsValidUtf8AndCarriesEveryOtherByteAsALoneSurrogate) {
  const Case cases[] = {
      {"", ""},
      {"cat", "cat"},
      {"a\"b\\c", "a\\\"b\\\\c"},
      {"\n\t\x01\x7f", "\\u000a\\u0009\\u0001\\u007f"},
      {std::string("\0", 1), "\\u0000"},
      // Nothing that could end the <script> block or start markup.
      {"</script><!--&", "\\u003c/script\\u003e\\u003c!--\\u0026"},
      // Valid UTF-8 of every length, up to U+10FFFF, as it is.
      {"\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf", "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf"},
      {"\xc2\x85", "\xc2\x85"},  // a C1 control is valid UTF-8: the page escapes what it shows
      // Not UTF-8: each byte alone, as U+DC80..U+DCFF.
      {"\xff", "\\udcff"},
      {"\x80", "\\udc80"},
      {"\xc3", "\\udcc3"},                                  // cut at the end
      {"\xc3(", "\\udcc3("},                                // a lead byte without its follower
      {"\xe2\x82", "\\udce2\\udc82"},                       // three bytes cut short
      {"\xc0\xaf", "\\udcc0\\udcaf"},                       // overlong
      {"\xe0\x80\x80", "\\udce0\\udc80\\udc80"},            // overlong
      {"\xed\xa0\x80", "\\udced\\udca0\\udc80"},            // a surrogate's own bytes
      {"\xf4\x90\x80\x80", "\\udcf4\\udc90\\udc80\\udc80"},  // past U+10FFFF
      {"\xf5\x80", "\\udcf5\\udc80"},
      {"a\xffz\xc3\xa9", "a\\udcffz\xc3\xa9"},
  };
  for (const Case& c : cases) {
    std::string out = "kept";
    appendJsonString(out, c.bytes);
    EXPECT_EQ(out, "kept" + c.written) << quote(c.bytes);
  }
}

}  // namespace
