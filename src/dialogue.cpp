// The dialogue: the size asked for and the table made, then each word read,
// hashed, stored or walked to its slot, and the table reported after every
// store, until the input ends or an insertion meets the collision limit.

#include "dialogue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "console.h"
#include "dialogue_texts.h"
#include "exit_status.h"
#include "hash.h"
#include "key_table.h"
#include "load_factor.h"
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
  put(texts::kLoadFactor);
  putGeneral(loadFactor(bucketsUsed, M));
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
