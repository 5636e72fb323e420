/*
 * Cuts buffered input into lines: the platform code appends bytes, sets the end flags and calls
 * NextLine again after LINE_NEEDS_MORE, while JudgeRead separately classifies one Windows read.
 */
#include "platform/linebuffer.h"

#include <cstring>

bool LineBuffer::HoldsLine() const {
  return (length > 0 && memchr(bytes, '\n', (size_t)length) != nullptr) || length >= (int)sizeof bytes - 1;
}

bool LineBuffer::ReadWouldNotWait() const { return HoldsLine() || ended || failed; }

// NextLine keeps count at most size - 1, which leaves room for the terminator; the unread tail
// moves to the front, so bytes + length stays the place to append.
int LineBuffer::Take(char *buf, int count) {
  for (int i = 0; i < count; i++) buf[i] = bytes[i] ? bytes[i] : LINE_NUL_STAND_IN;
  buf[count] = 0;
  length -= count;
  memmove(bytes, bytes + count, (size_t)length);
  return count;
}

int LineBuffer::NextLine(char *buf, int size) {
  if (size < 2) return -1;
  int limit = size - 1;
  int scan = length < limit ? length : limit;
  const char *nl = (const char *)memchr(bytes, '\n', (size_t)scan);
  if (nl) return Take(buf, (int)(nl - bytes) + 1);
  // An overlong line comes out in parts: with size 256, 255 bytes now and the rest on later calls.
  if (length >= limit) return Take(buf, limit);
  if (length == (int)sizeof bytes) return Take(buf, length);
  if (ended || failed) {
    // A last line without its line feed still counts as a line.
    if (length > 0) return Take(buf, length);
    buf[0] = 0;
    return failed ? -1 : 0;
  }
  return LINE_NEEDS_MORE;
}

ReadOutcome JudgeRead(bool ok, unsigned long bytes, unsigned long error, InputKind kind) {
  if (!ok) {
    bool finished = error == WIN_ERROR_BROKEN_PIPE || error == WIN_ERROR_HANDLE_EOF || error == WIN_ERROR_NO_DATA;
    return finished ? READ_AT_END : READ_FAILED;
  }
  // A stream that gave bytes ends only at a later, empty read.
  if (bytes > 0) return READ_GOT_BYTES;
  return kind == INPUT_STREAM ? READ_AT_END : READ_GOT_NOTHING;
}
