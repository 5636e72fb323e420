// Opening book: loading the random tables and the tournament book, replaying
// the book's lines on BookBoard and choosing among the playable moves found.
#include "book/book.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/platform.h"

char szBookFrom[3];
char szBookTo[3];
char szBookFen[256] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
int32_t BookRandom1[1120], BookRandom2[1120];
int nBookAvailable;
const char *const szBookFileNames[BOOK_FILE_COUNT] = {"random1.bin", "random2.bin", "tourbook.bin", "mainbook.bin"};

int8_t BookBoard[BOOK_CELLS];
uint32_t sigBook[2];
uint32_t sigBookStart[2];
BookCandidate BookCandidates[BOOK_MAX_CANDIDATES];
int nBookCandidates;

namespace {

// Tournament book with room for the end marker behind the largest file we read.
uint8_t TourBook[BOOK_TOUR_BYTES + 2];
int nTourBookBytes;                 // bytes in TourBook, end marker included

char szMainBookPath[4096];

const int nCandidateWeight[BOOK_MAX_CANDIDATES] = {8, 4, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0};

// Piece letters in the order of the book's codes 2..13.
const char szBookPieces[] = "PNBRQKpnbrqk";

// One probe's target and the side whose move is wanted.
uint32_t sigTarget[2];
int nTargetSide;

struct BookRecord {
  uint8_t nFrom;
  uint8_t nTo;
};

inline uint32_t RandomAt(const int32_t *table, int code, int cell) {
  return (uint32_t)table[code * BOOK_CELLS + cell];
}

void ClearTourBook() {
  TourBook[0] = 0xFF;
  TourBook[1] = 0xFF;
  nTourBookBytes = 2;
}

// Joins folder and name; false (path left empty) when the result would not fit.
bool JoinPath(char *out, size_t size, const char *folder, const char *name) {
  int n = (folder && *folder) ? snprintf(out, size, "%s/%s", folder, name) : snprintf(out, size, "%s", name);
  if (n < 0 || (size_t)n >= size) {
    out[0] = 0;
    return false;
  }
  return true;
}

// Reads count little-endian 32-bit numbers; false if the file is short.
bool ReadRandomTable(FILE *f, int32_t *table, int count) {
  for (int i = 0; i < count; i++) {
    uint8_t b[4];
    if (fread(b, 1, 4, f) != 4) return false;
    table[i] = (int32_t)((uint32_t)b[0] | ((uint32_t)b[1] << 8) | ((uint32_t)b[2] << 16) | ((uint32_t)b[3] << 24));
  }
  return true;
}

// BookBoard with borders and every real cell empty.
void ClearBookBoard() {
  for (int cell = 0; cell < BOOK_CELLS; cell++) BookBoard[cell] = BookCellIsReal(cell) ? 1 : 0;
}

// Places the FEN's pieces on an empty BookBoard; returns the side to move, or -1
// when the text is not a placement of 64 squares followed by " w" or " b".
int ReadBookFen(const char *fen, size_t size) {
  size_t i = 0;
  int square = 0;  // FEN order: a8, b8, ... h8, a7, ... h1
  while (square < 64) {
    if (i >= size) return -1;
    char c = fen[i++];
    if (c == '/') continue;
    if (c >= '1' && c <= '8') {
      square += c - '0';
      if (square > 64) return -1;
      continue;
    }
    const char *p = c ? strchr(szBookPieces, c) : nullptr;
    if (!p) return -1;
    int file = square & 7, rank = 8 - (square >> 3);
    BookBoard[10 * file + rank] = (int8_t)(2 + (p - szBookPieces));
    square++;
  }
  if (i + 1 >= size || fen[i] != ' ') return -1;
  if (fen[i + 1] == 'w') return 0;
  if (fen[i + 1] == 'b') return 1;
  return -1;
}

void AddCandidate(const BookRecord &rec) {
  int from = BookSquareCell(rec.nFrom), to = BookSquareCell(rec.nTo);
  for (int i = 0; i < nBookCandidates; i++)
    if (BookCandidates[i].nFromCell == from && BookCandidates[i].nToCell == to) return;
  if (nBookCandidates >= BOOK_MAX_CANDIDATES) return;
  BookCandidates[nBookCandidates].nFromCell = (uint8_t)from;
  BookCandidates[nBookCandidates].nToCell = (uint8_t)to;
  BookCandidates[nBookCandidates].nToByte = rec.nTo;
  nBookCandidates++;
}

// Replays one line from the start position; at its first position equal to the
// target, the move played there is a candidate if it is playable and the
// right side's. The position after the last move is not looked at.
void ExamineLine(const BookRecord *line, int count) {
  SetBookStartLayout();
  for (int i = 0; i < count; i++) {
    if (sigBook[0] == sigTarget[0] && sigBook[1] == sigTarget[1]) {
      if ((line[i].nTo & 0xC0) && (i & 1) == nTargetSide) AddCandidate(line[i]);
      return;
    }
    BookMakeMove(BookSquareCell(line[i].nFrom), BookSquareCell(line[i].nTo));
  }
}

// Walks a serialised tree, examining each complete line. Records that would lie
// deeper than the line stack are not stored: they all count as one position
// past its top, so a line too deep is examined up to the stack's depth and the
// walk resumes with the next sibling of a stored move.
class TreeWalker {
 public:
  void Record(BookRecord rec) {
    if (depth_ < BOOK_MAX_LINE) line_[depth_] = rec;
    if (!(rec.nFrom & 0x80)) {
      if (depth_ < BOOK_MAX_LINE) depth_++;
      return;
    }
    ExamineLine(line_, depth_ < BOOK_MAX_LINE ? depth_ + 1 : BOOK_MAX_LINE);
    if (!(rec.nFrom & 0x40)) return;  // the next record is this leaf's sibling
    int top = depth_;                 // the leaf is dropped
    while (top > 0 && (line_[top - 1].nFrom & 0x40)) top--;
    depth_ = top > 0 ? top - 1 : 0;   // the next record replaces that move
  }

 private:
  BookRecord line_[BOOK_MAX_LINE];
  int depth_ = 0;
};

void WalkTourBook() {
  TreeWalker walker;
  for (int i = 0; i + 1 < nTourBookBytes; i += 2) {
    if (TourBook[i] == 0xFF && TourBook[i + 1] == 0xFF) return;
    walker.Record({TourBook[i], TourBook[i + 1]});
  }
}

void WalkMainBook(FILE *f) {
  TreeWalker walker;
  uint8_t buf[4096];
  size_t n;
  int pending = -1;  // first byte of a record split across two reads
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
    size_t i = 0;
    if (pending >= 0) {
      walker.Record({(uint8_t)pending, buf[0]});
      pending = -1;
      i = 1;
    }
    for (; i + 1 < n; i += 2) walker.Record({buf[i], buf[i + 1]});
    if (i < n) pending = buf[i];
  }
}

void SquareName(char *out, int cell) {
  out[0] = (char)('A' + cell / 10);
  out[1] = (char)('1' + cell % 10 - 1);
  out[2] = 0;
}

}  // namespace

void SetBookStartLayout() {
  static const int8_t backRank[8] = {5, 3, 4, 6, 7, 4, 3, 5};
  ClearBookBoard();
  for (int file = 0; file < 8; file++) {
    BookBoard[10 * file + 1] = backRank[file];
    BookBoard[10 * file + 2] = 2;
    BookBoard[10 * file + 7] = 8;
    BookBoard[10 * file + 8] = (int8_t)(backRank[file] + 6);
  }
  sigBook[0] = sigBookStart[0];
  sigBook[1] = sigBookStart[1];
}

void BookSignature() {
  sigBook[0] = sigBook[1] = 0;
  for (int cell = 1; cell <= 78; cell++) {
    int code = BookBoard[cell];
    if (code >= 2 && code <= 13) {
      sigBook[0] ^= RandomAt(BookRandom1, code, cell);
      sigBook[1] ^= RandomAt(BookRandom2, code, cell);
    }
  }
}

void BookMakeMove(int from, int to) {
  if (!BookCellIsReal(from) || !BookCellIsReal(to)) return;
  int p = BookBoard[from], q = BookBoard[to];
  BookBoard[to] = (int8_t)p;
  BookBoard[from] = 1;
  if (p >= 2) {
    sigBook[0] ^= RandomAt(BookRandom1, p, from) ^ RandomAt(BookRandom1, p, to);
    sigBook[1] ^= RandomAt(BookRandom2, p, from) ^ RandomAt(BookRandom2, p, to);
  }
  if (q >= 2) {
    sigBook[0] ^= RandomAt(BookRandom1, q, to);
    sigBook[1] ^= RandomAt(BookRandom2, q, to);
  }

  // Castling is a king's move of two files; its rook jumps over the king.
  // Cells off the board (a malformed book) are left alone.
  if ((p == 7 || p == 13) && to - from == 20 && BookCellIsReal(to + 10)) {
    BookBoard[to + 10] = 1;
    BookBoard[to - 10] = (int8_t)(p - 2);
    BookSignature();
  } else if ((p == 7 || p == 13) && to - from == -20 && BookCellIsReal(to - 20)) {
    BookBoard[to - 20] = 1;
    BookBoard[to + 10] = (int8_t)(p - 2);
    BookSignature();
  }

  // A pawn's diagonal step to an empty cell captures en passant.
  if (p == 2 && q == 1 && to - from != 1 && to - from != 2 && BookCellIsReal(to - 1)) {
    BookBoard[to - 1] = 1;
    BookSignature();
  } else if (p == 8 && q == 1 && from - to != 1 && from - to != 2 && BookCellIsReal(to + 1)) {
    BookBoard[to + 1] = 1;
    BookSignature();
  }
}

int BookChoose(int count, uint32_t r) {
  if (count <= 0) return -1;
  if (count > BOOK_MAX_CANDIDATES) count = BOOK_MAX_CANDIDATES;
  int left = (int)(r & 63);
  for (;;) {
    for (int i = 0; i < count; i++) {
      left -= nCandidateWeight[i];
      if (left <= 0) return i;
    }
  }
}

void LoadBookFilePaths(const char *const paths[BOOK_FILE_COUNT]) {
  nBookAvailable = 0;
  ClearTourBook();  // the tournament book is never without its end marker
  snprintf(szMainBookPath, sizeof szMainBookPath, "%s", paths[BOOK_MAIN]);

  FILE *f1 = OpenRegularFile(paths[BOOK_RANDOM1]);
  if (!f1) return;
  FILE *f2 = OpenRegularFile(paths[BOOK_RANDOM2]);
  if (!f2) {
    fclose(f1);
    return;
  }
  bool complete = ReadRandomTable(f1, BookRandom1, BOOK_RANDOM_COUNT) &&
                  ReadRandomTable(f2, BookRandom2, BOOK_RANDOM_COUNT);
  fclose(f1);
  fclose(f2);
  if (!complete) return;  // a short table would give signatures nobody wrote

  // Our tables are our own, so the start position's halves are computed, not fixed.
  sigBookStart[0] = sigBookStart[1] = 0;
  SetBookStartLayout();
  BookSignature();
  sigBookStart[0] = sigBook[0];
  sigBookStart[1] = sigBook[1];
  nBookAvailable = 1;

  FILE *t = OpenRegularFile(paths[BOOK_TOUR]);
  if (!t) return;
  size_t n = fread(TourBook, 1, BOOK_TOUR_BYTES, t);
  fclose(t);
  // Whole records only; the last one read is the end marker's place.
  n &= ~(size_t)1;
  if (n < 2) return;
  TourBook[n - 2] = 0xFF;
  TourBook[n - 1] = 0xFF;
  nTourBookBytes = (int)n;
}

void LoadBookFilesFrom(const char *folder) {
  char joined[BOOK_FILE_COUNT][4096];
  const char *paths[BOOK_FILE_COUNT];
  for (int i = 0; i < BOOK_FILE_COUNT; i++) {
    if (!JoinPath(joined[i], sizeof joined[i], folder, szBookFileNames[i])) {
      // A folder name too long for our buffers: no book.
      nBookAvailable = 0;
      ClearTourBook();
      szMainBookPath[0] = 0;
      return;
    }
    paths[i] = joined[i];
  }
  LoadBookFilePaths(paths);
}

void LoadBookFiles() { LoadBookFilesFrom(""); }

void ProbeBook() {
  nBookCandidates = 0;
  szBookFrom[0] = szBookTo[0] = 0;
  // Without both random tables or the main book there is no answer, even
  // from the tournament book.
  if (!nBookAvailable) return;
  FILE *f = OpenRegularFile(szMainBookPath);
  if (!f) return;

  // Random number from the process clock.
  clock_t t0 = clock();
  clock();
  srand((unsigned)clock());
  uint32_t r = (uint32_t)t0 + (uint32_t)rand();

  ClearBookBoard();
  nTargetSide = ReadBookFen(szBookFen, sizeof szBookFen);
  if (nTargetSide < 0) {
    fclose(f);
    return;
  }
  BookSignature();
  sigTarget[0] = sigBook[0];
  sigTarget[1] = sigBook[1];

  if (TourBook[0] != 0xFF) WalkTourBook();
  if (nBookCandidates == 0) WalkMainBook(f);
  fclose(f);
  if (nBookCandidates == 0) return;

  const BookCandidate &chosen = BookCandidates[BookChoose(nBookCandidates, r)];
  SquareName(szBookFrom, chosen.nFromCell);
  SquareName(szBookTo, chosen.nToCell);
}
