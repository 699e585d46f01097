#include "console.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console_capture.h"
#include "input_map.h"
#include "load_factor.h"

namespace {

struct IntegerCase {
  std::string input;
  InputStatus status;
  std::int32_t value;  // when status is ok
  std::string rest;    // the input left unread after the attempt
};

const IntegerCase kIntegerCases[] = {
    {"10\n", InputStatus::ok, 10, "\n"},
    {" \t\n\v\f\r7 cat", InputStatus::ok, 7, " cat"},
    {"+42x", InputStatus::ok, 42, "x"},
    {"-5\n", InputStatus::ok, -5, "\n"},
    {"0007", InputStatus::ok, 7, ""},
    {"2147483647\n", InputStatus::ok, 2147483647, "\n"},
    {"-2147483648\n", InputStatus::ok, -2147483647 - 1, "\n"},
    {"0x1F", InputStatus::ok, 0, "x1F"},
    {"12.5", InputStatus::ok, 12, ".5"},
    // Out of range: every digit is taken all the same.
    {"2147483648 z", InputStatus::noNumber, 0, " z"},
    {"-2147483649 z", InputStatus::noNumber, 0, " z"},
    {"99999999999999999999999\n", InputStatus::noNumber, 0, "\n"},
    {"cat\n", InputStatus::noNumber, 0, "cat\n"},
    {"+\n", InputStatus::noNumber, 0, "\n"},
    {"- 5", InputStatus::noNumber, 0, " 5"},
    {std::string("\0" "5", 2), InputStatus::noNumber, 0, std::string("\0" "5", 2)},
    {"", InputStatus::end, 0, ""},
    {" \n\t ", InputStatus::end, 0, ""},
};

// What is left of the input, read as words and white space alike.
std::string restOfInput() {
  std::string rest;
  ByteBuffer word;
  while (readWord(word) == InputStatus::ok) (rest += std::string_view(word)) += "|";
  return rest;
}

std::string wordsOf(const std::string& text) {
  ConsoleCapture capture(text);
  return restOfInput();
}

TEST(ReadIntegerTest, ExtractsAsFormattedInputDoes) {
  for (const IntegerCase& c : kIntegerCases) {
    ConsoleCapture capture(c.input);
    std::int32_t value = 0;
    EXPECT_EQ(readInteger(value), c.status) << c.input;
    if (c.status == InputStatus::ok) {
      EXPECT_EQ(value, c.value) << c.input;
    }
    const std::string rest = restOfInput();
    EXPECT_EQ(rest, wordsOf(c.rest)) << c.input;
  }
}

TEST(ReadWordTest, SplitsOnTheSixWhiteSpaceBytesOnly) {
  EXPECT_EQ(wordsOf("cat act\ttac\nx\vy\fz\rw"), "cat|act|tac|x|y|z|w|");
  EXPECT_EQ(wordsOf("  lead and trail  \n\n"), "lead|and|trail|");
  // NUL, other control bytes and high bytes are all parts of words.
  EXPECT_EQ(wordsOf(std::string("a\0b \x01\x1b\x7f \xe9\xff", 10)), std::string("a\0b|\x01\x1b\x7f|\xe9\xff|", 11));
  EXPECT_EQ(wordsOf(""), "");
}

TEST(ReadWordTest, WordsRunAcrossInputBlocks) {
  const std::string longWord(200000, 'q');
  const std::string input = "a " + longWord + " " + std::string(65535, ' ') + "b";
  EXPECT_EQ(wordsOf(input), "a|" + longWord + "|b|");
}

// The words of text as formatted extraction splits it, the test's own way.
std::vector<std::string> splitWords(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (const char byte : text + " ") {
    if (std::strchr(" \t\n\v\f\r", byte) != nullptr && byte != '\0') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += byte;
    }
  }
  return words;
}

// Whether bytes lie in a mapping of the capture's input file.
bool inInputMapping(const char* bytes) {
  FILE* maps = std::fopen("/proc/self/maps", "r");
  if (maps == nullptr) return false;
  bool found = false;
  unsigned long begin = 0;
  unsigned long end = 0;
  char line[512];
  while (!found && std::fgets(line, sizeof line, maps) != nullptr) {
    const auto at = reinterpret_cast<unsigned long>(bytes);
    found = std::sscanf(line, "%lx-%lx", &begin, &end) == 2 && begin <= at && at < end &&
            std::strstr(line, "memfd:input") != nullptr;
  }
  std::fclose(maps);
  return found;
}

TEST(ReadWordTest, LongWordsFromAFileAreTakenWhereTheyLie) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t mib = std::size_t{1} << 20;
  const std::string two(2 * mib, 'w');
  struct Case {
    const char* name;
    std::string input;
    off_t readBefore;  // bytes of the file that another read before the console
  };
  const Case cases[] = {
      {"between short words", "a " + std::string(mib + 70000, 'x') + " b\n", 0},
      {"to the end, which is a page's end", two, 0},
      {"from a byte past a page's start to a page's end", "7\n" + two.substr(2), 0},
      {"two in a row, the second to an odd end", std::string(2 * mib, 'p') + "\t" + std::string(2 * mib + 3, 'q'), 0},
      {"ending where a page ends, words after it", std::string(page * (2 * mib / page), 'e') + "\n\r c d", 0},
      {"after what another read", "skipped " + std::string(mib + 70000, 'k') + " z", 8},
      {"all bytes but white space", std::string("\0\x01\xff", 3) + std::string(2 * mib, '\x80') + " .", 0},
  };
  for (const Case& c : cases) {
    ConsoleCapture capture(c.input);
    lseek(capture.inputFd(), c.readBefore, SEEK_SET);
    const std::vector<std::string> want = splitWords(c.input.substr(static_cast<std::size_t>(c.readBefore)));
    std::vector<std::string> got;
    bool anyMapped = false;
    ByteBuffer word;
    while (readWord(word) == InputStatus::ok) {
      got.emplace_back(word);
      if (word.size() >= mib) {
        anyMapped = anyMapped || inInputMapping(word.data());
        // The key table ends it with its ", " where it lies.
        word.append(", ");
        EXPECT_EQ(std::string_view(word).substr(word.size() - 3), got.back().substr(got.back().size() - 1) + ", ")
            << c.name;
      }
    }
    EXPECT_EQ(got, want) << c.name;
    EXPECT_TRUE(anyMapped) << c.name;
    EXPECT_FALSE(input_map::shrank()) << c.name << ": a byte past the mapping was touched";
  }
}

// A mapped word's file that loses its bytes while the word is held ends the
// program with one line, not a bus error, and nothing of the lost bytes goes
// out: whether the program touches them, or the system does to write them.
TEST(ReadWordDeathTest, AFileThatShrinksUnderAMappedWordEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const bool touched : {true, false}) {
    EXPECT_EXIT(
        {
          ConsoleCapture capture("cat " + std::string(std::size_t{3} << 20, 'w') + " dog");
          ByteBuffer word;
          readWord(word);
          readWord(word);
          if (ftruncate(capture.inputFd(), 4096) != 0) std::_Exit(3);
          if (touched && word.data()[word.size() - 1] != '\0') std::_Exit(4);
          put("storing ");
          putView(word);
          endLine();
          std::_Exit(5);
        },
        ::testing::ExitedWithCode(2), "^hashprobe: read error: the input file shrank while it was read\n$")
        << (touched ? "touched" : "written");
  }
}

TEST(ReadWordTest, EndOfInputStaysEnded) {
  ConsoleCapture capture("last");
  ByteBuffer word;
  EXPECT_EQ(readWord(word), InputStatus::ok);
  EXPECT_EQ(std::string_view(word), "last");
  EXPECT_EQ(readWord(word), InputStatus::end);
  EXPECT_EQ(readWord(word), InputStatus::end);
}

TEST(ReadWordTest, UnreadableInputIsAnErrorToldOnce) {
  ConsoleCapture capture;
  FILE* directory = std::fopen("/", "r");
  ASSERT_NE(directory, nullptr);
  useDescriptors(fileno(directory), 1);
  // Standard error goes to a memory file while the reads fail.
  const int errors = memfd_create("errors", 0);
  const int savedError = dup(2);
  dup2(errors, 2);
  ByteBuffer word;
  const InputStatus wordStatus = readWord(word);
  std::int32_t value = 0;
  const InputStatus integerStatus = readInteger(value);
  const InputStatus lineStatus = discardLine();
  dup2(savedError, 2);
  close(savedError);
  std::string told(static_cast<std::size_t>(lseek(errors, 0, SEEK_END)), '\0');
  [[maybe_unused]] ssize_t n = pread(errors, told.data(), told.size(), 0);
  close(errors);
  std::fclose(directory);

  EXPECT_EQ(wordStatus, InputStatus::error);
  EXPECT_EQ(integerStatus, InputStatus::error);
  EXPECT_EQ(lineStatus, InputStatus::error);
  EXPECT_EQ(told, std::string("hashprobe: read error: ") + std::strerror(EISDIR) + "\n");
}

TEST(DiscardLineTest, SkipsThroughTheLineBreak) {
  {
    ConsoleCapture capture("rest of line\nnext line");
    EXPECT_EQ(discardLine(), InputStatus::ok);
    EXPECT_EQ(restOfInput(), "next|line|");
  }
  {
    ConsoleCapture capture(std::string(70000, 'x') + "\ny");
    EXPECT_EQ(discardLine(), InputStatus::ok);
    EXPECT_EQ(restOfInput(), "y|");
  }
  {
    ConsoleCapture capture("no line break");
    EXPECT_EQ(discardLine(), InputStatus::end);
  }
}

TEST(OutputTest, OnlyLineEndsAndReadsFlush) {
  ConsoleCapture capture("word");
  put("banner\n");
  putNumber(-2147483648LL);
  put(" ");
  putNumber(0);
  EXPECT_EQ(capture.written(), "");
  endLine();
  EXPECT_EQ(capture.written(), "banner\n-2147483648 0\n");
  put("prompt: ");
  ByteBuffer word;
  readWord(word);
  EXPECT_EQ(capture.written(), "banner\n-2147483648 0\nprompt: ");
}

TEST(OutputTest, LongLinesGoOutWhole) {
  ConsoleCapture capture;
  const std::string line(100000, 'L');
  put("head ");
  putLine(line);
  putLine("tail");
  EXPECT_EQ(capture.written(), "head " + line + "\ntail\n");
}

TEST(OutputTest, LinesOfPiecesGoOutWholeAndInOrder) {
  // More pieces than one writev(2) may carry, short ones and long ones.
  std::vector<std::string> texts;
  for (int i = 0; i < 3000; ++i) texts.push_back(std::string(i % 7 == 0 ? 5000 : 3, static_cast<char>('a' + i % 26)));
  std::vector<std::string_view> pieces(texts.begin(), texts.end());
  std::string joined;
  for (const std::string& text : texts) joined += text;
  const std::string_view small[] = {"x, ", "", "y, "};

  ConsoleCapture capture;
  put("head ");
  putLine(pieces.data(), pieces.size());
  putLine(small, 3);
  putLine(nullptr, 0);
  EXPECT_EQ(capture.written(), "head " + joined + "\nx, y, \n\n");
}

TEST(OutputTest, LongWordsGoOutInTheirLinesInOneWrite) {
  const std::string word(100000, 'w');
  const std::string other(5000, 'o');
  ConsoleCapture capture;
  put("COLLISION - ");
  putView(word);
  put(" collides with ");
  putView(other);
  endLine();
  put("storing ");
  putView("cat");
  put(" at location 3");
  endLine();
  EXPECT_EQ(capture.written(), "COLLISION - " + word + " collides with " + other + "\nstoring cat at location 3\n");
}

TEST(OutputTest, OutputCutShortEndsInWholeLines) {
  // What is pending when the program must stop at once: the lines that
  // ended go out, the one that had not is dropped, long words and all.
  const std::string word(10000, 'w');
  struct Case {
    std::vector<std::string> parts;  // put in turn; "@" is putView(word)
    std::string written;
  };
  const Case cases[] = {
      {{"storing ", "@"}, ""},
      {{"storing ", "@", " at location 3"}, ""},
      {{"one\ntwo\n", "storing ", "@"}, "one\ntwo\n"},
      {{"\n*** Abort infinite loop.  \nKey ", "@", " not saved ***"}, "\n*** Abort infinite loop.  \n"},
      {{"COLLISION - ", "@", " collides with x\n", "@"}, "COLLISION - " + word + " collides with x\n"},
      {{"line\n"}, "line\n"},
      {{}, ""},
  };
  for (const Case& c : cases) {
    ConsoleCapture capture;
    for (const std::string& part : c.parts) part == "@" ? putView(word) : put(part);
    flushWholeLines();
    EXPECT_EQ(capture.written(), c.written) << c.parts.size() << " parts";
    flushOutput();
    EXPECT_EQ(capture.written(), c.written) << "what was dropped stays dropped";
  }
}

// The messages of a sequenced-packet socket the console writes to: one for
// each write(2) or writev(2) it makes.
class WriteCounter {
 public:
  WriteCounter() {
    socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends_);
    const int room = 1 << 20;
    setsockopt(ends_[0], SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
    setsockopt(ends_[1], SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
    useDescriptors(0, ends_[0]);
  }
  ~WriteCounter() {
    useDescriptors(0, 1);
    close(ends_[0]);
    close(ends_[1]);
  }
  WriteCounter(const WriteCounter&) = delete;
  WriteCounter& operator=(const WriteCounter&) = delete;

  std::vector<std::string> writes() {
    std::vector<std::string> got;
    std::string buffer(1 << 20, '\0');
    for (;;) {
      const ssize_t n = recv(ends_[1], buffer.data(), buffer.size(), MSG_DONTWAIT);
      if (n <= 0) return got;
      got.emplace_back(buffer.data(), static_cast<std::size_t>(n));
    }
  }

 private:
  int ends_[2] = {-1, -1};
};

// "head ", then a line of count pieces of bytes each, written through a
// WriteCounter: the writes it took, and whether they are the line in order.
std::vector<std::string> writesOfLine(std::size_t count, std::size_t bytes, bool& inOrder) {
  std::vector<std::string> texts;
  std::string line = "head ";
  for (std::size_t i = 0; i < count; ++i) {
    texts.emplace_back(bytes, static_cast<char>('a' + i % 26));
    line += texts.back();
  }
  line += "\n";
  const std::vector<std::string_view> pieces(texts.begin(), texts.end());
  WriteCounter counter;
  put("head ");
  putLine(pieces.data(), pieces.size());
  const std::vector<std::string> writes = counter.writes();
  std::string joined;
  for (const std::string& w : writes) joined += w;
  inOrder = joined == line;
  return writes;
}

TEST(OutputTest, ALineGoesOutInAsFewWritesAsTheKernelAllows) {
  // A short line of more pieces than one writev(2) takes is
  // joined into one write; a line of them that fits one writev is one, and
  // so is one that a few short neighbours joined make fit (the pending
  // output and the line break with the first and last piece); a longer one
  // takes a call for each 1024 pieces, the pending output first, its line
  // break last, in order.
  struct Case {
    std::size_t pieces, bytes, writes;
  };
  for (const Case& c : {Case{1500, 3, 1}, Case{1000, 30, 1}, Case{1022, 30, 1}, Case{1023, 100, 1},
                        Case{3000, 30, 3}, Case{1, 200000, 1}}) {
    bool inOrder = false;
    EXPECT_EQ(writesOfLine(c.pieces, c.bytes, inOrder).size(), c.writes) << c.pieces << " pieces of " << c.bytes;
    EXPECT_TRUE(inOrder) << c.pieces << " pieces of " << c.bytes;
  }
}

TEST(OutputTest, ALineOfAsManyPiecesAsOneCallTakesIsOneWrite) {
  // As many pieces as the system's writev(2) takes, with the pending output
  // before them and the line break after, are one write; so are a few more,
  // joined with their neighbours for a few KiB; past 16 KiB of joining the
  // line is two calls. The lines are longer than the 64 KiB joined whole.
  const long limit = sysconf(_SC_IOV_MAX);
  const std::size_t most = limit > 0 ? std::min<std::size_t>(static_cast<std::size_t>(limit), kMostPiecesPerCall)
                                     : kMostPiecesPerCall;
  struct Case {
    std::size_t pieces, bytes, writes;
  };
  for (const Case& c : {Case{most - 2, 300, 1}, Case{most, 300, 1}, Case{most + 20, 300, 1},
                        Case{most + 100, 300, 2}, Case{most + 150, 70, 1}}) {
    bool inOrder = false;
    EXPECT_EQ(writesOfLine(c.pieces, c.bytes, inOrder).size(), c.writes) << c.pieces << " pieces of " << c.bytes;
    EXPECT_TRUE(inOrder) << c.pieces << " pieces of " << c.bytes;
  }
}

TEST(OutputTest, AFloatIsRoundedToAFloatBeforeItIsWritten) {
  // Quotients whose 6th digit a value carried wider than a float (the x87's
  // way) would change: 27 / 29 is 0.93103448... exactly, 0.93103450... as a
  // float. Volatile, so that they are worked out as the program does, at
  // run time.
  struct Case {
    float used, M;
    const char* written;
  };
  const Case cases[] = {{27, 29, "0.931035\n"}, {201, 97, "2.07217\n"}, {284, 97, "2.92783\n"}};
  for (const Case& c : cases) {
    ConsoleCapture capture;
    volatile float used = c.used, M = c.M;
    putGeneral(used / M);
    endLine();
    EXPECT_EQ(capture.written(), c.written) << c.used << " / " << c.M;
  }
}

TEST(LoadFactorTest, IsAFloatQuotientWrittenInSixDigits) {
  // Stores and M volatile, so that the quotient is worked out at run time.
  struct Case {
    float stores;
    std::int32_t M;
    const char* written;
  };
  const Case cases[] = {{1, 10, "0.1"},         {3, 10, "0.3"},     {1, 3, "0.333333"},
                        {2, 1, "2"},            {3, 2, "1.5"},      {1, 202, "0.00495049"},
                        {27, 29, "0.931035"},   {1, 20000, "5e-05"}, {16777216, 1, "1.67772e+07"},
                        {1, 2147483647, "4.65661e-10"},
                        // M as the float it rounds to, the quotient of the two floats:
                        // an exact M or a quotient kept wider would give 5.96043e-08,
                        // 1.19209e-07, 5.96036e-08 and 9.25312e-10.
                        {1, 16777327, "5.96042e-08"}, {2, 16777327, "1.19208e-07"},
                        {1, 16777497, "5.96037e-08"}, {1, 1080715966, "9.25313e-10"}};
  for (const Case& c : cases) {
    volatile float stores = c.stores;
    volatile std::int32_t M = c.M;
    EXPECT_EQ(std::string_view(generalText(loadFactor(stores, M))), c.written) << c.stores << " / " << c.M;
  }
}

TEST(OutputTest, GeneralFormatMatchesPrintf) {
  // The load factors of the dialogue: float quotients, widened.
  std::vector<double> values = {0.0, 1.0, 1.5, 0.1, 1e-5, 5e-5, 123456.0, 1234567.0, 1e6, 999999.5};
  for (int used = 1; used <= 3000; used += 7) {
    for (int M : {1, 3, 7, 10, 29, 202, 20000, 1000003, 2147483647}) {
      values.push_back(static_cast<float>(used) / static_cast<float>(M));
    }
  }
  ConsoleCapture capture;
  std::string expected;
  for (double x : values) {
    putGeneral(x);
    endLine();
    char text[64];
    std::snprintf(text, sizeof text, "%g\n", x);
    expected += text;
  }
  EXPECT_EQ(capture.written(), expected);
}

}  // namespace
