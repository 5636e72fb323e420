// FEN reading and writing.
//
// Besides format errors, ReadFen refuses every placement the rest of the engine
// cannot play: not exactly one king a side, more than 16 pieces or 8 pawns of a
// side, a pawn on the first or last rank, the side not to move in check, and any
// placement that is not eight ranks of eight squares. An en-passant field naming a
// square the side to move could not capture towards is an error; a well-formed
// field without the matching pawn (GUIs write it after every double step) just
// means no en-passant square.
#include "board/board.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace {

constexpr int FEN_MAX_TEXT = 255;
constexpr int FEN_MAX_FIELDS = 6;
const char FEN_PIECE_LETTERS[] = "KQRBNP";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Every rank must hold exactly eight squares and there must be exactly eight
// ranks: a short, empty or missing rank would shift every piece after it.
int ReadPlacement(const char *field, Position &pos) {
  int row = 0, file = 0;
  for (const char *c = field; *c; ++c) {
    if (IsDigit(*c) && IsDigit(c[1])) {
      // A run of whole empty ranks written as one number (32 = four ranks),
      // the "/" that follows completing the count.
      int n = (c[0] - '0') * 10 + (c[1] - '0');
      if (file != 0 || n < 8 || n % 8 != 0 || row + n / 8 - 1 > 7) return -1;
      row += n / 8 - 1;
      file = 8;  // the last of those ranks is full
      ++c;
    } else if (IsDigit(*c)) {
      file += *c - '0';
      if (file > 8) return -1;
    } else if (*c == '/') {
      if (file != 8 || ++row > 7) return -1;
      file = 0;
    } else {
      if (row > 7 || file > 7) return -1;
      char upper = (*c >= 'a' && *c <= 'z') ? (char)(*c - 'a' + 'A') : *c;
      const char *found = upper ? std::strchr(FEN_PIECE_LETTERS, upper) : nullptr;
      if (!found) return -1;
      int type = (int)(found - FEN_PIECE_LETTERS);
      int colour = (*c == upper) ? 0 : 1;
      PutPiece(pos, MakeCode(type, colour), file + row * 8);
      if (type != KING) (colour == 0 ? pos.twWhite : pos.twBlack) += nPieceValue[type];
      ++file;
    }
  }
  return row == 7 && file == 8 ? 0 : -1;
}

// Signed decimal as an integer field is read: optional sign, digits up to the
// first other character, none giving 0. Returns the value modulo 256 (low bits)
// and, saturated, the value itself.
void ReadNumber(const char *field, int *lowByte, int *saturated) {
  const char *c = field;
  bool negative = false;
  if (*c == '+' || *c == '-') negative = *c++ == '-';
  unsigned low = 0;
  long long value = 0;
  for (; IsDigit(*c); ++c) {
    low = (low * 10 + (unsigned)(*c - '0')) & 0xff;
    if (value < INT_MAX) value = value * 10 + (*c - '0');
  }
  if (value > INT_MAX) value = INT_MAX;
  if (negative) {
    low = (256 - low) & 0xff;
    value = -value;
  }
  if (lowByte) *lowByte = (int)low;
  if (saturated) *saturated = (int)value;
}

// The placement must be something the generator, evaluation and tablebases can take.
bool PlayablePlacement(const Position &pos) {
  for (int colour = 0; colour < 2; ++colour) {
    Bitboard king = pos.bbPieces[PieceIndex(KING, colour)];
    if (!king || (king & (king - 1))) return false;
    if (PopCountSoftware(pos.bbSide[colour]) > 16) return false;
    if (PopCountSoftware(pos.bbPieces[PieceIndex(PAWN, colour)]) > 8) return false;
  }
  Bitboard pawns = pos.bbPieces[PieceIndex(PAWN, 0)] | pos.bbPieces[PieceIndex(PAWN, 1)];
  return !(pawns & (bbRank[0] | bbRank[7]));
}

// A Chess960 castling field: KQkq name the outermost rook on that wing of
// the king (X-FEN), a file letter names the rook on that file (Shredder-FEN,
// and X-FEN's inner rooks). Every right needs its king on the home rank, a
// rook of its colour on the named square and the king between its rooks.
int ReadCastling960(const char *field, Position &pos) {
  int rights = 0;
  bool letters = false, kq = false;
  for (const char *c = field; *c && *c != '-'; ++c) {
    const bool white = *c >= 'A' && *c <= 'Z';
    const int colour = white ? 0 : 1, homeRow = white ? 7 : 0;
    const char upper = white ? *c : (char)(*c - 'a' + 'A');
    const Bitboard king = pos.bbPieces[PieceIndex(KING, colour)];
    if (!king || RowOf(LowestSquare(king)) != homeRow) return -1;
    const int kingFile = FileOf(LowestSquare(king));
    const int rook = MakeCode(ROOK, colour);
    int rookFile = -1;
    if (upper == 'K' || upper == 'Q') {
      kq = true;
      const int step = upper == 'K' ? -1 : 1;
      for (int f = upper == 'K' ? 7 : 0; f != kingFile && rookFile < 0; f += step)
        if (pos.nBoard[homeRow * 8 + f] == rook) rookFile = f;
    } else if (upper >= 'A' && upper <= 'H') {
      letters = true;
      rookFile = upper - 'A';
      if (pos.nBoard[homeRow * 8 + rookFile] != rook) return -1;
    } else {
      return -1;
    }
    if (rookFile < 0 || rookFile == kingFile) return -1;
    const int right = colour * 2 + (rookFile > kingFile ? 0 : 1);
    const int sq = homeRow * 8 + rookFile;
    // One rook a wing: the same right named twice must name the same rook.
    if ((rights & (1 << right)) && pos.nCastleRook[right] != sq) return -1;
    rights |= 1 << right;
    pos.nCastleRook[right] = (uint8_t)sq;
  }
  pos.nCastle = rights;
  pos.nShredderFen = letters && !kq;
  static const uint8_t STANDARD_KING[2] = {60, 4};
  static const uint8_t STANDARD_ROOK[4] = {63, 56, 7, 0};
  for (int r = 0; r < 4; ++r)
    if ((rights & (1 << r)) && (pos.nCastleRook[r] != STANDARD_ROOK[r] ||
                                pos.nBoard[STANDARD_KING[r >> 1]] != MakeCode(KING, r >> 1)))
      pos.nCastle960 = 1;
  return 0;
}

int ReadFields(char **fields, int nFields, Position &pos, int *moveNumber, int chess960) {
  if (nFields < 1 || ReadPlacement(fields[0], pos) != 0) return -1;
  for (int i = 0; i < 12; ++i) pos.bbSide[i & 1] |= pos.bbPieces[i];
  pos.bbAll = pos.bbSide[0] | pos.bbSide[1];
  pos.nPieces = PopCount(pos.bbAll);
  CastlingFromPlacement(pos);
  SetStandardCastleRooks(pos);
  pos.nInCheck = 0;
  pos.nSideToMove = 0;
  pos.nEpSquare = NO_EP_SQUARE;
  if (!PlayablePlacement(pos)) return -1;

  if (nFields < 2) return 0;
  switch (fields[1][0]) {
    case 'w': case 'W': pos.nSideToMove = 0; break;
    case 'b': case 'B': pos.nSideToMove = 1; break;
    default: return -1;
  }

  if (nFields < 3) return 0;
  if (chess960) {
    if (ReadCastling960(fields[2], pos) != 0) return -1;
  } else {
    int allowed = pos.nCastle, rights = 0;
    for (const char *c = fields[2]; *c && *c != '-'; ++c) {
      int bit = *c == 'K' ? CASTLE_WK : *c == 'Q' ? CASTLE_WQ : *c == 'k' ? CASTLE_BK : *c == 'q' ? CASTLE_BQ : 0;
      if (!bit || !(allowed & bit)) return -1;
      rights |= bit;
    }
    pos.nCastle = rights;
  }

  if (nFields < 4) return 0;
  const char *ep = fields[3];
  if (ep[0] != '-') {
    if (ep[0] < 'a' || ep[0] > 'h' || (ep[1] != '3' && ep[1] != '6') || ep[2]) return -1;
    // The square passed over lies behind the pawn of the side that just moved.
    if (ep[1] != (pos.nSideToMove == 0 ? '6' : '3')) return -1;
    int passed = (ep[0] - 'a') + 8 * ('8' - ep[1]);
    int pawnSq = pos.nSideToMove == 0 ? passed + 8 : passed - 8;
    if (pos.nBoard[pawnSq] == MakeCode(PAWN, 1 - pos.nSideToMove)) pos.nEpSquare = pawnSq;
  }

  if (nFields < 5) return 0;
  ReadNumber(fields[4], &pos.nFifty, nullptr);

  if (nFields < 6) return 0;
  int number = 0;
  ReadNumber(fields[5], nullptr, &number);
  if (moveNumber) *moveNumber = number < 1 ? 1 : number;
  return 0;
}

// Chess960 rights: the rooks' files (Shredder-FEN), or X-FEN's K and Q for
// an outermost rook and the file for an inner one.
char *WriteCastling960(const Position &pos, char *out) {
  for (int r = 0; r < 4; ++r) {
    if (!(pos.nCastle & (1 << r))) continue;
    const int colour = r >> 1, sq = pos.nCastleRook[r] & 63, file = FileOf(sq);
    char letter = (char)('A' + file);
    if (!pos.nShredderFen) {
      // Outermost: no other rook of its colour further out on the home rank.
      bool outermost = true;
      const int step = (r & 1) == 0 ? 1 : -1;
      for (int f = file + step; f >= 0 && f <= 7; f += step)
        if (pos.nBoard[(sq & ~7) + f] == MakeCode(ROOK, colour)) outermost = false;
      if (outermost) letter = (r & 1) == 0 ? 'K' : 'Q';
    }
    *out++ = colour == 0 ? letter : (char)(letter - 'A' + 'a');
  }
  return out;
}

}  // namespace

void CastlingFromPlacement(Position &pos) {
  int rights = 0;
  if (pos.nBoard[60] == MakeCode(KING, 0)) {
    if (pos.nBoard[63] == MakeCode(ROOK, 0)) rights |= CASTLE_WK;
    if (pos.nBoard[56] == MakeCode(ROOK, 0)) rights |= CASTLE_WQ;
  }
  if (pos.nBoard[4] == MakeCode(KING, 1)) {
    if (pos.nBoard[7] == MakeCode(ROOK, 1)) rights |= CASTLE_BK;
    if (pos.nBoard[0] == MakeCode(ROOK, 1)) rights |= CASTLE_BQ;
  }
  pos.nCastle = rights;
}

int ReadFen(const char *text, Position &pos, int *moveNumber, int chess960) {
  std::memset(&pos, 0, sizeof pos);
  if (!text) return -1;

  // Work on a bounded copy: longer text is cut, never overflows.
  char work[FEN_MAX_TEXT + 1];
  std::strncpy(work, text, FEN_MAX_TEXT);
  work[FEN_MAX_TEXT] = 0;

  char *fields[FEN_MAX_FIELDS];
  int nFields = 0;
  for (char *c = work; *c && nFields < FEN_MAX_FIELDS;) {
    while (IsBlank(*c)) *c++ = 0;
    if (!*c) break;
    fields[nFields++] = c;
    while (*c && !IsBlank(*c)) ++c;
  }

  int moveNumberRead = 0;
  int result = ReadFields(fields, nFields, pos, &moveNumberRead, chess960);
  if (result != 0) return -1;
  // The check tests below read the attack tables; a caller that reads a FEN
  // before the start-up sequence built them must not crash.
  if (!RookMagics[0].attacks) InitAttackTables();
  pos.sigPosition = ComputeSignature(pos);
  pos.sigPawns = ComputePawnSignature(pos);
  pos.nInCheck = InCheck(pos, pos.nSideToMove);
  // A position where the side not to move stands in check cannot arise in play.
  if (InCheck(pos, 1 - pos.nSideToMove)) return -1;
  if (moveNumber && moveNumberRead) *moveNumber = moveNumberRead;
  ASSERT_POSITION(pos);
  return 0;
}

char *WriteFen(const Position &pos, char *buf) {
  char *out = buf;
  for (int row = 0; row < 8; ++row) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      int code = pos.nBoard[row * 8 + file];
      if (!code) {
        ++empty;
        continue;
      }
      if (empty) *out++ = (char)('0' + empty);
      empty = 0;
      char letter = FEN_PIECE_LETTERS[TypeOf(code) % 6];
      *out++ = ColourIndex(code) == 0 ? letter : (char)(letter - 'A' + 'a');
    }
    if (empty) *out++ = (char)('0' + empty);
    if (row < 7) *out++ = '/';
  }
  *out++ = ' ';
  *out++ = pos.nSideToMove == 0 ? 'w' : 'b';
  *out++ = ' ';
  if ((pos.nCastle & 15) == 0) *out++ = '-';
  if (pos.nCastle960 || pos.nShredderFen) {
    out = WriteCastling960(pos, out);
  } else {
    if (pos.nCastle & CASTLE_WK) *out++ = 'K';
    if (pos.nCastle & CASTLE_WQ) *out++ = 'Q';
    if (pos.nCastle & CASTLE_BK) *out++ = 'k';
    if (pos.nCastle & CASTLE_BQ) *out++ = 'q';
  }
  *out++ = ' ';
  int ep = pos.nEpSquare;
  int passed = -1;
  if (ep >= 0 && ep < 64 && pos.nBoard[ep]) passed = ColourIndex(pos.nBoard[ep]) == 0 ? ep + 8 : ep - 8;
  if (passed >= 0 && passed < 64) {
    SquareText(out, passed);
    out += 2;
  } else {
    *out++ = '-';
  }
  std::strcpy(out, " 0 0");
  return buf;
}

char *WriteGameFen(char *buf) {
  WriteFen(GamePosition, buf);
  const size_t placed = std::strlen(buf) - 4;   // WriteFen's " 0 0"
  snprintf(buf + placed, 128 - placed, " %d %d", (int)GamePosition.nFifty, GameMoveNumber());
  return buf;
}
