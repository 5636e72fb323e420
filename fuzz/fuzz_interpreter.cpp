// Fuzz target: arbitrary command lines through the command interpreter, in
// every engine mode.
//
// The input is a list of records separated by line feeds. A record's first
// byte chooses the engine mode the line meets (byte & 3: idle, thinking,
// pondering, analysing; byte >> 2 picks the pondered reply); the rest is the
// line, cut into pieces of at most 255 characters as the line reader does.
// Between lines this file plays the part of the think cycle and main loop
// closely enough that the interpreter only meets states the engine can be in:
// a ponder search always has its expected reply made and recorded and takes it
// back when it ends without the opponent's move, a stopped search holds (a
// thinking one first plays a move), and a deferred command is interpreted once
// more after the search has unwound.
//
// Lines that would end the process (quit, and exit outside analysis) or hand
// it to the UCI loop (uci) are dropped; perft and divide are held to depth 2
// and memory to 1 MB to keep runs short.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "board/board.h"
#include "book/book.h"
#include "memory/hash.h"
#include "shell/shell.h"
#include "xboard/xboard.h"

#include "fuzz_support.h"

const char *const fuzz::TARGET = "fuzz_interpreter";

namespace {

using fuzz::Fail;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The first word of szLine into szCommand, as the line reader does. False for
// a line without a word (blanks only), which the fuzzer then skips.
bool FillCommand() {
  const char *p = szLine;
  while (IsBlank(*p)) p++;
  size_t n = 0;
  while (p[n] && !IsBlank(p[n]) && p[n] != '\n' && n < sizeof szCommand - 1) n++;
  if (n == 0) return false;
  memcpy(szCommand, p, n);
  szCommand[n] = '\0';
  return true;
}

// quit always ends the process, exit does outside analysis; uci as the
// process's first command hands it to the UCI loop, which reads standard input.
bool EndsProcess(int mode) {
  const char *p = szLine;
  while (*p && isspace((unsigned char)*p)) p++;
  if (strncasecmp(p, "quit", 4) == 0) return true;
  if (strcmp(szCommand, "uci") == 0) return true;
  return strncasecmp(p, "exit", 4) == 0 && mode != ENGINE_ANALYZING;
}

// perft and divide with a depth above 2 are rewritten to depth 2.
void LimitPerftDepth() {
  if (strcmp(szCommand, "perft") != 0 && strcmp(szCommand, "divide") != 0) return;
  const char *rest = strstr(szLine, szCommand) + strlen(szCommand);
  errno = 0;
  char *end;
  long long depth = strtoll(rest, &end, 10);
  if (end == rest) return;  // no number: the interpreter's own problem
  if (depth > 2 || errno == ERANGE) {
    std::string word = szCommand;
    memset(szLine, 0, sizeof szLine);
    snprintf(szLine, sizeof szLine, "%s 2\n", word.c_str());
  }
}

// memory asks for a new hash table, up to 4 GB, brought into memory at once:
// every size is rewritten to 1 MB, so only the first one costs an allocation.
void LimitMemory() {
  if (strcmp(szCommand, "memory") != 0) return;
  const char *rest = strstr(szLine, szCommand) + strlen(szCommand);
  char *end;
  strtoll(rest, &end, 10);
  if (end == rest) return;  // no number: the interpreter's own problem
  memset(szLine, 0, sizeof szLine);
  snprintf(szLine, sizeof szLine, "memory 1\n");
}

// The think cycle sends its best move: any legal move stands in for it.
void PlayEngineMove() {
  Move moves[MAX_MOVES];
  int n = GenerateMoves(GamePosition, moves, 0);
  if (n == 0) {
    nComputerSide = COMPUTER_SIDE_NONE;
    return;
  }
  Move move = moves[0];
  MakeMove(move, GamePosition);
  AppendGameHistory(move);
}

void Hold() {
  nEngineMode = ENGINE_IDLE;
  nEngineCommand = COMMAND_NONE;
}

// A ponder search that ends without the opponent's move takes its expected
// reply back, when that reply is still the last thing on the board.
void EndPonder() {
  if (nGameMove > 0) {
    Move &last = GameHistory[nGameMove - 1];
    if (last.nFrom == PonderMove.nFrom && last.nTo == PonderMove.nTo &&
        last.nFlags == PonderMove.nFlags && last.sigAfter == GamePosition.sigPosition) {
      UnmakeMove(last, GamePosition);
      DropLastGameRecord();
    }
  }
  Hold();
}

// The running search (if any) ends on its own.
void EndThink() {
  switch (nEngineMode) {
    case ENGINE_THINKING:
      if (nEngineCommand != COMMAND_ABORT) PlayEngineMove();
      Hold();
      break;
    case ENGINE_PONDERING:
      EndPonder();
      break;
    case ENGINE_ANALYZING:
      Hold();  // as exit does
      nComputerSide = COMPUTER_SIDE_NONE;
      break;
    default:
      break;
  }
}

// Start a search of the given kind on the current game position.
void StartThink(int mode, int choice) {
  nEngineCommand = COMMAND_NONE;
  switch (mode) {
    case ENGINE_THINKING:
    case ENGINE_ANALYZING:
      nComputerSide = GamePosition.nSideToMove;
      nEngineMode = mode;
      break;
    case ENGINE_PONDERING: {
      // The engine has moved; it makes the opponent's expected reply and ponders.
      Move moves[MAX_MOVES];
      int n = GenerateMoves(GamePosition, moves, 0);
      if (n == 0) return;
      Move reply = moves[choice % n];
      MakeMove(reply, GamePosition);
      reply.sigAfter = GamePosition.sigPosition;
      Move replies[MAX_MOVES];
      if (GenerateMoves(GamePosition, replies, 0) == 0) {
        UnmakeMove(reply, GamePosition);
        return;
      }
      AppendGameHistory(reply);
      PonderMove = reply;
      nComputerSide = GamePosition.nSideToMove;
      nEngineMode = ENGINE_PONDERING;
      break;
    }
    default:
      break;
  }
}

// What the search and the main loop do once the interpreter has returned.
void AfterInterpret() {
  for (int round = 0; round < 2; round++) {
    if (nEngineCommand == COMMAND_MOVE_NOW || nEngineCommand == COMMAND_ABORT) {
      if (nEngineMode == ENGINE_THINKING || nEngineMode == ENGINE_PONDERING) {
        if (nEngineMode == ENGINE_PONDERING) {
          EndPonder();
        } else {
          if (nEngineCommand == COMMAND_MOVE_NOW) PlayEngineMove();
          Hold();
        }
      } else if (nEngineMode == ENGINE_ANALYZING) {
        nEngineCommand = COMMAND_NONE;  // the next analysis starts afresh
      } else {
        nEngineCommand = COMMAND_NONE;
      }
    }
    if (!nCommandPending) return;
    Interpret();  // the main loop replays the deferred line
    nCommandPending = 0;  // and counts it carried out, whatever became of it, as the main loop does
  }
}

void ResetEngineState() {
  HandleCommand = Interpret;
  nEngineMode = ENGINE_IDLE;
  nEngineCommand = COMMAND_NONE;
  nCommandPending = 0;
  nComputerSide = COMPUTER_SIDE_NONE;
  nXboardMode = 1;
  nPost = 1;
  nPonder = 0;
  nThinkTime = 1000;
  nFixedTime = 0;
  nDepthLimited = 0;
  nFischerInc = 0;
  nLevelMoves = 0;
  nPollMask = 0x1fff;
  // A new game without emptying the large caches, which cost more than the run.
  SetStartPosition(GamePosition);
  ClearGameHistory();
  SetupSignature = 0;
  memset(&PonderMove, 0, sizeof PonderMove);
}

void CheckGameState() {
  if (nGameMove < 0 || (size_t)nGameMove > GameHistory.size()) Fail("game history length out of range");
  if (!PositionIsValid(GamePosition)) Fail("game position invalid");
  if (nEngineMode < ENGINE_IDLE || nEngineMode > ENGINE_ANALYZING) Fail("engine mode out of range");
}

}  // namespace

// Linked in place of ClearHashTables (see fuzz/CMakeLists.txt). Stale entries
// in the evaluation caches stay correct: they are keyed by full signature.
extern "C" void __wrap__Z15ClearHashTablesi(int) {
  if (HashTable) memset(HashTable, 0, (size_t)nHashEntries * sizeof(SharedSlot));
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::MakeTempFolder(true);
  if (!freopen("/dev/null", "w", stdout)) Fail("cannot silence stdout");
  nKibitz = 1;  // the chat lines are formatted too
  nHashEntries = 1 << 12;
  if (!AllocateHashTables()) Fail("no hash tables");
  InitAttackTables();
  LoadBookFiles();  // no book files here: the book stays empty
  NewGame();
  fuzz::OpenLogToNowhere();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  ResetEngineState();
  size_t pos = 0;
  while (pos < size) {
    size_t end = pos;
    while (end < size && data[end] != '\n') end++;
    const int control = data[pos];
    const int mode = control & 3;
    const uint8_t *text = data + pos + 1;
    size_t textSize = end > pos ? end - pos - 1 : 0;
    pos = end + 1;

    // The record's text plus its line feed, read 255 characters at a time.
    std::string line((const char *)text, textSize);
    line += '\n';
    for (size_t piece = 0; piece < line.size();) {
      size_t n = line.size() - piece;
      if (n > 255) n = 255;
      memset(szLine, 0, sizeof szLine);
      memcpy(szLine, line.data() + piece, n);
      piece += n;
      if (szLine[0] == '\n') continue;  // empty lines are never interpreted
      if (!FillCommand()) continue;

      if (nEngineMode != mode) {
        EndThink();
        AfterInterpret();
        StartThink(mode, control >> 2);
      }
      if (EndsProcess(nEngineMode)) continue;
      LimitPerftDepth();
      LimitMemory();
      Interpret();
      AfterInterpret();
      CheckGameState();
    }
  }
  EndThink();
  return 0;
}
