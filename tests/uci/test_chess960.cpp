// Chess960 under UCI: the UCI_Chess960 option, castling as the king taking
// its own rook both ways, position startpos still standard, perft.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/engine_process.h"

namespace {

bool AnyIs(const std::vector<std::string> &lines, const std::string &text) {
  for (const auto &l : lines)
    if (l == text) return true;
  return false;
}

bool AnyStartsWith(const std::vector<std::string> &lines, const std::string &text) {
  for (const auto &l : lines)
    if (l.compare(0, text.size(), text) == 0) return true;
  return false;
}

// Sends the lines, then isready, and returns everything before readyok.
std::vector<std::string> Ask(EngineProcess &engine, const std::vector<std::string> &lines) {
  for (const auto &l : lines) engine.Send(l);
  engine.Send("isready");
  std::vector<std::string> got;
  std::string line;
  while (engine.ReadLine(line, 20000) && line != "readyok") got.push_back(line);
  return got;
}

std::string BestMove(EngineProcess &engine, const std::string &go) {
  engine.Send(go);
  std::string line = engine.WaitForPrefix("bestmove ", 20000);
  size_t end = line.find(' ', 9);
  return line.empty() ? "" : line.substr(9, end == std::string::npos ? std::string::npos : end - 9);
}

TEST(UciChess960, OptionCastlingTextAndPerft) {
  EngineProcess engine("", "hashsize=1\n");
  engine.Send("uci");
  std::vector<std::string> handshake = Ask(engine, {});
  EXPECT_TRUE(AnyIs(handshake, "option name UCI_Chess960 type check default false"));

  // Off: the standard notation, and Chess960 FENs refused as before.
  const std::string castle = "position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves ";
  EXPECT_TRUE(Ask(engine, {castle + "e1g1"}).empty());
  EXPECT_TRUE(AnyStartsWith(Ask(engine, {castle + "e1h1"}), "info string illegal move in position: e1h1"));
  EXPECT_TRUE(AnyStartsWith(Ask(engine, {"position fen rk5r/8/8/8/8/8/8/RK5R w HAha - 0 1"}), "info string bad FEN"));

  // On: the king takes its own rook, both ways.
  engine.Send("setoption name UCI_Chess960 value true");
  EXPECT_TRUE(Ask(engine, {castle + "e1h1 e8a8"}).empty());
  EXPECT_TRUE(AnyStartsWith(Ask(engine, {castle + "e1g1"}), "info string illegal move in position: e1g1"));
  EXPECT_TRUE(Ask(engine, {"position fen rk5r/8/8/8/8/8/8/RK5R w HAha - 0 1 moves b1h1 b8a8"}).empty());
  // Castling, the king staying on g1, is White's only legal move.
  Ask(engine, {"position fen k4r2/8/8/8/8/7p/7P/6KR w K - 0 1"});
  EXPECT_EQ(BestMove(engine, "go depth 2"), "g1h1");
  // position startpos is the standard start.
  Ask(engine, {"position startpos moves e2e4 e7e5 g1f3 g8f6 f1c4 f8c5 e1h1"});
  std::vector<std::string> divide = Ask(engine, {"divide 2"});
  EXPECT_TRUE(AnyStartsWith(divide, "    e8 to g8 = "));  // the king's squares, as in standard chess
  EXPECT_TRUE(AnyStartsWith(divide, "perft 2 = "));
  Ask(engine, {"position fen bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9"});
  EXPECT_TRUE(AnyStartsWith(Ask(engine, {"perft 3"}), "perft 3 = 12189 in time"));
  EXPECT_TRUE(AnyStartsWith(Ask(engine, {"perft 11"}), "info string perft wants a depth from 1 to 10"));
  engine.Send("quit");
  EXPECT_EQ(engine.Wait(5000), 0);
}

TEST(UciChess960, IniStartsTheOptionOn) {
  EngineProcess engine("", "hashsize=1\nchess960=1\n");
  engine.Send("uci");
  EXPECT_TRUE(AnyIs(Ask(engine, {}), "option name UCI_Chess960 type check default true"));
  EXPECT_TRUE(Ask(engine, {"position fen rk5r/8/8/8/8/8/8/RK5R w HAha - 0 1 moves b1h1"}).empty());
}

}  // namespace
