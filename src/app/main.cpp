// Program entry: the start-up sequence, run on a thread with a 16 MB stack
// because move lists and principal variations live in the search's frames.
// The first command line chooses the protocol front end for good.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "book/book.h"
#include "book/polyglot.h"
#include "memory/hash.h"
#include "platform/datafiles.h"
#include "platform/platform.h"
#include "search/search.h"
#include "shell/shell.h"
#include "tablebase/syzygy.h"
#include "tablebase/tablebase.h"
#include "uci/uci.h"
#include "xboard/xboard.h"

namespace {

void PrintBanner() {
  printf("\n");
  printf("#--------------------------------#\n");
  printf("# %s - %9s #\n", szEngineName, szBuildDate);
  printf("# Written by the Tolvane authors #\n");
  printf("# 64-bit version                 #\n");
  printf("# Free software: GPL-3 or later  #\n");
  printf("#--------------------------------#\n\n");
  printf("feature done=0\n\n");
}

// Each book file from the working directory, or where it is not there from the
// installed data folder.
void LoadInstalledBookFiles() {
  char found[BOOK_FILE_COUNT][4096];
  const char *paths[BOOK_FILE_COUNT];
  for (int i = 0; i < BOOK_FILE_COUNT; i++) {
    FindDataFile(szBookFileNames[i], found[i], sizeof found[i]);
    paths[i] = found[i];
  }
  LoadBookFilePaths(paths);
}

// The first command line: "uci" hands the engine to the UCI front end for
// good; any other is the xboard interpreter's first, as are all lines after it.
void FirstCommand() {
  HandleCommand = Interpret;
  if (!nLineTooLong && strcmp(szCommand, "uci") == 0) UciMain();
  Interpret();
}

int EngineMain(void *) {
  // Standard output must be unbuffered before anything is printed, and the
  // discard below needs to know whether a terminal or a pipe feeds us.
  SetupConsole();

  nKibitz = 0;
  nLog = 0;
  char configPath[4096];
  FindDataFile("Tolvane.ini", configPath, sizeof configPath);
  ReadConfiguration(configPath);
  OpenLog();

  nPost = 1;
  nPonder = 0;
  nXboardMode = 0;
  nThinkTime = 1000;
  nPollMask = 0x1fff;

  DiscardPendingInput();
  PrintBanner();

  if (!AllocateHashTables()) {
    printf("Unable to allocate hash table...exiting\n");
    CloseLog();
    return 0;
  }
  InitAttackTables();
  LoadInstalledBookFiles();
  if (szBookFile[0]) {
    UsePolyglotBook(szBookFile);
    LogPrint("%s\n", szPolyglotMessage);
  }
  InitTablebases();
  // Said in the log only: the protocol, and with it the form of a reply, is not chosen yet.
  if (szSyzygyPath[0]) {
    SetUpSyzygy(szSyzygyPath);
    LogPrint("%s\n", szSyzygyMessage);
  }
  NewGame();

  nCommandPending = 0;
  nEngineMode = ENGINE_IDLE;
  nEngineCommand = COMMAND_NONE;
  nFixedTime = 0;
  nDepthLimited = 0;
  nComputerSide = COMPUTER_SIDE_NONE;

  HandleCommand = FirstCommand;
  Prompt();
  MainLoop();
}

struct BenchArgs {
  int depth;
};

// `tolvane bench [depth]`: the tables the search needs, built quietly, then
// the fixed benchmark.
int BenchMain(void *p) {
  SetupConsole();
  if (!AllocateHashTables()) {
    printf("Unable to allocate hash table...exiting\n");
    return 1;
  }
  InitAttackTables();
  int status = RunBench(((BenchArgs *)p)->depth);
  FreeHashTables();
  return status;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc >= 2 && strcmp(argv[1], "bench") == 0) {
    BenchArgs args = {BENCH_DEFAULT_DEPTH};
    if (argc >= 3) {
      char *end = nullptr;
      long depth = strtol(argv[2], &end, 10);
      if (end == argv[2] || *end || depth < 1 || depth > SEARCH_MAX_PLY) {
        printf("Error (depth must be 1 to %d): bench\n", SEARCH_MAX_PLY);
        return 1;
      }
      args.depth = (int)depth;
    }
    return RunWithStack(BenchMain, &args, SEARCH_STACK_BYTES);
  }
  return RunWithStack(EngineMain, nullptr, SEARCH_STACK_BYTES);
}
