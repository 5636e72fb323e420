// Strength levels end to end: the full engine's replies unchanged while no
// level is in force, a level's node cap and shortest think, and games between
// levels refereed here, move by move, through UCI.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "board/board.h"
#include "memory/hash.h"
#include "platform/config.h"
#include "platform/score.h"
#include "search/search.h"
#include "search/strength.h"
#include "shell/shell.h"
#include "shell_fixture.h"
#include "support/engine_process.h"
#include "support/test_env.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char *MIDDLEGAME = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8";

long long MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// What the wall clock may add to a move on a machine loaded at four times its
// cores: the pipes and the scheduler, not the engine's own budget.
constexpr long long LOADED_MACHINE_SLACK_MS = 5000;

// An engine past the UCI handshake, with settings sent as setoption lines.
class UciPlayer {
 public:
  explicit UciPlayer(const std::vector<std::string> &settings, const std::string &ini = shelltest::SMALL_INI)
      : process_("", ini) {
    process_.Send("uci");
    EXPECT_NE(process_.WaitFor("uciok", 10000), "");
    for (const std::string &line : settings) process_.Send(line);
    process_.Send("isready");
    std::string line;
    while (process_.ReadLine(line, 10000) && line != "readyok") ADD_FAILURE() << "unexpected reply: " << line;
  }

  // Sends go and returns the lines up to its bestmove (the last, empty when it never came).
  std::vector<std::string> Go(const std::string &go, int timeoutMs = 60000) {
    process_.Send(go);
    std::vector<std::string> lines;
    std::string line;
    while (process_.ReadLine(line, timeoutMs)) {
      lines.push_back(line);
      if (line.rfind("bestmove ", 0) == 0) return lines;
    }
    ADD_FAILURE() << "no bestmove after " << go;
    lines.push_back("");
    return lines;
  }

  void Send(const std::string &line) { process_.Send(line); }
  EngineProcess &Process() { return process_; }

 private:
  EngineProcess process_;
};

std::string BestMoveOf(const std::vector<std::string> &lines) {
  const std::string &last = lines.back();
  if (last.rfind("bestmove ", 0) != 0) return "";
  const size_t end = last.find(' ', 9);
  return last.substr(9, end == std::string::npos ? std::string::npos : end - 9);
}

// The number after word in line, or -1.
long long Field(const std::string &line, const std::string &word) {
  const size_t at = line.find(" " + word + " ");
  return at == std::string::npos ? -1 : atoll(line.c_str() + at + word.size() + 2);
}

// Lines with what depends on the clock taken out: the time and speed figures,
// and the current-move lines, which begin after the first second of a search.
std::vector<std::string> WithoutTimes(std::vector<std::string> lines) {
  static const std::regex uciTimes(" (nps|time) [0-9]+");
  static const std::regex xboardTime("^( *[0-9]+ +-?[0-9]+) +[0-9]+ ");
  static const std::regex speed(" *\\([0-9]+ K?NPS\\)| +$");
  lines.erase(std::remove_if(lines.begin(), lines.end(),
                             [](const std::string &line) { return line.find(" currmove ") != std::string::npos; }),
              lines.end());
  for (std::string &line : lines) {
    line = std::regex_replace(line, uciTimes, "");
    line = std::regex_replace(line, xboardTime, "$1 ");
    line = std::regex_replace(line, speed, "");
  }
  return lines;
}

// With the limit off, whatever rating is set, and with the limit on at the
// top rating, the engine searches and answers as the full engine does.
TEST(Levels, WithoutALimitEveryReplyIsTheFullEngines) {
  const std::string position = std::string("position fen ") + MIDDLEGAME;
  std::vector<std::string> reference;
  const std::vector<std::vector<std::string>> setups = {
      {},
      {"setoption name UCI_Elo value 800"},
      {"setoption name UCI_LimitStrength value true", "setoption name UCI_Elo value 1950"},
      {"setoption name UCI_LimitStrength value true", "setoption name UCI_Elo value 800",
       "setoption name UCI_LimitStrength value false"},
  };
  for (const auto &setup : setups) {
    SCOPED_TRACE(setup.empty() ? "defaults" : setup.back());
    UciPlayer engine(setup);
    engine.Send(position);
    const std::vector<std::string> lines = WithoutTimes(engine.Go("go depth 7"));
    if (reference.empty()) reference = lines;
    else EXPECT_EQ(lines, reference);
  }

  // xboard, the rating set in Tolvane.ini without the limit.
  std::vector<std::string> xboardReference;
  for (const char *ini : {"hashsize=1\n", "hashsize=1\nelo=800\nlimitstrength=0\n"}) {
    SCOPED_TRACE(ini);
    shelltest::Engine engine(ini);
    for (const char *line : {"new", "post", "sd 6", "force"}) engine.Send(line);
    engine.Send(std::string("setboard ") + MIDDLEGAME);
    engine.Send("go");
    std::vector<std::string> lines = WithoutTimes(shelltest::LinesUntil(engine.Process(), "move "));
    ASSERT_FALSE(lines.empty());
    if (xboardReference.empty()) xboardReference = lines;
    else EXPECT_EQ(lines, xboardReference);
  }
}

// A level stops at its node cap (give or take one poll), yet takes a fifth of
// its budget before it moves; a ponder search at the cap waits for ponderhit.
// A think at another strength than the last one finds none of the last one's
// table entries, in either direction: a level does not play on what a deeper
// search found (at 800, WAC.002's b3b2 came only after a full-strength think
// had filled the table), nor the full engine or analysis on a level's noisy
// scores. Thinks at one strength keep them: a game pays nothing.
TEST(Levels, AThinkAtAnotherStrengthFindsNoneOfTheLastOnesEntries) {
  InitAttackTables();
  if (!HashTable) {
    nHashEntries = 1u << 16;
    ASSERT_TRUE(AllocateHashTables());
  }
  const char *const WAC002 = "8/7p/5k2/5p2/p1p2P2/Pr1pPK2/1P1R3P/8 b - - 0 1";
  ASSERT_EQ(ReadFen(WAC002, GamePosition, nullptr), 0);
  const uint64_t sig = GamePosition.sigPosition;
  const int savedLimit = nLimitStrength, savedElo = nLevelElo, savedLog = nLog;
  nLog = 0;
  struct Step {
    int limit, elo, mode;
    bool kept;  // the last think's entry is still there
    const char *what;
  } steps[] = {
      {0, LEVEL_ELO_MIN, ENGINE_IDLE, true, "full strength again"},
      {1, LEVEL_ELO_MIN, ENGINE_IDLE, false, "a level after full strength"},
      {1, LEVEL_ELO_MIN, ENGINE_IDLE, true, "the same level again"},
      {1, 1200, ENGINE_IDLE, false, "another level"},
      {1, 1200, ENGINE_ANALYZING, false, "analysis after a level, at full strength"},
      {1, 1200, ENGINE_IDLE, false, "the level after analysis"},
      {0, 1200, ENGINE_IDLE, false, "full strength after a level"},
      {1, LEVEL_ELO_MAX, ENGINE_IDLE, true, "the top level is full strength"},
  };
  Move moves[MAX_MOVES];
  nLimitStrength = 0;
  nEngineMode = ENGINE_IDLE;
  StartThink(moves);  // whatever strength earlier tests left: full strength now
  for (const Step &step : steps) {
    StoreHash(sig, 5, 0, 100, HASH_EXACT, 0, HASH_NO_MOVE, 0);  // the last think's entry
    nLimitStrength = step.limit;
    nLevelElo = step.elo;
    nEngineMode = step.mode;
    nEngineCommand = COMMAND_NONE;
    StartThink(moves);
    int score = 0;
    HashEntry entry;
    const int probe = ProbeHash(sig, 1, 0, -SCORE_INFINITE, SCORE_INFINITE, 0, &score, &entry);
    EXPECT_EQ(probe != HASH_NO_ENTRY, step.kept) << step.what;
  }
  nLimitStrength = 0;
  nEngineMode = ENGINE_IDLE;
  StartThink(moves);
  nEngineMode = ENGINE_IDLE;
  nLimitStrength = savedLimit;
  nLevelElo = savedElo;
  nLog = savedLog;
}

TEST(Levels, ALevelSearchesItsNodesAndTakesAShareOfItsBudget) {
  constexpr int ELO = 1000;
  constexpr long long POLL_SLACK_NODES = 64;
  const uint64_t cap = LevelForElo(ELO).nodes;
  UciPlayer engine({"setoption name UCI_LimitStrength value true", "setoption name UCI_Elo value 1000"});
  engine.Send(std::string("position fen ") + MIDDLEGAME);
  // Budget: (20 s less the 2 s margin) / 60 = 300 ms; the shortest think 60 ms.
  std::vector<std::string> lines = engine.Go("go wtime 20000 btime 20000");
  ASSERT_GE(lines.size(), 2u);
  const std::string &summary = lines[lines.size() - 2];
  EXPECT_GT(Field(summary, "nodes"), 0) << summary;
  EXPECT_LE(Field(summary, "nodes"), (long long)cap + POLL_SLACK_NODES) << summary;
  EXPECT_GE(Field(summary, "time"), 60) << summary;
  EXPECT_LE(Field(summary, "time"), 300) << summary;

  engine.Send(std::string("position fen ") + MIDDLEGAME);
  engine.Send("go ponder wtime 20000 btime 20000");
  for (const std::string &line : engine.Process().Collect(400)) EXPECT_EQ(line.rfind("bestmove", 0), std::string::npos);
  engine.Send("isready");
  EXPECT_NE(engine.Process().WaitFor("readyok", 5000), "");
  lines = engine.Go("ponderhit");
  ASSERT_GE(lines.size(), 2u);
  EXPECT_LE(Field(lines[lines.size() - 2], "nodes"), (long long)cap + POLL_SLACK_NODES) << lines[lines.size() - 2];
  EXPECT_NE(BestMoveOf(lines), "");

  // xboard, the level set in Tolvane.ini: st 1 gives a budget of 1 s, so the
  // move takes at least 200 ms, and the last thinking line holds the nodes.
  shelltest::Engine xboard("hashsize=1\nlimitstrength=1\nelo=1000\n");
  for (const char *line : {"new", "post", "st 1", "force"}) xboard.Send(line);
  xboard.Send(std::string("setboard ") + MIDDLEGAME);
  const auto start = Clock::now();
  xboard.Send("go");
  lines = shelltest::LinesUntil(xboard.Process(), "move ");
  EXPECT_GE(MillisecondsSince(start), 200);
  std::string last;
  for (const std::string &line : lines)
    if (std::regex_search(line, std::regex("^ *[0-9]+ "))) last = line;
  std::smatch fields;
  ASSERT_TRUE(std::regex_search(last, fields, std::regex("^ *[0-9]+ +-?[0-9]+ +[0-9]+ +([0-9]+) "))) << last;
  EXPECT_LE(std::stoll(fields[1]), (long long)cap + POLL_SLACK_NODES) << last;
}

// A game between two engines, refereed here: every move must be legal, and
// neither clock may run out. The result for White: 1, 0.5 or 0; a game that
// reaches maxPlies is adjudicated by material (a minor piece or more ahead wins).
struct GameSettings {
  std::string go;  // the go command, with the clocks as %W and %B when clockMs > 0
  long long clockMs = 0, incrementMs = 0;
  int maxPlies = 200;
};

std::string Replace(std::string text, const std::string &from, const std::string &to) {
  const size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

double PlayGame(UciPlayer &white, UciPlayer &black, const std::string &startFen, const GameSettings &game) {
  Position pos;
  EXPECT_EQ(ReadFen(startFen.c_str(), pos, nullptr), 0);
  std::string moves;
  std::map<uint64_t, int> seen;
  long long clock[2] = {game.clockMs, game.clockMs};
  for (UciPlayer *p : {&white, &black}) p->Send("ucinewgame");
  for (int ply = 0; ply < game.maxPlies; ply++) {
    Move list[MAX_MOVES];
    const int count = GenerateMoves(pos, list, 0);
    if (count == 0) return pos.nInCheck ? (pos.nSideToMove == 0 ? 0.0 : 1.0) : 0.5;
    if (pos.nFifty >= 100 || ++seen[pos.sigPosition] >= 3 || pos.nPieces <= 2) return 0.5;
    const int side = pos.nSideToMove;
    UciPlayer &mover = side == 0 ? white : black;
    mover.Send("position fen " + startFen + (moves.empty() ? "" : " moves" + moves));
    std::string go = Replace(Replace(game.go, "%W", std::to_string(clock[0])), "%B", std::to_string(clock[1]));
    const auto start = Clock::now();
    const std::vector<std::string> lines = mover.Go(go);
    if (game.clockMs > 0) {
      // The clock runs on the time the engine reports for its move: the wall
      // clock also counts the pipes and a loaded machine's scheduler, and only
      // shows that the engine did not wait past its clock by far.
      const long long wall = MillisecondsSince(start);
      const long long spent = lines.size() >= 2 ? Field(lines[lines.size() - 2], "time") : -1;
      EXPECT_GE(spent, 0) << "no time reported at ply " << ply;
      EXPECT_LT(wall, clock[side] + LOADED_MACHINE_SLACK_MS) << "side " << side << " at ply " << ply;
      clock[side] -= std::max(spent, 0LL);
      EXPECT_GT(clock[side], 0) << "side " << side << " lost on time at ply " << ply;
      if (clock[side] <= 0) return side == 0 ? 0.0 : 1.0;
      clock[side] += game.incrementMs;
    }
    const std::string text = BestMoveOf(lines);
    char legalText[16];
    const int index = MatchMoveText(list, count, text.c_str());
    EXPECT_TRUE(index >= 0 && strlen(MoveText(legalText, list[index], 0)) == text.size())
        << "illegal move " << text << " at ply " << ply << " after" << moves;
    if (index < 0) return side == 0 ? 0.0 : 1.0;
    MakeMove(list[index], pos);
    moves += " " + text;
  }
  const int balance = pos.twWhite - pos.twBlack;
  return balance >= VALUE_KNIGHT ? 1.0 : balance <= -VALUE_KNIGHT ? 0.0 : 0.5;
}

std::vector<std::string> Level(int elo) {
  return {"setoption name UCI_LimitStrength value true", "setoption name UCI_Elo value " + std::to_string(elo)};
}

// Openings that leave both sides a game to play.
const char *const OPENINGS[] = {
    "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2",
    "rnbqkb1r/pppppppp/5n2/8/3P4/8/PPP1PPPP/RNBQKBNR w KQkq - 1 2",
};

// Both colours of each opening: the lower level scores clearly less. The
// levels' node caps decide (the go's node limit is far above them), so the
// games do not depend on the machine's speed.
TEST(Levels, ALowerLevelScoresClearlyWorse) {
  InitAttackTables();
  constexpr int LOW = 800, HIGH = 1400;
  UciPlayer low(Level(LOW)), high(Level(HIGH));
  GameSettings game;
  game.go = "go nodes 100000000";
  game.maxPlies = QuickTests() ? 80 : 160;
  double highScore = 0;
  int games = 0;
  for (const char *fen : OPENINGS) {
    highScore += PlayGame(high, low, fen, game);
    highScore += 1.0 - PlayGame(low, high, fen, game);
    games += 2;
  }
  EXPECT_GE(highScore, 0.75 * games) << "level " << HIGH << " scored " << highScore << " of " << games;
}

// The lowest level on both sides under a fast clock: legal moves only, and
// no clock runs out.
TEST(Levels, TheLowestLevelPlaysAFastGameLegallyAndInTime) {
  InitAttackTables();
  UciPlayer white(Level(LEVEL_ELO_MIN)), black(Level(LEVEL_ELO_MIN));
  GameSettings game;
  game.clockMs = 10000;
  game.incrementMs = 100;
  game.go = "go wtime %W btime %B winc 100 binc 100";
  game.maxPlies = QuickTests() ? 60 : 120;
  PlayGame(white, black, OPENINGS[0], game);
}

}  // namespace
