// Complete games between two engine processes at a fast clock, with a small
// referee that keeps the true position: every move must be legal and arrive in
// time, neither engine may crash, and every result claim must be true.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "board/board.h"
#include "support/engine_process.h"
#include "support/test_env.h"

namespace {

constexpr int MOVE_TIMEOUT_MS = 20000;

// The true game: position, the signatures after each move, and the draw rules
// the engines claim by.
struct Referee {
  Position pos;
  std::vector<uint64_t> sigs;  // after each half-move; the start position has none

  Referee() { EXPECT_EQ(ReadFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", pos, nullptr), 0); }

  bool Play(const std::string &text) {
    Move list[MAX_MOVES];
    int count = GenerateMoves(pos, list, 0);
    int index = MatchMoveText(list, count, text.c_str());
    char written[16];
    if (index < 0 || text != MoveText(written, list[index], 0)) return false;
    MakeMove(list[index], pos);
    sigs.push_back(pos.sigPosition);
    return true;
  }
  int LegalMoves() {
    Move list[MAX_MOVES];
    return GenerateMoves(pos, list, 0);
  }
  bool Repetition() const {
    int seen = 0;
    for (uint64_t s : sigs) seen += s == pos.sigPosition;
    return seen >= 3;
  }
  bool LoneMinor() const {
    const Bitboard *p = pos.bbPieces;
    Bitboard heavy = 0, minors = 0;
    for (int c = 0; c < 2; ++c) {
      heavy |= p[PieceIndex(QUEEN, c)] | p[PieceIndex(ROOK, c)] | p[PieceIndex(PAWN, c)];
      minors |= p[PieceIndex(BISHOP, c)] | p[PieceIndex(KNIGHT, c)];
    }
    return !heavy && __builtin_popcountll(minors) == 1;
  }
  // The claim this position allows, in the engines' order, or empty.
  std::string DrawClaim() const {
    if (Repetition()) return "1/2-1/2 {Draw by Repetition}";
    if (pos.nFifty >= 100) return "1/2-1/2 {Draw by 50-move rule}";
    if (LoneMinor()) return "1/2-1/2 {Draw by Insufficient Material}";
    return "";
  }
};

bool IsResultLine(const std::string &line) {
  return line.compare(0, 4, "1-0 ") == 0 || line.compare(0, 4, "0-1 ") == 0 ||
         line.compare(0, 8, "1/2-1/2 ") == 0 || line == "I lost";
}

// Plays one game in which the engine of ponderSide ponders. Returns how it ended.
std::string PlayGame(int ponderSide, int maxHalfMoves) {
  InitAttackTables();
  std::unique_ptr<EngineProcess> engines[2];
  for (int side = 0; side < 2; ++side) {
    engines[side] = std::make_unique<EngineProcess>("", "logfile=0\nresign=0\nhashsize=16\n");
    EngineProcess &e = *engines[side];
    e.Send("xboard");
    e.Send("protover 2");
    EXPECT_NE(e.WaitFor("feature done=1", 30000), "") << "engine " << side << " did not start";
    e.Send("new");
    e.Send("level 0 1 0");
    e.Send(side == ponderSide ? "hard" : "easy");
  }
  const char *names[2] = {"White", "Black"};
  Referee referee;
  std::string ending;
  engines[0]->Send("time 300");
  engines[0]->Send("otim 300");
  engines[0]->Send("go");
  for (int half = 0; half < maxHalfMoves && ending.empty(); ++half) {
    int side = referee.pos.nSideToMove;
    EngineProcess &mover = *engines[side];
    std::string line, move;
    while (move.empty() && mover.ReadLine(line, MOVE_TIMEOUT_MS)) {
      if (line.compare(0, 5, "move ") == 0) move = line.substr(5);
      // No result claim may come while the referee sees the game going on.
      EXPECT_FALSE(IsResultLine(line) || line.find("Illegal") != std::string::npos || line.find("Error") == 0)
          << names[side] << " at half-move " << half << ": " << line;
    }
    if (move.empty()) {
      ADD_FAILURE() << names[side] << " sent no move at half-move " << half
                    << (mover.Wait(0) != -1000 ? " (engine ended)" : " (timeout)");
      return "failure";
    }
    if (!referee.Play(move)) {
      ADD_FAILURE() << names[side] << " played illegal move " << move << " at half-move " << half;
      return "failure";
    }
    EngineProcess &other = *engines[1 - side];
    other.Send("time 300");
    other.Send("otim 300");
    other.Send(move);

    if (referee.LegalMoves() == 0) {
      bool mate = InCheck(referee.pos, referee.pos.nSideToMove);
      ending = mate ? (side == 0 ? "1-0 {Checkmate}" : "0-1 {Checkmate}") : "stalemate";
      if (mate) {
        EXPECT_NE(mover.WaitFor(ending, 5000), "") << "mate not claimed";
      }
      EXPECT_NE(other.WaitFor(mate ? "I lost" : "1/2-1/2 {Stalemate}", 5000), "") << "loss not seen";
    } else {
      ending = referee.DrawClaim();
      if (!ending.empty()) {
        // The mover claims after its own move, the other engine after receiving it.
        EXPECT_EQ(mover.WaitFor("1/2-1/2", 5000), ending);
        EXPECT_EQ(other.WaitFor("1/2-1/2", 5000), ending);
      }
    }
  }
  for (auto &e : engines) {
    e->Send("force");
    e->Send("quit");
    EXPECT_EQ(e->Wait(10000), 0) << "engine did not end cleanly";
  }
  char fen[128];
  printf("%zu half-moves, last position %s\n", referee.sigs.size(), WriteFen(referee.pos, fen));
  return ending.empty() ? "unfinished" : ending;
}

TEST(Games, EnginesPlayEachOtherUnderAReferee) {
  int games = QuickTests() ? 1 : 2;
  int maxHalfMoves = QuickTests() ? 60 : 160;
  for (int game = 0; game < games; ++game) {
    SCOPED_TRACE(game == 0 ? "White ponders" : "Black ponders");
    std::string ending = PlayGame(game, maxHalfMoves);
    EXPECT_NE(ending, "failure");
    printf("game %d: %s\n", game + 1, ending.c_str());
  }
}

}  // namespace
