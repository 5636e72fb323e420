// What the player sees in a GUI over the xboard protocol: gnome-chess's
// command sequence without time commands, mate scores in xboard's form,
// several lines with the best one last, and a log that can be followed live.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "shell/shell_fixture.h"

using shelltest::Contains;
using shelltest::Engine;

namespace {

constexpr int MOVE_TIMEOUT_MS = 30000;
// A middlegame no book knows.
const char *const MIDDLEGAME = "r2q1rk1/pp2bppp/2n1pn2/3p4/2PP4/P1N1PN2/1P3PPP/R2QKB1R w KQ - 1 10";
const char *const LOG_INI = "hashsize=1\nlogfile=1\n";

std::vector<std::string> UntilMove(Engine &engine) { return engine.UntilMove(MOVE_TIMEOUT_MS); }

// A thinking line's fields: depth, score, centiseconds and first move.
struct Thinking {
  int depth, score, centis;
  std::string first;
};

std::vector<Thinking> ThinkingLines(const std::vector<std::string> &lines) {
  std::vector<Thinking> out;
  const std::regex pattern(R"( *(\d+) +(-?\d+) +(\d+) +\d+ +([a-h][1-8][a-h][1-8][QRBN]?)[!?]? .*)");
  for (const std::string &l : lines) {
    std::smatch m;
    if (std::regex_match(l, m, pattern)) out.push_back({std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), m[4]});
  }
  return out;
}

// The log's line that starts with prefix, "" when there is none.
std::string LogLine(Engine &engine, const std::string &prefix) {
  const std::string log = ReadLogs(engine.Process().WorkDir());
  const size_t at = log.find("\n" + prefix);
  if (at == std::string::npos) return "";
  return log.substr(at + 1, log.find('\n', at + 1) - at - 1);
}

}  // namespace

// gnome-chess sends a level but never a time command: the level's base time
// is the clock until one comes, and without any level a five-minute game.
// The engine counts its own clock down by what its moves take.
TEST(Gui, WithoutTimeCommandsTheLevelsBaseTimeIsTheClock) {
  Engine engine(LOG_INI);
  for (const char *line : {"new", "level 40 0:30 0", "post", "easy", "force"}) engine.Send(line);
  engine.Send(std::string("setboard ") + MIDDLEGAME);
  engine.Send("go");
  std::vector<std::string> lines = UntilMove(engine);
  ASSERT_NE(lines.back(), "");
  // (30 s less the 2 s margin) over the 40 moves of the control.
  EXPECT_EQ(LogLine(engine, "no time command: "), "no time command: own clock 30000 ms, nThinkTime = 700");
  const std::vector<Thinking> thinking = ThinkingLines(lines);
  ASSERT_FALSE(thinking.empty());
  EXPECT_GE(thinking.back().centis, 70) << "the move came before its budget was spent";

  // The next move: the clock less what the first took.
  engine.Send("a7a6");
  ASSERT_NE(UntilMove(engine).back(), "");
  const std::string second = ReadLogs(engine.Process().WorkDir());
  const std::regex budget(R"(no time command: own clock (\d+) ms, nThinkTime = (\d+)\n)");
  std::vector<int> clocks;
  for (auto it = std::sregex_iterator(second.begin(), second.end(), budget); it != std::sregex_iterator(); ++it)
    clocks.push_back(std::stoi((*it)[1]));
  ASSERT_EQ(clocks.size(), 2u) << second.substr(0, 400);
  EXPECT_LE(clocks[1], 30000 - 700);
  EXPECT_GT(clocks[1], 0);

  // A new game keeps the level, as xboard's levels go on from game to game.
  engine.Send("new");
  engine.Send("force");
  engine.Send(std::string("setboard ") + MIDDLEGAME);
  engine.Send("go");
  engine.Process().WaitForPrefix(" 1 ", MOVE_TIMEOUT_MS);
  engine.Send("?");
  ASSERT_NE(UntilMove(engine).back(), "");
  const std::string log = ReadLogs(engine.Process().WorkDir());
  size_t full = 0;
  for (size_t at = log.find("own clock 30000 ms, nThinkTime = 700\n"); at != std::string::npos;
       at = log.find("own clock 30000 ms, nThinkTime = 700\n", at + 1))
    full++;
  EXPECT_EQ(full, 2u) << "the first game's first move and the second game's";

  // Once a time command came, it is the clock.
  engine.Send("time 6000");
  engine.Send("h7h6");
  ASSERT_NE(UntilMove(engine).back(), "");
  EXPECT_NE(ReadLogs(engine.Process().WorkDir()).find("< Finished time -- nThinkTime = "), std::string::npos);
}

TEST(Gui, WithoutLevelOrTimeCommandsAGameHasFiveMinutes) {
  Engine engine(LOG_INI);
  for (const char *line : {"new", "post", "force"}) engine.Send(line);
  engine.Send(std::string("setboard ") + MIDDLEGAME);
  engine.Send("go");
  engine.Process().WaitForPrefix(" 1 ", MOVE_TIMEOUT_MS);
  engine.Send("?");
  ASSERT_NE(UntilMove(engine).back(), "");
  // More than two minutes less the margin: planned for 40 more moves.
  EXPECT_EQ(LogLine(engine, "no time command: "), "no time command: own clock 300000 ms, nThinkTime = 7450");
}

// xboard reads 100000 + N as mate in N: the move is the same, the score says mate.
TEST(Gui, MateScoresInXboardsForm) {
  Engine engine;
  for (const char *line : {"new", "force", "setboard 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "post", "sd 4", "go"})
    engine.Send(line);
  const std::vector<std::string> lines = UntilMove(engine);
  EXPECT_EQ(lines.back(), "move d1d8");
  const std::vector<Thinking> thinking = ThinkingLines(lines);
  ASSERT_FALSE(thinking.empty());
  EXPECT_EQ(thinking.back().score, 100001);
  EXPECT_EQ(thinking.back().first, "d1d8");
}

// With several lines each depth's lines go out worst first: xboard's status
// bar and pychess's hint keep the last line received, which is then the best.
// No depth shows a line twice, and the final line repeats none.
TEST(Gui, SeveralLinesEndWithTheBestAtEachDepth) {
  Engine engine;
  for (const char *line : {"new", "force", "option MultiPV=3", "post", "sd 6"}) engine.Send(line);
  engine.Send(std::string("setboard ") + MIDDLEGAME);
  engine.Send("go");
  const std::vector<std::string> lines = UntilMove(engine);
  ASSERT_NE(lines.back(), "");
  const std::vector<Thinking> thinking = ThinkingLines(lines);
  std::map<int, std::vector<Thinking>> byDepth;
  for (const Thinking &t : thinking) byDepth[t.depth].push_back(t);
  ASSERT_EQ(byDepth.size(), 6u);
  for (const auto &[depth, at] : byDepth) {
    SCOPED_TRACE(depth);
    ASSERT_EQ(at.size(), 3u);
    for (size_t k = 1; k < at.size(); k++) EXPECT_LE(at[k - 1].score, at[k].score);
    EXPECT_NE(at[0].first, at[1].first);
    EXPECT_NE(at[0].first, at[2].first);
    EXPECT_NE(at[1].first, at[2].first);
  }
  EXPECT_EQ(lines.back(), "move " + thinking.back().first);
}

// The log is written line by line: what the engine did is there while it runs.
TEST(Gui, TheLogCanBeFollowedWhileTheEngineRuns) {
  Engine engine(LOG_INI);
  engine.Ask("perft 1");
  const std::string log = ReadLogs(engine.Process().WorkDir());
  EXPECT_NE(log.find("Handling Command perft\n"), std::string::npos) << log.substr(0, 300);
}
