// The game (position, moves and set-up signature), the material totals,
// signatures, the start layout and the invariant check that debug builds run
// after every change of a position.
#include "board/board.h"
#include "platform/score.h"

#include <algorithm>
#include <cstring>

Position GamePosition;
// The vector's size is its capacity, not the length of the game: only the first nGameMove records
// are in use, and the rest are blank spares.
std::vector<Move> GameHistory(GAME_HISTORY_RESERVE);
int nGameMove = 0;
uint64_t SetupSignature = 0;
const int nPieceValue[6] = {VALUE_KING, VALUE_QUEEN, VALUE_ROOK, VALUE_BISHOP, VALUE_KNIGHT, VALUE_PAWN};
int nHasPopcnt = 0;

namespace {

// Plies from the game's first move (White's move 1) to its starting position.
int nGameStartPly = 0;
constexpr int MAX_MOVE_NUMBER = 1000000;  // keeps every ply count far inside an int

}  // namespace

// GamePosition must already stand after the move, because its signature is stored with the record
// as sigAfter.
void AppendGameHistory(const Move &move) {
  if (GamePosition.nFifty > GAME_FIFTY_LIMIT) GamePosition.nFifty = GAME_FIFTY_LIMIT;
  // Doubling makes the index nGameMove valid again; the reserve as lower bound covers an empty
  // vector, where twice zero would still leave no room.
  if ((size_t)nGameMove >= GameHistory.size())
    GameHistory.resize(std::max<size_t>(2 * (size_t)nGameMove, GAME_HISTORY_RESERVE));
  GameHistory[nGameMove] = move;
  GameHistory[nGameMove].sigAfter = GamePosition.sigPosition;
  nGameMove++;
}

// Takes back the record only; GamePosition is left as it is, so the caller has to restore it.
void DropLastGameRecord() {
  if (nGameMove <= 0) return;
  GameHistory[--nGameMove] = Move{};
}

// Reads the side to move from GamePosition, so the new position must be set up before this call.
void ClearGameHistory(int moveNumber) {
  std::fill(GameHistory.begin(), GameHistory.end(), Move{});
  nGameMove = 0;
  moveNumber = std::clamp(moveNumber, 1, MAX_MOVE_NUMBER);
  nGameStartPly = 2 * (moveNumber - 1) + (GamePosition.nSideToMove & 1);
}

// With Black to move at move 5, nGameStartPly is 2 * 4 + 1 = 9: this gives 9 / 2 + 1 = 5, and
// after one more record 10 / 2 + 1 = 6.
int GameMoveNumber() { return (nGameStartPly + nGameMove) / 2 + 1; }

// The attribute lets this one function use the popcnt instruction, so it may be called only on a
// processor that has it.
__attribute__((target("popcnt"))) int PopCountHardware(Bitboard b) { return __builtin_popcountll(b); }

// Builds the signature from scratch. XOR makes the order of the pieces irrelevant, and 384 is 6
// types * 64 squares, the block of keys for one colour.
uint64_t ComputeSignature(const Position &pos) {
  uint64_t sig = 0;
  for (int type = KING; type <= PAWN; ++type)
    for (int colour = 0; colour < 2; ++colour)
      for (Bitboard b = pos.bbPieces[PieceIndex(type, colour)]; b;)
        sig ^= SignatureKeys[colour * 384 + type * 64 + PopLowest(b)];
  sig ^= SideKey(pos.nSideToMove & 1);
  sig ^= CastleKey(pos.nCastle & 15);
  if (pos.nCastle960) sig ^= CastleFilesKey(pos, pos.nCastle & 15);
  // A value outside 0..63 means no en passant square and adds no key.
  if (pos.nEpSquare >= 0 && pos.nEpSquare < 64) sig ^= EpKey(pos.nEpSquare);
  return sig;
}

// Uses the same piece keys as ComputeSignature but leaves out side to move, castling and en
// passant, so positions that differ only in those share a pawn signature.
uint64_t ComputePawnSignature(const Position &pos) {
  uint64_t sig = 0;
  for (int type = KING; type <= PAWN; ++type)
    if (InPawnSignature(type))
      for (int colour = 0; colour < 2; ++colour)
        for (Bitboard b = pos.bbPieces[PieceIndex(type, colour)]; b;)
          sig ^= SignatureKeys[colour * 384 + type * 64 + PopLowest(b)];
  return sig;
}

void SetStandardCastleRooks(Position &pos) {
  // Indexed by the number of the castling right's bit: h1, a1, h8, a8.
  static const uint8_t STANDARD_ROOK_SQUARE[4] = {63, 56, 7, 0};
  for (int r = 0; r < 4; ++r) pos.nCastleRook[r] = STANDARD_ROOK_SQUARE[r];
  pos.nCastle960 = 0;
}

void SetStartPosition(Position &pos) {
  static const int START_BACK_RANK[8] = {ROOK, KNIGHT, BISHOP, QUEEN, KING, BISHOP, KNIGHT, ROOK};
  std::memset(&pos, 0, sizeof pos);
  for (int f = 0; f < 8; ++f) {
    // Square 0 is a8, so colour 1 (Black) fills rows 0 and 1, and colour 0 rows 6 and 7.
    PutPiece(pos, MakeCode(START_BACK_RANK[f], 1), f);
    PutPiece(pos, MakeCode(PAWN, 1), 8 + f);
    PutPiece(pos, MakeCode(PAWN, 0), 48 + f);
    PutPiece(pos, MakeCode(START_BACK_RANK[f], 0), 56 + f);
  }
  pos.nSideToMove = 0;
  pos.nCastle = CASTLE_WK | CASTLE_WQ | CASTLE_BK | CASTLE_BQ;
  SetStandardCastleRooks(pos);
  pos.nEpSquare = NO_EP_SQUARE;
  pos.nFifty = 0;
  pos.nInCheck = 0;
  // Both signatures come after the pieces, side, rights and en passant square, since they are
  // computed from them.
  pos.sigPosition = ComputeSignature(pos);
  pos.sigPawns = ComputePawnSignature(pos);
  pos.twWhite = pos.twBlack = MATERIAL_START;
  pos.nPieces = 32;
}

namespace {

// Bits 0-2 hold the type and bits 4-5 the colour; a code with any other bit set is refused.
bool ValidCode(int code) { return (code & ~0x37) == 0 && (code & 7) <= PAWN && ((code & 0x30) == WHITE || (code & 0x30) == BLACK); }

// Castling right `bit` needs the king and that rook on their home squares.
bool RightFits(const Position &pos, int bit, int kingSq, int rookSq, int colour) {
  return !(pos.nCastle & bit) ||
         (pos.nBoard[kingSq] == MakeCode(KING, colour) && pos.nBoard[rookSq] == MakeCode(ROOK, colour));
}

// Chess960: each right's rook at its home square on the home rank, on its
// wing of the king, which stands on the home rank too.
bool RightsFit960(const Position &pos) {
  for (int r = 0; r < 4; ++r) {
    if (!(pos.nCastle & (1 << r))) continue;
    // The high bit of r is the colour, the low bit the wing: 0 for the king's side, 1 for the
    // queen's.
    const int colour = r >> 1, rookSq = pos.nCastleRook[r];
    const Bitboard king = pos.bbPieces[PieceIndex(KING, colour)];
    // The range and king tests come first, as they guard the board lookup here and LowestSquare
    // below.
    if (rookSq > 63 || !king || pos.nBoard[rookSq] != MakeCode(ROOK, colour)) return false;
    const int kingSq = LowestSquare(king), homeRow = colour == 0 ? 7 : 0;
    if (RowOf(kingSq) != homeRow || RowOf(rookSq) != homeRow) return false;
    if ((r & 1) == 0 ? FileOf(rookSq) <= FileOf(kingSq) : FileOf(rookSq) >= FileOf(kingSq)) return false;
  }
  return true;
}

}  // namespace

namespace {

// Material without the king of each colour, and all pieces, counted from the board.
void CountTotals(const Position &pos, int &white, int &black, int &count) {
  int total[2] = {0, 0};
  // Starting at QUEEN keeps the king's value out of the totals.
  for (int type = QUEEN; type <= PAWN; ++type)
    for (int colour = 0; colour < 2; ++colour)
      total[colour] += nPieceValue[type] * PopCountSoftware(pos.bbPieces[PieceIndex(type, colour)]);
  white = total[0];
  black = total[1];
  count = PopCountSoftware(pos.bbAll);
}

}  // namespace

void SetTotals(Position &pos) { CountTotals(pos, pos.twWhite, pos.twBlack, pos.nPieces); }

// Rebuilds the bitboards from nBoard and compares, then tests the remaining fields against the
// board. Each test relies on those before it, so their order matters.
bool PositionIsValid(const Position &pos) {
  Position rebuilt;
  std::memset(&rebuilt, 0, sizeof rebuilt);
  for (int sq = 0; sq < 64; ++sq) {
    int code = pos.nBoard[sq];
    if (code == 0) continue;
    if (!ValidCode(code)) return false;
    PutPiece(rebuilt, code, sq);
  }
  if (std::memcmp(rebuilt.bbPieces, pos.bbPieces, sizeof pos.bbPieces) != 0 ||
      std::memcmp(rebuilt.bbSide, pos.bbSide, sizeof pos.bbSide) != 0 || rebuilt.bbAll != pos.bbAll)
    return false;
  for (int colour = 0; colour < 2; ++colour) {
    Bitboard king = pos.bbPieces[PieceIndex(KING, colour)];
    // Clearing the lowest bit leaves something only if there is a second king.
    if (king == 0 || (king & (king - 1)) != 0) return false;
  }
  if ((pos.bbPieces[PieceIndex(PAWN, 0)] | pos.bbPieces[PieceIndex(PAWN, 1)]) & (bbRank[0] | bbRank[7])) return false;
  if (pos.nSideToMove != 0 && pos.nSideToMove != 1) return false;
  if (pos.nEpSquare != NO_EP_SQUARE) {
    // nEpSquare is the square of the pawn that just advanced, not the one it passed over: after
    // e2e4 it is 36 (e4), on row 4.
    int justMoved = 1 - pos.nSideToMove;
    if (pos.nEpSquare < 0 || pos.nEpSquare > 63) return false;
    if (pos.nBoard[pos.nEpSquare] != MakeCode(PAWN, justMoved)) return false;
    if (RowOf(pos.nEpSquare) != (justMoved == 0 ? 4 : 3)) return false;
  }
  if (pos.nCastle < 0 || pos.nCastle > 15) return false;
  if (pos.nCastle960 ? !RightsFit960(pos)
                     : (!RightFits(pos, CASTLE_WK, 60, 63, 0) || !RightFits(pos, CASTLE_WQ, 60, 56, 0) ||
                        !RightFits(pos, CASTLE_BK, 4, 7, 1) || !RightFits(pos, CASTLE_BQ, 4, 0, 1)))
    return false;
  if (pos.nFifty < 0) return false;
  if (pos.nInCheck != InCheck(pos, pos.nSideToMove)) return false;
  // The side that has just moved may not have left its own king in check.
  if (InCheck(pos, 1 - pos.nSideToMove)) return false;
  int white, black, count;
  CountTotals(pos, white, black, count);
  if (white != pos.twWhite || black != pos.twBlack || count != pos.nPieces) return false;
  return pos.sigPosition == ComputeSignature(pos) && pos.sigPawns == ComputePawnSignature(pos);
}
