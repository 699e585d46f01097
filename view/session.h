// A hashprobe session as the viewer knows it: what the reader gets out of a
// transcript and the page writer puts into a page. Only the words and the
// steps are kept; every listing, probe location and load factor follows
// from them by the dialogue's rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One key word read: its home slot and how many probe locations its walk
// wrote (0 for a word stored in its home slot, 999 for the abort).
struct Step {
  std::int32_t word;  // index into Session::words
  std::int32_t home;
  std::int32_t probes;
};

// A reply to the size prompt that did not make a table.
struct SizeRetry {
  enum Kind : std::uint8_t { badSize, noMemory } kind;
  std::int32_t size;  // the size asked for, for noMemory
};

// How the transcript ends.
enum class Ending {
  cut,          // the transcript stops in the middle of something
  noTableSize,  // the input ended before any table size
  inputEnded,   // the input ended at a key-word prompt
  aborted,      // the last step met the collision limit
};

// Replies to the size prompt kept for the page; the rest are only counted.
constexpr std::size_t kKeptRetries = 100;

struct Session {
  std::int32_t M = 0;  // 0 while no table size has been accepted
  // Replies to the size prompt before the table was made; only the first
  // kKeptRetries are kept, retryCount counts them all.
  std::vector<SizeRetry> retries;
  std::uint64_t retryCount = 0;
  std::vector<std::string> words;  // distinct words, in order of first appearance
  // The complete steps. When the ending is aborted, the last one is the abort.
  std::vector<Step> steps;
  Ending ending = Ending::cut;
  // For a cut transcript: whether the key-word prompt of the step after the
  // complete ones was reached (the cut is in step steps.size() + 1).
  bool cutInStep = false;
  std::uint64_t bytes = 0;  // size of the transcript
  std::uint64_t lines = 0;  // line breaks in it
};
