// Writes the page for a session: one self-contained HTML file with the page's
// own style and script inline, the session embedded as JSON data, and a
// Content-Security-Policy that lets nothing else run or load.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "session.h"

// Appends bytes to out as the inside of a JSON string: valid UTF-8 is kept
// as it is, a byte that is not part of valid UTF-8 becomes the lone surrogate
// \uDC80..\uDCFF (the page shows it as \xNN), control characters and the
// characters < > & are escaped, so the text can sit inside a <script> block.
void appendJsonString(std::string& out, std::string_view bytes);

// Appends the dialogue as the page data states it, for a reader of the
// program's output that is not given a session: a JSON object of the
// texts, collisionLimit and probeStep, written as writePage writes them.
void appendDialogue(std::string& out);

// Writes the page for session to output, which `name` names in a
// SystemError, and flushes it. Throws SystemError when writing fails.
// REQUIRES: output is open for writing in binary mode.
void writePage(const Session& session, std::FILE* output, const std::string& name);

// A session and the name of the transcript it came from, for a page of two.
struct NamedSession {
  const Session* session;
  std::string name;
};

// Writes one page for two sessions side by side: the first drawn as a page
// of its own is, the second beside it, one set of step controls for both.
// Throws SystemError, naming the output `name`, when writing fails.
void writeSideBySidePage(const NamedSession& first, const NamedSession& second, std::FILE* output,
                         const std::string& name);
