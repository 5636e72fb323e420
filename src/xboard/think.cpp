// The xboard think cycle: one think of the engine, run by the main loop whenever the
// engine's side is to move or it analyses. It plays a book move or deepens the
// search until a stop rule holds, sends the move, claims the game's end,
// resigns when hopeless, and prepares a ponder search on the expected reply.
#include <cstdio>

#include "book/book.h"
#include "platform/platform.h"
#include "search/search.h"
#include "shell/options.h"
#include "shell/shell.h"
#include "xboard/xboard.h"

namespace {

void TakeBackPonderMove() {
  if (!PonderMoveOnBoard()) return;
  LogPrint("Taking back the pondering move, no reply was played\n");
  TakeBackLast(PonderMove);
}

// Plays the book's move while the game is young. Returns true when it did.
bool PlayBookMove() {
  szBookFrom[0] = szBookTo[0] = 0;
  if (nEngineMode == ENGINE_ANALYZING || nEngineCommand == COMMAND_PONDER) return false;
  Move bookMove;
  if (!BookMoveForThink(bookMove)) return false;
  nBookMove = 1;
  SearchState &s = ThinkState();
  s.bestMove = bookMove;
  char moveText[16];
  MoveText(moveText, s.bestMove, MOVE_TEXT_PREFIX | XboardMoveStyle());
  printf("\n%s\n", moveText);
  fflush(stdout);
  // Ended with a line feed, so the next reply is not glued onto the chat line.
  if (nKibitz || nOpponentComputer) printf("tellics kibitz book move:%s\n", moveText);
  LogPrint("< book %s\n", moveText);
  PlayOnBoard(s.bestMove);
  return true;
}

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
  MoveText(moveText, s.bestMove, MOVE_TEXT_PREFIX | XboardMoveStyle());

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
  LogPrint("Pondering on %s\n", MoveText(text, PonderMove, XboardMoveStyle()));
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

void Think() {
  bool moved = PlayBookMove();
  if (!moved) {
    ThinkState().report = &XboardReport();
    // An interface that sends no time command (gnome-chess) still has a clock.
    if (nEngineMode != ENGINE_ANALYZING) BudgetFromOwnClock();
    Move rootMoves[MAX_MOVES];
    int rootCount = StartThink(rootMoves);
    int score = Deepen(rootCount);

    if (nEngineMode == ENGINE_THINKING && nEngineCommand != COMMAND_ABORT) {
      ChargeOwnClock((int)(TickCount() - nThinkStart) - nPonderTime);
      SendResult sent = SendMove(score);
      moved = sent == SENT_MOVE;
      if (sent == SENT_NOTHING_LEGAL) ClaimNoLegalMove();
    } else if (nEngineMode == ENGINE_ANALYZING && !StopRequested()) {
      // An analysis stopped by the depth limit starts again at once; tiny
      // searches never reach a poll, so look for a command here.
      int got = ReadCommandLine(0);
      if (got < 0) QuitEngine(0);
      if (got > 0) HandleCommand();
    }
  }

  LogPrint("Before Pondering Prep -- nEngineMode == %d, nEngineCommand = %d\n", nEngineMode.load(), nEngineCommand.load());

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
