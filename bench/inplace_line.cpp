// inplace_line < INPUT: hashprobe's dialogue written the plain way, for
// floor_ratio.py --peer to measure the key table against: the listing kept
// as one string, "w0, w1, ..., w(M-1), ", with each word inserted where it
// goes, and written from there with its line break in one writev(2). The
// rest is as plain: the input read whole, a string for every slot, each
// flush point one write(2). Finding where a slot's word goes takes a
// Fenwick tree of the words' lengths, so that what it pays beyond the
// floor is what keeping the line whole costs: moving its tail at every store.
//
// It writes hashprobe's transcript for an input that gives a size from 1 to
// 2147483647 (that a table of it fits memory here) and then words, and
// nothing else: a bad size, no size or a table out of memory are not its
// business. floor_ratio.py checks its output against hashprobe's first.
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue_texts.h"
#include "exit_status.h"
#include "hash.h"
#include "load_factor.h"

namespace {

// The bytes of pieces, in order, to standard output; at the end of the
// process on a failure.
void writeAll(std::vector<iovec> parts) {
  std::size_t next = 0;
  while (next < parts.size()) {
    const ssize_t written = ::writev(1, parts.data() + next, static_cast<int>(parts.size() - next));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) std::_Exit(2);
    for (auto left = static_cast<std::size_t>(written); left > 0;) {
      const std::size_t taken = std::min(left, parts[next].iov_len);
      parts[next].iov_base = static_cast<char*>(parts[next].iov_base) + taken;
      parts[next].iov_len -= taken;
      left -= taken;
      if (parts[next].iov_len == 0) ++next;
    }
  }
}

std::string pending;

void flush() {
  if (pending.empty()) return;
  writeAll({iovec{pending.data(), pending.size()}});
  pending.clear();
}

void putNumber(std::int64_t n) {
  char text[24];
  pending.append(text, std::to_chars(text, text + sizeof text, n).ptr);
}

void endLine() {
  pending += '\n';
  flush();
}

// Where each slot's word begins in the line: 2 * slot and the lengths of the
// words before it, summed from a Fenwick tree.
class Offsets {
 public:
  explicit Offsets(std::int32_t M) : sums_(static_cast<std::size_t>(M) + 1) {}
  std::uint64_t of(std::int32_t slot) const {
    std::uint64_t sum = texts::kSeparator.size() * static_cast<std::uint64_t>(slot);
    for (auto i = static_cast<std::size_t>(slot); i > 0; i &= i - 1) sum += sums_[i];
    return sum;
  }
  void add(std::int32_t slot, std::uint32_t length) {
    for (auto i = static_cast<std::size_t>(slot) + 1; i < sums_.size(); i += i & (~i + 1)) sums_[i] += length;
  }

 private:
  std::vector<std::uint64_t> sums_;
};

}  // namespace

int main() {
  std::string input;
  for (char block[1 << 16];;) {
    const ssize_t got = ::read(0, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    input.append(block, static_cast<std::size_t>(got));
  }
  std::size_t at = 0;
  auto nextWord = [&]() -> std::string_view {
    while (at < input.size() && isWhiteSpace(input[at])) ++at;
    const std::size_t start = at;
    while (at < input.size() && !isWhiteSpace(input[at])) ++at;
    return std::string_view(input).substr(start, at - start);
  };

  pending += texts::kBanner;
  pending += texts::kSizePrompt;
  flush();
  const std::string_view size = nextWord();
  std::int32_t M = 0;
  std::from_chars(size.data(), size.data() + size.size(), M);
  if (M < 1) return kFailed;
  pending += texts::kRange;
  putNumber(M - 1);
  endLine();

  std::string line;
  for (std::int32_t i = 0; i < M; ++i) line += texts::kSeparator;
  std::vector<std::string> slots(static_cast<std::size_t>(M));
  Offsets offsets(M);
  float bucketsUsed = 0;
  for (;;) {
    pending += texts::kKeyPrompt;
    flush();
    const std::string_view word = nextWord();
    if (word.empty()) {
      pending += texts::kInputEnded;
      flush();
      return kInputEnded;
    }
    const std::int32_t home = myHash(word, M);
    pending += texts::kHashed;
    putNumber(home);
    endLine();
    std::int32_t slot = home;
    if (slots[static_cast<std::size_t>(home)].empty()) {
      pending += texts::kStoring;
    } else {
      pending += texts::kCollision;
      pending += word;
      pending += texts::kCollidesWith;
      pending += slots[static_cast<std::size_t>(home)];
      endLine();
      pending += texts::kStartProbing;
      flush();
      for (std::int32_t collisions = 1;; ++collisions) {
        const std::string& held = slots[static_cast<std::size_t>(slot)];
        if (held.empty() || held == word) break;
        pending += texts::kProbe;
        putNumber(collisions);
        pending += texts::kProbeEnd;
        flush();
        slot = static_cast<std::int32_t>((home + collisions * std::int64_t{kProbeStep} % M) % M);
        pending += texts::kLocation;
        putNumber(slot);
        endLine();
        if (collisions + 1 == kCollisionLimit) {
          pending += texts::kAbort;
          pending += word;
          pending += texts::kAbortEnd;
          flush();
          return kAborted;
        }
      }
      pending += texts::kSucceeded;
    }
    pending += word;
    pending += texts::kAtLocation;
    putNumber(slot);
    endLine();
    std::string& held = slots[static_cast<std::size_t>(slot)];
    if (held.empty()) {
      held = word;
      line.insert(static_cast<std::size_t>(offsets.of(slot)), word);
      offsets.add(slot, static_cast<std::uint32_t>(word.size()));
    }
    bucketsUsed += 1.0f;
    writeAll({iovec{line.data(), line.size()}, iovec{const_cast<char*>("\n"), 1}});
    pending += texts::kLoadFactor;
    pending += std::string_view(generalText(loadFactor(bucketsUsed, M)));
    endLine();
  }
}
