// Reads a hashprobe transcript in one pass and checks it against the rules
// of the dialogue: every hash, probe location, listing and load factor is
// compared, as the bytes arrive, with what the table rebuilt from the stores
// says it must be. A listing is kept, to be compared in one piece, only
// while it costs no more than a few dozen bytes a word in it, so memory
// grows with the words and the steps, not with the size of the transcript.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "session.h"
#include "transcript_input.h"
#include "view_errors.h"

// Reads the whole transcript from input, which `name` names in a
// SystemError; totalBytes (0: not known) is for progress's calls.
// Throws TranscriptError for a transcript that breaks the rules and
// SystemError when reading fails. A transcript cut at any byte is no error.
// REQUIRES: input is open for reading in binary mode.
Session readTranscript(std::FILE* input, const std::string& name, std::uint64_t totalBytes = 0,
                       ProgressFunction progress = nullptr);
