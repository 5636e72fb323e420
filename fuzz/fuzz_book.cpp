// Fuzz target: the book loader and prober on arbitrary book files.
//
// Input layout: one flag byte, then three parts each preceded by a 16-bit
// little-endian length (tournament book, main book, random tables), and the
// rest is a FEN text probed after the fixed positions.
//   flag bit 0: the random tables come from the input (first 4480 bytes to
//               random1.bin, the rest to random2.bin); otherwise a fixed pair
//               whose start signature matches the book's start constants, so
//               that lines replay and match deep into the tree.
//   bit 1: random2.bin missing     bit 2: tourbook.bin missing
//   bit 3: mainbook.bin missing    bits 4 and 5: the tournament book is repeated past
//                                         the loader's 100,000-byte buffer
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "book/book.h"

#include "fuzz_support.h"

const char *const fuzz::TARGET = "fuzz_book";

namespace {

using fuzz::Fail;

constexpr int TABLE_SIZE = 1120;
int32_t fixedRandom1[TABLE_SIZE], fixedRandom2[TABLE_SIZE];

uint64_t NextRandom(uint64_t &state) {
  uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// Random tables whose XOR over the start layout gives the given constant, as
// the book's replay assumes. The white king's entry on e1 absorbs the difference.
void MakeConsistentTable(int32_t *table, uint64_t seed, uint32_t startSignature) {
  uint64_t state = seed;
  for (int i = 0; i < TABLE_SIZE; i++) table[i] = (int32_t)NextRandom(state);
  static const int backRank[8] = {5, 3, 4, 6, 7, 4, 3, 5};
  uint32_t x = 0;
  for (int file = 0; file < 8; file++) {
    int cell = 10 * file;
    x ^= (uint32_t)table[backRank[file] * 80 + cell + 1];
    x ^= (uint32_t)table[2 * 80 + cell + 2];
    x ^= (uint32_t)table[8 * 80 + cell + 7];
    x ^= (uint32_t)table[(backRank[file] + 6) * 80 + cell + 8];
  }
  table[7 * 80 + 41] = (int32_t)((uint32_t)table[7 * 80 + 41] ^ x ^ startSignature);
}

void WriteFile(const char *name, const uint8_t *data, size_t size) {
  FILE *f = fopen(name, "wb");
  if (!f) Fail("cannot write a book file");
  if (size && fwrite(data, 1, size, f) != size) Fail("short write");
  fclose(f);
}

void WriteTable(const char *name, const int32_t *table) {
  uint8_t bytes[TABLE_SIZE * 4];
  for (int i = 0; i < TABLE_SIZE; i++)
    for (int b = 0; b < 4; b++) bytes[i * 4 + b] = (uint8_t)((uint32_t)table[i] >> (8 * b));
  WriteFile(name, bytes, sizeof bytes);
}

// Next length-prefixed part of the input.
const uint8_t *TakePart(const uint8_t *&data, size_t &size, size_t &partSize) {
  partSize = 0;
  if (size >= 2) {
    partSize = data[0] | (data[1] << 8);
    data += 2;
    size -= 2;
  } else {
    data += size;
    size = 0;
  }
  if (partSize > size) partSize = size;
  const uint8_t *part = data;
  data += partSize;
  size -= partSize;
  return part;
}

void CheckSquareName(const char *name) {
  if (!memchr(name, '\0', 3)) Fail("square name not terminated");
  if (name[0] == '\0') return;
  if (name[0] < 'A' || name[0] > 'H' || name[1] < '1' || name[1] > '8' || name[2] != '\0')
    Fail("answer is not a square name");
}

void Probe(const char *fen) {
  snprintf(szBookFen, sizeof szBookFen, "%s", fen);
  szBookFrom[0] = '\0';
  szBookTo[0] = '\0';
  ProbeBook();
  CheckSquareName(szBookFrom);
  CheckSquareName(szBookTo);
  if ((szBookFrom[0] == '\0') != (szBookTo[0] == '\0')) Fail("half an answer");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::MakeTempFolder(true);
  MakeConsistentTable(fixedRandom1, 1, 0x05035C45u);
  MakeConsistentTable(fixedRandom2, 2, 0xF1B92B1Fu);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const int flags = data[0];
  data++;
  size--;
  size_t tourSize, mainSize, randomSize;
  const uint8_t *tour = TakePart(data, size, tourSize);
  const uint8_t *mainBook = TakePart(data, size, mainSize);
  const uint8_t *random = TakePart(data, size, randomSize);

  unlink("random1.bin");
  unlink("random2.bin");
  unlink("tourbook.bin");
  unlink("mainbook.bin");
  if (flags & 1) {
    size_t first = randomSize < TABLE_SIZE * 4 ? randomSize : TABLE_SIZE * 4;
    WriteFile("random1.bin", random, first);
    if (!(flags & 2)) WriteFile("random2.bin", random + first, randomSize - first);
  } else {
    WriteTable("random1.bin", fixedRandom1);
    if (!(flags & 2)) WriteTable("random2.bin", fixedRandom2);
  }
  if (!(flags & 4)) {
    if ((flags & 48) == 48 && tourSize > 0) {
      std::vector<uint8_t> big;
      while (big.size() < 100010) big.insert(big.end(), tour, tour + tourSize);
      WriteFile("tourbook.bin", big.data(), big.size());
    } else {
      WriteFile("tourbook.bin", tour, tourSize);
    }
  }
  if (!(flags & 8)) WriteFile("mainbook.bin", mainBook, mainSize);

  LoadBookFiles();

  static const char *const fens[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0",
      "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 0",
      "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 0 0",
  };
  for (const char *fen : fens) Probe(fen);
  if (size > 0) {
    std::string extra((const char *)data, size);  // may hold zero bytes: cut there
    Probe(extra.c_str());
  }
  return 0;
}
