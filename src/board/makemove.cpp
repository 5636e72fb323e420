// Make and unmake: incremental updates of placement, signature, rights and
// totals. The move record keeps everything unmake cannot work out again.
#include "board/board.h"

namespace {

// Rights that survive a move from a square (king or rook leaving home) ...
constexpr int RightsKeptFrom(int sq) {
  // Only the square is looked at, not the piece. While a right is held its king and rook stand at
  // home, so whatever leaves 60 is then the white king, and once the right is gone clearing it
  // again changes nothing.
  return sq == 60 ? ~(CASTLE_WK | CASTLE_WQ) : sq == 4 ? ~(CASTLE_BK | CASTLE_BQ) : sq == 56 ? ~CASTLE_WQ
         : sq == 63 ? ~CASTLE_WK : sq == 0 ? ~CASTLE_BQ : sq == 7 ? ~CASTLE_BK : ~0;
}
// ... and a move to a square (a rook captured at home).
constexpr int RightsKeptTo(int sq) {
  // The king squares 60 and 4 have no entry because the generator offers no move that takes a
  // king.
  return sq == 56 ? ~CASTLE_WQ : sq == 63 ? ~CASTLE_WK : sq == 0 ? ~CASTLE_BQ : sq == 7 ? ~CASTLE_BK : ~0;
}

// Both by square, looked up once per move.
struct KeptRightsTable {
  int from[64];
  int to[64];
};
constexpr KeptRightsTable MakeKeptRightsTable() {
  KeptRightsTable table{};
  for (int sq = 0; sq < 64; ++sq) {
    table.from[sq] = RightsKeptFrom(sq);
    table.to[sq] = RightsKeptTo(sq);
  }
  return table;
}
constexpr KeptRightsTable KeptRights = MakeKeptRightsTable();

inline int &TotalOf(Position &pos, int colour) { return colour == 0 ? pos.twWhite : pos.twBlack; }

// The fields a move record keeps for its undo, put back; the side to move turns.
void RestoreStateFields(const Move &move, Position &pos) {
  pos.nCastle = move.nOldCastle;
  pos.nEpSquare = move.nOldEp;
  pos.nInCheck = move.nOldInCheck;
  pos.nFifty = move.nOldFifty;
  // The position signature comes back whole from the record, but the pawn signature has no saved
  // copy. Callers that moved pieces must therefore reverse their changes to sigPawns, and put the
  // pieces back, before calling here, as the position is asserted at the end.
  pos.sigPosition = move.sigBefore;
  pos.nSideToMove ^= 1;
  ASSERT_POSITION(pos);
}

// Chess960 rights that survive a move: none of the mover's side when its king
// moves, none whose rook leaves its home square or is taken there.
inline int RightsKept960(const Position &pos, int from, int to, int moverType, int us) {
  // Each side owns two adjacent bits: 3 << 0 covers white's rights and 3 << 2 black's.
  int kept = moverType == KING ? ~(3 << (2 * us)) : ~0;
  // All four rights are tested, not just the mover's, so a rook that leaves its home square to
  // take a rook on its own home square ends a right for each side.
  for (int r = 0; r < 4; ++r)
    if (pos.nCastleRook[r] == from || pos.nCastleRook[r] == to) kept &= ~(1 << r);
  return kept;
}

// Squares a general castling move (king's square, rook's square) ends on:
// king to the g- or c-file, rook to the f- or d-file of the home rank.
inline void CastleTargets(int from, int flags, int &kingTo, int &rookTo) {
  // Clearing the low three bits gives the first square of the king's row. A king on 60 has home
  // 56, so king-side castling ends on 62 and 61, queen-side on 58 and 59.
  const int home = from & ~7;
  kingTo = home + ((flags & MF_CASTLE_K) ? 6 : 2);
  rookTo = home + ((flags & MF_CASTLE_K) ? 5 : 3);
}

// Chess960 castling: both pieces leave, then both arrive, since either may
// land where the other stood or stay where it is.
void MakeCastle960(Move &move, Position &pos) {
  // In this kind of move nTo holds the castling rook's own square, not the square the king ends
  // on.
  const int kingFrom = move.nFrom, rookFrom = move.nTo;
  int kingTo, rookTo;
  CastleTargets(kingFrom, move.nFlags, kingTo, rookTo);
  const int us = pos.nSideToMove;
  move.sigBefore = pos.sigPosition;
  move.nOldCastle = (uint8_t)pos.nCastle;
  move.nOldEp = (uint8_t)pos.nEpSquare;
  move.nCapSquare = (uint8_t)rookFrom;
  // The target square is occupied by our own rook, so the record must say explicitly that nothing
  // was captured.
  move.nCaptured = 0;
  move.nOldInCheck = (uint8_t)pos.nInCheck;
  move.nOldFifty = (uint16_t)pos.nFifty;
  // With the king on 61 and the rook on 62, king-side castling swaps them. Putting the king down
  // before the rook was lifted would lose the rook.
  const int king = TakePiece(pos, kingFrom), rook = TakePiece(pos, rookFrom);
  PutPiece(pos, king, kingTo);
  PutPiece(pos, rook, rookTo);
  // A piece that stays where it is contributes the same key twice, which cancels to nothing. The
  // same value serves both signatures, as king and rook count in the pawn signature too.
  const uint64_t moved =
      PieceKey(king, kingFrom) ^ PieceKey(king, kingTo) ^ PieceKey(rook, rookFrom) ^ PieceKey(rook, rookTo);
  uint64_t sig = pos.sigPosition ^ moved ^ SideKey(0) ^ SideKey(1);
  if (pos.nEpSquare != NO_EP_SQUARE) sig ^= EpKey(pos.nEpSquare);
  pos.nEpSquare = NO_EP_SQUARE;
  const int lost = pos.nCastle & (3 << (2 * us));
  // Both castling keys are worked out from the rights as they were, so this has to come before
  // nCastle is reduced.
  sig ^= CastleKey(pos.nCastle) ^ CastleKey(pos.nCastle & ~lost) ^ CastleFilesKey(pos, lost);
  pos.nCastle &= ~lost;
  pos.nFifty++;
  pos.nInCheck = (move.nFlags & MF_CHECK) ? 1 : 0;
  pos.nSideToMove ^= 1;
  pos.sigPosition = sig;
  pos.sigPawns ^= moved;
  ASSERT_POSITION(pos);
}

void UnmakeCastle960(const Move &move, Position &pos) {
  const int kingFrom = move.nFrom, rookFrom = move.nTo;
  int kingTo, rookTo;
  CastleTargets(kingFrom, move.nFlags, kingTo, rookTo);
  const int king = TakePiece(pos, kingTo), rook = TakePiece(pos, rookTo);
  PutPiece(pos, king, kingFrom);
  PutPiece(pos, rook, rookFrom);
  // Exclusive-or is its own inverse, so applying the keys used by MakeCastle960 again removes
  // them.
  pos.sigPawns ^=
      PieceKey(king, kingFrom) ^ PieceKey(king, kingTo) ^ PieceKey(rook, rookFrom) ^ PieceKey(rook, rookTo);
  RestoreStateFields(move, pos);
}

}  // namespace

// The mover and a piece it takes on its target square change their bitboards
// with one exclusive-or each, rather than a take and a put per square.
int MakeMove(Move &move, Position &pos) {
  const int from = move.nFrom, to = move.nTo, flags = move.nFlags;
  if (flags & MF_CASTLE_960) {
    MakeCastle960(move, pos);
    return 0;
  }
  const int mover = pos.nBoard[from];
  // For en passant this is 0, since the target square is empty; the captured pawn is filled in
  // further down.
  int captured = pos.nBoard[to];
  const int us = ColourIndex(mover);
  const int moverType = TypeOf(mover);
  const Bitboard fromBit = 1ULL << from, toBit = 1ULL << to;
  uint64_t sig = pos.sigPosition;
  uint64_t pawnSig = pos.sigPawns;

  // The old state goes into the record before anything in the position changes, because the fields
  // below are overwritten as the move is made.
  move.sigBefore = sig;
  move.nOldCastle = (uint8_t)pos.nCastle;
  move.nOldEp = (uint8_t)pos.nEpSquare;
  move.nCapSquare = (uint8_t)to;
  move.nOldInCheck = (uint8_t)pos.nInCheck;
  move.nOldFifty = (uint16_t)pos.nFifty;

  // The mover is keyed onto its target as it is, even when it promotes; the promotion step below
  // exchanges that key. Using both side keys turns the side to move whichever side it was.
  sig ^= PieceKey(mover, to) ^ PieceKey(mover, from) ^ SideKey(0) ^ SideKey(1);
  if (pos.nEpSquare != NO_EP_SQUARE) sig ^= EpKey(pos.nEpSquare);
  pos.nFifty = (moverType == PAWN || captured) ? 0 : pos.nFifty + 1;

  pos.nBoard[from] = 0;
  pos.nBoard[to] = mover;
  // One bit goes off and the other on. This works only if the target holds no piece of our own.
  pos.bbPieces[PieceIndex(moverType, us)] ^= fromBit | toBit;
  pos.bbSide[us] ^= fromBit | toBit;
  if (InPawnSignature(moverType)) pawnSig ^= PieceKey(mover, from) ^ PieceKey(mover, to);
  if (captured) {
    sig ^= PieceKey(captured, to);
    if (InPawnSignature(TypeOf(captured))) pawnSig ^= PieceKey(captured, to);
    pos.bbPieces[PieceIndex(TypeOf(captured), ColourIndex(captured))] ^= toBit;
    pos.bbSide[ColourIndex(captured)] ^= toBit;
    // On a capture the target square stays occupied, so only the origin changes in the overall
    // occupancy.
    pos.bbAll ^= fromBit;
  } else {
    pos.bbAll ^= fromBit | toBit;
  }

  if (flags & MF_EP) {
    // nEpSquare is the square the double-stepping pawn stands on, not the one it passed over.
    // After a black pawn goes from 11 to 27 it holds 27, and a white pawn on 28 takes by moving to
    // 19. It must be read before the reset below.
    int capSq = pos.nEpSquare;
    captured = MakeCode(PAWN, 1 - us);
    move.nCapSquare = (uint8_t)capSq;
    sig ^= PieceKey(captured, capSq);
    pawnSig ^= PieceKey(captured, capSq);
    TakePiece(pos, capSq);
  }
  move.nCaptured = (uint8_t)captured;

  pos.nEpSquare = NO_EP_SQUARE;
  // The square is set after every double step, whether or not an enemy pawn could take, and its
  // key enters the signature likewise.
  if (moverType == PAWN && (to - from == 16 || from - to == 16)) {
    pos.nEpSquare = to;
    sig ^= EpKey(to);
  }

  if (moverType == KING && (flags & (MF_CASTLE_K | MF_CASTLE_Q))) {
    // King-side from 60 to 62, the rook goes from 63 to 61; queen-side from 60 to 58, it goes from
    // 56 to 59.
    int rookFrom = (flags & MF_CASTLE_K) ? to + 1 : to - 2;
    int rookTo = (flags & MF_CASTLE_K) ? from + 1 : from - 1;
    int rook = TakePiece(pos, rookFrom);
    PutPiece(pos, rook, rookTo);
    sig ^= PieceKey(rook, rookFrom) ^ PieceKey(rook, rookTo);
    pawnSig ^= PieceKey(rook, rookFrom) ^ PieceKey(rook, rookTo);
  }

  // The check state is taken from the move's flag with no attack test here, so the caller must
  // supply a move whose MF_CHECK is right.
  pos.nInCheck = (flags & MF_CHECK) ? 1 : 0;

  if (pos.nCastle) {
    // The key of the old rights goes out here and that of the new ones comes in below; if no right
    // was lost the two cancel.
    sig ^= CastleKey(pos.nCastle);
    if (pos.nCastle960) {
      const int before = pos.nCastle;
      pos.nCastle &= RightsKept960(pos, from, to, moverType, us);
      sig ^= CastleFilesKey(pos, before ^ pos.nCastle);
    } else {
      // A rook going from 63 to 7 loses white's king-side right through the first table and
      // black's through the second.
      pos.nCastle &= KeptRights.from[from] & KeptRights.to[to];
    }
    sig ^= CastleKey(pos.nCastle);
  }

  // This stands after the en-passant step so that a pawn taken that way is counted as well.
  if (captured) {
    TotalOf(pos, 1 - us) -= nPieceValue[TypeOf(captured)];
    --pos.nPieces;
  }

  if (flags & MF_PROMOTION) {
    int promoted = MakeCode(flags & MF_PROMO, us);
    // The pawn already stands on the target square, in the signatures and on the board, so it is
    // exchanged there for the new piece. The piece count stays as it is and the total grows by the
    // difference in value.
    sig ^= PieceKey(mover, to) ^ PieceKey(promoted, to);
    pawnSig ^= PieceKey(mover, to);
    if (InPawnSignature(TypeOf(promoted))) pawnSig ^= PieceKey(promoted, to);
    TakePiece(pos, to);
    PutPiece(pos, promoted, to);
    TotalOf(pos, us) += nPieceValue[flags & MF_PROMO] - nPieceValue[PAWN];
  }

  pos.nSideToMove ^= 1;
  pos.sigPosition = sig;
  pos.sigPawns = pawnSig;
  ASSERT_POSITION(pos);
  return captured;
}

// Moves must be undone in reverse order, each with the record MakeMove filled in. The steps
// rebuild the board, totals and pawn signature, then RestoreStateFields returns the rest.
void UnmakeMove(const Move &move, Position &pos) {
  const int from = move.nFrom, to = move.nTo, flags = move.nFlags;
  if (flags & MF_CASTLE_960) {
    UnmakeCastle960(move, pos);
    return;
  }
  const Bitboard fromBit = 1ULL << from, toBit = 1ULL << to;
  int piece = pos.nBoard[to];
  // The side comes from the moved piece, since nSideToMove still names the opponent at this point.
  const int us = ColourIndex(piece);
  uint64_t pawnSig = pos.sigPawns;
  // This removes the key of the piece as it now stands, promoted or not, so it must precede the
  // change back to a pawn.
  if (InPawnSignature(TypeOf(piece))) pawnSig ^= PieceKey(piece, to);
  if (flags & MF_PROMOTION) {
    // The bit on the target square passes from the promoted type to the pawn, so that the common
    // step below can move a pawn back. Side and overall occupancy are unaffected by this.
    pos.bbPieces[PieceIndex(TypeOf(piece), us)] ^= toBit;
    piece = MakeCode(PAWN, us);
    pos.bbPieces[PieceIndex(PAWN, us)] ^= toBit;
    TotalOf(pos, us) -= nPieceValue[flags & MF_PROMO] - nPieceValue[PAWN];
  }
  if (InPawnSignature(TypeOf(piece))) pawnSig ^= PieceKey(piece, from);
  pos.nBoard[to] = 0;
  pos.nBoard[from] = piece;
  pos.bbPieces[PieceIndex(TypeOf(piece), us)] ^= fromBit | toBit;
  pos.bbSide[us] ^= fromBit | toBit;
  pos.bbAll ^= fromBit | toBit;
  if (move.nCaptured) {
    // The mover has to be off the target square first, since an ordinary capture returns a piece
    // to that very square. For en passant nCapSquare is the pawn's own square instead.
    PutPiece(pos, move.nCaptured, move.nCapSquare);
    if (InPawnSignature(TypeOf(move.nCaptured))) pawnSig ^= PieceKey(move.nCaptured, move.nCapSquare);
    TotalOf(pos, 1 - us) += nPieceValue[TypeOf(move.nCaptured)];
    ++pos.nPieces;
  }
  if (TypeOf(piece) == KING && (flags & (MF_CASTLE_K | MF_CASTLE_Q))) {
    int rookHome = (flags & MF_CASTLE_K) ? to + 1 : to - 2;
    int rookNow = (flags & MF_CASTLE_K) ? from + 1 : from - 1;
    const int rook = TakePiece(pos, rookNow);
    PutPiece(pos, rook, rookHome);
    pawnSig ^= PieceKey(rook, rookNow) ^ PieceKey(rook, rookHome);
  }
  pos.sigPawns = pawnSig;
  RestoreStateFields(move, pos);
}

// A record that is not a legal move (a table entry's move, not yet tested)
// gives a useless signature but reads only inside the tables: squares are
// taken below 64 and a promotion only to a piece a pawn can become.
uint64_t SignatureAfter(const Position &pos, const Move &move) {
  // The result for a legal move must equal the sigPosition MakeMove would leave, without touching
  // the position. Any change to the keys in MakeMove or MakeCastle960 has to be matched here.
  const int from = move.nFrom & 63, to = move.nTo & 63, flags = move.nFlags;
  const int mover = pos.nBoard[from];
  const int us = ColourIndex(mover);
  if (flags & MF_CASTLE_960) {
    int kingTo, rookTo;
    CastleTargets(from, flags, kingTo, rookTo);
    const int rook = MakeCode(ROOK, us), lost = pos.nCastle & (3 << (2 * us));
    uint64_t sig = pos.sigPosition ^ PieceKey(mover, from) ^ PieceKey(mover, kingTo) ^ PieceKey(rook, to) ^
                   PieceKey(rook, rookTo) ^ SideKey(0) ^ SideKey(1);
    if (pos.nEpSquare != NO_EP_SQUARE) sig ^= EpKey(pos.nEpSquare);
    return sig ^ CastleKey(pos.nCastle) ^ CastleKey(pos.nCastle & ~lost) ^ CastleFilesKey(pos, lost);
  }
  const int promo = flags & MF_PROMO;
  const bool promotes = (flags & MF_PROMOTION) && promo >= QUEEN && promo <= KNIGHT;
  // The arriving piece is chosen up front, so no pawn key on the target square needs exchanging as
  // in MakeMove.
  const int arrives = promotes ? MakeCode(promo, us) : mover;
  uint64_t sig = pos.sigPosition ^ PieceKey(mover, from) ^ PieceKey(arrives, to) ^ SideKey(0) ^ SideKey(1);
  if (pos.nBoard[to]) sig ^= PieceKey(pos.nBoard[to], to);
  if (pos.nEpSquare != NO_EP_SQUARE) {
    sig ^= EpKey(pos.nEpSquare);
    if (flags & MF_EP) sig ^= PieceKey(MakeCode(PAWN, 1 - us), pos.nEpSquare);
  }
  if (TypeOf(mover) == PAWN && (to - from == 16 || from - to == 16)) sig ^= EpKey(to);
  if (TypeOf(mover) == KING && (flags & (MF_CASTLE_K | MF_CASTLE_Q))) {
    const int rook = MakeCode(ROOK, us);
    sig ^= (flags & MF_CASTLE_K) ? PieceKey(rook, to + 1) ^ PieceKey(rook, from + 1)
                                 : PieceKey(rook, to - 2) ^ PieceKey(rook, from - 1);
  }
  if (pos.nCastle) {
    if (pos.nCastle960) {
      const int kept = pos.nCastle & RightsKept960(pos, from, to, TypeOf(mover), us);
      sig ^= CastleKey(pos.nCastle) ^ CastleKey(kept) ^ CastleFilesKey(pos, pos.nCastle ^ kept);
    } else {
      sig ^= CastleKey(pos.nCastle) ^ CastleKey(pos.nCastle & KeptRights.from[from] & KeptRights.to[to]);
    }
  }
  return sig;
}

void MakeNullMove(Move &move, Position &pos) {
  // Clearing the whole record also discards whatever the caller had in it, its score included.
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
  // The chance to take en passant lasts one turn, so passing ends it, and its key must leave the
  // signature with it.
  if (pos.nEpSquare != NO_EP_SQUARE) {
    pos.sigPosition ^= EpKey(pos.nEpSquare);
    pos.nEpSquare = NO_EP_SQUARE;
  }
  ASSERT_POSITION(pos);
}

void UnmakeNullMove(const Move &move, Position &pos) {
  // No piece moved and the pawn signature was left alone, so the saved fields are all there is to
  // restore.
  RestoreStateFields(move, pos);
}
