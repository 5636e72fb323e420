// The state both front ends share between commands (who plays which side,
// thinking output, pondering, the opponent), a new game, and the engine's end.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "memory/hash.h"
#include "platform/platform.h"
#include "search/search.h"
#include "search/threads.h"
#include "search/strength.h"
#include "shell/shell.h"
#include "tablebase/syzygy.h"
#include "tablebase/tablebase.h"

int nComputerSide = COMPUTER_SIDE_NONE;
int nCommandPending = 0;
int nPost = 1;
int nPonder = 0;
int nOpponentComputer = 0;
CommandHandler HandleCommand = nullptr;

void NewGame() {
  ClearHashTables(1);
  ClearHistory(ThinkState());
  ClearKillers(ThinkState());
  SetStartPosition(GamePosition);
  ASSERT_POSITION(GamePosition);
  ClearGameHistory();
  nBookMove = 1;
  nOpponentComputer = 0;
  nResignCount = 0;  // hopeless moves of an earlier game do not count towards resigning
  if (nKibitz)
    printf("tellics kibitz Hello, this is Tolvane, a fledgling chess engine that plays around "
           "2300 ELO. Thanks for playing!\n");
  SetupSignature = 0;
  DrawNoiseSeed();  // a level misjudges other positions in each game
}

void RunPerft(int depth, int divide) {
  uint32_t start = TickCount();
  uint64_t count = Perft(depth, GamePosition, divide);
  long elapsed = (long)(uint32_t)(TickCount() - start);
  printf("perft %d = %" PRIu64 " in time %ld\n", depth, count, elapsed);
}

void QuitEngine(int status) {
  // The helpers search in the tables freed below; they stop first (the main
  // thread may be ending from a poll inside its own search).
  StopHelpers();
  FreeHashTables();
  CloseLog();
  ShutdownTablebases();
  ShutdownSyzygy();
  fflush(stdout);
  exit(status);
}
