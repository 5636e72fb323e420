// Perft and divide: leaf counts of the legal move tree, the generator's check.
#include "board/board.h"

#include <cinttypes>
#include <cstdio>

uint64_t Perft(int depth, Position &pos, int divide) {
  if (depth < 1) return 1;  // the empty path
  Move list[MAX_MOVES];
  int count = GenerateMoves(pos, list, 0);
  // The generator returns only legal moves, so the last level is the list length.
  if (depth == 1) return (uint64_t)count;
  uint64_t total = 0;
  for (int i = 0; i < count; ++i) {
    char from[3], to[3];
    if (divide) {
      SquareText(from, list[i].nFrom);
      SquareText(to, list[i].nTo);
      printf("    %s to %s ", from, to);
    }
    MakeMove(list[i], pos);
    uint64_t n = Perft(depth - 1, pos, 0);
    if (divide) printf("= %" PRIu64 " nodes\n", n);
    UnmakeMove(list[i], pos);
    total += n;
  }
  return total;
}
