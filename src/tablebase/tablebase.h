// Gaviota endgame tablebases through Debian's probing library.
#pragma once

#include "board/board.h"

extern int nEgtbAvailable;                // the five-piece sample answered at start-up
// The pieces of the largest sample that answered at set-up (3, 4 or 5; 0 none): a set
// found but not in use, such as Debian's 3-piece one, shows here.
extern int nEgtbPiecesFound;

void InitTablebases();                    // folders, cache, self-test with log lines
// -1 not in use, 1 no answer, 0 draw, 32767-plies side to move mates, plies-32767 mated.
int ProbeTablebase(const Position &pos, int soft);
void ShutdownTablebases();

// ---- The library's view of a position ----
constexpr int TB_MAX_PIECES = 5;          // largest sets the library knows, kings included
constexpr unsigned TB_NO_SQUARE = 64;     // ends a square list; no en-passant square

// What one probe hands the library: squares in its numbering (a1 = 0 ... h8 = 63)
// and its piece numbers (1 pawn ... 6 king), each list ended by 64 / 0.
struct TablebaseInput {
  unsigned nSide;                         // 0 White to move, 1 Black
  unsigned nEpSquare;                     // square a double-stepped pawn passed over, or 64
  unsigned nWhiteSquares[17];
  unsigned nBlackSquares[17];
  unsigned char nWhitePieces[17];
  unsigned char nBlackPieces[17];
};

// Library square of a board square: same file, rank turned over.
inline unsigned TablebaseSquare(int sq) { return (unsigned)((sq & 7) + 8 * (7 - (sq >> 3))); }
// Library piece number of a board piece type (king 0 ... pawn 5 -> 6 ... 1).
inline unsigned char TablebasePiece(int type) { return (unsigned char)(6 - type); }
// Fills in from pos in board order; false when the library could not take the
// position (more than five pieces, not one king a side, a pawn on a back rank).
bool BuildTablebaseInput(const Position &pos, TablebaseInput &in);
