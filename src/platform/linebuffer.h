// The bytes read from standard input but not yet handed out as lines: the
// part of the input layer that both platform files share. The platform file
// fills it (read(2), ReadFile, a reader thread); this cuts it into lines.
#pragma once

constexpr int LINE_NEEDS_MORE = -2;   // NextLine: the buffer must be filled first

struct LineBuffer {
  char bytes[4096];
  int length = 0;
  int ended = 0;    // nothing more will come
  int failed = 0;   // the input failed for good

  int Room() const { return (int)sizeof bytes - length; }
  // A read now would not wait: a whole line, a full buffer, or nothing more to come.
  bool ReadWouldNotWait() const;
  // The next line (at most size-1 characters, newline kept) into buf: its
  // length, 0 at the end of input, -1 when the input failed, or
  // LINE_NEEDS_MORE when only more input can complete it.
  int NextLine(char *buf, int size);
  void Clear() { length = 0; }

 private:
  int Take(char *buf, int count);   // hands out the first count bytes
};
