// Command lines from standard input, the prompt, and the end of the output.
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "shell/shell.h"

char szLine[256];
char szCommand[256];
int nXboardMode = 0;
int nInputEnded = 0;

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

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
  const char *p = szLine;
  while (*p && IsBlank(*p)) p++;
  if (!*p) return 0;  // empty, or blanks only: no command
  size_t length = strlen(szLine);
  LogPrint(length && szLine[length - 1] == '\n' ? "> Received %s" : "> Received %s\n", szLine);
  size_t n = 0;
  while (p[n] && !IsBlank(p[n]) && n < sizeof szCommand - 1) n++;
  memcpy(szCommand, p, n);
  szCommand[n] = 0;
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
  if (nXboardMode) return;
  printf("> ");
  fflush(stdout);
}
