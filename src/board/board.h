// Board and moves: the position record, piece codes, signatures, attack tables,
// legal move generation, make/unmake, coordinate notation, FEN and perft.
//
// Squares run 0 = a8 ... 7 = h8 ... 56 = a1 ... 63 = h1; file = sq & 7 (0 = a),
// row = sq >> 3 (0 = rank 8). White pawns move towards lower numbers.
#pragma once

#include <cstdint>
#include <vector>

typedef uint64_t Bitboard;

// Piece types, in the order of "KQRBNP"; a piece code is type | colour bits.
enum PieceType { KING = 0, QUEEN = 1, ROOK = 2, BISHOP = 3, KNIGHT = 4, PAWN = 5 };
enum ColourBits { WHITE = 0x10, BLACK = 0x20 };

constexpr int NO_EP_SQUARE = 255;   // nEpSquare when no pawn has just double-stepped
constexpr int MAX_MOVES = 256;      // move-list capacity; the generator never writes past it

// Castling-right bits of nCastle.
enum { CASTLE_WK = 1, CASTLE_WQ = 2, CASTLE_BK = 4, CASTLE_BQ = 8 };

// Move flag word (Move::nFlags).
enum MoveFlags : uint16_t {
  MF_PROMO = 0x07,       // promotion piece type when MF_PROMOTION is set
  MF_EP = 0x08,          // en-passant capture (always with MF_CAPTURE)
  MF_CASTLE_Q = 0x10,    // queen-side castling, king's move
  MF_CASTLE_K = 0x20,    // king-side castling, king's move
  MF_PROMOTION = 0x40,
  MF_CHECK = 0x80,       // the move gives check
  MF_CAPTURE = 0x100,
  MF_ILLEGAL = 0x200,    // generator-internal: leaves own king attacked
  MF_CASTLE_960 = 0x400, // castling by the general rules (with MF_CASTLE_K or _Q): nTo is the rook's square
  MF_NULL = 0x800,       // the search's null move record
};

// The game's or a search's position. Plain data: copied by assignment, owns nothing.
// Invariants: nBoard and bbPieces agree; bbSide/bbAll are unions of bbPieces;
// exactly one king per side; sigPosition == ComputeSignature(*this);
// sigPawns == ComputePawnSignature(*this); twWhite, twBlack and nPieces
// match a fresh count of the placement.
struct Position {
  Bitboard bbPieces[12];   // index type * 2 + colour index (0 White, 1 Black)
  Bitboard bbSide[2];      // all pieces of each colour
  Bitboard bbAll;          // all occupied squares
  uint64_t sigPosition;    // Zobrist signature
  uint64_t sigPawns;       // piece keys of the pawns, rooks, queens and kings (the pawn cache's key)
  int32_t nBoard[64];      // piece code per square, 0 empty
  int32_t nSideToMove;     // 0 White, 1 Black
  int32_t nCastle;         // CASTLE_* bits
  int32_t nEpSquare;       // square of the pawn that just double-stepped, or 255
  int32_t nFifty;          // half-moves since capture or pawn move
  int32_t nInCheck;        // side to move is in check
  int32_t twWhite;         // material of White without the king
  int32_t twBlack;         // material of Black without the king
  int32_t nPieces;         // pieces on the board, kings included
  // Chess960: the home square of each right's rook, indexed by the right's bit
  // number (CASTLE_WK first); the standard corners unless ReadFen read others.
  uint8_t nCastleRook[4];
  // 1 when a right's rook or king stands off the standard squares: castling then
  // follows the general rules (MF_CASTLE_960 moves) and the signature holds
  // the rooks' files. 0 for every standard-chess position.
  uint8_t nCastle960;
  uint8_t nShredderFen;    // WriteFen names castling rooks by file (HAha), as the FEN read did
};

// A move; also its own undo record once made. sigAfter is set by history code.
struct Move {
  uint64_t sigAfter;     // signature after the move (history, PV, killers)
  int32_t nScore;        // ordering score
  uint16_t nFlags;       // MoveFlags
  uint8_t nFrom;         // from square (king's square for castling)
  uint8_t nTo;           // to square (castling: the king's destination, or with MF_CASTLE_960 the rook's square)
  uint64_t sigBefore;    // written by MakeMove
  uint8_t nOldCastle;    // written by MakeMove
  uint8_t nOldEp;        // written by MakeMove
  uint8_t nOldInCheck;   // written by MakeMove
  uint16_t nOldFifty;    // written by MakeMove (wide enough for any game's counter)
  uint8_t nCapSquare;    // written by MakeMove: square of the captured piece
  uint8_t nCaptured;     // written by MakeMove: captured code, 0 if none
};

// ---- Piece codes and squares ----
inline int TypeOf(int code) { return code & 7; }
inline int ColourIndex(int code) { return (code >> 5) & 1; }   // code holds a piece: BLACK is bit 5
inline int MakeCode(int type, int colourIndex) { return type | (colourIndex ? BLACK : WHITE); }
inline int PieceIndex(int type, int colourIndex) { return type * 2 + colourIndex; }
inline int FileOf(int sq) { return sq & 7; }
inline int RowOf(int sq) { return sq >> 3; }
inline int LowestSquare(Bitboard b) { return __builtin_ctzll(b); }
inline int PopLowest(Bitboard &b) { int s = __builtin_ctzll(b); b &= b - 1; return s; }

// ---- Process-wide state owned by the board ----
// The game: its position, the moves that led there and the position it was set up from.
extern Position GamePosition;          // the game's position
// The moves played, each with sigAfter, in a store that grows with the game:
// undo may go back to the first move, so every record is kept. Entries from
// nGameMove on are zeros; the store never shrinks below GAME_HISTORY_RESERVE,
// so ordinary games never allocate, least of all under a running search.
extern std::vector<Move> GameHistory;
extern int nGameMove;                  // records in GameHistory
extern uint64_t SetupSignature;        // position given by setboard/loadfen (0: the start position)
extern const int nPieceValue[6];       // VALUE_KING ... VALUE_PAWN of platform/score.h, by piece type
extern uint64_t SignatureKeys[850];    // piece keys, side keys, castling keys, ep keys
extern int nHasPopcnt;                 // processor has a population-count instruction

inline uint64_t PieceKey(int code, int sq) { return SignatureKeys[ColourIndex(code) * 384 + TypeOf(code) * 64 + sq]; }
inline uint64_t SideKey(int side) { return SignatureKeys[768 + side]; }
inline uint64_t CastleKey(int rights) { return SignatureKeys[770 + rights]; }
inline uint64_t EpKey(int sq) { return SignatureKeys[786 + sq]; }
// The key of a castling right (bit number) held with its rook on a file; 0 for
// the standard file, so that standard positions keep their signatures.
extern const uint64_t CastleFileKeys[4][8];
// The rook-file keys of the rights in `rights` (Chess960 positions only).
inline uint64_t CastleFilesKey(const Position &pos, int rights) {
  uint64_t key = 0;
  for (int r = 0; r < 4; ++r)
    if (rights & (1 << r)) key ^= CastleFileKeys[r][FileOf(pos.nCastleRook[r])];
  return key;
}
// The piece types whose keys make up sigPawns.
constexpr unsigned PAWN_SIGNATURE_TYPES = (1u << KING) | (1u << QUEEN) | (1u << ROOK) | (1u << PAWN);
inline bool InPawnSignature(int type) { return (PAWN_SIGNATURE_TYPES >> type) & 1; }

// Population count: the processor instruction when present, else the bit-parallel count.
int PopCountHardware(Bitboard b);
inline int PopCountSoftware(Bitboard x) {
  x = x - ((x >> 1) & 0x5555555555555555ULL);
  x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
  x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
  return (int)((x * 0x0101010101010101ULL) >> 56);
}
// The instruction is written out so it inlines into every caller: the compiler
// may not emit it itself, since the program must run on processors without it.
inline int PopCountInstruction(Bitboard b) {
#if defined(__x86_64__)
  uint64_t n;
  __asm__("popcntq %1, %0" : "=r"(n) : "rm"(b) : "cc");
  return (int)n;
#else
  return PopCountHardware(b);
#endif
}
inline int PopCount(Bitboard b) { return nHasPopcnt ? PopCountInstruction(b) : PopCountSoftware(b); }

// ---- Attack tables (filled by InitAttackTables, read-only afterwards) ----
extern const Bitboard bbRank[8];
extern const Bitboard bbFile[8];
extern Bitboard bbSquare[64];
extern Bitboard bbKingAttacks[64];
extern Bitboard bbKnightAttacks[64];
extern Bitboard bbPawnMoves[2][64];     // pushes and diagonals of a pawn of that colour
extern Bitboard bbPawnAttackers[2][64]; // squares from which a pawn of that colour attacks
extern Bitboard bbPassedMask[2][64];    // front span on own and neighbouring files
extern Bitboard bbRookLines[64];
extern Bitboard bbBishopLines[64];
extern Bitboard bbBetween[64][64];      // squares strictly between two aligned squares, else 0
extern Bitboard bbLine[64][64];         // the whole line through two aligned squares, else 0

// One square's sliding-attack lookup: attacks[((occ & mask) * magic) >> shift].
struct Magic {
  Bitboard mask;        // relevant occupancy
  uint64_t magic;       // multiplier
  int shift;            // right shift of the product
  const Bitboard *attacks;  // this square's slice of the attack array
};
extern Magic RookMagics[64];
extern Magic BishopMagics[64];
// Magic multipliers and right shifts per square: constant data in magics.cpp,
// found once by tools/find_magics.cpp.
extern const uint64_t nRookMagic[64];
extern const int nRookShift[64];
extern const uint64_t nBishopMagic[64];
extern const int nBishopShift[64];

inline Bitboard RookAttacks(int sq, Bitboard occ) {
  const Magic &m = RookMagics[sq];
  return m.attacks[((occ & m.mask) * m.magic) >> m.shift];
}
inline Bitboard BishopAttacks(int sq, Bitboard occ) {
  const Magic &m = BishopMagics[sq];
  return m.attacks[((occ & m.mask) * m.magic) >> m.shift];
}
inline Bitboard QueenAttacks(int sq, Bitboard occ) { return RookAttacks(sq, occ) | BishopAttacks(sq, occ); }

// Is square sq attacked by side `by` (colour index) in pos?
inline bool IsSquareAttacked(const Position &pos, int sq, int by) {
  const Bitboard *p = pos.bbPieces;
  Bitboard queens = p[PieceIndex(QUEEN, by)];
  return (BishopAttacks(sq, pos.bbAll) & (queens | p[PieceIndex(BISHOP, by)])) ||
         (RookAttacks(sq, pos.bbAll) & (queens | p[PieceIndex(ROOK, by)])) ||
         (bbPawnAttackers[by][sq] & p[PieceIndex(PAWN, by)]) ||
         (bbKnightAttacks[sq] & p[PieceIndex(KNIGHT, by)]) ||
         (bbKingAttacks[sq] & p[PieceIndex(KING, by)]);
}

void InitAttackTables();                                   // fills every table, sets nHasPopcnt
Bitboard RookRayAttacks(int sq, Bitboard occ);             // slow line walk (table fill, tests)
Bitboard BishopRayAttacks(int sq, Bitboard occ);           // slow line walk (table fill, tests)
int InCheck(const Position &pos, int side);                // side's king attacked by the other side

// ---- Position set-up and invariants ----
// Square must be empty; signature and material are not touched.
inline void PutPiece(Position &pos, int code, int sq) {
  Bitboard b = 1ULL << sq;
  pos.nBoard[sq] = code;
  pos.bbPieces[PieceIndex(TypeOf(code), ColourIndex(code))] |= b;
  pos.bbSide[ColourIndex(code)] |= b;
  pos.bbAll |= b;
}
// Returns the code that stood there (square must hold a piece); no signature/material.
inline int TakePiece(Position &pos, int sq) {
  Bitboard b = ~(1ULL << sq);
  int code = pos.nBoard[sq];
  pos.nBoard[sq] = 0;
  pos.bbPieces[PieceIndex(TypeOf(code), ColourIndex(code))] &= b;
  pos.bbSide[ColourIndex(code)] &= b;
  pos.bbAll &= b;
  return code;
}
uint64_t ComputeSignature(const Position &pos);            // from scratch
uint64_t ComputePawnSignature(const Position &pos);        // from scratch
void SetStartPosition(Position &pos);                      // start layout, signature, totals and pieces
void SetStandardCastleRooks(Position &pos);                // rights' rooks in the corners, standard castling
// Recounts pos's twWhite, twBlack and nPieces from its placement.
void SetTotals(Position &pos);
// Full invariant check (debug asserts): placement against bitboards, one king a side,
// en-passant pawn, castling rights against placement, check flag, signature, and
// twWhite, twBlack and nPieces against a fresh count.
bool PositionIsValid(const Position &pos);
#ifdef NDEBUG
#define ASSERT_POSITION(pos) ((void)0)
#else
#include <cassert>
#define ASSERT_POSITION(pos) assert(PositionIsValid(pos))
#endif

// ---- Moves ----
// Legal moves of pos into list[0..count-1] in the fixed order (king, queen, rook, bishop,
// knight, castling, pawns), check flags set; captures and promotions only when capturesOnly.
// Writes at most MAX_MOVES records; pos is unchanged on return.
int GenerateMoves(Position &pos, Move *list, int capturesOnly);
// The number of legal moves, as GenerateMoves(pos, list, 0) returns it, without
// building the list (perft's last ply).
int CountLegalMoves(const Position &pos);
int MakeMove(Move &move, Position &pos);                   // returns the captured code
void UnmakeMove(const Move &move, Position &pos);
// The signature MakeMove would give pos for this legal move, worked out without
// making it (a table slot can then be fetched ahead of the move). Any other
// record reads only inside the tables.
uint64_t SignatureAfter(const Position &pos, const Move &move);
// Passes the move (side to move not in check): move becomes an MF_NULL record
// holding the undo fields; sigAfter is left to the caller, as with MakeMove.
void MakeNullMove(Move &move, Position &pos);
void UnmakeNullMove(const Move &move, Position &pos);
// The signature MakeNullMove would give pos.
inline uint64_t SignatureAfterNull(const Position &pos) {
  const uint64_t sig = pos.sigPosition ^ SideKey(0) ^ SideKey(1);
  return pos.nEpSquare != NO_EP_SQUARE ? sig ^ EpKey(pos.nEpSquare) : sig;
}

// Same squares and the same promotion: the same move, whichever position's
// generator produced either record.
inline bool SameMove(const Move &a, const Move &b) {
  return a.nFrom == b.nFrom && a.nTo == b.nTo &&
         (a.nFlags & (MF_PROMOTION | MF_PROMO)) == (b.nFlags & (MF_PROMOTION | MF_PROMO));
}
// Same squares and every flag. The flags include MF_CHECK, which depends on the
// position, so this holds only between moves generated in one position.
inline bool IdenticalMove(const Move &a, const Move &b) {
  return a.nFrom == b.nFrom && a.nTo == b.nTo && a.nFlags == b.nFlags;
}
// The square the moving piece lands on: the king's for castling.
inline int LandingSquare(const Move &m) {
  if (!(m.nFlags & MF_CASTLE_960)) return m.nTo;
  return (m.nFrom & ~7) + ((m.nFlags & MF_CASTLE_K) ? 6 : 2);
}
// Index of the move in list that is the same move as m (SameMove), or -1.
inline int FindMove(const Move *list, int count, const Move &m) {
  for (int i = 0; i < count; ++i)
    if (SameMove(list[i], m)) return i;
  return -1;
}

// ---- Game record (GameHistory, nGameMove) ----
constexpr int GAME_HISTORY_RESERVE = 1024;  // records the store always holds room for
// The game's fifty-move counter stops growing here, far past every rule that
// reads it, so that it always fits the undo record of a move (Move::nOldFifty).
constexpr int GAME_FIFTY_LIMIT = 30000;
// Records a move just made on GamePosition (sigAfter = its signature now).
void AppendGameHistory(const Move &move);
void DropLastGameRecord();                // forgets the last record (its move is taken back)
// No records: the game starts at the current position, whose full-move number is moveNumber.
void ClearGameHistory(int moveNumber = 1);
int GameMoveNumber();                     // full-move number of GamePosition (1 at the start)

// Coordinate text "e2e4", "e7e8Q"; with prefix "move e2e4". buf holds at least 16 bytes.
// style is a mask of MoveTextStyle: castling as the king's two squares by
// default, or as the king taking its own rook (UCI_Chess960), or as O-O / O-O-O.
enum MoveTextStyle { MOVE_TEXT_PREFIX = 1, MOVE_TEXT_KING_TAKES_ROOK = 2, MOVE_TEXT_CASTLE_OO = 4 };
char *MoveText(char *buf, const Move &move, int style);
void SquareText(char *buf, int sq);                        // "e4"
// Index of the legal move whose text (in that style) matches word
// (case-insensitive, over the move's length), or -1.
int MatchMoveText(const Move *list, int count, const char *word, int style = 0);
// The same, where the move's text must be the whole word: "e2e4x", "e2e4e5" and a
// promotion letter on a move that does not promote match nothing.
int MatchWholeMoveText(const Move *list, int count, const char *word, int style = 0);

// ---- FEN ----
void CastlingFromPlacement(Position &pos);
// 0 on success, -1 on an error or a position the engine cannot play (see fen.cpp).
// On success the record is complete (sigPosition and nInCheck included) and the
// totals and pieces are set; moveNumber (may be null) gets the full-move number if given.
// chess960: castling rights of any rooks, in Shredder-FEN or X-FEN.
int ReadFen(const char *text, Position &pos, int *moveNumber, int chess960 = 0);
char *WriteFen(const Position &pos, char *buf);            // buf holds at least 128 bytes; counters "0 0"
// GamePosition's FEN with its real counters: the fifty-move count and GameMoveNumber.
char *WriteGameFen(char *buf);                             // buf holds at least 128 bytes

// ---- Perft ----
// Leaf count of the legal move tree; divide prints each root move's count. depth < 1 gives 1.
uint64_t Perft(int depth, Position &pos, int divide);
