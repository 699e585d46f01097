// The viewer's reader on small transcripts: the session it gets from them,
// and the message for each kind of broken one. The transcripts are put
// together from the dialogue's texts; that those texts are the program's
// own, byte for byte, is for the transcript tests and the model to say.
#include "transcript_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue_texts.h"
#include "hash.h"
#include "load_factor.h"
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

// A session of M slots whose words each go straight into a free home slot,
// one step a slot of `slots` in order: the words are names tried until one
// hashes there. Each step's listing is written out from the model of the
// table the steps have made, with where it starts in the transcript.
struct Stores {
  std::int32_t M;
  std::string transcript;
  std::vector<std::vector<std::string>> tables;  // after each step, a word or "" a slot
  std::vector<std::size_t> listingAt;            // each step's listing's first byte
};

// slots, or when none is given, the home slots of the first `count` names
// that hash into free ones.
Stores storesInto(std::int32_t M, const std::vector<std::int32_t>& slots, std::size_t count = 0) {
  Stores made{M, joined({kBanner, kSizePrompt, kRange, std::to_string(M - 1), "\n"}), {}, {}};
  std::vector<std::string> table(static_cast<std::size_t>(M));
  int name = 0;
  for (std::size_t step = 0; step < (slots.empty() ? count : slots.size()); ++step) {
    std::string word;
    std::int32_t slot;
    do {
      word = "k" + std::to_string(name++);
      slot = myHash(word, M);
    } while (slots.empty() ? !table[static_cast<std::size_t>(slot)].empty() : slot != slots[step]);
    table[static_cast<std::size_t>(slot)] = word;
    made.transcript += joined({kKeyPrompt, kHashed, std::to_string(slot), "\n", kStoring, word, kAtLocation,
                               std::to_string(slot), "\n"});
    made.listingAt.push_back(made.transcript.size());
    for (const std::string& held : table) (made.transcript += held) += kSeparator;
    made.transcript += "\n";
    made.transcript += joined({kLoadFactor, generalText(loadFactor(static_cast<float>(step + 1), M)), "\n"});
    made.tables.push_back(table);
  }
  made.transcript += joined({kKeyPrompt, kInputEnded});
  return made;
}

// The listing line of a table, with its line break.
std::string listingOf(const std::vector<std::string>& table) {
  std::string line;
  for (const std::string& held : table) (line += held) += kSeparator;
  return line + "\n";
}

// What an error quotes of text at offset, its line starting at 0 there: the
// line so far (its last 24 bytes once past 60) and then up to 48 bytes, to
// the first line break after the first byte.
std::string quotedAt(std::string_view text, std::size_t offset) {
  std::string quoted = offset <= 60 ? std::string(text.substr(0, offset))
                                    : "..." + std::string(text.substr(offset - 24, 24));
  std::string_view rest = text.substr(offset, 48);
  if (const std::size_t lineBreak = rest.find('\n', 1); lineBreak != std::string_view::npos) {
    rest = rest.substr(0, lineBreak + 1);
  }
  return quote(quoted + std::string(rest));
}

// The reader's message for a listing line (number `line`) that should be
// table's and is what `found` holds from its start on: at the first byte
// where the two differ, named by the slot whose word or separator holds it.
std::string listingMessage(std::uint64_t line, const std::vector<std::string>& table, std::string_view found) {
  const std::string wanted = listingOf(table);
  const std::size_t at = static_cast<std::size_t>(
      std::mismatch(wanted.begin(), wanted.end(), found.begin(), found.end()).first - wanted.begin());
  std::string which = " (the end of the table listing)";
  std::size_t start = 0;
  for (std::size_t slot = 0; slot < table.size(); ++slot) {
    start += table[slot].size() + kSeparator.size();
    if (at < start) {
      which = " (slot " + std::to_string(slot) +
              (table[slot].empty() ? std::string(" empty") : " holding " + quote(table[slot])) + " in the table listing)";
      break;
    }
  }
  return "line " + std::to_string(line) + ": expected " + quotedAt(wanted, at) + which + ", found " +
         quotedAt(found, at);
}

// Where slot's word (its first byte) and separator begin in table's listing.
std::size_t wordAt(const std::vector<std::string>& table, std::int32_t slot) {
  std::size_t start = 0;
  for (std::int32_t s = 0; s < slot; ++s) start += table[static_cast<std::size_t>(s)].size() + kSeparator.size();
  return start;
}
std::size_t separatorAt(const std::vector<std::string>& table, std::int32_t slot) {
  return wordAt(table, slot) + table[static_cast<std::size_t>(slot)].size();
}

// The sessions a listing is checked in: a dense one, whose listings come to
// be compared whole once their words are many, with a long run of free
// slots left in it; and a large sparse one, whose listings are compared run
// by run.
struct Shape {
  std::string name;
  Stores stores;
  std::int32_t freeSlot;  // in the middle of the longest run of free slots at the last step
  std::int32_t deepWord;  // the last taken slot
};

Shape shapeOf(std::string name, Stores stores) {
  const std::vector<std::string>& table = stores.tables.back();
  std::int32_t freeSlot = 0, deepWord = 0, run = 0, longest = 0;
  for (std::int32_t slot = 0; slot < stores.M; ++slot) {
    if (!table[static_cast<std::size_t>(slot)].empty()) {
      deepWord = slot;
      run = 0;
    } else if (++run > longest) {
      longest = run;
      freeSlot = slot - run / 2;
    }
  }
  return {std::move(name), std::move(stores), freeSlot, deepWord};
}

const std::vector<Shape>& shapes() {
  static const std::vector<Shape> made = [] {
    std::vector<std::int32_t> dense;
    for (std::int32_t slot = 0; slot < 200; ++slot) dense.push_back((slot * 7) % 200);
    for (std::int32_t slot = 350; slot < 509; slot += 3) dense.push_back(slot);
    return std::vector<Shape>{shapeOf("dense", storesInto(509, dense)), shapeOf("sparse", storesInto(100003, {}, 3))};
  }();
  return made;
}

TEST(TranscriptReaderTest, AListingEditedAnywhereIsToldAtItsByteAndSlot) {
  // Each edit of the last listing line, and of the listing of the first and
  // of the second step, which are compared before any is kept whole.
  struct Edit {
    std::string name;
    std::function<std::string(const std::string& line, const Shape&, const std::vector<std::string>& table)> edit;
  };
  const Edit edits[] = {
      {"a bad byte deep in a run of free slots",
       [](std::string line, const Shape& shape, const std::vector<std::string>& table) {
         line[separatorAt(table, shape.freeSlot) + 1] = 'x';
         return line;
       }},
      {"a word's last byte changed deep in the line",
       [](std::string line, const Shape& shape, const std::vector<std::string>& table) {
         line[separatorAt(table, shape.deepWord) - 1] ^= 0x01;
         return line;
       }},
      {"a word that runs on over its separator",
       [](std::string line, const Shape& shape, const std::vector<std::string>& table) {
         line[separatorAt(table, shape.deepWord)] = 'x';
         return line;
       }},
      {"a word's separator missing",
       [](std::string line, const Shape& shape, const std::vector<std::string>& table) {
         return line.erase(separatorAt(table, shape.deepWord), 2);
       }},
      {"a free slot's separator missing",
       [](std::string line, const Shape& shape, const std::vector<std::string>& table) {
         return line.erase(separatorAt(table, shape.freeSlot), 2);
       }},
      {"a separator more after a word",
       [](std::string line, const Shape& shape, const std::vector<std::string>& table) {
         return line.insert(separatorAt(table, shape.deepWord) + 2, ", ");
       }},
      {"half a separator more",
       [](std::string line, const Shape& shape, const std::vector<std::string>& table) {
         return line.insert(separatorAt(table, shape.freeSlot), ",");
       }},
      {"a separator more at the end",
       [](std::string line, const Shape&, const std::vector<std::string>&) {
         return line.insert(line.size() - 1, ", ");
       }},
      {"the line ended early, in a run of free slots",
       [](std::string line, const Shape& shape, const std::vector<std::string>& table) {
         return line.substr(0, separatorAt(table, shape.freeSlot)) + "\n";
       }},
      {"the line ended early, inside a word",
       [](std::string line, const Shape& shape, const std::vector<std::string>& table) {
         return line.substr(0, wordAt(table, shape.deepWord) + 1) + "\n";
       }},
      {"the line without its last blank",
       [](std::string line, const Shape&, const std::vector<std::string>&) {
         return line.erase(line.size() - 2, 1);
       }},
  };
  for (const Shape& shape : shapes()) {
    const Stores& stores = shape.stores;
    const std::size_t last = stores.tables.size() - 1;
    for (const std::size_t step : {last, std::size_t{0}, std::size_t{1}}) {
      const std::vector<std::string>& table = stores.tables[step];
      const std::string line = listingOf(table);
      for (const Edit& e : edits) {
        // Slots free at the last step are free at the first; a word edited
        // must be there.
        if (e.name.find("word") != std::string::npos && table[static_cast<std::size_t>(shape.deepWord)].empty()) continue;
        SCOPED_TRACE(shape.name + ", step " + std::to_string(step) + ": " + e.name);
        std::string edited = stores.transcript;
        edited.replace(stores.listingAt[step], line.size(), e.edit(line, shape, table));
        EXPECT_EQ(messageFor(edited),
                  listingMessage(6 + 5 * step, table, std::string_view(edited).substr(stores.listingAt[step])));
      }
    }
  }
}

TEST(TranscriptReaderTest, SessionsOfDenseAndSparseListingsReadAndACutListingIsNoError) {
  for (const Shape& shape : shapes()) {
    SCOPED_TRACE(shape.name);
    const Stores& stores = shape.stores;
    const Session whole = read(stores.transcript);
    EXPECT_EQ(whole.ending, Ending::inputEnded);
    EXPECT_EQ(whole.steps.size(), stores.tables.size());
    // Cut in the last listing: in a run of free slots, in a word, before its line break.
    const std::vector<std::string>& table = stores.tables.back();
    const std::size_t at = stores.listingAt.back();
    for (const std::size_t length : {separatorAt(table, shape.freeSlot) + 1, wordAt(table, shape.deepWord) + 1,
                                     listingOf(table).size() - 1}) {
      const Session cut = read(stores.transcript.substr(0, at + length));
      EXPECT_EQ(cut.ending, Ending::cut);
      EXPECT_EQ(cut.steps.size(), stores.tables.size() - 1);
    }
  }
}

}  // namespace
