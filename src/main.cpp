// hashprobe: narrates, step by step, how key words go into a fixed-size hash
// table of strings with open addressing and probing in steps of 5.

#include "main.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <utility>
#include <string>
#include <string_view>

#include "console.h"
#include "dialogue_texts.h"
#include "exit_status.h"
#include "hash.h"
#include "key_table.h"
#include "probe.h"

namespace {

// The listing of a fresh table is at most freeLinePieces pieces, so that with
// the output before it and its line break it goes out in one write call.
static_assert(BlockLimits{}.freeLinePieces + 2 == kMostPiecesPerCall);

// Asks for the table size until a table is made; the status to end with
// when the input ends or fails first.
std::optional<int> makeTable(KeyTable& keys, std::int32_t& M) {
  for (;;) {
    put(texts::kSizePrompt);
    const InputStatus got = readInteger(M);
    if (got == InputStatus::end) {
      put(texts::kNoSize);
      flushOutput();
      return kFailed;
    }
    if (got == InputStatus::error) return kFailed;
    if (got == InputStatus::ok && M >= 1) {
      put(texts::kRange);
      putNumber(M - 1);
      endLine();
      // The table reports memory it cannot have by returning false (it asks
      // malloc, which the out-of-memory ending does not watch), and the size
      // is asked for again.
      if (keys.create(M)) return std::nullopt;
      put(texts::kNoMemory);
      putNumber(M);
      put(texts::kNoMemoryEnd);
    } else {
      put(texts::kBadSize);
    }
    flushOutput();
    if (discardLine() == InputStatus::error) return kFailed;
  }
}

// Walks the probe sequence from the taken home slot bucketId to the first
// slot that is free or holds myWord; nothing if the collision limit comes first.
std::optional<std::int32_t> probeForSlot(const KeyTable& keys, std::string_view myWord,
                                         std::int32_t bucketId, std::int32_t M) {
  put(texts::kCollision);
  putView(myWord);
  put(texts::kCollidesWith);
  putView(keys.word(bucketId));
  endLine();
  put(texts::kStartProbing);
  flushOutput();
  std::int32_t newBucketId = bucketId;
  std::int32_t collisions = 1;
  for (;;) {
    const std::string_view held = keys.word(newBucketId);
    if (held.empty() || held == myWord) return newBucketId;
    newBucketId = probeLocation(bucketId, probeLinear(collisions, M), M);
    put(texts::kLocation);
    putNumber(newBucketId);
    endLine();
    // The limit is met before the location just written is examined.
    if (++collisions == kCollisionLimit) return std::nullopt;
  }
}

void printKeys(const KeyTable& keys) {
  const std::vector<std::string_view>& pieces = keys.listing();
  putLine(pieces.data(), pieces.size());
}

void printLoadFactor(float bucketsUsed, std::int32_t M) {
  const float loadFactor = bucketsUsed / static_cast<float>(M);
  put(texts::kLoadFactor);
  putGeneral(loadFactor);
  endLine();
}

}  // namespace

int runDialogue() {
  put(texts::kBanner);
  KeyTable keys;
  std::int32_t M = 0;
  if (const std::optional<int> status = makeTable(keys, M)) return *status;

  float bucketsUsed = 0;
  ByteBuffer myWord;
  for (;;) {
    put(texts::kKeyPrompt);
    const InputStatus got = readWord(myWord);
    if (got == InputStatus::end) {
      put(texts::kInputEnded);  // so that a terminal's next prompt starts on a line of its own
      flushOutput();
      return kInputEnded;
    }
    if (got == InputStatus::error) return kFailed;

    const std::int32_t bucketId = myHash(myWord, M);
    put(texts::kHashed);
    putNumber(bucketId);
    endLine();

    std::int32_t slot = bucketId;
    if (keys.word(bucketId).empty()) {
      put(texts::kStoring);
    } else {
      const std::optional<std::int32_t> found = probeForSlot(keys, myWord, bucketId, M);
      if (!found) {
        put(texts::kAbort);
        putView(myWord);
        put(texts::kAbortEnd);
        flushOutput();
        return kAborted;
      }
      slot = *found;
      put(texts::kSucceeded);
    }
    putView(myWord);
    put(texts::kAtLocation);
    putNumber(slot);
    endLine();
    // A long word's bytes become the table's: it is kept once, where it was read.
    keys.store(slot, std::move(myWord));

    bucketsUsed += 1.0f;
    printKeys(keys);
    printLoadFactor(bucketsUsed, M);
  }
}

#ifndef HASHPROBE_NO_MAIN
namespace {

// Called when an allocation fails anywhere but in making the table: the
// output so far goes out, one line says why the program stops, and it ends
// with status 2. One path for every build, with exceptions or without (the
// WebAssembly C++ library has none), since the handler never returns.
[[noreturn]] void endOutOfMemory() {
  static bool ending = false;
  if (!ending) {
    ending = true;  // a failure while flushing comes back here: not twice
    flushWholeLines();
  }
  std::fputs("hashprobe: out of memory\n", stderr);
  std::_Exit(kFailed);
}

}  // namespace

int main() {
  std::set_new_handler(endOutOfMemory);
  return runDialogue();
}
#endif
