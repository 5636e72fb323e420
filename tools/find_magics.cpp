// Searches magic multipliers for the sliding-attack lookup (square 0 = a8) with a
// fixed-seed generator, and prints them as C++ tables ready to paste into
// src/board/magics.cpp. Each shift is 64 minus the number of mask squares.
// Stands alone: it re-derives masks and ray walks so it cannot be fooled by
// a fault in the engine's own tables.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

uint64_t gState = 0x5eed0f7017a4e5ULL;

// splitmix64: small, fixed, reproducible.
uint64_t NextRandom() {
  uint64_t z = (gState += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// Few set bits make good candidates.
uint64_t SparseRandom() { return NextRandom() & NextRandom() & NextRandom(); }

const int ROOK_DIRS[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
const int BISHOP_DIRS[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

// Walks the four lines from sq; stops after the first occupied square.
// With edgeMask set, returns the relevant-occupancy mask instead (edges dropped).
uint64_t Walk(int sq, uint64_t occ, const int dirs[4][2], bool edgeMask) {
  uint64_t result = 0;
  int file = sq & 7, row = sq >> 3;
  for (int d = 0; d < 4; ++d) {
    int f = file + dirs[d][0], r = row + dirs[d][1];
    while (f >= 0 && f < 8 && r >= 0 && r < 8) {
      int nf = f + dirs[d][0], nr = r + dirs[d][1];
      bool last = !(nf >= 0 && nf < 8 && nr >= 0 && nr < 8);
      if (edgeMask && last) break;
      uint64_t bit = 1ULL << (r * 8 + f);
      result |= bit;
      if (!edgeMask && (occ & bit)) break;
      f = nf;
      r = nr;
    }
  }
  return result;
}

uint64_t FindMagic(int sq, const int dirs[4][2], int *shiftOut) {
  uint64_t mask = Walk(sq, 0, dirs, true);
  int bits = __builtin_popcountll(mask);
  int size = 1 << bits;
  std::vector<uint64_t> occs(size), attacks(size), used(size);
  std::vector<int> stamp(size, 0);
  // Every subset of the mask by the carry-rippler.
  uint64_t subset = 0;
  for (int i = 0; i < size; ++i) {
    occs[i] = subset;
    attacks[i] = Walk(sq, subset, dirs, false);
    subset = (subset - mask) & mask;
  }
  int shift = 64 - bits;
  for (int attempt = 1;; ++attempt) {
    uint64_t magic = SparseRandom();
    if (__builtin_popcountll((mask * magic) & 0xff00000000000000ULL) < 6) continue;
    bool ok = true;
    for (int i = 0; i < size && ok; ++i) {
      int index = (int)((occs[i] * magic) >> shift);
      if (stamp[index] != attempt) {
        stamp[index] = attempt;
        used[index] = attacks[i];
      } else if (used[index] != attacks[i]) {
        ok = false;
      }
    }
    if (ok) {
      *shiftOut = shift;
      return magic;
    }
  }
}

void PrintTables(const char *name, const int dirs[4][2]) {
  uint64_t magics[64];
  int shifts[64];
  for (int sq = 0; sq < 64; ++sq) magics[sq] = FindMagic(sq, dirs, &shifts[sq]);
  printf("const uint64_t n%sMagic[64] = {\n", name);
  for (int sq = 0; sq < 64; ++sq)
    printf("%s0x%016" PRIx64 "ULL,%s", sq % 4 ? " " : "    ", magics[sq], sq % 4 == 3 ? "\n" : "");
  printf("};\nconst int n%sShift[64] = {\n", name);
  for (int sq = 0; sq < 64; ++sq) printf("%s%d,%s", sq % 8 ? " " : "    ", shifts[sq], sq % 8 == 7 ? "\n" : "");
  printf("};\n");
}

}  // namespace

int main() {
  PrintTables("Rook", ROOK_DIRS);
  PrintTables("Bishop", BISHOP_DIRS);
  return 0;
}
