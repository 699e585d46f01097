// The viewer's reader on small transcripts written out by hand: the session
// it gets from them, and the message for each kind of broken one.
#include "transcript_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// cat goes into slot 5 of 7, then comes again and is found there.
const std::string kStart =
    "Hash Table - Random Probing (Drovix Start)\n"
    "Enter an INTEGER SIZE for your hash table (ex M=10): "
    "Your hash function will create values from zero to 6\n";
const std::string kCatStored =
    "\nEnter a key word to insert: Your key word hashed to 5\n"
    "storing cat at location 5\n"
    ", , , , , cat, , \n"
    "Table load factor = 0.142857\n";
const std::string kCatFound =
    "\nEnter a key word to insert: Your key word hashed to 5\n"
    "COLLISION - cat collides with cat\n"
    ".... start probing \n"
    "Probe Succeeded: storing cat at location 5\n"
    ", , , , , cat, , \n"
    "Table load factor = 0.285714\n";
const std::string kInputEnded = "\nEnter a key word to insert: \n";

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

TEST(TranscriptReaderTest, SessionsComeOutWithTheirWordsStepsAndEnding) {
  struct Case {
    std::string name, transcript;
    std::int32_t M;
    Ending ending;
    std::size_t words, steps;
    std::uint64_t retries;
  };
  const Case cases[] = {
      {"two steps", kStart + kCatStored + kCatFound + kInputEnded, 7, Ending::inputEnded, 1, 2, 0},
      {"no table size",
       "Hash Table - Random Probing (Drovix Start)\nEnter an INTEGER SIZE for your hash table (ex M=10): "
       "\nNo table size given.\n",
       0, Ending::noTableSize, 0, 0, 0},
      {"a bad size, then a table too big, then 7",
       "Hash Table - Random Probing (Drovix Start)\nEnter an INTEGER SIZE for your hash table (ex M=10): "
       "The table size must be a whole number from 1 to 2147483647.\n"
       "Enter an INTEGER SIZE for your hash table (ex M=10): "
       "Your hash function will create values from zero to 2147483646\n"
       "Not enough memory for a table of size 2147483647.\n"
       "Enter an INTEGER SIZE for your hash table (ex M=10): "
       "Your hash function will create values from zero to 6\n" + kInputEnded,
       7, Ending::inputEnded, 0, 0, 2},
      {"cut inside a step", kStart + kCatStored + kCatFound.substr(0, 40), 7, Ending::cut, 1, 1, 0},
      {"cut in the no-memory line",
       kStart.substr(0, kStart.size() - 2) + "2147483646\nNot enough mem", 0, Ending::cut, 0, 0, 0},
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
  const Session twice = read(kStart + kCatStored + kCatFound + kInputEnded);
  ASSERT_EQ(twice.steps.size(), 2u);
  EXPECT_EQ(twice.words[0], "cat");
  EXPECT_EQ(twice.steps[1].word, 0);
  EXPECT_EQ(twice.steps[1].home, 5);
  EXPECT_EQ(twice.steps[1].probes, 0);
}

TEST(TranscriptReaderTest, ATranscriptCutAtAnyByteReads) {
  const std::string whole = kStart + kCatStored + kCatFound + kInputEnded;
  for (std::size_t length = 1; length < whole.size(); ++length) {
    EXPECT_EQ(messageFor(whole.substr(0, length)), "") << "cut after " << length << " bytes";
    EXPECT_EQ(read(whole.substr(0, length)).ending, Ending::cut);
  }
}

TEST(TranscriptReaderTest, EachKindOfBreakIsToldAtItsLine) {
  // Each case edits the transcript of the two steps: from what to what.
  struct Case {
    std::string from, to, message;
  };
  const std::string whole = kStart + kCatStored + kCatFound + kInputEnded;
  const Case cases[] = {
      {whole, "",
       "line 1: expected \"Hash Table - Random Probing (Drovix Start)\\n\", found an empty input"},
      {"(Drovix Start)", "(Drovix start)",
       "line 1: expected \"Hash Table - Random Probing (Drovix Start)\\n\", "
       "found \"Hash Table - Random Probing (Drovix start)\\n\""},
      {"zero to 6", "zero to 06",
       "line 2: expected the largest slot number, 0 to 2147483646, found \"...te values from zero to 06\\n\""},
      {"Your hash function will", "Your hash functions will",
       "line 2: expected \"Enter an INTEGER SIZE for your hash table (ex M=10): Your hash function will "
       "create values from zero to N\" or \"The table size must be a whole number from 1 to 2147483647.\\n\", "
       "found \"...=10): Your hash functions will create values from zero to 6\\n\""},
      // The hash line and the word disagree: the one the rest of the line backs is kept.
      {"hashed to 5\nstoring", "hashed to 4\nstoring",
       "line 4: expected \"Your key word hashed to 5\" (the hash of \"cat\" in 7 slots), "
       "found \"Your key word hashed to 4\""},
      {"storing cat at", "storing cbt at",
       "line 5: expected a key word that hashes to 5 in 7 slots, found \"storing cbt\", which hashes to 2"},
      {"storing cat at location 5\n, , , , , cat, , \nTable load factor = 0.142857",
       "COLLISION - cat collides with dog\n, , , , , cat, , \nTable load factor = 0.142857",
       "line 5: expected \"storing cat at location 5\" (slot 5 is free), found \"COLLISION - cat...\""},
      {"COLLISION - cat collides with cat\n.... start probing \nProbe Succeeded: ",
       "",
       "line 10: expected \"COLLISION - cat collides with cat\" (slot 5 is taken), found \"storing cat...\""},
      {", , , , , cat, , \nTable load factor = 0.142857", ", , , , cat, , , \nTable load factor = 0.142857",
       "line 6: expected \", , , , , cat, , \\n\" (slot 4 empty in the table listing), "
       "found \", , , , cat, , , \\n\""},
      {"0.142857", "0.142858",
       "line 7: expected \"Table load factor = 0.142857\\n\", found \"Table load factor = 0.142858\\n\""},
      {kInputEnded, kInputEnded + "x", "line 17: expected the end of the transcript, found \"x\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    std::string edited = whole;
    const std::size_t at = edited.find(c.from);
    ASSERT_NE(at, std::string::npos);
    edited.replace(at, c.from.size(), c.to);
    EXPECT_EQ(messageFor(edited), c.message);
  }
}

}  // namespace
