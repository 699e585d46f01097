// Standard input and output of the console, with the program's flush rules.
//
// Output collects in a buffer and leaves in one write per flush: every line
// end is a flush, and every read of input flushes first, so a prompt is out
// before the program waits. A write that fails ends the process with status
// 2 after one line on standard error, "hashprobe: write error: " and the
// system's reason; there is no one left to tell on standard output.
//
// Input is read in blocks and split as formatted stream extraction would:
// white space is the blank, \t, \n, \v, \f and \r; anything else is a byte of
// a word. Once the input has ended it stays ended. A read that fails writes
// "hashprobe: read error: " and the system's reason on standard error, and
// every read from then on reports the error.
//
// A word that goes on past a MiB, from a standard input that is a regular
// file, is taken from the file where it lies (input_map.h) rather than read
// into memory: the same bytes, at the cost of neither a copy nor fresh
// pages. Should the file lose them while the program holds them, it ends
// with status 2 after "hashprobe: read error: the input file shrank while it
// was read", and writes nothing more.
//
// Why not iostreams or stdio: a stream's end of file and its failure look
// alike to a caller, but here a read error must differ from the end of input;
// a stream writes a long line in as many pieces as its buffer has room for,
// but every flush point here must be one write(2) whatever its length; and a
// stream gives up on a non-blocking descriptor, which must be waited on.
//
// The bytes are the same on every system: on Windows the descriptors are
// switched to binary mode, so no line end is translated and no byte 0x1A
// ends the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "byte_buffer.h"

// Appends bytes to the pending output.
void put(std::string_view bytes);
// The same for bytes that stay where they are until the next flush, and
// hold no line break: a key word. A long one is not copied but goes out
// from where it lies, as a piece of the flush's write.
void putView(std::string_view bytes);
// Appends n in plain decimal, with a leading minus sign when negative.
void putNumber(std::int64_t n);
// Appends x as a stream's default format writes it: %g, 6 significant digits.
void putGeneral(double x);
// The same for a float, rounded to a float first: where arithmetic is done on
// the x87 (32-bit x86), a float quotient may be carried wider than a float
// until it is stored, and its 6th digit would differ from other systems'.
void putGeneral(float x);
// Appends a line break, then flushes.
void endLine();
// put(line), then endLine(); on POSIX a long line goes out without being copied.
void putLine(std::string_view line);
// The most pieces one write call hands to the system: IOV_MAX for writev(2)
// on Linux and the BSDs (Windows joins them anyway). The console asks the
// system for its own limit and takes at most this many.
constexpr std::size_t kMostPiecesPerCall = 1024;

// The pending output, then the pieces in order, then a line break, as one
// write: on POSIX a line made of many pieces goes out without being joined,
// in one writev(2) while they fit one call (as many as the system's
// IOV_MAX). A line of more pieces than that goes out in one write all the
// same where joining costs little: a line under 64 KiB is joined whole, and
// a longer one whose neighbouring short pieces, joined, bring it within one
// call for 16 KiB copied at most is written so. Else it goes out in as few
// calls as the kernel's limits on one call allow (IOV_MAX pieces, SSIZE_MAX
// bytes), in order with nothing between them. The length is summed in 64
// bits, so a line of more than 4 GiB is fine where size_t has 32.
// REQUIRES: the pieces stay where they are until the call returns.
void putLine(const std::string_view* pieces, std::size_t count);
// Writes whatever is pending, in one write.
void flushOutput();
// Writes what is pending through its last line break and drops the rest, so
// that output cut short still ends in whole lines: for running out of memory.
void flushWholeLines();

enum class InputStatus {
  ok,        // the item was read
  noNumber,  // the bytes there do not make a 32-bit decimal integer
  end,       // the input ended before the item began
  error,     // reading standard input failed
};

// Reads the next white-space-delimited word into word, with room for two
// bytes more: the key table ends a long word with its ", " where it lies.
// A long word's room is given back when the next word is read.
InputStatus readWord(ByteBuffer& word);
// Reads a decimal integer as formatted extraction does: leading white space
// is skipped, then an optional sign and digits are taken, and the next byte
// is left unread. A value outside the 32-bit range is noNumber.
InputStatus readInteger(std::int32_t& value);
// Skips input through the next line break, or to the end.
InputStatus discardLine();

// Talks to these descriptors from now on, with empty buffers; the program
// uses 0 and 1, a harness that runs the dialogue in-process its own.
void useDescriptors(int inputFd, int outputFd);
