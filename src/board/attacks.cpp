// Attack tables: filled once by InitAttackTables at start-up, read-only afterwards.
#include "board/board.h"
#include "platform/platform.h"

// Builds the engine's attack and geometry tables from file and row arithmetic, then answers check
// queries from them. InitAttackTables sets the single-square boards first, then the sliding-piece
// lookups, because the bishop lines and the between and line tables are worked out through those
// lookups. The slow ray walk supplies every slider entry, so a lookup gives the same set as a
// walk. InCheck reads the finished tables and must not run before them.
const Bitboard bbRank[8] = {
    0x00000000000000ffULL, 0x000000000000ff00ULL, 0x0000000000ff0000ULL, 0x00000000ff000000ULL,
    0x000000ff00000000ULL, 0x0000ff0000000000ULL, 0x00ff000000000000ULL, 0xff00000000000000ULL};
const Bitboard bbFile[8] = {
    0x0101010101010101ULL, 0x0202020202020202ULL, 0x0404040404040404ULL, 0x0808080808080808ULL,
    0x1010101010101010ULL, 0x2020202020202020ULL, 0x4040404040404040ULL, 0x8080808080808080ULL};

Bitboard bbSquare[64];
Bitboard bbKingAttacks[64];
Bitboard bbKnightAttacks[64];
Bitboard bbPawnMoves[2][64];
Bitboard bbPawnAttackers[2][64];
Bitboard bbPassedMask[2][64];
Bitboard bbRookLines[64];
Bitboard bbBishopLines[64];
Bitboard bbBetween[64][64];
Bitboard bbLine[64][64];
// Zero until filled: ReadFen takes a null attacks pointer in entry 0 as the sign that
// InitAttackTables has still to run.
Magic RookMagics[64];
Magic BishopMagics[64];

namespace {

// Each square's slice holds 1 << (64 - shift) entries: 102,400 rook and 5,248
// bishop sets for shifts of 64 minus the mask size.
constexpr int MAGIC_ROOK_TABLE_SIZE = 102400;
constexpr int MAGIC_BISHOP_TABLE_SIZE = 5248;
Bitboard RookAttackTable[MAGIC_ROOK_TABLE_SIZE];
Bitboard BishopAttackTable[MAGIC_BISHOP_TABLE_SIZE];

const int ROOK_STEPS[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};    // {file step, row step}
const int BISHOP_STEPS[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

bool OnBoard(int file, int row) { return file >= 0 && file < 8 && row >= 0 && row < 8; }

// Squares along the four lines from sq up to and including the first occupied one.
Bitboard WalkLines(int sq, Bitboard occ, const int steps[4][2]) {
  Bitboard result = 0;
  for (int d = 0; d < 4; ++d) {
    int f = FileOf(sq) + steps[d][0], r = RowOf(sq) + steps[d][1];
    for (; OnBoard(f, r); f += steps[d][0], r += steps[d][1]) {
      Bitboard bit = 1ULL << (r * 8 + f);
      result |= bit;
      // The blocker's bit is set before the walk stops, whatever its colour, so captures are
      // included and a side's own pieces are too.
      if (occ & bit) break;
    }
  }
  return result;
}

// The squares whose occupancy matters: the lines without their last square at the edge.
Bitboard RelevantMask(int sq, const int steps[4][2]) {
  Bitboard result = 0;
  for (int d = 0; d < 4; ++d) {
    int f = FileOf(sq) + steps[d][0], r = RowOf(sq) + steps[d][1];
    // The test looks one step ahead, so each line drops only its own last square: a walk ends
    // there, occupied or not. A rook on a8 keeps b8 to g8 and a7 to a2, 12 squares.
    for (; OnBoard(f + steps[d][0], r + steps[d][1]); f += steps[d][0], r += steps[d][1])
      result |= 1ULL << (r * 8 + f);
  }
  return result;
}

void FillSlider(Magic *magics, Bitboard *table, const uint64_t *multipliers, const int *shifts,
                const int steps[4][2]) {
  Bitboard *slice = table;
  for (int sq = 0; sq < 64; ++sq) {
    Magic &m = magics[sq];
    m.mask = RelevantMask(sq, steps);
    m.magic = multipliers[sq];
    m.shift = shifts[sq];
    m.attacks = slice;
    // Every subset of the mask, by the carry-rippler.
    Bitboard subset = 0;
    do {
      // Subsets may share an entry only if their attack sets are equal, since a later write
      // replaces an earlier one. The multipliers must guarantee this.
      slice[(subset * m.magic) >> m.shift] = WalkLines(sq, subset, steps);
      // Subtracting the mask steps to the next subset, and the full mask wraps to 0, which ends
      // the loop. Mask 101 in binary gives 000, 001, 100, 101.
      subset = (subset - m.mask) & m.mask;
    } while (subset);
    // A shift of 52 takes 4096 entries, so the shifts must add up to exactly the table's size.
    slice += 1ULL << (64 - m.shift);
  }
}

void InitSliderTables() {
  FillSlider(BishopMagics, BishopAttackTable, nBishopMagic, nBishopShift, BISHOP_STEPS);
  FillSlider(RookMagics, RookAttackTable, nRookMagic, nRookShift, ROOK_STEPS);
}

void AddIf(Bitboard &set, int file, int row) {
  // File and row are tested apart because a square number alone would wrap: two files right and
  // one row up from h4 would come out as b4.
  if (OnBoard(file, row)) set |= 1ULL << (row * 8 + file);
}

}  // namespace

Bitboard RookRayAttacks(int sq, Bitboard occ) { return WalkLines(sq, occ, ROOK_STEPS); }
Bitboard BishopRayAttacks(int sq, Bitboard occ) { return WalkLines(sq, occ, BISHOP_STEPS); }

void InitAttackTables() {
  for (int sq = 0; sq < 64; ++sq) bbSquare[sq] = 1ULL << sq;
  nHasPopcnt = CpuHasPopcount();
  InitSliderTables();

  static const int KNIGHT_JUMPS[8][2] = {{-1, -2}, {1, -2}, {-2, -1}, {2, -1}, {-1, 2}, {1, 2}, {-2, 1}, {2, 1}};
  for (int sq = 0; sq < 64; ++sq) {
    int f = FileOf(sq), r = RowOf(sq);
    bbKnightAttacks[sq] = bbKingAttacks[sq] = 0;
    for (auto &jump : KNIGHT_JUMPS) AddIf(bbKnightAttacks[sq], f + jump[0], r + jump[1]);
    for (int df = -1; df <= 1; ++df)
      for (int dr = -1; dr <= 1; ++dr)
        if (df || dr) AddIf(bbKingAttacks[sq], f + df, r + dr);
  }

  // Cleared in a pass of its own because the main loop writes attackers at the target square,
  // which for Black is visited later and would be wiped.
  for (int colour = 0; colour < 2; ++colour)
    for (int sq = 0; sq < 64; ++sq) bbPawnMoves[colour][sq] = bbPawnAttackers[colour][sq] = 0;
  for (int colour = 0; colour < 2; ++colour) {
    int forward = colour == 0 ? -1 : 1;          // row step towards promotion
    int startRow = colour == 0 ? 6 : 1;          // the pawn's second rank
    for (int sq = 8; sq < 56; ++sq) {
      int f = FileOf(sq), r = RowOf(sq);
      Bitboard &moves = bbPawnMoves[colour][sq];
      // Occupancy is ignored here: a white pawn on e2 gets e3, e4, d3 and f3.
      AddIf(moves, f, r + forward);
      if (r == startRow) AddIf(moves, f, r + 2 * forward);
      for (int df = -1; df <= 1; df += 2) {
        if (!OnBoard(f + df, r + forward)) continue;
        int target = (r + forward) * 8 + f + df;
        moves |= 1ULL << target;
        bbPawnAttackers[colour][target] |= 1ULL << sq;
      }
    }
  }

  for (int sq = 0; sq < 64; ++sq) {
    int f = FileOf(sq), r = RowOf(sq);
    Bitboard files = bbFile[f] | (f > 0 ? bbFile[f - 1] : 0) | (f < 7 ? bbFile[f + 1] : 0);
    Bitboard whiteFront = 0, blackFront = 0;
    for (int row = 0; row < r; ++row) whiteFront |= bbRank[row];
    for (int row = r + 1; row < 8; ++row) blackFront |= bbRank[row];
    bbPassedMask[0][sq] = files & whiteFront;
    bbPassedMask[1][sq] = files & blackFront;
    bbRookLines[sq] = (bbRank[r] | bbFile[f]) & ~bbSquare[sq];
    // Needs the bishop lookups filled above; the empty occupancy gives full diagonals.
    bbBishopLines[sq] = BishopAttacks(sq, 0);
  }

  for (int a = 0; a < 64; ++a)
    for (int b = 0; b < 64; ++b) {
      bbBetween[a][b] = bbLine[a][b] = 0;
      if (a == b) continue;
      Bitboard bit = bbSquare[b];
      if (bbRookLines[a] & bit) {
        // Each walk stops at the other square and leaves out its own, so only the squares between
        // are common to both: a8 and d8 give b8 and c8.
        bbBetween[a][b] = RookAttacks(a, bit) & RookAttacks(b, bbSquare[a]);
        // Neither square is in its own lines, so the intersection lacks both ends and they are
        // added back.
        bbLine[a][b] = ((bbRookLines[a] & bbRookLines[b]) | bbSquare[a] | bbSquare[b]);
      } else if (bbBishopLines[a] & bit) {
        bbBetween[a][b] = BishopAttacks(a, bit) & BishopAttacks(b, bbSquare[a]);
        bbLine[a][b] = ((bbBishopLines[a] & bbBishopLines[b]) | bbSquare[a] | bbSquare[b]);
      }
    }
}

int InCheck(const Position &pos, int side) {
  Bitboard king = pos.bbPieces[PieceIndex(KING, side)];
  // This must precede LowestSquare, whose bit scan is undefined for zero.
  if (!king) return 0;  // no king: nothing to attack (only odd test positions)
  return IsSquareAttacked(pos, LowestSquare(king), 1 - side) ? 1 : 0;
}
