// Polyglot opening books (.bin), the format most published books use: a file
// of 16-byte entries sorted by position key, each entry key (8 bytes), move (2),
// weight (2) and learn (4), every number highest byte first. One book at a
// time is open; it is read entry by entry with seeks, never loaded whole, so a
// book of any size costs no memory and nothing past its end is ever read.
//
// Move code bits: 0-2 to-file, 3-5 to-rank, 6-8 from-file, 9-11 from-rank
// (file and rank 0 = a and 1), 12-14 promotion (1 N, 2 B, 3 R, 4 Q). Castling
// is written king-takes-rook: e1h1, e1a1, e8h8, e8a8.
#pragma once

#include <cstdint>

#include "board/board.h"

constexpr int POLYGLOT_KEY_COUNT = 781;          // 768 piece, 4 castling, 8 en-passant, 1 turn numbers
constexpr int POLYGLOT_ENTRY_BYTES = 16;
constexpr int POLYGLOT_MAX_ENTRIES = MAX_MOVES;  // entries of one position read at most; more are left out
constexpr int POLYGLOT_MESSAGE_SIZE = 512;

// The format's fixed numbers: piece kind k (0 black pawn, 1 white pawn, 2 black
// knight ... 11 white king) on square s (0 = a1 ... 63 = h8) at 64k + s;
// castling K Q k q at 768..771; en-passant file at 772..779; White to move at 780.
extern const uint64_t PolyglotRandom[POLYGLOT_KEY_COUNT];

// One entry of a book file, its numbers decoded.
struct PolyglotEntry {
  uint64_t key;
  uint16_t move;
  uint16_t weight;       // how often the move is to be chosen; 0 never
  uint32_t learn;
};

// How the last OpenPolyglotBook went.
enum PolyglotStatus {
  POLYGLOT_CLOSED,       // no book asked for
  POLYGLOT_OPEN,         // the book is in use
  POLYGLOT_NOT_FOUND,    // no such file
  POLYGLOT_NOT_FILE,     // a folder, a device or a pipe
  POLYGLOT_EMPTY,        // no entry at all
  POLYGLOT_SHORT,        // the size is not a whole number of entries
  POLYGLOT_UNSORTED,     // keys out of order: not a book, or a damaged one
  POLYGLOT_UNREADABLE,   // opening or reading failed
};

// The outcome of the last OpenPolyglotBook in words, naming the file: "Polyglot
// book <path> in use: N entries" or what is wrong with it; empty after a close.
extern char szPolyglotMessage[POLYGLOT_MESSAGE_SIZE];

// The book key of pos. En passant counts only when a pawn of the side to move
// stands beside the pawn that has just double-stepped, as the format defines it.
uint64_t PolyglotKey(const Position &pos);
// The entry read from its 16 bytes.
PolyglotEntry DecodePolyglotEntry(const uint8_t *bytes);
// The legal move of pos that the move code stands for (castling mapped to the
// king's two-square move); false when the code stands for no legal move.
bool PolyglotMove(Position &pos, uint16_t code, Move &move);

// Closes any open book, then opens path ("" only closes), checking its size and
// key order. Not in use unless POLYGLOT_OPEN; szPolyglotMessage says why.
PolyglotStatus OpenPolyglotBook(const char *path);
void ClosePolyglotBook();
bool PolyglotBookIsOpen();
// The open book's entries for key, in file order, at most max of them; 0 with
// no book, no entry, or a read that fails (a file cut short since it was opened).
int ReadPolyglotEntries(uint64_t key, PolyglotEntry *entries, int max);
// Place of the chosen entry: with best, the heaviest (the first of equals);
// else by weight, r (taken modulo the weights' sum) falling in the entry's share.
// Entries of weight 0 are never chosen; -1 when no entry has weight.
int ChoosePolyglotEntry(const PolyglotEntry *entries, int count, uint32_t r, bool best);
// The open book's move for pos, chosen among its legal entries as
// ChoosePolyglotEntry does with a fresh random number; false when there is none.
bool PolyglotBookMove(Position &pos, bool best, Move &move);
