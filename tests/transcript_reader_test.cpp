// The viewer's reader on small transcripts: the session it gets from them,
// and the message for each kind of broken one. The transcripts are put
// together from the dialogue's texts; that those texts are the program's
// own, byte for byte, is for the transcript tests and the model to say.
#include "transcript_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "dialogue_texts.h"
#include "quote.h"

namespace {

using namespace texts;

std::string joined(std::initializer_list<std::string_view> parts) {
  std::string whole;
  for (const std::string_view part : parts) whole += part;
  return whole;
}

// A table of 7 slots; cat goes into slot 5, then comes again and is found there.
const std::string kListing = [] {
  std::string line;
  for (int slot = 0; slot < 7; ++slot) (line += slot == 5 ? "cat" : "") += kSeparator;
  return line + "\n";
}();
const std::string kStart = joined({kBanner, kSizePrompt, kRange, "6\n"});
const std::string kCatStored =
    joined({kKeyPrompt, kHashed, "5\n", kStoring, "cat", kAtLocation, "5\n", kListing, kLoadFactor, "0.142857\n"});
const std::string kCatFound = joined({kKeyPrompt, kHashed, "5\n", kCollision, "cat", kCollidesWith, "cat\n",
                                      kStartProbing, kSucceeded, "cat", kAtLocation, "5\n", kListing, kLoadFactor,
                                      "0.285714\n"});
const std::string kEnded = joined({kKeyPrompt, kInputEnded});
const std::string kTwoSteps = kStart + kCatStored + kCatFound + kEnded;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

Session read(const std::string& transcript) {
  std::unique_ptr<std::FILE, FileCloser> file(std::tmpfile());
  if (!file) throw std::runtime_error("no temporary file");
  std::fwrite(transcript.data(), 1, transcript.size(), file.get());
  std::rewind(file.get());
  return readTranscript(file.get(), "the transcript");
}

// The reader's message for transcript, or "" when it reads.
std::string messageFor(const std::string& transcript) {
  try {
    read(transcript);
    return "";
  } catch (const TranscriptError& error) {
    return error.what();
  }
}

// The last 24 bytes of a line's start, as a long line is quoted.
std::string lineEnd(const std::string& start) { return "..." + start.substr(start.size() - 24); }

TEST(TranscriptReaderTest, SessionsComeOutWithTheirWordsStepsAndEnding) {
  struct Case {
    std::string name, transcript;
    std::int32_t M;
    Ending ending;
    std::size_t words, steps;
    std::uint64_t retries;
  };
  const Case cases[] = {
      {"two steps", kTwoSteps, 7, Ending::inputEnded, 1, 2, 0},
      {"no table size", joined({kBanner, kSizePrompt, kNoSize}), 0, Ending::noTableSize, 0, 0, 0},
      {"a bad size, then a table too big, then 7",
       joined({kBanner, kSizePrompt, kBadSize, kSizePrompt, kRange, "2147483646\n", kNoMemory, "2147483647",
               kNoMemoryEnd, kSizePrompt, kRange, "6\n", kKeyPrompt, kInputEnded}),
       7, Ending::inputEnded, 0, 0, 2},
      {"cut inside a step", kStart + kCatStored + kCatFound.substr(0, 40), 7, Ending::cut, 1, 1, 0},
      // No table after all, though the line saying so is cut.
      {"cut in the no-memory line", joined({kBanner, kSizePrompt, kRange, "2147483646\n", kNoMemory.substr(0, 6)}),
       0, Ending::cut, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Session session = read(c.transcript);
    EXPECT_EQ(session.M, c.M);
    EXPECT_EQ(session.ending, c.ending);
    EXPECT_EQ(session.words.size(), c.words);
    EXPECT_EQ(session.steps.size(), c.steps);
    EXPECT_EQ(session.retryCount, c.retries);
    EXPECT_EQ(session.bytes, c.transcript.size());
  }
  const Session twice = read(kTwoSteps);
  ASSERT_EQ(twice.steps.size(), 2u);
  EXPECT_EQ(twice.words[0], "cat");
  EXPECT_EQ(twice.steps[1].word, 0);
  EXPECT_EQ(twice.steps[1].home, 5);
  EXPECT_EQ(twice.steps[1].probes, 0);
}

TEST(TranscriptReaderTest, ATranscriptCutAtAnyByteReads) {
  for (std::size_t length = 1; length < kTwoSteps.size(); ++length) {
    EXPECT_EQ(messageFor(kTwoSteps.substr(0, length)), "") << "cut after " << length << " bytes";
    EXPECT_EQ(read(kTwoSteps.substr(0, length)).ending, Ending::cut);
  }
}

TEST(TranscriptReaderTest, EachKindOfBreakIsToldAtItsLine) {
  // Each case edits the transcript of the two steps, from what to what. Its
  // lines: 1 the banner, 2 the size, 3 empty, 4 to 7 cat's store (the hash
  // line, the store, the listing, the load factor), 8 empty, 9 to 14 cat
  // found, 15 empty, 16 the last prompt.
  struct Case {
    std::string from, to, message;
  };
  std::string badBanner(kBanner);
  badBanner[badBanner.size() - 3] ^= 0x20;
  const std::string rangeCut = std::string(kRange.substr(0, 10)) + "#" + std::string(kRange.substr(10));
  const std::string storedAt5 = joined({kStoring, "cat", kAtLocation, "5\n"});
  const Case cases[] = {
      {kTwoSteps, "", "line 1: expected " + quote(kBanner) + ", found an empty input"},
      {std::string(kBanner), badBanner, "line 1: expected " + quote(kBanner) + ", found " + quote(badBanner)},
      {joined({kRange, "6\n"}), joined({kRange, "06\n"}),
       "line 2: expected the largest slot number, 0 to 2147483646, found " +
           quote(lineEnd(joined({kSizePrompt, kRange, "0"})) + "6\n")},
      {joined({kRange, "6\n"}), rangeCut + "6\n",
       "line 2: expected " + quote(joined({kSizePrompt, kRange, "N"})) + " or " + quote(kBadSize) + ", found " +
           quote(lineEnd(joined({kSizePrompt, kRange.substr(0, 10)})) + (rangeCut.substr(10) + "6\n").substr(0, 48))},
      // The hash line and the word disagree: the one the rest of the line backs is kept.
      {joined({kHashed, "5\n", kStoring}), joined({kHashed, "4\n", kStoring}),
       "line 4: expected " + quote(joined({kHashed, "5"})) + " (the hash of \"cat\" in 7 slots), found " +
           quote(joined({kHashed, "4"}))},
      {joined({kStoring, "cat", kAtLocation}), joined({kStoring, "cbt", kAtLocation}),
       "line 5: expected a key word that hashes to 5 in 7 slots, found " + quote(joined({kStoring, "cbt"})) +
           ", which hashes to 2"},
      {storedAt5 + kListing, joined({kCollision, "cat", kCollidesWith, "dog\n"}) + kListing,
       "line 5: expected " + quote(storedAt5.substr(0, storedAt5.size() - 1)) + " (slot 5 is free), found " +
           quote(joined({kCollision, "cat..."}))},
      {joined({kCollision, "cat", kCollidesWith, "cat\n", kStartProbing, kSucceeded}), std::string(kStoring),
       "line 10: expected " + quote(joined({kCollision, "cat", kCollidesWith, "cat"})) + " (slot 5 is taken), found " +
           quote(joined({kStoring, "cat..."}))},
      // cat one slot early in the first listing: slot 4 should be empty.
      {kListing + std::string(kLoadFactor) + "0.142857", ", , , , cat, , , \n" + std::string(kLoadFactor) + "0.142857",
       "line 6: expected " + quote(kListing) + " (slot 4 empty in the table listing), found " +
           quote(", , , , cat, , , \n")},
      {joined({kLoadFactor, "0.142857"}), joined({kLoadFactor, "0.142858"}),
       "line 7: expected " + quote(joined({kLoadFactor, "0.142857\n"})) + ", found " +
           quote(joined({kLoadFactor, "0.142858\n"}))},
      {kEnded, kEnded + "x", "line 17: expected the end of the transcript, found \"x\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    std::string edited = kTwoSteps;
    const std::size_t at = edited.find(c.from);
    ASSERT_NE(at, std::string::npos);
    edited.replace(at, c.from.size(), c.to);
    EXPECT_EQ(messageFor(edited), c.message);
  }
}

}  // namespace
