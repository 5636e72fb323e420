// Perft speed of the move generator and make/unmake on the standard positions.
// Prints depth, leaves, milliseconds and leaves per second; checks nothing.
#include "board/board.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>

int main() {
  struct Case {
    const char *name, *fen;
    int depth;
  };
  static const Case PERFT_CASES[] = {
      {"start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6},
      {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5},
      {"position 3", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 6},
      {"position 4", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 5},
      {"position 5", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 5},
      {"position 6", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 5},
  };
  InitAttackTables();
  uint64_t totalLeaves = 0;
  double totalMs = 0;
  for (const Case &c : PERFT_CASES) {
    Position pos;
    // A refused FEN is reported and skipped: it adds nothing to the totals and leaves the exit
    // status at 0.
    if (ReadFen(c.fen, pos, nullptr) != 0) {
      printf("%-11s cannot read %s\n", c.name, c.fen);
      continue;
    }
    // Started after the FEN is read, so only Perft is timed.
    auto start = std::chrono::steady_clock::now();
    uint64_t leaves = Perft(c.depth, pos, 0);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // Leaves per millisecond divided by 1000 is millions per second: 5,000,000 leaves in 250 ms
    // are 20,000 per ms, printed as 20.0. A zero time prints 0.0 instead of dividing by it.
    printf("%-11s depth %d  leaves %12" PRIu64 "  %8.0f ms  %6.1f M leaves/s\n", c.name, c.depth, leaves, ms,
           ms > 0 ? leaves / ms / 1000.0 : 0.0);
    totalLeaves += leaves;
    totalMs += ms;
  }
  // The overall rate is total leaves over total time, not the mean of the rates above, so the
  // cases that run longest weigh most.
  printf("total       leaves %12" PRIu64 "  %8.0f ms  %6.1f M leaves/s\n", totalLeaves, totalMs,
         totalMs > 0 ? totalLeaves / totalMs / 1000.0 : 0.0);
  return 0;
}
