// The think cycle: one think of the engine, run by the main loop whenever the
// engine's side is to move or it analyses. It plays a book move or deepens the
// search until a stop rule holds, sends the move, claims the game's end,
// resigns when hopeless, and prepares a ponder search on the expected reply.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "book/book.h"
#include "book/polyglot.h"
#include "memory/hash.h"
#include "platform/datafiles.h"
#include "platform/platform.h"
#include "search/search.h"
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

namespace {

constexpr int MAX_ITERATIONS = SEARCH_MAX_PLY;

// Makes move on the game's position and records it.
void PlayOnBoard(Move &move) {
  MakeMove(move, GamePosition);
  move.sigAfter = GamePosition.sigPosition;
  AppendGameHistory(move);
}

// Takes the last recorded move back and clears its record.
void TakeBackLast(const Move &move) {
  UnmakeMove(move, GamePosition);
  DropLastGameRecord();
}

void TakeBackPonderMove() {
  if (!PonderMoveOnBoard()) return;
  LogPrint("Taking back the pondering move, no reply was played\n");
  TakeBackLast(PonderMove);
}

// Waits for commands until the search is told to stop (or, while pondering, the
// opponent's move turns the ponder search into the engine's own).
void WaitForCommand(const char *line) {
  do {
    PrintAndLog("%s", line);
    int got = ReadCommandLine(1);
    if (got < 0) QuitEngine(0);
    if (got > 0) Interpret();
  } while (!StopRequested() && nEngineMode != ENGINE_THINKING);
}

// Plays the book's move while the game is young. Returns true when it did.
bool PlayBookMove() {
  szBookFrom[0] = szBookTo[0] = 0;
  if (!nOwnBook || nEngineMode == ENGINE_ANALYZING || nEngineCommand == COMMAND_PONDER ||
      nGameMove >= BOOK_MOVE_LIMIT)
    return false;
  Move bookMove;
  if (!FindBookMove(bookMove)) return false;
  nBookMove = 1;
  SearchState &s = ThinkState();
  s.bestMove = bookMove;
  char moveText[16];
  MoveText(moveText, s.bestMove, 1);
  printf("\n%s\n", moveText);
  fflush(stdout);
  // Ended with a line feed, so the next reply is not glued onto the chat line.
  if (nKibitz || nOpponentComputer) printf("tellics kibitz book move:%s\n", moveText);
  LogPrint("< book %s\n", moveText);
  PlayOnBoard(s.bestMove);
  return true;
}

}  // namespace

int StartThink(Move *rootMoves) {
  nBookMove = 0;
  // Mostly done already, when the interface asked for a new game or isready;
  // otherwise here, before the think's clock starts.
  TouchHashTables();
  ResetThinkState(ThinkState());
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
  return GenerateMoves(GamePosition, rootMoves, 0);
}

int Deepen(int rootCount) {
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

namespace {

enum SendResult { SENT_NOTHING_LEGAL, SENT_MOVE };

// Sends the move found, then claims what it brings and resigns when hopeless.
SendResult SendMove(int score) {
  SearchState &s = ThinkState();
  Move list[MAX_MOVES];
  int count = GenerateMoves(GamePosition, list, 0);
  if (count == 0) return SENT_NOTHING_LEGAL;
  // Only a legal move ever goes out: when the search was stopped before it had
  // a line, play the first legal move instead.
  bool searched = s.currentPv.count > 0 || s.savedPv.count > 0;
  int index = searched ? FindMove(list, count, s.bestMove) : -1;
  if (index < 0) {
    LogPrint("no move from the search, playing the first legal move\n");
    index = 0;
    score = SCORE_NONE;
  }
  s.bestMove = list[index];

  bool scoreKnown = score != SCORE_NONE && score != SCORE_INFINITE && score != -SCORE_INFINITE;
  if (scoreKnown) nLastScore = score;
  s.report->FinalMove(s, s.bestMove, scoreKnown ? score : nLastScore);

  char moveText[16];
  MoveText(moveText, s.bestMove, 1);

  int mover = GamePosition.nSideToMove;
  PlayOnBoard(s.bestMove);
  LogPrint("< %s, nFifty=%d\n", moveText, GamePosition.nFifty);

  // Mate is claimed from the board itself, so a wrong search score can never
  // claim a game that is not over.
  Move replies[MAX_MOVES];
  bool mates = InCheck(GamePosition, GamePosition.nSideToMove) && GenerateMoves(GamePosition, replies, 0) == 0;
  if (mates) {
    PrintAndLog("%s {Checkmate}\n", mover == 0 ? "1-0" : "0-1");
  } else {
    ClaimDraw();
  }

  if (nResign >= 500 && scoreKnown) {
    if (score <= -nResign) {
      if (++nResignCount >= 4) {
        PrintAndLog("%s {Tolvane resigns}\n", mover == 0 ? "0-1" : "1-0");
      }
    } else {
      nResignCount = 0;
    }
  }
  return SENT_MOVE;
}

// The engine is to move and has no move: the game is over.
void ClaimNoLegalMove() {
  if (InCheck(GamePosition, GamePosition.nSideToMove))
    printf("I lost\n");
  else
    printf("1/2-1/2 {Stalemate}\n");
  fflush(stdout);
  nComputerSide = COMPUTER_SIDE_NONE;
}

}  // namespace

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

namespace {

// Makes the expected reply and asks the main loop for a ponder search on it.
void PreparePonder() {
  Move reply;
  if (!ExpectedReply(ThinkState().bestMove, reply)) {
    LogPrint("Bailing on pondering as there is no expected reply in the PV\n");
    return;
  }
  PonderMove = reply;
  PlayOnBoard(PonderMove);
  char text[16];
  LogPrint("Pondering on %s\n", MoveText(text, PonderMove, 0));
  Move list[MAX_MOVES];
  if (GenerateMoves(GamePosition, list, 0) > 0)
    nEngineCommand = COMMAND_PONDER;
  else
    TakeBackLast(PonderMove);  // the reply would end the game: wait for the real one
}

void Hold() {
  LogPrint("Engine holding...\n");
  Prompt();
  nEngineMode = ENGINE_IDLE;
  nEngineCommand = COMMAND_NONE;
}

}  // namespace

// The expected reply is still on the board when it is the last recorded move,
// the position is the one it led to, and the opponent's piece stands where it went.
bool PonderMoveOnBoard() {
  if (nGameMove <= 0) return false;
  const Move &last = GameHistory[nGameMove - 1];
  int piece = GamePosition.nBoard[PonderMove.nTo];
  return IdenticalMove(last, PonderMove) &&
         last.sigAfter == GamePosition.sigPosition && piece != 0 &&
         ColourIndex(piece) != GamePosition.nSideToMove;
}

bool FindBookMove(Move &move) {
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

void UsePolyglotBook(const char *name) {
  if (!name[0]) {
    OpenPolyglotBook("");
    return;
  }
  char path[4096];
  FindDataFile(name, path, sizeof path);
  OpenPolyglotBook(path);
}

void Think() {
  bool moved = PlayBookMove();
  if (!moved) {
    ThinkState().report = &XboardReport();
    Move rootMoves[MAX_MOVES];
    int rootCount = StartThink(rootMoves);
    int score = Deepen(rootCount);

    if (nEngineMode == ENGINE_THINKING && nEngineCommand != COMMAND_ABORT) {
      SendResult sent = SendMove(score);
      moved = sent == SENT_MOVE;
      if (sent == SENT_NOTHING_LEGAL) ClaimNoLegalMove();
    } else if (nEngineMode == ENGINE_ANALYZING && !StopRequested()) {
      // An analysis stopped by the depth limit starts again at once; tiny
      // searches never reach a poll, so look for a command here.
      int got = ReadCommandLine(0);
      if (got < 0) QuitEngine(0);
      if (got > 0) Interpret();
    }
  }

  LogPrint("Before Pondering Prep -- nEngineMode == %d, nEngineCommand = %d\n", nEngineMode, nEngineCommand);

  // Ponder only on a move this think has just played.
  if (moved && nPonder && !nBookMove && nEngineMode != ENGINE_PONDERING &&
      nEngineMode != ENGINE_ANALYZING && nComputerSide != COMPUTER_SIDE_NONE)
    PreparePonder();

  if (nEngineMode != ENGINE_ANALYZING && nEngineCommand != COMMAND_PONDER) {
    // A ponder search that ended before the opponent moved leaves the
    // expected reply on the board: take it back so it is never taken as played.
    if (nEngineMode == ENGINE_PONDERING) TakeBackPonderMove();
    Hold();
  }
}
