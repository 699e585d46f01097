// Reads a hashprobe transcript in one pass and checks it against the rules
// of the dialogue: every hash, probe location, listing and load factor is
// compared, as the bytes arrive, with what the table rebuilt from the stores
// says it must be. Listings are never kept, so memory grows with the words
// and the steps, not with the size of the transcript.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

// One key word read: its home slot and how many probe locations its walk
// wrote (0 for a word stored in its home slot, 999 for the abort).
struct Step {
  std::int32_t word;    // index into Session::words
  std::int32_t home;
  std::int32_t probes;
};

// A reply to the size prompt that did not make a table.
struct SizeRetry {
  enum Kind : std::uint8_t { badSize, noMemory } kind;
  std::int32_t size;  // the size asked for, for noMemory
};

enum class Ending {
  cut,          // the transcript stops in the middle of something
  noTableSize,  // the input ended before any table size
  inputEnded,   // the input ended at a key-word prompt
  aborted,      // the last step met the collision limit
};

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

constexpr std::size_t kKeptRetries = 100;

// The transcript breaks the rules at line `line`: what was expected there
// and what was found, both quoted.
struct TranscriptError : std::runtime_error {
  TranscriptError(std::uint64_t line, const std::string& expected, const std::string& found);
  std::uint64_t line;
};

// The input could not be read; errno's value at the failure.
struct ReadFailure {
  int error;
};

// Progress of a long read, for a line on a terminal: bytes read so far and
// the total when it is known (0 otherwise).
using ProgressFunction = void (*)(std::uint64_t done, std::uint64_t total);

// Reads the whole transcript from input.
// Throws TranscriptError for a transcript that breaks the rules and
// ReadFailure when reading fails. A transcript cut at any byte is no error.
// REQUIRES: input is open for reading in binary mode.
Session readTranscript(std::FILE* input, std::uint64_t totalBytes = 0,
                       ProgressFunction progress = nullptr);
