// Chess960 perft against the published counts (tests/board/chess960-perft.txt:
// blocks of "id N", "epd FEN", "perft DEPTH LEAVES"), every depth whose count
// is at most a limit. Deeper than the test command goes:
//
//   build/tools/perft960 [file] [max-leaves]   (run in the repository; default
//                                              its file and 200000000 leaves)
//
// Prints each position's deepest count checked, the mismatches, and the totals;
// the exit status is 1 when any count differs or a FEN is refused.
#include "board/board.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char **argv) {
  const char *path = argc > 1 ? argv[1] : "tests/board/chess960-perft.txt";
  const uint64_t maxLeaves = argc > 2 ? strtoull(argv[2], nullptr, 10) : 200000000ULL;
  FILE *file = fopen(path, "r");
  if (!file) {
    fprintf(stderr, "perft960: cannot read %s\n", path);
    return 2;
  }
  InitAttackTables();
  char line[512];
  std::string id, fen;
  Position pos{};
  bool loaded = false;
  int positions = 0, checked = 0, wrong = 0;
  uint64_t leaves = 0;
  auto start = std::chrono::steady_clock::now();
  while (fgets(line, sizeof line, file)) {
    line[strcspn(line, "\r\n")] = 0;
    if (strncmp(line, "id ", 3) == 0) {
      id = line + 3;
    } else if (strncmp(line, "epd ", 4) == 0) {
      fen = line + 4;
      loaded = ReadFen(fen.c_str(), pos, nullptr, 1) == 0;
      ++positions;
      if (!loaded) {
        printf("id %s: FEN refused: %s\n", id.c_str(), fen.c_str());
        ++wrong;
      }
    } else if (loaded && strncmp(line, "perft ", 6) == 0) {
      int depth = 0;
      unsigned long long expected = 0;
      if (sscanf(line + 6, "%d %llu", &depth, &expected) != 2 || expected > maxLeaves) continue;
      const uint64_t got = Perft(depth, pos, 0);
      ++checked;
      leaves += got;
      if (got != expected) {
        printf("id %s depth %d: %" PRIu64 " leaves, published %llu  (%s)\n", id.c_str(), depth, got, expected,
               fen.c_str());
        ++wrong;
      }
    }
  }
  fclose(file);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  printf("perft960: %d positions, %d counts up to %" PRIu64 " leaves checked, %d wrong; %" PRIu64
         " leaves in %.1f s\n",
         positions, checked, maxLeaves, wrong, leaves, seconds);
  return wrong ? 1 : 0;
}
