// Syzygy tablebases (win-draw-loss and distance-to-zero tables) through
// Debian's Fathom probing library. Only tables that pass the checks of
// SetUpSyzygy are probed; a position whose answer could touch a table that
// failed them gets no answer.
#pragma once

#include <cstddef>

#include "board/board.h"

// Pieces, kings included, of the largest sound table in use; 0: no Syzygy tables.
extern int nSyzygyPieces;
// One line on what the last SetUpSyzygy found and left out ("" when it had no path).
extern char szSyzygyMessage[512];

// Sets up the tables in path's folders (separated by cFolderListSeparator;
// "" or "<empty>" for none). A relative folder that the working directory
// lacks is taken from the installed data folder. Files named as tables are
// checked (name, size, header) first; the sound ones are handed to the
// library. Returns the number of sound table files.
int SetUpSyzygy(const char *path);
void ShutdownSyzygy();

// Results for the side to move, with the fifty-move rule's verdict apart:
// a cursed win is a win the rule turns into a draw, a blessed loss a loss it saves.
enum SyzygyResult { SYZYGY_LOSS = -2, SYZYGY_BLESSED_LOSS = -1, SYZYGY_DRAW = 0, SYZYGY_CURSED_WIN = 1, SYZYGY_WIN = 2 };

// pos could be in the tables: no castling right and at most
// min(nSyzygyPieces, limit) pieces.
inline bool SyzygyCovers(const Position &pos, int limit) {
  return pos.nCastle == 0 && pos.nPieces <= (limit < nSyzygyPieces ? limit : nSyzygyPieces);
}
// Win-draw-loss of pos as if its fifty-move counter were 0 (the search asks
// right after a capture or pawn move). False when the tables have no answer.
// Thread-safe: probes are taken one at a time.
bool ProbeSyzygyWdl(const Position &pos, SyzygyResult *result);

// One legal move of a root position and what the tables say it leads to.
struct SyzygyRootMove {
  int from, to;            // board squares
  int promotion;           // piece type promoted to, 0 for none
  SyzygyResult result;     // for the side to move, given the position's fifty-move counter
  int plies;               // to the next capture or pawn move on the best line (mate: 1)
};
// Every legal move of pos with its result, and into *plies (when not null)
// pos's own distance to zeroing as the DTZ table gives it (next to a capture
// or mate it may differ by one from its best move's). Returns how
// many moves, 0 when the tables have no answer. Also takes the probe lock.
int ProbeSyzygyRoot(const Position &pos, SyzygyRootMove *moves, int capacity, int *plies = nullptr);
