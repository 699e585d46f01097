#include "page_writer.h"

#include <cerrno>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdint>

#include "page_assets.h"
#include "view_errors.h"
#include "dialogue_texts.h"

namespace {

// Output gathered in a buffer and handed to the file in large pieces. The
// first failure ends the page: it is thrown as it happens.
class PageOutput {
 public:
  PageOutput(std::FILE* file, const std::string& name) : file_(file), name_(name) {
    buffer_.reserve(kFlushAt + 4096);
  }

  std::string& buffer() { return buffer_; }
  void put(std::string_view bytes) {
    buffer_ += bytes;
    flushIfFull();
  }
  void flushIfFull() {
    if (buffer_.size() >= kFlushAt) flush();
  }
  // Hands the rest to the file and flushes it.
  void finish() {
    flush();
    errno = 0;
    if (std::fflush(file_) != 0 || std::ferror(file_)) throw SystemError::fromErrno(name_);
  }

 private:
  static constexpr std::size_t kFlushAt = 1 << 16;

  void flush() {
    if (buffer_.empty()) return;
    errno = 0;
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
      throw SystemError::fromErrno(name_);
    }
    buffer_.clear();
  }

  std::FILE* file_;
  const std::string& name_;
  std::string buffer_;
};

void appendNumber(std::string& out, std::int64_t n) {
  char digits[24];
  const auto done = std::to_chars(digits, digits + sizeof digits, n);
  out.append(digits, done.ptr);
}

void appendEscape(std::string& out, unsigned code) {
  static const char kHex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 15];
}

// The length of the valid UTF-8 sequence at the start of bytes, or 0.
std::size_t utf8SequenceLength(std::string_view bytes) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = at(0);
  std::size_t length;
  unsigned low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  if (bytes.size() < length || at(1) < low || at(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (at(i) < 0x80 || at(i) > 0xBF) return 0;
  }
  return length;
}

void appendQuoted(std::string& out, std::string_view bytes) {
  out += '"';
  appendJsonString(out, bytes);
  out += '"';
}

// A word into the page in pieces of at most kPiece bytes, each put out as it
// is made, so a word of many megabytes never sits in the buffer whole. A
// piece ends before a byte that can start a character: the escapes do not
// depend on where the word is cut.
void putQuoted(PageOutput& page, std::string_view bytes) {
  constexpr std::size_t kPiece = 1 << 15;
  const auto continues = [&](std::size_t i) {
    return (static_cast<unsigned char>(bytes[i]) & 0xC0) == 0x80;
  };
  page.buffer() += '"';
  while (bytes.size() > kPiece) {
    std::size_t cut = kPiece;
    while (cut > kPiece - 3 && continues(cut)) --cut;
    if (continues(cut)) cut = kPiece;  // four in a row: no character spans the cut
    appendJsonString(page.buffer(), bytes.substr(0, cut));
    page.flushIfFull();
    bytes.remove_prefix(cut);
  }
  appendJsonString(page.buffer(), bytes);
  page.buffer() += '"';
  page.flushIfFull();
}

const char* endingName(Ending ending) {
  switch (ending) {
    case Ending::noTableSize: return "noTableSize";
    case Ending::inputEnded: return "inputEnded";
    case Ending::aborted: return "aborted";
    case Ending::cut: break;
  }
  return "cut";
}

// The fixed texts as a JSON object, so the page writes its transcript lines,
// and the browser page's worker reads the program's output, by the same
// source as the reader matches them.
void appendTexts(std::string& out) {
  const std::pair<const char*, std::string_view> named[] = {
      {"banner", texts::kBanner},         {"sizePrompt", texts::kSizePrompt},
      {"range", texts::kRange},           {"badSize", texts::kBadSize},
      {"noMemory", texts::kNoMemory},     {"noMemoryEnd", texts::kNoMemoryEnd},
      {"noSize", texts::kNoSize},         {"keyPrompt", texts::kKeyPrompt},
      {"inputEnded", texts::kInputEnded}, {"hashed", texts::kHashed},
      {"storing", texts::kStoring},       {"atLocation", texts::kAtLocation},
      {"collision", texts::kCollision},   {"collidesWith", texts::kCollidesWith},
      {"startProbing", texts::kStartProbing}, {"probe", texts::kProbe},
      {"probeEnd", texts::kProbeEnd},     {"location", texts::kLocation},
      {"succeeded", texts::kSucceeded},   {"abort", texts::kAbort},
      {"abortEnd", texts::kAbortEnd},     {"separator", texts::kSeparator},
      {"loadFactor", texts::kLoadFactor},
  };
  out += "{";
  bool first = true;
  for (const auto& [name, text] : named) {
    if (!first) out += ',';
    first = false;
    out += '"';
    out += name;
    out += "\":";
    appendQuoted(out, text);
  }
  out += "}";
}

// The rules' two numbers as members of a JSON object.
void appendRules(std::string& out) {
  out += "\"collisionLimit\":";
  appendNumber(out, kCollisionLimit);
  out += ",\"probeStep\":";
  appendNumber(out, kProbeStep);
}

// What a session on a page of two is told of the page: its name, the steps
// the controls go through and the top of the load-factor chart they share.
struct PageShare {
  std::string_view name;
  std::size_t steps;
  double loadTop;
};

// The load factor after the last store: stores / M.
double finalLoad(const Session& session) {
  if (session.M <= 0) return 0;
  const std::size_t stores = session.steps.size() - (session.ending == Ending::aborted ? 1 : 0);
  return static_cast<double>(stores) / session.M;
}

void writeData(const Session& session, PageOutput& page, const PageShare* share = nullptr) {
  std::string& out = page.buffer();
  out += "{\"M\":";
  appendNumber(out, session.M);
  if (share) {
    out += ",\"name\":";
    appendQuoted(out, share->name);
    out += ",\"pageSteps\":";
    appendNumber(out, static_cast<std::int64_t>(share->steps));
    char top[32];
    std::snprintf(top, sizeof top, "%.9g", share->loadTop);
    out += ",\"pageLoadTop\":";
    out += top;
  }
  out += ",\"ending\":\"";
  out += endingName(session.ending);
  out += "\",\"cutInStep\":";
  out += session.cutInStep ? "true" : "false";
  out += ",\"bytes\":";
  appendNumber(out, static_cast<std::int64_t>(session.bytes));
  out += ",\"lines\":";
  appendNumber(out, static_cast<std::int64_t>(session.lines));
  out += ',';
  appendRules(out);
  out += ",\"retryCount\":";
  appendNumber(out, static_cast<std::int64_t>(session.retryCount));
  out += ",\"retries\":[";
  for (std::size_t i = 0; i < session.retries.size(); ++i) {
    if (i) out += ',';
    appendNumber(out, session.retries[i].kind == SizeRetry::noMemory ? session.retries[i].size : 0);
  }
  out += "],\"texts\":";
  appendTexts(out);
  out += ",\"words\":[";
  for (std::size_t i = 0; i < session.words.size(); ++i) {
    if (i) out += ',';
    putQuoted(page, session.words[i]);
  }
  // Each step as three numbers: word, home slot, probe locations written.
  out += "],\"steps\":[";
  for (std::size_t i = 0; i < session.steps.size(); ++i) {
    const Step& step = session.steps[i];
    if (i) out += ',';
    appendNumber(out, step.word);
    out += ',';
    appendNumber(out, step.home);
    out += ',';
    appendNumber(out, step.probes);
    page.flushIfFull();
  }
  out += "]}";
}

// Splits the template at its markers and fills them in; second, when there
// is one, is the session shown beside the first.
void writeTemplate(const NamedSession& first, const NamedSession* second, PageOutput& page) {
  const Session& session = *first.session;
  PageShare shares[2];
  if (second) {
    const std::size_t steps = std::max(session.steps.size(), second->session->steps.size());
    const double top = std::max(finalLoad(session), finalLoad(*second->session));
    shares[0] = {first.name, steps, top};
    shares[1] = {second->name, steps, top};
  }
  std::string_view rest(reinterpret_cast<const char*>(page_assets::kHtml), page_assets::kHtmlSize);
  const std::string policy = std::string("default-src 'none'; script-src '") +
                             page_assets::kScriptHash + "'; style-src '" +
                             page_assets::kStyleHash +
                             "'; img-src 'none'; base-uri 'none'; form-action 'none'";
  for (;;) {
    const std::size_t marker = rest.find('@');
    const std::size_t close = marker == std::string_view::npos ? marker : rest.find('@', marker + 1);
    if (close == std::string_view::npos) {
      page.put(rest);
      return;
    }
    const std::string_view name = rest.substr(marker + 1, close - marker - 1);
    page.put(rest.substr(0, marker));
    if (name == "CSP") {
      page.put(policy);
    } else if (name == "STYLE") {
      page.put(std::string_view(reinterpret_cast<const char*>(page_assets::kCss), page_assets::kCssSize));
    } else if (name == "SCRIPT") {
      page.put(std::string_view(reinterpret_cast<const char*>(page_assets::kJs), page_assets::kJsSize));
    } else if (name == "DATA") {
      writeData(session, page, second ? &shares[0] : nullptr);
    } else if (name == "SECOND") {
      if (second) {
        page.put("<script type=\"application/json\" id=\"session-2\">");
        writeData(*second->session, page, &shares[1]);
        page.put("</script>");
      }
    } else {
      page.put(rest.substr(marker, close - marker + 1));  // not a marker: kept as written
    }
    rest = rest.substr(close + 1);
  }
}

}  // namespace

void appendJsonString(std::string& out, std::string_view bytes) {
  while (!bytes.empty()) {
    const unsigned char lead = static_cast<unsigned char>(bytes[0]);
    const std::size_t length = utf8SequenceLength(bytes);
    if (length == 0) {
      appendEscape(out, 0xDC00u + lead);
      bytes.remove_prefix(1);
      continue;
    }
    if (length == 1) {
      if (lead == '"' || lead == '\\') {
        out += '\\';
        out += static_cast<char>(lead);
      } else if (lead < 0x20 || lead == '<' || lead == '>' || lead == '&' || lead == 0x7F) {
        appendEscape(out, lead);
      } else {
        out += static_cast<char>(lead);
      }
    } else {
      out.append(bytes.substr(0, length));
    }
    bytes.remove_prefix(length);
  }
}

void appendDialogue(std::string& out) {
  out += "{\"texts\":";
  appendTexts(out);
  out += ',';
  appendRules(out);
  out += '}';
}

void writePage(const Session& session, std::FILE* output, const std::string& name) {
  PageOutput page(output, name);
  writeTemplate(NamedSession{&session, std::string()}, nullptr, page);
  page.finish();
}

void writeSideBySidePage(const NamedSession& first, const NamedSession& second, std::FILE* output,
                         const std::string& name) {
  PageOutput page(output, name);
  writeTemplate(first, &second, page);
  page.finish();
}
