// Fuzz target: the FEN reader on arbitrary bytes. Whatever it accepts must be
// a position the rest of the engine can work on: valid, every legal move makes
// and unmakes back to the exact same record, two plies of perft stay inside the
// move lists, the written FEN reads back to the same position, and its
// placement is the accepted text's, square for square.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"

#include "fuzz_support.h"

const char *const fuzz::TARGET = "fuzz_fen";

namespace {

using fuzz::Fail;

bool SamePosition(const Position &a, const Position &b) {
  return memcmp(&a, &b, sizeof(Position)) == 0;
}

// A placement field spelled out square by square: every empty square a '.',
// each run of whole empty ranks ("32") as that many ranks of eight.
std::string SpelledPlacement(const char *text) {
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) text++;
  std::string out;
  for (const char *c = text; *c && *c != ' ' && !(*c >= '\t' && *c <= '\r'); ++c) {
    if (*c >= '0' && *c <= '9' && c[1] >= '0' && c[1] <= '9') {
      int ranks = ((c[0] - '0') * 10 + (c[1] - '0')) / 8;
      for (int r = 0; r < ranks; r++) out += r ? "/........" : "........";
      ++c;
    } else if (*c >= '0' && *c <= '9') {
      out.append((size_t)(*c - '0'), '.');
    } else {
      out += *c;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  InitAttackTables();
  return 0;
}

namespace {

// Reads text as standard chess or Chess960 and checks what an accepted
// position gives: moves, make and unmake, and the FEN written back.
void CheckFen(const std::vector<char> &text, int chess960) {
  Position pos;
  memset(&pos, 0x5a, sizeof pos);  // the reader must not depend on a clean record
  int moveNumber = -12345;
  if (ReadFen(text.data(), pos, &moveNumber, chess960) != 0) return;

  // A successful read leaves a complete record, signature and check flag included.
  if (!PositionIsValid(pos)) Fail("accepted FEN gives an invalid position");
  if (moveNumber != -12345 && moveNumber < 1) Fail("move number below 1");
  int count = 0;
  for (Bitboard b = pos.bbAll; b; b &= b - 1) count++;
  if (count != pos.nPieces) Fail("piece count disagrees with the board");

  Move moves[MAX_MOVES];
  int n = GenerateMoves(pos, moves, 0);
  if (n < 0 || n > MAX_MOVES) Fail("move count out of range");
  Move captures[MAX_MOVES];
  int nc = GenerateMoves(pos, captures, 1);
  if (nc < 0 || nc > n) Fail("more captures than moves");

  const Position before = pos;
  for (int i = 0; i < n; i++) {
    char buf[16];
    const int style = chess960 ? MOVE_TEXT_KING_TAKES_ROOK : 0;
    MoveText(buf, moves[i], style);
    if (MatchMoveText(moves, n, buf, style) != i) Fail("move text does not pick its own move");
    MakeMove(moves[i], pos);
    if (!PositionIsValid(pos)) Fail("invalid position after make");
    if (pos.sigPosition != ComputeSignature(pos)) Fail("signature drift after make");
    Move replies[MAX_MOVES];
    int nr = GenerateMoves(pos, replies, 0);
    if (nr < 0 || nr > MAX_MOVES) Fail("reply count out of range");
    UnmakeMove(moves[i], pos);
    if (!SamePosition(pos, before)) Fail("unmake does not restore the position");
  }
  if (n > 0 && Perft(1, pos, 0) != (uint64_t)n) Fail("perft 1 differs from the move count");

  char written[256];
  memset(written, 0x7f, sizeof written);
  WriteFen(pos, written);
  if (!memchr(written, 0, 128)) Fail("written FEN is not terminated within 128 bytes");
  Position again;
  int dummy;
  if (ReadFen(written, again, &dummy, chess960) != 0) Fail("written FEN does not read back");
  // The board built is the board the text describes: square for square, the
  // accepted placement and the written one spell the same eight ranks.
  const std::string readText(text.data(), strnlen(text.data(), 255));  // the reader's cut
  if (SpelledPlacement(readText.c_str()) != SpelledPlacement(written))
    Fail("accepted placement is not the board that was built");
  if (memcmp(again.nBoard, pos.nBoard, sizeof pos.nBoard) != 0 ||
      again.nSideToMove != pos.nSideToMove || again.nCastle != pos.nCastle ||
      again.nEpSquare != pos.nEpSquare || again.sigPosition != pos.sigPosition)
    Fail("written FEN reads back as another position");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The reader takes zero-terminated text of any length.
  std::vector<char> text(data, data + size);
  text.push_back('\0');
  CheckFen(text, 0);
  CheckFen(text, 1);
  return 0;
}
