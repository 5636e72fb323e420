// Fixed-depth benchmark over a fixed set of positions. Every position starts
// from fresh tables, so the total node count is the search's fingerprint:
// any change to the search or evaluation shows up as a different number.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "memory/hash.h"
#include "platform/platform.h"
#include "search/search.h"
#include "tablebase/syzygy.h"
#include "tablebase/tablebase.h"

namespace {

// Openings, middlegames with tactics, and endgames of both colours to move.
const char *const BenchPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R w KQkq - 1 5",
    "rnbqkb1r/ppp2ppp/4pn2/3p4/2PP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 2 4",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1",
    "r2q1rk1/pp2bppp/2n1bn2/3p4/3P4/2NBBN2/PP3PPP/R2Q1RK1 b - - 3 11",
    "8/5pk1/6p1/8/3R4/6P1/r4PK1/8 w - - 0 40",
    "8/2p5/8/1P1k4/8/2K5/6P1/8 b - - 0 45",
};

struct SavedState {
  Position position;
  int gameMove, egtb, syzygy, engineMode, engineCommand;
  uint32_t pollMask;
  uint64_t setupSignature;
};

}  // namespace

int RunBench(int depth) {
  if (depth < 1) depth = 1;
  if (depth > SEARCH_MAX_PLY) depth = SEARCH_MAX_PLY;

  SavedState saved{GamePosition, nGameMove, nEgtbAvailable, nSyzygyPieces, nEngineMode,
                   nEngineCommand, nPollMask, SetupSignature};
  const std::vector<Move> savedHistory = GameHistory;

  // The bench's own search record, apart from the think cycle's. The speed is
  // the search's own: fresh memory is faulted in before the clock starts.
  const std::unique_ptr<SearchState> state = std::make_unique<SearchState>();
  SearchState &s = *state;
  TouchHashTables();
  uint64_t totalNodes = 0;
  const uint32_t benchStart = TickCount();
  int index = 0;
  for (const char *fen : BenchPositions) {
    index++;
    int moveNumber = 0;
    if (ReadFen(fen, GamePosition, &moveNumber) != 0) {
      std::printf("Position %d: bad FEN %s\n", index, fen);
      continue;
    }
    // Fresh tables for every position: the fingerprint must not depend on the order.
    PrepareFixedDepthSearch(s);
    const int score = SearchToDepth(s, depth);
    char text[16] = "none";
    if (s.currentPv.count > 0) MoveText(text, s.bestMove, 0);
    std::printf("Position %d: %" PRIu64 " nodes, score %d, best %s\n", index, s.nNodes, score, text);
    totalNodes += s.nNodes;
  }
  uint32_t ms = TickCount() - benchStart;
  if (ms == 0) ms = 1;
  std::printf("Total nodes: %" PRIu64 "\n", totalNodes);
  std::printf("Nodes/second: %" PRIu64 "\n", totalNodes * 1000 / ms);
  std::fflush(stdout);

  GamePosition = saved.position;
  GameHistory = savedHistory;
  nGameMove = saved.gameMove;
  nEgtbAvailable = saved.egtb;
  nSyzygyPieces = saved.syzygy;
  nEngineMode = saved.engineMode;
  nEngineCommand = saved.engineCommand;
  nPollMask = saved.pollMask;
  SetupSignature = saved.setupSignature;
  return 0;
}
