// The think cycle through the protocol, as an interface drives it: claims on
// the engine's turn, stop rules, move now, undo, pondering, analysis, resigning.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "support/engine_process.h"
#include "support/test_env.h"

namespace {

const char *const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char *const QUIET_INI = "logfile=0\nresign=0\nhashsize=16\n";
constexpr int MOVE_TIMEOUT_MS = 20000;

class ThinkCycle : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitAttackTables(); }

  // Brings the engine into protocol mode and waits until it has started.
  static void Handshake(EngineProcess &engine) {
    engine.Send("xboard");
    engine.Send("protover 2");
    ASSERT_NE(engine.WaitFor("feature done=1", 30000), "") << "engine did not start";
  }

  // Reads up to the next move line; the lines before it go to *before.
  static std::string NextMove(EngineProcess &engine, std::vector<std::string> *before = nullptr,
                              int timeoutMs = MOVE_TIMEOUT_MS) {
    std::string line;
    while (engine.ReadLine(line, timeoutMs)) {
      if (line.compare(0, 5, "move ") == 0) return line.substr(5);
      if (before) before->push_back(line);
    }
    return "";
  }

  // The legal move of pos written exactly as text, or -1.
  static int FindLegal(Position &pos, const std::string &text, Move *list) {
    int count = GenerateMoves(pos, list, 0);
    int index = text.empty() ? -1 : MatchMoveText(list, count, text.c_str());
    char written[16];
    if (index >= 0 && text != MoveText(written, list[index], 0)) index = -1;
    return index;
  }

  static bool IsLegal(const std::string &fen, const std::string &text) {
    Position pos;
    Move list[MAX_MOVES];
    return ReadFen(fen.c_str(), pos, nullptr) == 0 && FindLegal(pos, text, list) >= 0;
  }

  // Depth of a thinking-output line, or -1 when the line is something else.
  static int DepthOf(const std::string &line) {
    int depth, score, time;
    unsigned long long nodes;
    return sscanf(line.c_str(), "%d %d %d %llu", &depth, &score, &time, &nodes) == 4 ? depth : -1;
  }
};

TEST_F(ThinkCycle, GameEndOnTheEnginesTurn) {
  struct Case {
    const char *fen;
    const char *mate;  // the mating move the engine must play, or null when it cannot move
    const char *line;
  } cases[] = {
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "a1a8", "1-0 {Checkmate}"},
      {"r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", "a8a1", "0-1 {Checkmate}"},
      {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", nullptr, "I lost"},
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", nullptr, "1/2-1/2 {Stalemate}"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.fen);
    EngineProcess engine("", QUIET_INI);
    Handshake(engine);
    engine.Send("force");
    engine.Send(std::string("setboard ") + c.fen);
    engine.Send("sd 3");
    engine.Send("go");
    if (c.mate) {
      EXPECT_EQ(NextMove(engine), c.mate);
    }
    EXPECT_NE(engine.WaitFor(c.line, MOVE_TIMEOUT_MS), "");
    // The game is over for the engine: nothing more comes unasked.
    for (const std::string &line : engine.Collect(300)) EXPECT_NE(line.compare(0, 5, "move "), 0) << line;
    engine.Send("quit");
    EXPECT_EQ(engine.Wait(10000), 0);
  }
}

TEST_F(ThinkCycle, IterationsStopWhereTheRulesSay) {
  struct Case {
    const char *name;
    const char *fen;
    const char *limits;
    const char *pondering;
    int depth;
  } cases[] = {
      {"single reply", "k7/8/8/8/8/8/8/KR6 b - - 0 1", "st 30", "easy", 1},
      {"single reply, pondering", "k7/8/8/8/8/8/8/KR6 b - - 0 1", "st 30", "hard", 5},
      {"depth limit", START, "sd 3", "easy", 3},
      {"mate seen at depths 5 and 6", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "st 30", "easy", 6},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EngineProcess engine("", QUIET_INI);
    Handshake(engine);
    engine.Send("force");
    engine.Send(std::string("setboard ") + c.fen);
    engine.Send(c.limits);
    engine.Send(c.pondering);
    engine.Send("post");
    engine.Send("go");
    std::vector<std::string> lines;
    std::string move = NextMove(engine, &lines);
    EXPECT_TRUE(IsLegal(c.fen, move)) << move;
    int deepest = -1, last = -1;
    for (const std::string &line : lines) {
      int depth = DepthOf(line);
      if (depth < 0) continue;
      deepest = std::max(deepest, depth);
      last = depth;
    }
    EXPECT_EQ(deepest, c.depth);
    EXPECT_EQ(last, c.depth);  // the final report comes from the last iteration
    engine.Send("force");
    engine.Send("quit");
    EXPECT_EQ(engine.Wait(10000), 0);
  }
}

TEST_F(ThinkCycle, MovesWhenToldOrWhenTimeIsUp) {
  // Every first root move here opens a capture sequence of hundreds of nodes,
  // so a stop at the first input poll comes before the search has any line.
  const char *queens = "qqqqkqqq/qqqqqqqq/8/8/8/8/QQQQQQQQ/QQQQKQQQ w - - 0 1";
  struct Case {
    const char *name;
    const char *fen;
    const char *limit;
    int moveNowAfterMs;  // -1: no "?"
  } cases[] = {
      {"fixed time", START, "st 1", -1},
      {"move now while searching", START, "st 1000", 300},
      {"move now at once", START, "st 1000", 0},
      {"move now before the search has a line", queens, "time 0", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EngineProcess engine("", QUIET_INI);
    Handshake(engine);
    engine.Send("force");
    engine.Send(std::string("setboard ") + c.fen);
    engine.Send(c.limit);
    engine.Send("go");
    if (c.moveNowAfterMs >= 0) {
      if (c.moveNowAfterMs > 0) engine.Collect(c.moveNowAfterMs);
      engine.Send("?");
    }
    std::string move = NextMove(engine, nullptr, c.moveNowAfterMs >= 0 ? 10000 : MOVE_TIMEOUT_MS);
    EXPECT_TRUE(IsLegal(c.fen, move)) << "move: '" << move << "'";
    engine.Send("quit");
    EXPECT_EQ(engine.Wait(10000), 0);
  }
}

TEST_F(ThinkCycle, UndoWhileThinkingPlaysThenTakesBack) {
  const char *afterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
  EngineProcess engine("", QUIET_INI);
  Handshake(engine);
  engine.Send("new");
  engine.Send("force");
  engine.Send("e2e4");
  engine.Send("st 1000");
  engine.Send("go");
  engine.Collect(200);
  engine.Send("undo");
  EXPECT_TRUE(IsLegal(afterE4, NextMove(engine, nullptr, 10000)));
  // The engine's move has been taken back: Black is to move again.
  engine.Send("st 1");
  engine.Send("go");
  std::string again = NextMove(engine);
  EXPECT_TRUE(IsLegal(afterE4, again)) << again;
  engine.Send("quit");
  EXPECT_EQ(engine.Wait(10000), 0);
}

TEST_F(ThinkCycle, PonderHitContinuesAndMissThinksAfresh) {
  for (bool hit : {true, false}) {
    SCOPED_TRACE(hit ? "hit" : "miss");
    EngineProcess engine("", "logfile=1\nresign=0\nhashsize=16\n");
    Handshake(engine);
    engine.Send("new");
    engine.Send("hard");
    engine.Send("post");
    engine.Send("st 1");
    engine.Send("go");
    std::string first = NextMove(engine);
    ASSERT_TRUE(IsLegal(START, first)) << first;
    Position pos;
    ASSERT_EQ(ReadFen(START, pos, nullptr), 0);
    Move list[MAX_MOVES];
    int index = FindLegal(pos, first, list);
    ASSERT_GE(index, 0) << first;
    MakeMove(list[index], pos);

    // While pondering, the expected reply stands in brackets in the thinking output.
    std::string expected;
    for (std::string line; expected.empty() && engine.ReadLine(line, MOVE_TIMEOUT_MS);) {
      int depth, score, time;
      unsigned long long nodes;
      char bracketed[32];
      if (sscanf(line.c_str(), "%d %d %d %llu (%31[^)])", &depth, &score, &time, &nodes, bracketed) == 5 &&
          !strchr(bracketed, ' '))
        expected = bracketed;
    }
    ASSERT_FALSE(expected.empty()) << "no ponder search seen";
    index = FindLegal(pos, expected, list);
    ASSERT_GE(index, 0) << expected;
    Move reply = list[hit ? index : (index == 0 ? 1 : 0)];
    char replyText[16];
    engine.Send(MoveText(replyText, reply, 0));
    std::string answer = NextMove(engine);
    MakeMove(reply, pos);
    char fen[128];
    EXPECT_TRUE(IsLegal(WriteFen(pos, fen), answer)) << answer;

    engine.Send("force");
    engine.Send("quit");
    ASSERT_EQ(engine.Wait(10000), 0);
    std::string log = ReadLogs(engine.WorkDir());
    size_t verdict = log.find(hit ? "Ponder hit!" : "No Ponder hit!");
    ASSERT_NE(verdict, std::string::npos);
    // A hit goes on with the running search; a miss starts a new one.
    size_t restart = log.find("think start", verdict), sent = log.find("< move " + answer, verdict);
    ASSERT_NE(sent, std::string::npos);
    EXPECT_EQ(restart < sent, !hit);
  }
}

TEST_F(ThinkCycle, PonderEndedWithoutTheOpponentsMoveTakesTheReplyBack) {
  const char *afterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
  {
    SCOPED_TRACE("depth limit reached while pondering");
    EngineProcess engine("", QUIET_INI);
    Handshake(engine);
    engine.Send("new");
    engine.Send("hard");
    engine.Send("sd 2");
    engine.Send("e2e4");
    ASSERT_TRUE(IsLegal(afterE4, NextMove(engine)));
    // The ponder search ends at depth 2; the engine must not move again as
    // though its expected reply had been played.
    for (const std::string &line : engine.Collect(1000)) EXPECT_NE(line.compare(0, 5, "move "), 0) << line;
    engine.Send("force");
    engine.Send("quit");
    EXPECT_EQ(engine.Wait(10000), 0);
  }
  {
    SCOPED_TRACE("force while pondering, then undo");
    EngineProcess engine("", QUIET_INI);
    Handshake(engine);
    engine.Send("new");
    engine.Send("hard");
    engine.Send("st 1");
    engine.Send("e2e4");
    ASSERT_TRUE(IsLegal(afterE4, NextMove(engine)));
    engine.Collect(200);
    engine.Send("force");
    engine.Send("undo");  // takes back the engine's move, not the expected reply
    engine.Send("go");
    std::string again = NextMove(engine);
    EXPECT_TRUE(IsLegal(afterE4, again)) << again;
    engine.Send("force");
    engine.Send("quit");
    EXPECT_EQ(engine.Wait(10000), 0);
  }
}

TEST_F(ThinkCycle, AnalysisStartsAgainAfterAMove) {
  EngineProcess engine("", QUIET_INI);
  Handshake(engine);
  engine.Send("new");
  engine.Send("post");
  engine.Send("analyze");
  bool analysing = false;
  for (std::string line; !analysing && engine.ReadLine(line, 10000);) analysing = DepthOf(line) >= 1;
  ASSERT_TRUE(analysing);
  engine.Collect(200);
  engine.Send("e2e4");
  // Soon a line from depth 1 whose first move is Black's in the new position.
  Position pos;
  ASSERT_EQ(ReadFen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", pos, nullptr), 0);
  char fen[128];
  WriteFen(pos, fen);
  bool restarted = false;
  for (std::string line; !restarted && engine.ReadLine(line, 10000);) {
    int depth, score, time;
    unsigned long long nodes;
    char first[16];
    if (sscanf(line.c_str(), "%d %d %d %llu %15s", &depth, &score, &time, &nodes, first) == 5 && depth == 1)
      restarted = IsLegal(fen, first);
  }
  EXPECT_TRUE(restarted);
  engine.Send("exit");
  engine.Send("quit");
  EXPECT_EQ(engine.Wait(10000), 0);
}

TEST_F(ThinkCycle, AnalysisAtADepthLimitStillListens) {
  EngineProcess engine("", QUIET_INI);
  Handshake(engine);
  engine.Send("new");
  engine.Send("sd 2");
  engine.Send("post");
  engine.Send("analyze");
  std::vector<std::string> lines = engine.Collect(300);
  // Searches this small never reach an input poll of their own.
  engine.Send("exit");
  engine.Send("quit");
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (std::string line; std::chrono::steady_clock::now() < deadline && engine.ReadLine(line, 10000);)
    lines.push_back(line);
  int deepest = 0;
  for (const std::string &line : lines) deepest = std::max(deepest, DepthOf(line));
  EXPECT_EQ(engine.Wait(10000), 0);
  EXPECT_EQ(deepest, 2);
}

TEST_F(ThinkCycle, BookMoves) {
  // A tournament book whose only line is e2-e5 from the start position: the
  // answer is no legal move, so the engine must search instead.
  const unsigned char badBook[] = {12 | 0x40 | 0x80, 36 | 0x40, 0xff, 0xff};
  for (bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "book answer not legal" : "book answer legal");
    std::string dir = MakeTempDir();
    CopyRuntimeFiles(dir);
    if (damaged) {
      std::ofstream(dir + "/mainbook.bin", std::ios::trunc);  // present but empty
      std::ofstream(dir + "/tourbook.bin", std::ios::binary).write((const char *)badBook, sizeof badBook);
    }
    {
      EngineProcess engine(dir, "logfile=1\nresign=0\nhashsize=16\n");
      Handshake(engine);
      engine.Send("new");
      engine.Send("hard");
      engine.Send("computer");
      engine.Send("st 1");
      engine.Send("go");
      std::string move = NextMove(engine);
      EXPECT_TRUE(IsLegal(START, move)) << move;
      if (!damaged) {
        // The chat line is a whole line of its own.
        std::string line;
        EXPECT_TRUE(engine.ReadLine(line, 5000));
        EXPECT_EQ(line, "tellics kibitz book move:move " + move);
      }
      engine.Send("force");
      engine.Send("quit");
      EXPECT_EQ(engine.Wait(10000), 0);
      std::string log = ReadLogs(dir);
      EXPECT_EQ(log.find("< book move"), damaged ? std::string::npos : log.find("< book move " + move));
      if (damaged) {
        EXPECT_NE(log.find("book move e2e5 is not legal here"), std::string::npos);
      } else {
        EXPECT_EQ(log.find("Pondering on"), std::string::npos);  // never on a book move
      }
    }
    RemoveTempDir(dir);
  }
}

TEST_F(ThinkCycle, ResignsOnTheFourthHopelessMove) {
  // Black has a bare king against queen and rook; White's rook walks along
  // the first rank, out of the king's reach for these few moves.
  EngineProcess engine("", "logfile=0\nresign=600\nhashsize=16\n");
  Handshake(engine);
  engine.Send("force");
  engine.Send("setboard k7/8/8/8/8/8/7Q/2R4K b - - 0 1");
  engine.Send("sd 4");
  engine.Send("go");
  const char *whiteMoves[] = {"c1d1", "d1e1", "e1f1"};
  for (const char *white : whiteMoves) {
    std::vector<std::string> lines;
    ASSERT_NE(NextMove(engine, &lines), "");
    for (const std::string &line : lines) EXPECT_EQ(line.find("resigns"), std::string::npos) << line;
    engine.Send(white);
  }
  std::vector<std::string> lines;
  ASSERT_NE(NextMove(engine, &lines), "");
  for (const std::string &line : lines) EXPECT_EQ(line.find("resigns"), std::string::npos) << line;
  EXPECT_EQ(engine.WaitFor("resigns", 5000), "1-0 {Tolvane resigns}");
  engine.Send("quit");
  EXPECT_EQ(engine.Wait(10000), 0);
}

TEST_F(ThinkCycle, ANewGameStartsTheResignCountAfresh) {
  // Three hopeless moves in one game, then a new game in the same lost
  // position: its first hopeless move must not complete the count.
  EngineProcess engine("", "logfile=0\nresign=600\nhashsize=16\n");
  Handshake(engine);
  engine.Send("force");
  engine.Send("setboard k7/8/8/8/8/8/7Q/2R4K b - - 0 1");
  engine.Send("sd 4");
  engine.Send("go");
  const char *whiteMoves[] = {"c1d1", "d1e1"};
  for (const char *white : whiteMoves) {
    ASSERT_NE(NextMove(engine), "");
    engine.Send(white);
  }
  ASSERT_NE(NextMove(engine), "");
  engine.Send("new");
  engine.Send("force");
  engine.Send("setboard k7/8/8/8/8/8/7Q/2R4K b - - 0 1");
  engine.Send("go");
  std::vector<std::string> lines;
  ASSERT_NE(NextMove(engine, &lines), "");
  lines = engine.Collect(300);
  for (const std::string &line : lines) EXPECT_EQ(line.find("resigns"), std::string::npos) << line;
  engine.Send("quit");
  EXPECT_EQ(engine.Wait(10000), 0);
}

TEST_F(ThinkCycle, EndOfInputWhileWaitingInAnalysis) {
  EngineProcess engine("", QUIET_INI);
  Handshake(engine);
  engine.Send("setboard R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1");
  engine.Send("analyze");
  EXPECT_NE(engine.WaitFor("<no legal moves ... waiting for command>", 10000), "");
  engine.CloseInput();
  EXPECT_EQ(engine.Wait(10000), 0);
}

// With MultiPV 3 each depth of an analysis shows three thinking lines in
// xboard's own format, one per first move, best first; a change of the option
// reaches the running analysis at its next depth.
TEST_F(ThinkCycle, AnalysisShowsOneLinePerFirstMoveAtEachDepth) {
  // Taking the queen is far ahead of anything else: the single-line search
  // of this position rarely needs a second line at a depth.
  const char *const fen = "4k3/8/8/3q4/8/8/8/3RK3 w - - 0 1";
  EngineProcess engine("", QUIET_INI);
  Handshake(engine);
  engine.Send("new");
  engine.Send("post");
  engine.Send("option MultiPV=3");
  engine.Send(std::string("setboard ") + fen);
  engine.Send("analyze");
  struct Line {
    int depth, score;
    std::string first;
  };
  std::vector<Line> lines;
  for (std::string line; engine.ReadLine(line, 10000);) {
    int depth, score, time;
    unsigned long long nodes;
    char first[16];
    if (sscanf(line.c_str(), "%d %d %d %llu %15s", &depth, &score, &time, &nodes, first) != 5) continue;
    lines.push_back({depth, score, first});
    if (depth >= 5) break;
  }
  for (int depth = 1; depth <= 4; depth++) {
    SCOPED_TRACE(depth);
    std::vector<Line> at;
    for (const Line &l : lines)
      if (l.depth == depth) at.push_back(l);
    ASSERT_EQ(at.size(), 3u);
    EXPECT_TRUE(at[0].first != at[1].first && at[1].first != at[2].first && at[0].first != at[2].first);
    // Worst first: the last line of a depth, the one xboard keeps, is the best.
    EXPECT_LE(at[0].score, at[1].score);
    EXPECT_LE(at[1].score, at[2].score);
    for (const Line &l : at) EXPECT_TRUE(IsLegal(fen, l.first)) << l.first;
  }
  EXPECT_EQ(lines[2].first, "d1d5");

  // Back to one line: a depth with a single line, which three lines per depth never show.
  engine.Send("option MultiPV=1");
  std::vector<int> depths;
  bool single = false;
  for (std::string line; !single && depths.size() < 200 && engine.ReadLine(line, 10000);) {
    const int depth = DepthOf(line);
    if (depth < 0) continue;
    depths.push_back(depth);
    const size_t n = depths.size();
    single = n >= 3 && depths[n - 1] == depths[n - 2] + 1 && depths[n - 2] == depths[n - 3] + 1;
  }
  EXPECT_TRUE(single);
  engine.Send("exit");
  engine.Send("quit");
  EXPECT_EQ(engine.Wait(10000), 0);
}

}  // namespace
