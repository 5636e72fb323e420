// The bytes read from standard input but not yet handed out as lines: the
// part of the input layer that both platform files share. The platform file
// fills it (read(2), ReadFile, a reader thread); this cuts it into lines.
#pragma once

constexpr int LINE_NEEDS_MORE = -2;   // NextLine: the buffer must be filled first
// A NUL byte read is handed out as this character (ASCII SUB): a line is text
// up to its line feed, and a NUL inside it would end it early for every
// reader of the text. Like any other stray character it makes its word unknown.
constexpr char LINE_NUL_STAND_IN = '\x1a';

struct LineBuffer {
  char bytes[4096];
  int length = 0;
  int ended = 0;    // nothing more will come
  int failed = 0;   // the input failed for good

  int Room() const { return (int)sizeof bytes - length; }
  // A read now would not wait: a whole line, a full buffer, or nothing more to come.
  bool ReadWouldNotWait() const;
  bool HoldsLine() const;   // a whole line or a full buffer waits
  // The next line (at most size-1 characters, newline kept, NUL bytes as
  // LINE_NUL_STAND_IN) into buf: its length, 0 at the end of input, -1 when
  // the input failed, or LINE_NEEDS_MORE when only more input can complete it.
  int NextLine(char *buf, int size);
  void Clear() { length = 0; }

 private:
  int Take(char *buf, int count);   // hands out the first count bytes
};

// ---- Windows reads ----
// What one ReadFile of standard input means for the buffer. The decision is
// the Windows platform file's; it lives here, free of Windows headers, so
// that it is tested on every platform.
enum InputKind {
  INPUT_CONSOLE,  // a console: an empty read is no end
  INPUT_PIPE,     // a pipe PeekNamedPipe answers: 0 bytes is a zero-byte write; its end is an error
  INPUT_STREAM,   // anything else (a file, a device, a Unix pipe under Wine): 0 bytes is the end
};
enum ReadOutcome { READ_GOT_BYTES, READ_GOT_NOTHING, READ_AT_END, READ_FAILED };
// The Windows error numbers (winerror.h) that mean the other end has finished.
constexpr unsigned long WIN_ERROR_HANDLE_EOF = 38, WIN_ERROR_BROKEN_PIPE = 109, WIN_ERROR_NO_DATA = 232;
// ok and bytes as ReadFile gave them, error its GetLastError() when it failed.
ReadOutcome JudgeRead(bool ok, unsigned long bytes, unsigned long error, InputKind kind);
