// Command lines from standard input, the prompt, and the end of the output.
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "shell/shell.h"

char szLine[MAX_LINE_LENGTH + 1];
char szCommand[256];
int nLineTooLong = 0;
int nXboardMode = 0;
int nInputEnded = 0;

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The input layer hands a long line out in pieces: the rest of the line in
// szLine, from length on, until its line feed or the end of input. Past the
// limit the rest is read and dropped; true when all of it fitted.
bool ReadRestOfLine(size_t length) {
  bool fits = true;
  char dropped[4096];
  while (szLine[length - 1] != '\n') {
    const size_t room = sizeof szLine - length;
    char *into = fits && room > 1 ? szLine + length : dropped;
    const int got = ReadInputLine(into, fits && room > 1 ? (int)room : (int)sizeof dropped);
    if (got < 0) QuitEngine(-1);
    if (got == 0) break;  // the end of input ends the line too
    if (into == dropped) {
      fits = false;
      if (dropped[got - 1] == '\n') break;
    } else {
      length += (size_t)got;
    }
  }
  return fits;
}

}  // namespace

int ReadCommandLine(int wait) {
  if (!wait && !InputAvailable()) return 0;
  int got = ReadInputLine(szLine, sizeof szLine);
  if (got < 0) QuitEngine(-1);  // standard input can no longer be read
  if (got == 0) {
    // Waiting for a command that can never come: end as with quit.
    if (wait) QuitEngine(0);
    nInputEnded = 1;
    return -1;
  }
  nLineTooLong = !ReadRestOfLine((size_t)got);
  const char *p = szLine;
  while (*p && IsBlank(*p)) p++;
  if (!*p) return 0;  // empty, or blanks only: no command
  size_t n = 0;
  while (p[n] && !IsBlank(p[n]) && n < sizeof szCommand - 1) n++;
  memcpy(szCommand, p, n);
  szCommand[n] = 0;
  if (nLineTooLong) {
    LogPrint("> Received a line longer than %d characters, beginning %s\n", MAX_LINE_LENGTH, szCommand);
    szLine[0] = 0;
    return 1;
  }
  size_t length = strlen(szLine);
  LogPrint(length && szLine[length - 1] == '\n' ? "> Received %s" : "> Received %s\n", szLine);
  return 1;
}

void EndIfOutputLost() {
  // A failed write leaves the error flag on standard output: on a pipe whose
  // reader has gone (a broken pipe, SIGPIPE being ignored), and on any other
  // output that cannot take more.
  if (!ferror(stdout)) return;
  LogPrint("standard output can no longer be written: ending\n");
  QuitEngine(0);
}

void Prompt() {
  if (nXboardMode || StdinIsPipe()) return;
  printf("> ");
  fflush(stdout);
}
