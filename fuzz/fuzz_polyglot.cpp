// Fuzz target: Polyglot books of arbitrary content, opened and probed.
//
// Input layout: one flag byte, then the book.
//   flag bit 0: the rest is the book file as it is (any size, any order);
//               otherwise it is read as 5-byte records (key choice, move code
//               high and low byte, weight high and low byte) that become
//               entries, so that keys meet the probed positions: a key
//               choice below the number of positions takes that position's
//               key, any other value a key of its own.
//   bit 1: the records' entries are written in the order given, not sorted.
// Every probe must give nothing or a legal move of the position, and leave
// the position as it was.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "board/board.h"
#include "book/polyglot.h"

#include "fuzz_support.h"

const char *const fuzz::TARGET = "fuzz_polyglot";

namespace {

using fuzz::Fail;

// Positions with castling, en passant and promotions to come.
const char *const FENS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2",
    "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
    "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1",
    "1r2k3/P7/8/8/8/8/7p/4K1N1 w - - 0 1",
    "1r2k3/P7/8/8/8/8/7p/4K1N1 b - - 0 1",
};
constexpr int POSITION_COUNT = sizeof FENS / sizeof FENS[0];
Position positions[POSITION_COUNT];
uint64_t keys[POSITION_COUNT];
std::string bookPath;

void Probe(const Position &original) {
  for (bool best : {false, true}) {
    Position pos = original;
    Move move;
    if (!PolyglotBookMove(pos, best, move)) continue;
    if (pos.sigPosition != original.sigPosition || pos.nCastle != original.nCastle) Fail("probe changed the position");
    Move list[MAX_MOVES];
    int count = GenerateMoves(pos, list, 0);
    bool legal = false;
    for (int i = 0; i < count; i++) legal |= IdenticalMove(list[i], move);
    if (!legal) Fail("book move is not legal");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  bookPath = fuzz::MakeTempFolder(false) + "/book.bin";
  InitAttackTables();
  for (int i = 0; i < POSITION_COUNT; i++) {
    if (ReadFen(FENS[i], positions[i], nullptr) != 0) Fail("a fixed FEN is refused");
    keys[i] = PolyglotKey(positions[i]);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const int flags = data[0];
  data++;
  size--;
  std::vector<uint8_t> file;
  if (flags & 1) {
    file.assign(data, data + size);
  } else {
    std::vector<PolyglotEntry> entries;
    for (size_t at = 0; at + 5 <= size; at += 5) {
      const uint8_t *r = data + at;
      uint64_t key = r[0] < POSITION_COUNT ? keys[r[0]] : r[0] * 0x9e3779b97f4a7c15ULL;
      entries.push_back({key, (uint16_t)(r[1] << 8 | r[2]), (uint16_t)(r[3] << 8 | r[4]), 0});
    }
    if (!(flags & 2))
      std::stable_sort(entries.begin(), entries.end(),
                       [](const PolyglotEntry &a, const PolyglotEntry &b) { return a.key < b.key; });
    for (const PolyglotEntry &e : entries) {
      for (int i = 7; i >= 0; i--) file.push_back((uint8_t)(e.key >> (8 * i)));
      file.push_back((uint8_t)(e.move >> 8));
      file.push_back((uint8_t)e.move);
      file.push_back((uint8_t)(e.weight >> 8));
      file.push_back((uint8_t)e.weight);
      for (int i = 0; i < 4; i++) file.push_back(0);
    }
  }
  FILE *f = fopen(bookPath.c_str(), "wb");
  if (!f) Fail("cannot write the book");
  if (!file.empty() && fwrite(file.data(), 1, file.size(), f) != file.size()) Fail("short write");
  fclose(f);

  PolyglotStatus status = OpenPolyglotBook(bookPath.c_str());
  if ((status == POLYGLOT_OPEN) != PolyglotBookIsOpen()) Fail("status and open book disagree");
  if (status == POLYGLOT_OPEN && file.size() % POLYGLOT_ENTRY_BYTES) Fail("a partial entry was accepted");
  for (const Position &pos : positions) Probe(pos);
  ClosePolyglotBook();
  return 0;
}
