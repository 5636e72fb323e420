// Make and unmake: incremental updates of placement, signature, rights and
// totals. The move record keeps everything unmake cannot work out again.
#include "board/board.h"

namespace {

// Rights that survive a move from a square (king or rook leaving home) ...
constexpr int RightsKeptFrom(int sq) {
  return sq == 60 ? ~(CASTLE_WK | CASTLE_WQ) : sq == 4 ? ~(CASTLE_BK | CASTLE_BQ) : sq == 56 ? ~CASTLE_WQ
         : sq == 63 ? ~CASTLE_WK : sq == 0 ? ~CASTLE_BQ : sq == 7 ? ~CASTLE_BK : ~0;
}
// ... and a move to a square (a rook captured at home).
constexpr int RightsKeptTo(int sq) {
  return sq == 56 ? ~CASTLE_WQ : sq == 63 ? ~CASTLE_WK : sq == 0 ? ~CASTLE_BQ : sq == 7 ? ~CASTLE_BK : ~0;
}

inline int &TotalOf(int colour) { return colour == 0 ? twWhite : twBlack; }

// The fields a move record keeps for its undo, put back; the side to move turns.
void RestoreStateFields(const Move &move, Position &pos) {
  pos.nCastle = move.nOldCastle;
  pos.nEpSquare = move.nOldEp;
  pos.nInCheck = move.nOldInCheck;
  pos.nFifty = move.nOldFifty;
  pos.sigPosition = move.sigBefore;
  pos.nSideToMove ^= 1;
  ASSERT_POSITION(pos);
}

}  // namespace

int MakeMove(Move &move, Position &pos) {
  const int from = move.nFrom, to = move.nTo, flags = move.nFlags;
  const int mover = pos.nBoard[from];
  int captured = pos.nBoard[to];
  const int us = ColourIndex(mover);
  uint64_t sig = pos.sigPosition;

  move.sigBefore = sig;
  move.nOldCastle = (uint8_t)pos.nCastle;
  move.nOldEp = (uint8_t)pos.nEpSquare;
  move.nCapSquare = (uint8_t)to;
  move.nOldInCheck = (uint8_t)pos.nInCheck;
  move.nOldFifty = (uint16_t)pos.nFifty;

  sig ^= PieceKey(mover, to) ^ PieceKey(mover, from) ^ SideKey(0) ^ SideKey(1);
  if (captured) sig ^= PieceKey(captured, to);
  if (pos.nEpSquare != NO_EP_SQUARE) sig ^= EpKey(pos.nEpSquare);
  pos.nFifty = (TypeOf(mover) == PAWN || captured) ? 0 : pos.nFifty + 1;

  TakePiece(pos, from);
  if (captured) TakePiece(pos, to);
  PutPiece(pos, mover, to);

  if (flags & MF_EP) {
    int capSq = pos.nEpSquare;
    captured = MakeCode(PAWN, 1 - us);
    move.nCapSquare = (uint8_t)capSq;
    sig ^= PieceKey(captured, capSq);
    TakePiece(pos, capSq);
  }
  move.nCaptured = (uint8_t)captured;

  pos.nEpSquare = NO_EP_SQUARE;
  if (TypeOf(mover) == PAWN && (to - from == 16 || from - to == 16)) {
    pos.nEpSquare = to;
    sig ^= EpKey(to);
  }

  if (TypeOf(mover) == KING && (flags & (MF_CASTLE_K | MF_CASTLE_Q))) {
    int rookFrom = (flags & MF_CASTLE_K) ? to + 1 : to - 2;
    int rookTo = (flags & MF_CASTLE_K) ? from + 1 : from - 1;
    int rook = TakePiece(pos, rookFrom);
    PutPiece(pos, rook, rookTo);
    sig ^= PieceKey(rook, rookFrom) ^ PieceKey(rook, rookTo);
  }

  pos.nInCheck = (flags & MF_CHECK) ? 1 : 0;

  if (pos.nCastle) {
    sig ^= CastleKey(pos.nCastle);
    pos.nCastle &= RightsKeptFrom(from) & RightsKeptTo(to);
    sig ^= CastleKey(pos.nCastle);
  }

  if (captured) {
    TotalOf(1 - us) -= nPieceValue[TypeOf(captured)];
    --pieces;
  }

  if (flags & MF_PROMOTION) {
    int promoted = MakeCode(flags & MF_PROMO, us);
    sig ^= PieceKey(mover, to) ^ PieceKey(promoted, to);
    TakePiece(pos, to);
    PutPiece(pos, promoted, to);
    TotalOf(us) += nPieceValue[flags & MF_PROMO] - nPieceValue[PAWN];
  }

  pos.nSideToMove ^= 1;
  pos.sigPosition = sig;
  ASSERT_POSITION(pos);
  return captured;
}

void UnmakeMove(const Move &move, Position &pos) {
  const int from = move.nFrom, to = move.nTo, flags = move.nFlags;
  int piece = TakePiece(pos, to);
  const int us = ColourIndex(piece);
  if (flags & MF_PROMOTION) {
    piece = MakeCode(PAWN, us);
    TotalOf(us) -= nPieceValue[flags & MF_PROMO] - nPieceValue[PAWN];
  }
  PutPiece(pos, piece, from);
  if (move.nCaptured) {
    PutPiece(pos, move.nCaptured, move.nCapSquare);
    TotalOf(1 - us) += nPieceValue[TypeOf(move.nCaptured)];
    ++pieces;
  }
  if (TypeOf(piece) == KING && (flags & (MF_CASTLE_K | MF_CASTLE_Q))) {
    int rookHome = (flags & MF_CASTLE_K) ? to + 1 : to - 2;
    int rookNow = (flags & MF_CASTLE_K) ? from + 1 : from - 1;
    PutPiece(pos, TakePiece(pos, rookNow), rookHome);
  }
  RestoreStateFields(move, pos);
}

void MakeNullMove(Move &move, Position &pos) {
  move = Move{};
  move.nFlags = MF_NULL;
  move.sigBefore = pos.sigPosition;
  move.nOldCastle = (uint8_t)pos.nCastle;
  move.nOldEp = (uint8_t)pos.nEpSquare;
  move.nOldInCheck = (uint8_t)pos.nInCheck;
  move.nOldFifty = (uint16_t)pos.nFifty;

  pos.nFifty++;
  pos.nInCheck = 0;
  pos.nSideToMove ^= 1;
  pos.sigPosition ^= SideKey(0) ^ SideKey(1);
  if (pos.nEpSquare != NO_EP_SQUARE) {
    pos.sigPosition ^= EpKey(pos.nEpSquare);
    pos.nEpSquare = NO_EP_SQUARE;
  }
  ASSERT_POSITION(pos);
}

void UnmakeNullMove(const Move &move, Position &pos) {
  RestoreStateFields(move, pos);
}
