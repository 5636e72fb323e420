// The opening book: a tournament book held in memory and a main book read at
// each probe, both depth-first trees of 2-byte move records, recognised by a
// two-half signature over a board of the book's own.
//
// Record: from-byte = square (0 = a1 ... 63 = h8) | 0x40 last alternative at
// its ply | 0x80 end of line; to-byte = square | 0x40 playable (0x80 counts as
// playable too). The tournament book ends with the record 0xFF 0xFF.
#pragma once

#include <cstdint>

constexpr int BOOK_MAX_LINE = 208;          // moves a book line may hold on the line stack
constexpr int BOOK_MAX_CANDIDATES = 16;     // distinct moves a probe collects; more are ignored
constexpr int BOOK_TOUR_BYTES = 100000;     // tournament-book bytes read at most
constexpr int BOOK_CELLS = 80;              // cells of BookBoard, borders included
constexpr int BOOK_RANDOM_COUNT = 1120;     // numbers per random table: 14 codes x 80 cells

extern char szBookFrom[3];                // answer: from-square name ("E2"), empty when none
extern char szBookTo[3];                  // answer: to-square name
extern char szBookFen[256];               // position to probe, written by the caller
extern int32_t BookRandom1[1120], BookRandom2[1120];  // signature numbers by code x 80 + cell
extern int nBookAvailable;                // both random tables were read in full

// The book's own board: cell = 10 x file + rank (a1 = 1, a8 = 8, h8 = 78);
// 0 border, 1 empty, 2..13 = P N B R Q K p n b r q k.
extern int8_t BookBoard[BOOK_CELLS];
extern uint32_t sigBook[2];               // signature halves of BookBoard
extern uint32_t sigBookStart[2];          // halves of the start layout, computed at load

// A move the last probe found playable, in the order found.
struct BookCandidate {
  uint8_t nFromCell;
  uint8_t nToCell;
  uint8_t nToByte;                        // the record's to-byte as stored
};
extern BookCandidate BookCandidates[BOOK_MAX_CANDIDATES];
extern int nBookCandidates;               // entries of BookCandidates filled by the last probe

// The book's files, by their place in szBookFileNames and in the paths LoadBookFilePaths takes.
enum BookFile { BOOK_RANDOM1, BOOK_RANDOM2, BOOK_TOUR, BOOK_MAIN, BOOK_FILE_COUNT };
extern const char *const szBookFileNames[BOOK_FILE_COUNT];  // random1.bin, random2.bin, tourbook.bin, mainbook.bin
void LoadBookFilePaths(const char *const paths[BOOK_FILE_COUNT]);  // reads the files at these paths
void LoadBookFiles();                     // the files from the working directory
void LoadBookFilesFrom(const char *folder);  // the files from folder ("" = working directory)
void ProbeBook();                         // reads szBookFen, answers in szBookFrom/szBookTo
void BookMakeMove(int fromCell, int toCell);  // plays on BookBoard (castling, en passant), updates sigBook
void BookSignature();                     // recomputes sigBook from BookBoard
void SetBookStartLayout();                // BookBoard to the start layout, sigBook to its halves

// Cell of a record's 6-bit square (0 = a1 ... 63 = h8); always a real cell.
inline int BookSquareCell(int square6) { return 10 * (square6 & 7) + ((square6 >> 3) & 7) + 1; }
// Real cells have a rank digit 1..8 and lie inside the board.
inline bool BookCellIsReal(int cell) { return cell >= 1 && cell <= 78 && cell % 10 >= 1 && cell % 10 <= 8; }
// Place (0-based) chosen among count candidates by random number r (weights 8,4,2,1,1,...,0).
int BookChoose(int count, uint32_t r);
