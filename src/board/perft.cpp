// Perft and divide: leaf counts of the legal move tree, the generator's check.
#include "board/board.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace {

// Counts of subtrees already walked, by signature and depth: a position reached
// again by another move order is not walked twice. The cache lives only while
// a deep perft runs, so the engine never holds its memory otherwise.
struct PerftSlot {
  uint64_t signature;
  uint64_t countAndDepth;  // count << 8 | depth
};
constexpr int PERFT_CACHE_MIN_DEPTH = 4;      // shallower counts are over too soon to gain
constexpr size_t PERFT_CACHE_SLOTS = 1u << 18;  // 4 MiB: few pages to fault in, room for perft 6
constexpr uint64_t PERFT_DEPTH_MIX = 0x9e3779b97f4a7c15ULL;  // spreads one position's depths over slots

PerftSlot *Cache = nullptr;

uint64_t CountLeaves(int depth, Position &pos) {
  if (depth == 1) return (uint64_t)CountLegalMoves(pos);
  PerftSlot *slot = nullptr;
  if (Cache) {
    slot = &Cache[(pos.sigPosition ^ (uint64_t)depth * PERFT_DEPTH_MIX) & (PERFT_CACHE_SLOTS - 1)];
    if (slot->signature == pos.sigPosition && (slot->countAndDepth & 0xff) == (uint64_t)depth)
      return slot->countAndDepth >> 8;
  }
  Move list[MAX_MOVES];
  int count = GenerateMoves(pos, list, 0);
  uint64_t total = 0;
  for (int i = 0; i < count; ++i) {
    MakeMove(list[i], pos);
    total += CountLeaves(depth - 1, pos);
    UnmakeMove(list[i], pos);
  }
  if (slot) *slot = PerftSlot{pos.sigPosition, total << 8 | (uint64_t)depth};
  return total;
}

}  // namespace

uint64_t Perft(int depth, Position &pos, int divide) {
  if (depth < 1) return 1;  // the empty path
  // The last level is the number of legal moves: the leaves are counted, not made.
  if (depth == 1) return (uint64_t)CountLegalMoves(pos);
  // Freshly mapped memory is zero, and a zero slot matches no depth.
  if (depth >= PERFT_CACHE_MIN_DEPTH) Cache = static_cast<PerftSlot *>(calloc(PERFT_CACHE_SLOTS, sizeof(PerftSlot)));
  Move list[MAX_MOVES];
  int count = GenerateMoves(pos, list, 0);
  uint64_t total = 0;
  for (int i = 0; i < count; ++i) {
    char from[3], to[3];
    if (divide) {
      SquareText(from, list[i].nFrom);
      SquareText(to, list[i].nTo);
      printf("    %s to %s ", from, to);
    }
    MakeMove(list[i], pos);
    uint64_t n = CountLeaves(depth - 1, pos);
    if (divide) printf("= %" PRIu64 " nodes\n", n);
    UnmakeMove(list[i], pos);
    total += n;
  }
  free(Cache);
  Cache = nullptr;
  return total;
}
