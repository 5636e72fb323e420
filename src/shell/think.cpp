// The think cycle's pieces both front ends use: the think's search record, its
// start, the iterative deepening until a stop rule holds, the expected reply,
// the moves the think plays or takes back on the game, and the books.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "book/book.h"
#include "book/polyglot.h"
#include "memory/hash.h"
#include "platform/datafiles.h"
#include "platform/platform.h"
#include "search/search.h"
#include "search/strength.h"
#include "search/threads.h"
#include "shell/options.h"
#include "shell/shell.h"

int nLastScore = 0;
int nBookMove = 1;
int nResignCount = 0;
uint32_t nThinkStart = 0;
int nPonderTime = 0;
Move PonderMove;

SearchState &ThinkState() {
  // Made on first use and kept for the whole run: the history table carries
  // over from one think to the next.
  static SearchState *const state = new SearchState();
  return *state;
}

void PlayOnBoard(Move &move) {
  MakeMove(move, GamePosition);
  move.sigAfter = GamePosition.sigPosition;
  AppendGameHistory(move);
}

void TakeBackLast(const Move &move) {
  UnmakeMove(move, GamePosition);
  DropLastGameRecord();
}

namespace {

constexpr int MAX_ITERATIONS = SEARCH_MAX_PLY;

// Waits for commands until the search is told to stop (or, while pondering, the
// opponent's move turns the ponder search into the engine's own).
void WaitForCommand(const char *line) {
  do {
    PrintAndLog("%s", line);
    int got = ReadCommandLine(1);
    if (got < 0) QuitEngine(0);
    if (got > 0) HandleCommand();
  } while (!StopRequested() && nEngineMode != ENGINE_THINKING);
}

// The main thread's iterative deepening; returns its last score.
int DeepenMain(int rootCount) {
  SearchState &s = ThinkState();
  int score = SCORE_NONE;
  bool mateSeen = false;
  for (;;) {
    score = SearchIteration(s);
    if (StopRequested()) break;

    if (s.currentPv.count == 0 && s.savedPv.count == 0) {  // no legal move
      if (nEngineMode == ENGINE_PONDERING) {
        LogPrint("backing out the pondering move because there is no legal reply\n");
        if (PonderMoveOnBoard()) TakeBackLast(PonderMove);
      } else if (nEngineMode == ENGINE_ANALYZING) {
        WaitForCommand("<no legal moves ... waiting for command>\n");
      }
      break;
    }

    bool checkDepthLimit = false;
    if (rootCount == 1 && nEngineMode == ENGINE_THINKING) {
      // A forced reply: with pondering, search on a little so the expected
      // reply is known when the move goes out.
      if (!nPonder || s.nIterDepth >= 5) break;
      mateSeen = false;
      checkDepthLimit = true;
    }
    if (!checkDepthLimit) {
      if (s.nIterDepth >= 5 && score >= SCORE_MATE - s.nIterDepth && score != SCORE_NONE &&
          nEngineMode == ENGINE_THINKING) {
        if (mateSeen) break;  // a mate seen in two iterations in a row is trusted
        mateSeen = true;
      } else {
        mateSeen = false;
      }
    }

    if (nDepthLimited && s.nIterDepth >= nDepthLimit) break;
    if (++s.nIterDepth <= MAX_ITERATIONS) continue;

    if (nEngineMode != ENGINE_THINKING)
      WaitForCommand("<max search depth reached ... waiting for command>\n");
    break;
  }
  return score;
}

}  // namespace

namespace {

// The strength the tables were last filled at: full strength, as empty tables are.
StrengthLevel TablesLevel{0, 0};

// The strength level of this think: the level in force for the engine's own
// thinks and ponder searches, full strength for analysis. A think at another
// strength than the last one starts on empty tables: a level must not play on
// what a deeper search found, nor full strength on a level's noisy scores. A
// game at one strength never clears them here.
void SetThinkLevel() {
  const bool limited = nLimitStrength && nEngineMode != ENGINE_ANALYZING;
  const StrengthLevel level = limited ? LevelForElo(nLevelElo) : StrengthLevel{0, 0};
  if (level.nodes != TablesLevel.nodes || level.noise != TablesLevel.noise) {
    LogPrint("strength changed: clearing the tables\n");
    ClearHashTables(0);
    TablesLevel = level;
  }
  nLevelNodes = level.nodes;
  nEvalNoise = level.noise;
  nLevelPollMask = nLevelNodes ? PollMaskForNodes(nLevelNodes) : POLL_MASK_NEVER;
  if (nEvalNoise && nNoiseSeed == 0) DrawNoiseSeed();
}

}  // namespace

int StartThink(Move *rootMoves) {
  nBookMove = 0;
  // Mostly done already, when the interface asked for a new game or isready;
  // otherwise here, before the think's clock starts.
  TouchHashTables();
  ResetThinkState(ThinkState());
  ThinkState().nMultiPv = nMultiPv;
  RankTablebaseRoot(ThinkState());
  nPonderTime = 0;
  nThinkStart = TickCount();
  if (nEngineMode != ENGINE_ANALYZING) {
    LogPrint("think start, setting to ENGINE_THINKING\n");
    nEngineMode = ENGINE_THINKING;
  }
  if (nEngineCommand == COMMAND_PONDER) {
    LogPrint("think start, setting to ENGINE_PONDERING\n");
    nEngineMode = ENGINE_PONDERING;
  }
  nEngineCommand = COMMAND_NONE;
  SetThinkLevel();
  return GenerateMoves(GamePosition, rootMoves, 0);
}

int Deepen(int rootCount) {
  // A level searches alone: its node cap is the main thread's.
  StartHelpers(nLevelNodes ? 1 : nThreads, nNodeLimit);
  NoteMainPoll();  // the input was last looked at now: a main thread starved from the start is late too
  int score = DeepenMain(rootCount);
  StopHelpers();
  SearchState &s = ThinkState();
  // The main thread's last iteration counts as finished unless a stop cut it
  // short; a helper that finished a deeper one with a better score supplies
  // the move. An aborted think plays nothing, a depth limit is the main
  // thread's to keep, and with several lines the best one shown is played.
  const bool cut = StopRequested();
  const int finished = cut ? s.nIterDepth - 1 : s.nIterDepth;
  if (nEngineCommand != COMMAND_ABORT && !nDepthLimited && rootCount > 1 && s.nMultiPv <= 1)
    TakeBetterHelperLine(s, finished, &score);
  return score;
}

bool ExpectedReply(const Move &played, Move &reply) {
  const SearchState &s = ThinkState();
  const PvRecord *line = nullptr;
  if (s.currentPv.count > 1 && SameMove(s.currentPv.moves[0], played))
    line = &s.currentPv;
  else if (s.savedPv.count > 1 && SameMove(s.savedPv.moves[0], played))
    line = &s.savedPv;
  if (!line) return false;
  Move list[MAX_MOVES];
  int count = GenerateMoves(GamePosition, list, 0);
  int index = FindMove(list, count, line->moves[1]);
  if (index < 0) return false;
  reply = list[index];
  return true;
}

// The expected reply is still on the board when it is the last recorded move,
// the position is the one it led to, and the opponent's piece stands where it went.
bool PonderMoveOnBoard() {
  if (nGameMove <= 0) return false;
  const Move &last = GameHistory[nGameMove - 1];
  int piece = GamePosition.nBoard[LandingSquare(PonderMove) & 63];
  return IdenticalMove(last, PonderMove) &&
         last.sigAfter == GamePosition.sigPosition && piece != 0 &&
         ColourIndex(piece) != GamePosition.nSideToMove;
}

bool FindBookMove(Move &move) {
  // Both kinds of book hold standard chess only.
  if (nChess960) return false;
  if (PolyglotBookMove(GamePosition, nBestBookMove, move)) {
    char text[16];
    LogPrint("Polyglot book move %s\n", MoveText(text, move, 0));
    return true;
  }
  WriteFen(GamePosition, szBookFen);
  ProbeBook();
  if (!szBookFrom[0] || !szBookTo[0]) return false;

  char text[8];
  snprintf(text, sizeof text, "%.2s%.2s", szBookFrom, szBookTo);
  for (char *c = text; *c; ++c) *c = (char)tolower((unsigned char)*c);
  Move list[MAX_MOVES];
  int count = GenerateMoves(GamePosition, list, 0);
  int index = MatchMoveText(list, count, text);
  if (index < 0) {
    LogPrint("book move %s is not legal here, searching instead\n", text);
    return false;  // a stale or damaged book entry: search instead
  }
  move = list[index];
  return true;
}

bool BookMoveForThink(Move &move) {
  return nOwnBook && !nAnalyseMode && nSearchMoves == 0 && nGameMove < BOOK_MOVE_LIMIT && FindBookMove(move);
}

void UsePolyglotBook(const char *name) {
  if (!name[0]) {
    OpenPolyglotBook("");
    return;
  }
  char path[4096];
  FindDataFile(name, path, sizeof path);
  OpenPolyglotBook(path);
}
