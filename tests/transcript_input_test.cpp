// The viewer's byte input: matching, choosing between texts, words, numbers
// and the quotes of its errors, with its block boundary at every position.
#include "transcript_input.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "view_errors.h"

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File fileHolding(const std::string& bytes) {
  File file(std::tmpfile());
  if (!file) return file;
  std::fwrite(bytes.data(), 1, bytes.size(), file.get());
  std::rewind(file.get());
  return file;
}

// Runs check on an input of `bytes`, read in the smallest blocks there are
// and in the usual ones, after every length of padding up to two small
// blocks: each time a block ends at another byte of the case. The padding
// is a line of its own, so the case starts a line: at line 2 when padded.
void everyBoundary(const std::string& bytes,
                   const std::function<void(TranscriptInput&, std::uint64_t firstLine)>& check) {
  for (const std::size_t block : {TranscriptInput::kLookAhead, TranscriptInput::kBlockSize}) {
    for (std::size_t pad = 0; pad <= 2 * TranscriptInput::kLookAhead + 8; ++pad) {
      const std::string padding = pad == 0 ? "" : std::string(pad - 1, '-') + "\n";
      File file = fileHolding(padding + bytes);
      ASSERT_TRUE(file);
      TranscriptInput in(file.get(), "the test", 0, nullptr, block);
      in.expect(padding);
      SCOPED_TRACE("block " + std::to_string(block) + ", padding " + std::to_string(pad));
      check(in, pad == 0 ? 1 : 2);
      if (block == TranscriptInput::kBlockSize) break;  // the block holds everything
    }
  }
}

// What an error says, with "line N" at the case's first line plus lines.
std::string lineMessage(std::uint64_t line, const std::string& rest) {
  return "line " + std::to_string(line) + ": " + rest;
}

TEST(TranscriptInputTest, WhichChoosesByWhatIsAheadNotByTheFirstByte) {
  struct Case {
    std::string ahead;
    std::string first, second;  // the alternatives
    std::size_t chosen;
  };
  const Case cases[] = {
      {"put cat in 5\n", "put ", "CLASH - ", 0},
      {"CLASH - cat meets dog\n", "put ", "CLASH - ", 1},
      {"Cxx", "put ", "CLASH - ", 1},  // agrees longer
      {"Q", "put ", "CLASH - ", 0},    // agrees with neither: the first
      {"abcY and more", "abcX", "abcY", 1},    // a shared beginning
      {"abcX", "abcX", "abcY", 0},
      {"abcd", "ab", "abc", 1},  // both held whole: the longer
      {"abd", "ab", "abc", 0},
      {"ab", "abc", "ab", 1},  // the end of the input refutes neither, one is whole
      {"a", "abc", "abd", 0},
      {std::string(100, 'x') + "B", std::string(100, 'x') + "A", std::string(100, 'x') + "B", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ahead);
    everyBoundary(c.ahead, [&](TranscriptInput& in, std::uint64_t) {
      const std::uint64_t before = in.offset();
      EXPECT_EQ(in.which({c.first, c.second}), c.chosen);
      EXPECT_EQ(in.offset(), before);  // nothing consumed
      in.expect(c.ahead);              // and every byte still there
      EXPECT_TRUE(in.atEnd());
    });
  }
}

TEST(TranscriptInputTest, WhichAtTheEndIsACut) {
  everyBoundary("", [](TranscriptInput& in, std::uint64_t) {
    EXPECT_THROW(in.which({"a", "b"}), TranscriptCut);
  });
}

TEST(TranscriptInputTest, ExpectCountsLinesAndQuotesBothSidesOfAMismatch) {
  struct Case {
    std::string input, expected;
    std::uint64_t line;   // the mismatch's, from the case's first line
    std::string message;  // after "line N: ", or "" for a match
  };
  const std::string longLine(70, 'a');
  const Case cases[] = {
      {"one\ntwo\nthree", "one\ntwo\n", 2, ""},
      {"the hash is 7\n", "the hash is 8\n", 0, "expected \"the hash is 8\\n\", found \"the hash is 7\\n\""},
      {"ab\ncd\n", "ab\ncx\n", 1, "expected \"cx\\n\", found \"cd\\n\""},
      // The quote of the line so far is its last 24 bytes once it is long.
      {longLine + "b\n", longLine + "c\n", 0,
       "expected \"..." + std::string(24, 'a') + "c\\n\", found \"..." + std::string(24, 'a') + "b\\n\""},
      // Only up to the next line break is quoted, and at most 48 bytes.
      {"x\nnext line", "y", 0, "expected \"y\", found \"x\\n\""},
      {std::string(60, 'q'), "r", 0, "expected \"r\", found \"" + std::string(48, 'q') + "\""},
      {"tab\there\x01\xff", "tab\there\x01\xfe", 0,
       "expected \"tab\\there\\x01\\xFE\", found \"tab\\there\\x01\\xFF\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    everyBoundary(c.input, [&](TranscriptInput& in, std::uint64_t first) {
      if (c.message.empty()) {
        in.expect(c.expected);
        EXPECT_EQ(in.line(), first + c.line);
        return;
      }
      try {
        in.expect(c.expected);
        ADD_FAILURE() << "no error";
      } catch (const TranscriptError& error) {
        EXPECT_EQ(error.what(), lineMessage(first + c.line, c.message));
        EXPECT_EQ(error.line, first + c.line);
      }
    });
  }
}

TEST(TranscriptInputTest, MatchInLineTakesWhatAgreesAcrossBlocks) {
  // A piece longer than the smallest blocks, agreeing up to a byte changed
  // at its start, in its middle, at its end, or not at all; then the rest
  // of the input is read on from where the agreement stopped.
  std::string piece;
  for (int i = 0; i < 700; ++i) piece += i % 9 == 0 ? "word" : ", ";
  for (const std::size_t changed : {std::size_t{0}, std::size_t{1}, std::size_t{333}, piece.size() - 1, piece.size()}) {
    std::string input = piece + "\nnext";
    if (changed < piece.size()) input[changed] = 'x';
    SCOPED_TRACE("changed at " + std::to_string(changed));
    everyBoundary(input, [&](TranscriptInput& in, std::uint64_t first) {
      EXPECT_EQ(in.matchInLine(piece), changed);
      EXPECT_EQ(in.line(), first);
      in.expect(input.substr(changed, input.size() - changed - 4));
      EXPECT_EQ(in.line(), first + 1);
      EXPECT_THROW(in.matchInLine("nexte"), TranscriptCut);
    });
  }
}

TEST(TranscriptInputTest, ExpectPastTheEndIsACutAndAFailureSaysTheEndCame) {
  everyBoundary("the ha", [](TranscriptInput& in, std::uint64_t) {
    EXPECT_THROW(in.expect("the hash"), TranscriptCut);
  });
  everyBoundary("Your", [](TranscriptInput& in, std::uint64_t first) {
    in.expect("Your");
    try {
      in.fail("a blank");
      ADD_FAILURE() << "no error";
    } catch (const TranscriptError& error) {
      EXPECT_EQ(error.what(), lineMessage(first, "expected a blank, found \"Your\" and the end of the transcript"));
    }
  });
}

TEST(TranscriptInputTest, WordsEndAtABlankAndHoldNoWhiteSpace) {
  struct Case {
    std::string input;
    std::string word;     // what is read, for a word
    std::string message;  // else the error, after "line N: "
  };
  const std::string longWord(300, 'w');
  const Case cases[] = {
      {"cat at", "cat", ""},
      {"\xff\x80\x01 x", "\xff\x80\x01", ""},  // any bytes but white space
      {longWord + " at", longWord, ""},        // longer than a block
      {"cat\nx", "", "expected a blank after the key word, found \"cat\\nx\""},
      {"cat\tx", "", "expected a blank after the key word, found \"cat\\tx\""},
      {"cat\vx", "", "expected a blank after the key word, found \"cat\\x0Bx\""},
      {" cat", "", "expected a key word, found \" cat\""},
      {"\rcat", "", "expected a key word, found \"\\rcat\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input.substr(0, 20));
    everyBoundary(c.input, [&](TranscriptInput& in, std::uint64_t first) {
      std::string word;
      if (c.message.empty()) {
        in.word(word);
        EXPECT_EQ(word, c.word);
        in.expect(" ");  // the blank is left to the caller
        return;
      }
      try {
        in.word(word);
        ADD_FAILURE() << "no error";
      } catch (const TranscriptError& error) {
        EXPECT_EQ(error.what(), lineMessage(first, c.message));
      }
    });
  }
  everyBoundary("cat", [](TranscriptInput& in, std::uint64_t) {
    std::string word;
    EXPECT_THROW(in.word(word), TranscriptCut);
  });
}

TEST(TranscriptInputTest, NumbersArePlainDecimalUpToTheirLargest) {
  struct Case {
    std::string input;
    std::int64_t max;
    std::int64_t value;  // -1: an error that quotes `found`
    std::string found;
  };
  const Case cases[] = {
      {"0\n", 10, 0, ""},
      {"7\n", 10, 7, ""},
      {"10\n", 10, 10, ""},
      {"2147483646\n", 2147483646, 2147483646, ""},
      {"2147483647\n", 2147483647, 2147483647, ""},
      {"11\n", 10, -1, "\"11\\n\""},  // past the largest: quoted from the digit that passes it
      {"2147483647\n", 2147483646, -1, "\"2147483647\\n\""},
      {"99999999999999999999\n", 2147483646, -1, "\"99999999999999999999\\n\""},
      {"007\n", 10, -1, "\"007\\n\""},  // no leading zeros
      {"x\n", 10, -1, "\"x\\n\""},
      {"-1\n", 10, -1, "\"-1\\n\""},
      {"\n", 10, -1, "\"\\n\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    everyBoundary(c.input, [&](TranscriptInput& in, std::uint64_t first) {
      if (c.value >= 0) {
        EXPECT_EQ(in.number(c.max, "a number"), c.value);
        in.expect("\n");
        return;
      }
      try {
        in.number(c.max, "a number");
        ADD_FAILURE() << "no error";
      } catch (const TranscriptError& error) {
        EXPECT_EQ(error.what(), lineMessage(first, "expected a number, found " + c.found));
      }
    });
  }
}

TEST(TranscriptInputTest, AFailedReadIsASystemErrorNamingTheInput) {
  // A stream open for writing only: fread fails and sets its error.
  std::FILE* writeOnly = std::fopen(
#ifdef _WIN32
      "NUL",
#else
      "/dev/null",
#endif
      "wb");
  ASSERT_NE(writeOnly, nullptr);
  TranscriptInput in(writeOnly, "the transcript");
  try {
    in.atEnd();
    ADD_FAILURE() << "no error";
  } catch (const SystemError& error) {
    EXPECT_EQ(std::string(error.what()).rfind("the transcript: ", 0), 0u) << error.what();
    EXPECT_NE(error.reason().value(), 0);
  }
  std::fclose(writeOnly);
}

}  // namespace
