// Game-end rules: draw claims by repetition, the fifty-move counter and
// insufficient material, tested after every move played in the game.
#include <cstdio>

#include "shell/shell.h"

int IsRepetition(uint64_t sig) {
  // The last record holds the current position itself, so start one earlier.
  // The game's starting position has no record and so never counts. Positions
  // before the last capture or pawn move cannot recur: the record at
  // nGameMove - 1 - nFifty, the one that reset the counter, is the oldest looked at.
  int count = 0;
  int oldest = nGameMove - 1 - GamePosition.nFifty;
  if (oldest < 0) oldest = 0;
  for (int i = nGameMove - 2; i >= oldest; --i) {
    uint64_t recorded = GameHistory[i].sigAfter;
    if (recorded == sig && ++count == 2) return 1;
    if (recorded == 0) return 0;  // a taken-back record: nothing valid lies beyond
  }
  return 0;
}

int IsInsufficientMaterial(const Position &pos) {
  const Bitboard *p = pos.bbPieces;
  for (int colour = 0; colour < 2; ++colour) {
    if (p[PieceIndex(QUEEN, colour)] | p[PieceIndex(ROOK, colour)] | p[PieceIndex(PAWN, colour)]) return 0;
  }
  // A lone minor piece cannot mate; two bare kings and two or more minors are left to the players.
  Bitboard minors = p[PieceIndex(BISHOP, 0)] | p[PieceIndex(BISHOP, 1)] |
                    p[PieceIndex(KNIGHT, 0)] | p[PieceIndex(KNIGHT, 1)];
  return PopCount(minors) == 1 ? 1 : 0;
}

int ClaimDraw() {
  if (IsRepetition(GamePosition.sigPosition)) {
    PrintAndLog("1/2-1/2 {Draw by Repetition}\n");
  } else if (GamePosition.nFifty >= 100) {
    PrintAndLog("1/2-1/2 {Draw by 50-move rule}\n");
  } else if (IsInsufficientMaterial(GamePosition)) {
    PrintAndLog("1/2-1/2 {Draw by Insufficient Material}\n");
  } else {
    return 0;
  }
  return 1;
}
