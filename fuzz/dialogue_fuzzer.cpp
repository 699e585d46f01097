// libFuzzer target: runs the whole dialogue on each input and checks what
// must hold of every transcript, reading it as a person would, line by line,
// against a table of plain strings kept beside it, with the program's texts
// and rules (dialogue_texts.h):
//
// - every listing line shows exactly the M slots, the words stored so far;
// - a store is reported at the slot that then holds that word: the home slot
//   if it was free, else the first slot of the walk that is free or equal;
// - each probe location is home + the step times the count, mod M, and the
//   abort comes after exactly one fewer locations than the collision limit;
// - the exit status is 0, 1 or 2 and matches how the transcript ends.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "dialogue_texts.h"
#include "dialogue.h"

namespace {

// Inputs that ask for tables above this size are skipped, so that each run
// stays quick: every digit run is read as a number, a size or not.
constexpr std::int64_t kLargestTable = 3000;

bool mentionsLargeNumber(const std::uint8_t* data, std::size_t size) {
  std::int64_t value = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] >= '0' && data[i] <= '9') {
      value = value * 10 + (data[i] - '0');
      if (value > kLargestTable) return true;
    } else {
      value = 0;
    }
  }
  return false;
}

[[noreturn]] void fail(const char* what, std::string_view rest) {
  std::fprintf(stderr, "transcript check failed: %s; at: %.*s\n", what,
               static_cast<int>(rest.size() < 200 ? rest.size() : 200), rest.data());
  std::abort();
}

void require(bool ok, const char* what, std::string_view rest) {
  if (!ok) fail(what, rest);
}

// Reads a transcript from the front.
struct Reader {
  std::string_view rest;

  bool take(std::string_view text) {
    if (rest.substr(0, text.size()) != text) return false;
    rest.remove_prefix(text.size());
    return true;
  }
  void expect(std::string_view text) { require(take(text), "expected text missing", rest); }
  std::int64_t number() {
    std::size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
    require(digits > 0 && digits < 12, "expected a number", rest);
    const std::int64_t value = std::stoll(std::string(rest.substr(0, digits)));
    rest.remove_prefix(digits);
    return value;
  }
  // A key word: everything up to the next blank.
  std::string_view word() {
    const std::size_t end = rest.find(' ');
    require(end != 0 && end != std::string_view::npos, "expected a word", rest);
    const std::string_view found = rest.substr(0, end);
    rest.remove_prefix(end);
    return found;
  }
};

void checkTranscript(std::string_view transcript, int status) {
  require(status == 0 || status == 1 || status == 2, "exit status", transcript);
  Reader in{transcript};
  in.expect(texts::kBanner);
  std::int64_t M = 0;
  for (;;) {
    in.expect(texts::kSizePrompt);
    if (in.take(texts::kNoSize)) {
      require(in.rest.empty() && status == 2, "the end after no size", in.rest);
      return;
    }
    if (in.take(texts::kBadSize)) continue;
    in.expect(texts::kRange);
    M = in.number() + 1;
    in.expect("\n");
    require(M >= 1 && M <= kLargestTable, "table size", in.rest);
    break;
  }

  std::vector<std::string> slots(static_cast<std::size_t>(M));
  std::int64_t stores = 0;
  for (;;) {
    in.expect(texts::kKeyPrompt);
    if (in.rest == texts::kInputEnded) {
      require(status == 0, "exit status at the end of input", in.rest);
      return;
    }
    in.expect(texts::kHashed);
    const std::int64_t home = in.number();
    in.expect("\n");
    require(home >= 0 && home < M, "home slot in range", in.rest);
    std::int64_t slot = home;
    std::string_view word;
    if (in.take(texts::kStoring)) {
      word = in.word();
      require(slots[home].empty(), "direct store into a free slot", in.rest);
    } else {
      in.expect(texts::kCollision);
      word = in.word();
      in.expect(texts::kCollidesWith);
      require(!slots[home].empty() && in.take(slots[home]), "collision names the word at home", in.rest);
      in.expect("\n");
      in.expect(texts::kStartProbing);
      std::int64_t collisions = 0;
      while (in.take(texts::kProbe)) {
        require(slots[slot] != word && !slots[slot].empty(), "a probe only after a taken slot", in.rest);
        require(in.number() == ++collisions, "collision count", in.rest);
        in.expect(texts::kProbeEnd);
        in.expect(texts::kLocation);
        slot = in.number();
        require(slot == (home + kProbeStep * collisions) % M, "probe location", in.rest);
        in.expect("\n");
      }
      if (in.take(texts::kAbort)) {
        require(collisions == kCollisionLimit - 1, "abort after one location fewer than the limit", in.rest);
        require(in.take(word) && in.take(texts::kAbortEnd) && in.rest.empty(), "abort text ends it", in.rest);
        require(status == 1, "exit status after the abort", in.rest);
        return;
      }
      require(slots[slot].empty() || slots[slot] == word, "walk stops at a free or equal slot", in.rest);
      in.expect(texts::kSucceeded);
      require(in.take(word), "the stored word", in.rest);
    }
    in.expect(texts::kAtLocation);
    require(in.number() == slot, "store location", in.rest);
    in.expect("\n");
    slots[slot] = std::string(word);

    std::string listing;
    for (const std::string& held : slots) (listing += held) += texts::kSeparator;
    listing += '\n';
    require(in.take(listing), "listing of every slot", in.rest);

    ++stores;
    char figure[32];
    std::snprintf(figure, sizeof figure, "%g\n",
                  static_cast<double>(static_cast<float>(stores) / static_cast<float>(M)));
    require(in.take(texts::kLoadFactor) && in.take(figure), "load factor", in.rest);
  }
}

std::string readAll(int fd) {
  std::string text(static_cast<std::size_t>(lseek(fd, 0, SEEK_END)), '\0');
  if (pread(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) std::abort();
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (mentionsLargeNumber(data, size)) return 0;
  const int input = memfd_create("input", 0);
  const int output = memfd_create("output", 0);
  if (input < 0 || output < 0 || write(input, data, size) != static_cast<ssize_t>(size)) std::abort();
  lseek(input, 0, SEEK_SET);
  useDescriptors(input, output);
  const int status = runDialogue();
  flushOutput();
  checkTranscript(readAll(output), status);
  close(input);
  close(output);
  return 0;
}
