// Score constants in centipawns: piece values, the material sums the
// evaluation recognises, the full window and the mate scores. A leaf header
// on the platform floor, so the board, the evaluation, the search and the
// tablebase code all take it without reaching into each other.
#pragma once

// ---- Piece values (nPieceValue holds them by piece type) ----
constexpr int VALUE_KING = 10000;        // only for exchange arithmetic; never counted as material
constexpr int VALUE_QUEEN = 950;
constexpr int VALUE_ROOK = 500;
constexpr int VALUE_BISHOP = 320;
constexpr int VALUE_KNIGHT = 320;
constexpr int VALUE_PAWN = 100;
static_assert(VALUE_BISHOP == VALUE_KNIGHT, "a lone minor piece's material must not depend on which it is");

// ---- Material of one side without the king (twWhite, twBlack) ----
constexpr int MATERIAL_MINOR = VALUE_BISHOP;                    // one bishop or knight
constexpr int MATERIAL_ROOK = VALUE_ROOK;
constexpr int MATERIAL_TWO_KNIGHTS = 2 * VALUE_KNIGHT;
constexpr int MATERIAL_ROOK_MINOR = VALUE_ROOK + VALUE_BISHOP;  // rook and one minor piece
constexpr int MATERIAL_START =
    VALUE_QUEEN + 2 * (VALUE_ROOK + VALUE_BISHOP + VALUE_KNIGHT) + 8 * VALUE_PAWN;

// ---- Search scores ----
constexpr int SCORE_INFINITE = 32768;    // the full window is [-SCORE_INFINITE, SCORE_INFINITE]
constexpr int SCORE_MATE = 32767;        // mated at ply p scores p - SCORE_MATE
constexpr int SCORE_MATE_BOUND = 16383;  // |score| at or above this is a mate score
constexpr int SCORE_NONE = 57005;        // no score yet
// A tablebase win found ply plies from the root scores SCORE_TB_WIN - ply, a
// root move's win SCORE_TB_WIN less its plies to the next capture or pawn move:
// beyond any evaluation, below every mate score.
constexpr int SCORE_TB_WIN = 15000;
constexpr int TB_WIN_PLIES_MAX = 1000;   // a root win's plies counted in its score, at most
static_assert(SCORE_TB_WIN < SCORE_MATE_BOUND, "tablebase wins stay below mate scores");
