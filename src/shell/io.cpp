// Command lines from standard input and the prompt.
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

void Prompt() {
  if (nXboardMode) return;
  printf("> ");
  fflush(stdout);
}
