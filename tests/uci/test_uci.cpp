// The UCI front end end to end, through pipes as a UCI interface drives it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "board/board.h"
#include "support/engine_process.h"

namespace {

constexpr const char *SMALL_INI = "hashsize=1\n";
constexpr const char *START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

using Clock = std::chrono::steady_clock;

long long MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// What the wall clock may add to a reply on a machine loaded at four times its
// cores, or under Wine: the pipes and the scheduler, not the engine. A test of
// the engine's own budget holds the time the engine reports tightly; its wall
// time only has to show that the engine did not wait for a stop.
constexpr long long LOADED_MACHINE_SLACK_MS = 5000;

// The time an info line reports (its "time" field), -1 when it has none.
long long ReportedTime(const std::string &line) {
  const size_t at = line.find(" time ");
  return at == std::string::npos ? -1 : atoll(line.c_str() + at + 6);
}

bool StartsWith(const std::string &line, const std::string &prefix) { return line.rfind(prefix, 0) == 0; }

bool AnyContains(const std::vector<std::string> &lines, const std::string &text) {
  for (const auto &l : lines)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

bool AnyMatches(const std::vector<std::string> &lines, const std::string &pattern) {
  const std::regex re(pattern);
  for (const auto &l : lines)
    if (std::regex_match(l, re)) return true;
  return false;
}

// Legal moves of a position given as a FEN and UCI moves after it, in UCI text.
std::vector<std::string> LegalMoves(const std::string &fen, const std::vector<std::string> &moves = {}) {
  InitAttackTables();
  Position pos;
  EXPECT_EQ(ReadFen(fen.c_str(), pos, nullptr), 0) << fen;
  Move list[MAX_MOVES];
  char text[16];
  for (const std::string &m : moves) {
    int n = GenerateMoves(pos, list, 0);
    int i = MatchMoveText(list, n, m.c_str());
    EXPECT_GE(i, 0) << m;
    if (i < 0) break;
    MakeMove(list[i], pos);
  }
  std::vector<std::string> legal;
  int n = GenerateMoves(pos, list, 0);
  for (int i = 0; i < n; i++) {
    std::string t = MoveText(text, list[i], 0);
    for (char &c : t) c = (char)tolower((unsigned char)c);
    legal.push_back(t);
  }
  return legal;
}

bool Contains(const std::vector<std::string> &list, const std::string &item) {
  for (const auto &s : list)
    if (s == item) return true;
  return false;
}

// An engine past the UCI handshake.
class UciEngine {
 public:
  explicit UciEngine(const std::string &dir = "", const std::string &ini = SMALL_INI) : process_(dir, ini) {
    process_.Send("uci");
    handshake_ = Until("uciok");
  }

  void Send(const std::string &line) { process_.Send(line); }

  // Every line up to and including the first that starts with prefix (the
  // last element is empty when it never came).
  std::vector<std::string> Until(const std::string &prefix, int timeoutMs = 20000) {
    std::vector<std::string> lines;
    std::string line;
    auto start = Clock::now();
    for (;;) {
      long long left = timeoutMs - MillisecondsSince(start);
      if (left <= 0 || !process_.ReadLine(line, (int)left)) {
        ADD_FAILURE() << "no line starting with " << prefix;
        lines.push_back("");
        return lines;
      }
      lines.push_back(line);
      if (StartsWith(line, prefix)) return lines;
    }
  }

  // The move of the bestmove line that ends the lines.
  static std::string BestMoveOf(const std::vector<std::string> &lines) {
    const std::string &last = lines.back();
    if (!StartsWith(last, "bestmove ")) return "";
    size_t end = last.find(' ', 9);
    return last.substr(9, end == std::string::npos ? std::string::npos : end - 9);
  }

  // Sends go and returns the lines up to its bestmove.
  std::vector<std::string> Go(const std::string &go, int timeoutMs = 20000) {
    Send(go);
    return Until("bestmove ", timeoutMs);
  }

  // Lines that arrive before readyok, which must come at once.
  std::vector<std::string> Ready() {
    Send("isready");
    std::vector<std::string> lines = Until("readyok", 5000);
    lines.pop_back();
    return lines;
  }

  std::vector<std::string> Collect(int ms) { return process_.Collect(ms); }
  const std::vector<std::string> &Handshake() const { return handshake_; }
  EngineProcess &Process() { return process_; }

 private:
  EngineProcess process_;
  std::vector<std::string> handshake_;
};

}  // namespace

TEST(Uci, HandshakeNamesTheEngineAndItsOptions) {
  UciEngine engine;
  const auto &lines = engine.Handshake();
  ASSERT_EQ(lines.back(), "uciok");
  EXPECT_TRUE(AnyContains(lines, "id name Tolvane 0.85n-64"));
  EXPECT_TRUE(AnyContains(lines, "id author "));
  for (const char *option :
       {"option name Hash type spin default 1 min 1 max 1048576", "option name Clear Hash type button",
        "option name Ponder type check default false", "option name OwnBook type check default true",
        "option name GaviotaTbPath type string default <empty>",
        "option name GaviotaTbCompression type spin default 4 min 0 max 4",
        "option name SyzygyPath type string default <empty>",
        "option name SyzygyProbeDepth type spin default 1 min 1 max 100",
        "option name Syzygy50MoveRule type check default true",
        "option name SyzygyProbeLimit type spin default 7 min 0 max 7",
        "option name Move Overhead type spin default 50 min 0 max 5000",
        "option name Threads type spin default 1 min 1 max 256",
        "option name MultiPV type spin default 1 min 1 max 256",
        "option name UCI_LimitStrength type check default false",
        "option name UCI_AnalyseMode type check default false",
        "option name UCI_Elo type spin default 1950 min 800 max 1950"})
    EXPECT_TRUE(AnyContains(lines, option)) << option;
  // The identification starts on a line of its own, after the xboard start-up.
  for (const auto &l : lines) {
    if (l.find("id name") != std::string::npos) {
      EXPECT_TRUE(StartsWith(l, "id name")) << l;
    }
  }
  EXPECT_TRUE(engine.Ready().empty());
  engine.Send("quit");
  EXPECT_EQ(engine.Process().Wait(5000), 0);

  // A scheme in Tolvane.ini that the option's range cannot hold is refused there.
  UciEngine badScheme("", "hashsize=1\negtbcompressiontype=9\n");
  EXPECT_TRUE(AnyContains(badScheme.Handshake(), "option name GaviotaTbCompression type spin default 4 min 0 max 4"));
  // Tolvane.ini's lines count is the option's default.
  UciEngine fourLines("", "hashsize=1\nmultipv=4\n");
  EXPECT_TRUE(AnyContains(fourLines.Handshake(), "option name MultiPV type spin default 4 min 1 max 256"));
}

// Only a first command "uci" chooses UCI: later, xboard takes it for a move.
TEST(Uci, OnlyTheFirstCommandChoosesTheProtocol) {
  EngineProcess engine("", SMALL_INI);
  engine.Send("xboard");
  engine.Send("uci");
  EXPECT_NE(engine.WaitFor("Illegal move/command:uci", 10000), "");
}

TEST(Uci, InfiniteSearchAnswersIsreadyAndWaitsForStop) {
  UciEngine engine;
  engine.Send("position startpos moves e2e4");
  engine.Send("go infinite");
  engine.Until("info depth");
  // readyok during the search, and no bestmove of its own accord.
  auto start = Clock::now();
  std::vector<std::string> before = engine.Ready();
  EXPECT_LT(MillisecondsSince(start), LOADED_MACHINE_SLACK_MS);
  EXPECT_FALSE(AnyContains(before, "bestmove"));
  EXPECT_FALSE(AnyContains(engine.Collect(500), "bestmove"));
  engine.Send("stop");
  std::string move = UciEngine::BestMoveOf(engine.Until("bestmove "));
  EXPECT_TRUE(Contains(LegalMoves(START_FEN, {"e2e4"}), move)) << move;
}

// Searches that end early (a mate found, a single legal reply, no move at all)
// still wait for stop under go infinite; scores of mates are given in moves.
TEST(Uci, EarlyEndsWaitForStopUnderInfinite) {
  struct Case {
    const char *fen;
    const char *score;     // expected in the last info line with a score
    const char *bestmove;
  };
  const Case cases[] = {
      {"6k1/5ppp/8/8/8/8/8/R3K3 w Q - 0 1", "score mate 1 ", "a1a8"},  // the engine mates
      {"7k/Q7/6K1/8/8/8/8/8 b - - 0 1", "score mate -1 ", "h8g8"},     // one move, then mated
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "score cp 0", "0000"},        // stalemate
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.fen);
    UciEngine engine;
    engine.Send(std::string("position fen ") + c.fen);
    engine.Send("go infinite");
    std::vector<std::string> lines = engine.Collect(1000);
    EXPECT_FALSE(AnyContains(lines, "bestmove"));
    engine.Send("stop");
    for (const auto &l : engine.Until("bestmove ")) lines.push_back(l);
    std::string lastScore;
    for (const auto &l : lines)
      if (l.find(" score ") != std::string::npos) lastScore = l;
    EXPECT_NE(lastScore.find(c.score), std::string::npos) << lastScore;
    EXPECT_EQ(UciEngine::BestMoveOf(lines), c.bestmove);
  }
}

// The same mates under a depth limit: the search ends by itself.
TEST(Uci, DepthLimitAndMateScores) {
  UciEngine engine;
  engine.Send("position fen 6k1/5ppp/8/8/8/8/8/R3K3 w Q - 0 1");
  std::vector<std::string> lines = engine.Go("go depth 3");
  EXPECT_EQ(UciEngine::BestMoveOf(lines), "a1a8");
  EXPECT_TRUE(AnyMatches(lines, "info depth 3 seldepth [0-9]+ multipv 1 score mate 1 .*"));
  for (const auto &l : lines) EXPECT_EQ(l.find("info depth 4"), std::string::npos) << l;
  lines = engine.Go("go mate 1");  // searched as depth 1
  EXPECT_TRUE(AnyContains(lines, "info string go: mate 1 is searched as depth 1"));
  EXPECT_EQ(UciEngine::BestMoveOf(lines), "a1a8");

  engine.Send("position startpos");
  lines = engine.Go("go depth 5");
  EXPECT_TRUE(AnyMatches(lines, "info depth 5 seldepth [0-9]+ multipv 1 score cp .*"));
  for (const auto &l : lines) {
    EXPECT_EQ(l.find("info depth 6"), std::string::npos) << l;
    if (StartsWith(l, "info depth") && l.find(" pv ") != std::string::npos) {
      EXPECT_TRUE(Contains(LegalMoves(START_FEN), l.substr(l.find(" pv ") + 4, 4))) << l;
    }
  }
  EXPECT_TRUE(Contains(LegalMoves(START_FEN), UciEngine::BestMoveOf(lines)));
}

TEST(Uci, PonderRunsUntilPonderhitOrStop) {
  UciEngine engine;
  const std::vector<std::string> game = {"e2e4", "e7e5"};
  engine.Send("position startpos moves e2e4 e7e5");

  // A hit with a long clock goes on as the engine's own search until stop.
  engine.Send("go ponder wtime 600000 btime 600000");
  EXPECT_FALSE(AnyContains(engine.Collect(500), "bestmove"));
  engine.Send("ponderhit");
  EXPECT_FALSE(AnyContains(engine.Collect(300), "bestmove"));
  engine.Send("stop");
  std::vector<std::string> lines = engine.Until("bestmove ");
  EXPECT_TRUE(Contains(LegalMoves(START_FEN, game), UciEngine::BestMoveOf(lines)));

  // A hit with little time left ends by itself, its clock counted from the hit.
  engine.Send("go ponder wtime 2500 btime 2500");
  EXPECT_FALSE(AnyContains(engine.Collect(800), "bestmove"));
  engine.Send("ponderhit");
  auto hit = Clock::now();
  lines = engine.Until("bestmove ");
  EXPECT_LT(MillisecondsSince(hit), 2500 + LOADED_MACHINE_SLACK_MS);
  std::string last = lines.back();
  std::string move = UciEngine::BestMoveOf(lines);
  EXPECT_TRUE(Contains(LegalMoves(START_FEN, game), move));
  // The ponder move, when given, is legal after the best move.
  size_t ponder = last.find(" ponder ");
  if (ponder != std::string::npos) {
    std::vector<std::string> after = game;
    after.push_back(move);
    EXPECT_TRUE(Contains(LegalMoves(START_FEN, after), last.substr(ponder + 8))) << last;
  }

  // stop during a ponder search still answers with a move.
  engine.Send("go ponder wtime 600000 btime 600000");
  engine.Until("info depth");
  engine.Send("stop");
  EXPECT_TRUE(Contains(LegalMoves(START_FEN, game), UciEngine::BestMoveOf(engine.Until("bestmove "))));
}

// With several threads the limits and stops behave as with one: a depth
// limit is the last depth reported, a node limit counts every thread's nodes,
// and infinite, ponder and stop keep their meaning.
TEST(Uci, ThreadsKeepTheLimitsAndStops) {
  UciEngine engine;
  engine.Send("setoption name Threads value 2");
  engine.Send("position startpos moves e2e4");
  std::vector<std::string> lines = engine.Go("go depth 7");
  ASSERT_GE(lines.size(), 2u);
  EXPECT_TRUE(StartsWith(lines[lines.size() - 2], "info depth 7 ")) << lines[lines.size() - 2];
  EXPECT_TRUE(Contains(LegalMoves(START_FEN, {"e2e4"}), UciEngine::BestMoveOf(lines)));

  // Every thread stops within a poll of a node limit, however the threads
  // are scheduled: each polls the more often the more threads there are, so
  // that together they overshoot about as far as one thread (256 nodes) does.
  constexpr long long NODE_LIMIT_MARGIN = 768;
  for (int threads : {2, 8}) {
    engine.Send("setoption name Threads value " + std::to_string(threads));
    for (long long limit : {1LL, 5000LL, 50000LL}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, go nodes " + std::to_string(limit));
      lines = engine.Go("go nodes " + std::to_string(limit));
      ASSERT_GE(lines.size(), 2u);
      const std::string &summary = lines[lines.size() - 2];
      size_t at = summary.find(" nodes ");
      ASSERT_NE(at, std::string::npos) << summary;
      const long long nodes = atoll(summary.c_str() + at + 7);
      EXPECT_GE(nodes, limit);
      EXPECT_LE(nodes, limit + NODE_LIMIT_MARGIN);
    }
  }
  engine.Send("setoption name Threads value 2");

  engine.Send("position fen 7k/8/8/8/8/8/R7/1R4K1 w - - 0 1");
  lines = engine.Go("go depth 6");
  EXPECT_TRUE(AnyContains(lines, "score mate 2"));

  engine.Send("position startpos moves e2e4 e7e5");
  engine.Send("go infinite");
  EXPECT_FALSE(AnyContains(engine.Collect(700), "bestmove"));
  engine.Send("stop");
  EXPECT_TRUE(Contains(LegalMoves(START_FEN, {"e2e4", "e7e5"}), UciEngine::BestMoveOf(engine.Until("bestmove "))));
  engine.Send("go ponder wtime 600000 btime 600000");
  EXPECT_FALSE(AnyContains(engine.Collect(500), "bestmove"));
  engine.Send("ponderhit");
  EXPECT_FALSE(AnyContains(engine.Collect(300), "bestmove"));
  engine.Send("stop");
  EXPECT_TRUE(Contains(LegalMoves(START_FEN, {"e2e4", "e7e5"}), UciEngine::BestMoveOf(engine.Until("bestmove "))));

  // quit in the middle of a search ends the engine in order, helpers and all.
  engine.Send("setoption name Threads value 4");
  engine.Send("go infinite");
  engine.Until("info depth 3");
  engine.Send("quit");
  EXPECT_EQ(engine.Process().Wait(10000), 0);
}

// Time limits map onto the xboard clock rules: the budget of the side to
// move, its increment, movetime with its safety margin, a node limit.
TEST(Uci, TimeAndNodeLimits) {
  struct Case {
    const char *position;
    const char *go;
    long long atLeastMs, atMostMs;
  };
  const Case cases[] = {
      {"position startpos", "go movetime 600", 400, 3000},
      // Two seconds of a 3 s clock are the safety margin; the increment is what is left.
      {"position startpos", "go wtime 3000 btime 3000 winc 1000 binc 1000", 600, 3000},
      {"position startpos", "go wtime 3000 btime 3000", 0, 1500},
      // Black to move: its own clock counts, not White's.
      {"position startpos moves e2e4", "go wtime 600000 btime 3000", 0, 1500},
      {"position startpos", "go wtime 1000 btime 600000 movestogo 5", 0, 1500},
  };
  UciEngine engine;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.go);
    engine.Send(c.position);
    auto start = Clock::now();
    std::vector<std::string> lines = engine.Go(c.go);
    long long ms = MillisecondsSince(start);
    EXPECT_GE(ms, c.atLeastMs);
    ASSERT_GE(lines.size(), 2u);
    const long long reported = ReportedTime(lines[lines.size() - 2]);
    EXPECT_GE(reported, 0) << lines[lines.size() - 2];
    EXPECT_LE(reported, c.atMostMs) << lines[lines.size() - 2];
    EXPECT_LE(ms, c.atMostMs + LOADED_MACHINE_SLACK_MS);
    EXPECT_NE(UciEngine::BestMoveOf(lines), "");
  }
  // A long clock for the side to move is not spent in a second.
  engine.Send("position startpos moves e2e4");
  engine.Send("go wtime 3000 btime 600000");
  EXPECT_FALSE(AnyContains(engine.Collect(1000), "bestmove"));
  engine.Send("stop");
  engine.Until("bestmove ");

  engine.Send("position startpos");
  std::vector<std::string> lines = engine.Go("go nodes 20000");
  const std::string &summary = lines[lines.size() - 2];
  size_t at = summary.find(" nodes ");
  ASSERT_NE(at, std::string::npos) << summary;
  long long nodes = atoll(summary.c_str() + at + 7);
  EXPECT_GE(nodes, 20000);
  EXPECT_LE(nodes, 20000 + 256 + 64);
}

// The increment arrives only after the move: a clock short against a large
// increment is never spent past what it holds. The engine's own time on the
// line before bestmove stays within the clock less the move overhead (and the
// few ms from the poll that sees the limit to the reply), and the whole answer
// comes before the clock would have fallen.
TEST(Uci, ShortClocksWithLargeIncrementsNeverOverspend) {
  struct Case {
    const char *setup;
    const char *go;
    long long clockMs, overheadMs;
  };
  const Case cases[] = {
      {"", "go wtime 500 btime 500 winc 2000 binc 2000", 500, 50},
      {"", "go wtime 500 btime 500 winc 5000 binc 5000", 500, 50},
      {"", "go wtime 1000 btime 1000 winc 10000 binc 10000", 1000, 50},
      {"setoption name Move Overhead value 400", "go wtime 1000 btime 1000 winc 10000 binc 10000", 1000, 400},
  };
  // The engine's own time is held to its budget plus what a poll interval and
  // a loaded machine's scheduling add between the poll that sees the limit
  // and the report (a sanitizer build at load 3x the cores overshot by 32 ms);
  // the fault spent 0.9 s to 4.5 s of these clocks, well past this bound.
  // The wall clock also counts the pipes and Wine's scheduling.
  constexpr long long POLL_SLACK_MS = 200;
  UciEngine engine;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.go);
    if (*c.setup) engine.Send(c.setup);
    engine.Send("position startpos moves e2e4 e7e5");
    auto start = Clock::now();
    std::vector<std::string> lines = engine.Go(c.go);
    long long wall = MillisecondsSince(start);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(Contains(LegalMoves(START_FEN, {"e2e4", "e7e5"}), UciEngine::BestMoveOf(lines)));
    const std::string &summary = lines[lines.size() - 2];
    const long long reported = ReportedTime(summary);
    ASSERT_GE(reported, 0) << summary;
    EXPECT_LE(reported, c.clockMs - c.overheadMs + POLL_SLACK_MS) << summary;
    EXPECT_LT(wall, c.clockMs + LOADED_MACHINE_SLACK_MS);
  }
}

// Only infinite and ponder search until stop. A go whose only clock is the
// other side's, or only an increment, or nothing at all, plays on an empty
// clock of its own; a refused limit becomes the smallest one. Each says why
// in one info string and moves at once.
TEST(Uci, NoGoBecomesInfiniteByAccident) {
  struct Case {
    const char *moves;  // after startpos
    const char *go;
    const char *reply;
  };
  const Case cases[] = {
      {"", "go btime 60000", "go: no wtime for the side to move; searched as an empty clock"},
      {" moves e2e4", "go wtime 60000 winc 1000", "go: no btime for the side to move; searched as an empty clock"},
      {"", "go winc 2000 binc 2000", "go: no wtime for the side to move"},
      {"", "go movestogo 10", "go: no wtime for the side to move"},
      {"", "go", "go: no wtime for the side to move"},
      {"", "go searchmoves d2d4", "go: no wtime for the side to move"},
      {"", "go depth 0", "go: depth 0 makes no sense here; depth 1 instead"},
      {"", "go nodes 0", "go: nodes 0 makes no sense here; nodes 1 instead"},
      {"", "go movetime 0", "go: movetime 0 makes no sense here; movetime 1 instead"},
      {"", "go movetime -1", "go: movetime -1 makes no sense here; movetime 1 instead"},
      {"", "go mate 0", "go: mate 0 makes no sense here; searched as depth 1"},
      {"", "go depth 99999999999999999999", "go: depth 99999999999999999999 is out of range; depth 1 instead"},
      {"", "go nodes 99999999999999999999", "go: nodes 99999999999999999999 is out of range; nodes 1 instead"},
      {"", "go wtime 99999999999999999999 btime 1000",
       "go: wtime 99999999999999999999 is out of range; an empty clock instead"},
  };
  UciEngine engine;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.go);
    engine.Send(std::string("position startpos") + c.moves);
    auto start = Clock::now();
    std::vector<std::string> lines = engine.Go(c.go, 10000);
    EXPECT_LT(MillisecondsSince(start), LOADED_MACHINE_SLACK_MS);
    int infoStrings = 0;
    for (const auto &l : lines) infoStrings += StartsWith(l, "info string ");
    EXPECT_EQ(infoStrings, 1);
    EXPECT_TRUE(AnyContains(lines, std::string("info string ") + c.reply));
    std::string move = UciEngine::BestMoveOf(lines);
    EXPECT_TRUE(Contains(LegalMoves(START_FEN, *c.moves ? std::vector<std::string>{"e2e4"} : std::vector<std::string>{}),
                         move)) << move;
    if (std::string(c.go).find("searchmoves") != std::string::npos) {
      EXPECT_EQ(move, "d2d4");
    }
  }
  // A ponder search without a clock waits for ponderhit, then moves at once.
  engine.Send("position startpos moves e2e4");
  engine.Send("go ponder");
  EXPECT_FALSE(AnyContains(engine.Collect(500), "bestmove"));
  engine.Send("ponderhit");
  auto hit = Clock::now();
  std::string move = UciEngine::BestMoveOf(engine.Until("bestmove "));
  EXPECT_LT(MillisecondsSince(hit), LOADED_MACHINE_SLACK_MS);
  EXPECT_TRUE(Contains(LegalMoves(START_FEN, {"e2e4"}), move)) << move;
}

// A book move comes at once, with a line of its own so that an interface shows
// the move and a score; go infinite never asks the book.
TEST(Uci, BookMovesComeAtOnceWithTheirLineUnlessOwnBookIsOffOrTheSearchIsInfinite) {
  std::string dir = MakeTempDir();
  CopyRuntimeFiles(dir);
  {
    UciEngine engine(dir, "hashsize=1\n");
    engine.Send("position startpos moves e2e4");
    std::vector<std::string> lines = engine.Go("go wtime 600000 btime 600000", 5000);
    ASSERT_EQ(lines.size(), 3u) << "a book move needs no search";
    std::string move = UciEngine::BestMoveOf(lines);
    EXPECT_TRUE(Contains(LegalMoves(START_FEN, {"e2e4"}), move));
    EXPECT_EQ(lines[0], "info string book move");
    EXPECT_TRUE(std::regex_match(lines[1], std::regex("info depth 0 score cp -?[0-9]+ nodes 0 time [0-9]+ nps 0 pv " + move)))
        << lines[1];

    engine.Send("go infinite");
    std::string info = engine.Until("info depth 2").back();
    engine.Send("stop");
    lines = engine.Until("bestmove ");
    EXPECT_FALSE(AnyContains(lines, "book move"));

    engine.Send("setoption name OwnBook value false");
    lines = engine.Go("go depth 3");
    EXPECT_TRUE(AnyContains(lines, "info depth 3"));
    EXPECT_FALSE(AnyContains(lines, "book move"));

    // A book move is one line, however many lines are asked for.
    engine.Send("setoption name OwnBook value true");
    engine.Send("setoption name MultiPV value 3");
    lines = engine.Go("go wtime 600000 btime 600000", 5000);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "info string book move");
  }
  RemoveTempDir(dir);
}

// An interface analysing (ChessX's Analyze sends go movetime) sets
// UCI_AnalyseMode: the position is searched, never answered from the book.
TEST(Uci, AnalyseModeNeverPlaysFromTheBook) {
  std::string dir = MakeTempDir();
  CopyRuntimeFiles(dir);
  {
    UciEngine engine(dir, "hashsize=1\n");
    engine.Send("setoption name UCI_AnalyseMode value true");
    engine.Send("position startpos");
    std::vector<std::string> lines = engine.Go("go movetime 300");
    EXPECT_FALSE(AnyContains(lines, "book move"));
    EXPECT_TRUE(AnyContains(lines, "info depth 1 ")) << "a search, with its lines";
    EXPECT_TRUE(Contains(LegalMoves(START_FEN), UciEngine::BestMoveOf(lines)));
    engine.Send("setoption name UCI_AnalyseMode value false");
    lines = engine.Go("go movetime 300");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "info string book move");
  }
  RemoveTempDir(dir);
}

namespace {

// One search info line, as GUIs parse it.
struct InfoLine {
  int depth = -1, multipv = 0, score = 0;
  std::string first;
};

const char *const INFO_PATTERN =
    R"(info depth (\d+) seldepth (\d+) multipv (\d+) score (cp|mate) (-?\d+)( lowerbound| upperbound)?)"
    R"( nodes \d+ nps \d+ hashfull \d+ time \d+ pv ([a-h][1-8][a-h][1-8][qrbn]?)( [a-h][1-8][a-h][1-8][qrbn]?)*)";

// The search info lines of lines, each checked against the full pattern.
std::vector<InfoLine> SearchInfoLines(const std::vector<std::string> &lines) {
  std::vector<InfoLine> infos;
  const std::regex pattern(INFO_PATTERN);
  for (const std::string &l : lines) {
    if (!StartsWith(l, "info depth") || l.find(" score ") == std::string::npos) continue;
    std::smatch m;
    EXPECT_TRUE(std::regex_match(l, m, pattern)) << l;
    if (m.empty()) continue;
    InfoLine info;
    info.depth = std::stoi(m[1]);
    // seldepth: a table hit near the root may end every line before the depth.
    EXPECT_GE(std::stoi(m[2]), 1) << l;
    info.multipv = std::stoi(m[3]);
    info.score = std::stoi(m[5]);
    info.first = m[7];
    infos.push_back(info);
  }
  return infos;
}

}  // namespace

// MultiPV N: at each depth lines multipv 1..N, each with a first move of its
// own, best first; bestmove is line 1's move; a closing info line comes before
// it. Fewer legal moves or searchmoves give fewer lines.
TEST(Uci, SeveralLinesPerDepthAndTheBestIsPlayed) {
  const std::string twoMoves = "7k/8/8/8/8/8/r7/K7 w - - 0 1";   // Kxa2 and Kb1
  struct Case {
    const char *multipv;
    std::string position, go;
    int lines;
  };
  const Case cases[] = {
      {"3", "position startpos", "go depth 6", 3},
      {"5", "position fen " + twoMoves, "go depth 4", 2},
      {"4", "position startpos", "go depth 4 searchmoves b1c3 g1f3", 2},
      {"1", "position startpos", "go depth 4", 1},
  };
  UciEngine engine;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.go + " multipv " + c.multipv);
    engine.Send(std::string("setoption name MultiPV value ") + c.multipv);
    engine.Send(c.position);
    const std::vector<std::string> lines = engine.Go(c.go);
    const std::vector<InfoLine> infos = SearchInfoLines(lines);
    const int depth = std::stoi(c.go.substr(9, 1));
    for (int d = 1; d <= depth; d++) {
      std::vector<InfoLine> at;
      for (const InfoLine &i : infos)
        if (i.depth == d) at.push_back(i);
      if (c.lines == 1) {
        EXPECT_GE(at.size(), 1u) << "depth " << d;
        continue;
      }
      ASSERT_EQ((int)at.size(), c.lines) << "depth " << d;
      for (int k = 0; k < c.lines; k++) {
        EXPECT_EQ(at[(size_t)k].multipv, k + 1);
        if (k > 0) {
          EXPECT_LE(at[(size_t)k].score, at[(size_t)k - 1].score);
        }
        for (int j = 0; j < k; j++) EXPECT_NE(at[(size_t)j].first, at[(size_t)k].first);
        if (c.go.find("searchmoves") != std::string::npos) {
          EXPECT_TRUE(at[(size_t)k].first == "b1c3" || at[(size_t)k].first == "g1f3") << at[(size_t)k].first;
        }
      }
    }
    for (const InfoLine &i : infos) EXPECT_TRUE(c.lines > 1 || i.multipv == 1);
    // The move played is the last best line's; the closing line comes just before it.
    std::string lastBest;
    for (const InfoLine &i : infos)
      if (i.multipv == 1) lastBest = i.first;
    EXPECT_EQ(UciEngine::BestMoveOf(lines), lastBest);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(std::regex_match(lines[lines.size() - 2],
                                 std::regex("info depth " + std::to_string(depth) +
                                            R"( seldepth \d+ nodes \d+ nps \d+ hashfull \d+ time \d+)")))
        << lines[lines.size() - 2];
  }
}

namespace {

// The moves of a pv, and whether each is legal after those before it.
std::vector<std::string> PvMoves(const std::string &line) {
  std::vector<std::string> moves;
  size_t at = line.find(" pv ");
  if (at == std::string::npos) return moves;
  std::string rest = line.substr(at + 4);
  for (size_t p = 0; p < rest.size();) {
    size_t end = rest.find(' ', p);
    if (end == std::string::npos) end = rest.size();
    moves.push_back(rest.substr(p, end - p));
    p = end + 1;
  }
  return moves;
}

const std::vector<std::string> ITALIAN = {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "f8c5", "d2d3", "g8f6",
                                          "e1g1", "d7d6", "c2c3", "e8g8", "h2h3", "c5b6", "f1e1", "c6a5"};

std::string PositionLine(const std::vector<std::string> &moves) {
  std::string line = "position startpos moves";
  for (const std::string &m : moves) line += " " + m;
  return line;
}

}  // namespace

// Lines cut short at a table hit go on from the table: every line shown is
// legal move by move, seldepth is never below its length, and no line is a
// stump far shorter than its depth.
TEST(Uci, LinesAreAsLongAsTheSearchKnowsThem) {
  UciEngine engine;
  engine.Send("setoption name Hash value 16");
  engine.Send("setoption name MultiPV value 3");
  engine.Send(PositionLine(ITALIAN));
  const std::vector<std::string> lines = engine.Go("go depth 9", 60000);
  int checked = 0;
  for (const std::string &l : lines) {
    std::smatch m;
    if (!std::regex_search(l, m, std::regex(R"(^info depth (\d+) seldepth (\d+) multipv \d+ )"))) continue;
    const int depth = std::stoi(m[1]), seldepth = std::stoi(m[2]);
    const std::vector<std::string> pv = PvMoves(l);
    EXPECT_GE(seldepth, (int)pv.size()) << l;
    if (depth >= 4) {
      EXPECT_GE((int)pv.size(), depth / 2) << l;
    }
    std::vector<std::string> played = ITALIAN;
    for (const std::string &move : pv) {
      ASSERT_TRUE(Contains(LegalMoves(START_FEN, played), move)) << move << " in " << l;
      played.push_back(move);
    }
    checked++;
  }
  EXPECT_EQ(checked, 27);
}

// A search stopped in the middle of an iteration of three lines sends all
// three at the end, in order, with first moves of their own: the interface
// keeps no line of the depth before that repeats line 1's move.
TEST(Uci, AStoppedSearchSendsEveryLineAtTheEnd) {
  UciEngine engine;
  engine.Send("setoption name MultiPV value 3");
  engine.Send(PositionLine(ITALIAN));
  engine.Send("go infinite");
  std::vector<std::string> lines = engine.Until("info depth 7 seldepth");
  engine.Send("stop");
  const std::vector<std::string> rest = engine.Until("bestmove ");
  lines.insert(lines.end(), rest.begin(), rest.end());
  const std::vector<InfoLine> infos = SearchInfoLines(lines);
  ASSERT_GE(infos.size(), 3u);
  const size_t n = infos.size();
  for (int k = 0; k < 3; k++) EXPECT_EQ(infos[n - 3 + (size_t)k].multipv, k + 1);
  EXPECT_NE(infos[n - 3].first, infos[n - 2].first);
  EXPECT_NE(infos[n - 3].first, infos[n - 1].first);
  EXPECT_NE(infos[n - 2].first, infos[n - 1].first);
  EXPECT_EQ(UciEngine::BestMoveOf(lines), infos[n - 3].first);
  // Line 1 goes out once per depth.
  std::map<int, int> best;
  for (const InfoLine &i : infos) best[i.depth] += i.multipv == 1;
  for (const auto &[depth, count] : best) EXPECT_LE(count, 1) << "depth " << depth;
}

// Once a search has run a second, the root move being searched is named.
TEST(Uci, CurrentMoveAfterTheFirstSecond) {
  UciEngine engine;
  engine.Send("setoption name MultiPV value 2");
  engine.Send("position startpos");
  std::vector<std::string> lines = engine.Go("go depth 2");
  EXPECT_FALSE(AnyContains(lines, "currmove"));
  engine.Send("go infinite");
  std::string named;
  const auto start = Clock::now();
  while (named.empty() && MillisecondsSince(start) < 20000)
    for (const std::string &l : engine.Collect(200))
      if (named.empty() && l.find(" currmove ") != std::string::npos) named = l;
  EXPECT_GE(MillisecondsSince(start), 900);
  EXPECT_TRUE(std::regex_match(named, std::regex(R"(info depth \d+ currmove [a-h][1-8][a-h][1-8] currmovenumber \d+)")))
      << named;
  engine.Send("stop");
  lines = engine.Until("bestmove ");
  EXPECT_TRUE(Contains(LegalMoves(START_FEN), UciEngine::BestMoveOf(lines)));
}

// The position command records the game, so the search sees repetitions: a
// lost position that can repeat a position of the game is a draw.
TEST(Uci, RepetitionThroughPositionMoves) {
  const std::string fen = "k7/8/8/8/8/8/qq6/7K w - - 0 1";
  struct Case {
    const char *moves;
    bool draw;
  };
  const Case cases[] = {{"", false}, {" moves h1g1 a8b8 g1h1 b8a8", true}};
  UciEngine engine;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.moves);
    engine.Send("position fen " + fen + c.moves);
    std::vector<std::string> lines = engine.Go("go depth 3");
    EXPECT_EQ(UciEngine::BestMoveOf(lines), "h1g1");
    EXPECT_EQ(AnyContains(lines, "score cp 0 "), c.draw);
  }
}

// Bad input gets an info string, never a crash; what was good stands.
TEST(Uci, BadInputIsAnsweredWithInfoStrings) {
  UciEngine engine;
  const std::string longLine((1 << 20) + 1, 'x');  // one more than the longest line taken
  struct Case {
    std::string line;
    const char *reply;
  };
  const Case cases[] = {
      {"position fen rnbqkbnr/pppppppp/8/8 w", "info string bad FEN"},
      {"position fen 4k3/8/8/8/8/8/4K3 w - - 0 1", "info string bad FEN"},
      {"position somewhere", "info string position wants startpos or fen"},
      {"setoption name Hash value 0", "info string Hash wants"},
      {"setoption name Hash value lots", "info string Hash wants"},
      {"setoption name Hash value 100", "info string Hash 100 MB is rounded to 64 MB"},
      {"setoption name Ponder value maybe", "info string Ponder wants true or false"},
      {"setoption name GaviotaTbCompression value 9", "info string GaviotaTbCompression wants"},
      {"setoption name Move Overhead value -1", "info string Move Overhead wants 0 to 5000 ms"},
      {"setoption name MultiPV value 0", "info string MultiPV wants 1 to 256 lines; ignored"},
      {"setoption name multipv value 257", "info string MultiPV wants 1 to 256 lines; ignored"},
      {"setoption name MultiPV value three", "info string MultiPV wants 1 to 256 lines; ignored"},
      {"setoption name move overhead value 5001", "info string Move Overhead wants 0 to 5000 ms"},
      {"setoption name Threads value 0", "info string Threads wants a whole number from 1 to 256"},
      {"setoption name Threads value 257", "info string Threads wants a whole number from 1 to 256"},
      {"setoption name Contempt value 10", "info string unknown option: Contempt"},
      {"setoption name UCI_LimitStrength value 1", "info string UCI_LimitStrength wants true or false"},
      {"setoption name UCI_Elo value 799", "info string UCI_Elo wants a rating from 800 to 1950; ignored"},
      {"setoption name uci_elo value 1951", "info string UCI_Elo wants a rating from 800 to 1950; ignored"},
      {"setoption name UCI_Elo value weak", "info string UCI_Elo wants a rating from 800 to 1950; ignored"},
      {"setoption name UCI_Elo", "info string UCI_Elo wants a rating from 800 to 1950; ignored"},
      {"setoption value 3", "info string setoption wants"},
      {"ponderhit", "info string ponderhit without a ponder search"},
      {"xyzzy 1 2", "info string unknown command: xyzzy"},
      {longLine, "info string line longer than"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line.substr(0, 60));
    engine.Send(c.line);
    EXPECT_TRUE(AnyContains(engine.Ready(), c.reply));
  }

  // An illegal move: the moves before it stand (f1c4 is legal only after e2e4).
  engine.Send("position startpos moves e2e4 e7e5 e2e4 d2d4");
  std::vector<std::string> lines = engine.Go("go depth 2 searchmoves f1c4");
  EXPECT_TRUE(AnyContains(lines, "info string illegal move in position: e2e4"));
  EXPECT_FALSE(AnyContains(lines, "searchmoves: f1c4"));
  EXPECT_EQ(UciEngine::BestMoveOf(lines), "f1c4");

  // Nonsense go values are left out; what makes sense still limits the search.
  lines = engine.Go("go depth abc movetime -5 wtime nodes 0 frobnicate movetime 300");
  for (const char *reply : {"go: depth wants a number", "go: movetime -5 makes no sense",
                            "go: wtime wants a number", "go: nodes 0 makes no sense", "go: unknown word frobnicate"})
    EXPECT_TRUE(AnyContains(lines, reply)) << reply;
  EXPECT_TRUE(Contains(LegalMoves(START_FEN, {"e2e4", "e7e5"}), UciEngine::BestMoveOf(lines)));
  // A value too big for a number is one bad value, with one reply.
  lines = engine.Go("go nodes 99999999999999999999999 movetime 200");
  int replies = 0;
  for (const std::string &l : lines) replies += StartsWith(l, "info string");
  EXPECT_EQ(replies, 1);
  EXPECT_TRUE(AnyContains(lines, "go: nodes 99999999999999999999999 is out of range; nodes 1 instead"));

  // Commands UCI does not allow during a search.
  engine.Send("go infinite");
  engine.Until("info depth");
  for (const char *line : {"go depth 1", "position startpos", "ucinewgame", "setoption name Hash value 2"})
    engine.Send(line);
  lines = engine.Ready();
  for (const char *reply : {"go is not allowed while searching", "position is not allowed while searching",
                            "ucinewgame is not allowed while searching", "setoption is not allowed while searching"})
    EXPECT_TRUE(AnyContains(lines, reply)) << reply;
  engine.Send("stop");
  EXPECT_TRUE(Contains(LegalMoves(START_FEN, {"e2e4", "e7e5"}), UciEngine::BestMoveOf(engine.Until("bestmove "))));
}

// After a refused position command the engine holds no position the
// interface knows: every go answers bestmove 0000 with its reason (an
// infinite or ponder go after stop or ponderhit), until a position is accepted.
TEST(Uci, NoMoveAfterARefusedPosition) {
  const char *const refused[] = {"position fen rnbqkbnr/pppppppp/8/8 w", "position somewhere", "position"};
  const char *const reason = "info string no valid position: the last position command was refused";
  UciEngine engine;
  for (const char *position : refused) {
    SCOPED_TRACE(position);
    engine.Send("position startpos moves e2e4");
    engine.Send(position);
    for (const char *go : {"go depth 3", "go wtime 60000 btime 60000", "go"}) {
      std::vector<std::string> lines = engine.Go(go);
      EXPECT_TRUE(AnyContains(lines, reason)) << go;
      EXPECT_EQ(lines.back(), "bestmove 0000") << go;
    }
    struct Endless {
      const char *go, *end;
    } endless[] = {{"go infinite", "stop"}, {"go ponder wtime 60000 btime 60000", "ponderhit"}, {"go ponder", "stop"}};
    for (const Endless &e : endless) {
      engine.Send(e.go);
      std::vector<std::string> lines = engine.Collect(300);
      EXPECT_TRUE(AnyContains(lines, reason)) << e.go;
      EXPECT_FALSE(AnyContains(lines, "bestmove")) << e.go;
      EXPECT_TRUE(engine.Ready().empty()) << e.go;
      engine.Send(e.end);
      EXPECT_EQ(engine.Until("bestmove ").back(), "bestmove 0000") << e.go;
    }
    // A position that is accepted, even with an illegal move in it, ends it.
    engine.Send("position startpos moves e2e4 e2e4");
    std::vector<std::string> lines = engine.Go("go depth 2");
    EXPECT_FALSE(AnyContains(lines, "no valid position"));
    EXPECT_TRUE(Contains(LegalMoves(START_FEN, {"e2e4"}), UciEngine::BestMoveOf(lines)));
  }
}

// A NUL byte is a bad character: its line still ends at its line end, and
// every later command is answered, idle and during a search.
TEST(Uci, NulBytesNeverJoinALineToTheNext) {
  UciEngine engine;
  const std::string nul(1, '\0');
  engine.Send("isready" + nul);
  std::vector<std::string> lines = engine.Ready();
  EXPECT_TRUE(AnyContains(lines, "info string unknown command: isready")) << lines.size();
  engine.Send("position startpos moves e2e4 e7e5" + nul);
  engine.Send("go infinite");
  engine.Until("info depth");
  engine.Send(nul + "debug on" + nul);
  engine.Send("stop" + nul);  // not stop: the search goes on
  EXPECT_FALSE(AnyContains(engine.Ready(), "bestmove"));
  engine.Send("stop");
  // "e7e5" and its NUL are no move: the game stands after e2e4.
  EXPECT_TRUE(Contains(LegalMoves(START_FEN, {"e2e4"}), UciEngine::BestMoveOf(engine.Until("bestmove "))));
}

// A whole game in one position line, far longer than an xboard command line.
TEST(Uci, LongGamesFitThePositionLine) {
  InitAttackTables();
  std::vector<std::string> moves;
  std::string line;
  // Random games until one lasts 300 plies.
  for (unsigned seed = 1; moves.size() < 300 && seed < 100; seed++) {
    Position pos;
    SetStartPosition(pos);
    std::mt19937 rng(seed);
    moves.clear();
    line = "position startpos moves";
    Move list[MAX_MOVES];
    char text[16];
    while (moves.size() < 300) {
      int n = GenerateMoves(pos, list, 0);
      if (n == 0) break;
      Move m = list[rng() % n];
      std::string t = MoveText(text, m, 0);
      for (char &c : t) c = (char)tolower((unsigned char)c);
      MakeMove(m, pos);
      moves.push_back(t);
      line += " " + t;
    }
  }
  ASSERT_GT(line.size(), 1000u);
  UciEngine engine;
  engine.Send(line);
  std::vector<std::string> lines = engine.Go("go depth 2");
  EXPECT_FALSE(AnyContains(lines, "info string"));
  std::string move = UciEngine::BestMoveOf(lines);
  std::vector<std::string> legal = LegalMoves(START_FEN, moves);
  if (legal.empty())
    EXPECT_EQ(move, "0000");
  else
    EXPECT_TRUE(Contains(legal, move)) << move;
}

// The end of input, as in xboard mode: a search for the engine's own move
// still sends its move; an infinite or ponder search, or an idle engine, ends.
TEST(Uci, EndOfInputEndsTheEngine) {
  struct Case {
    const char *go;
    bool bestmove;
  };
  const Case cases[] = {{"go movetime 700", true}, {"go infinite", false}, {"go ponder wtime 60000 btime 60000", false},
                        {"", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.go);
    UciEngine engine;
    engine.Send("position startpos moves e2e4");
    if (*c.go) {
      engine.Send(c.go);
      engine.Until("info depth");
    }
    engine.Process().CloseInput();
    std::vector<std::string> lines = engine.Collect(3000);
    if (c.bestmove) {
      ASSERT_FALSE(lines.empty());
      EXPECT_TRUE(StartsWith(lines.back(), "bestmove ")) << lines.back();
    }
    EXPECT_EQ(engine.Process().Wait(5000), 0);
  }
}

// After the end of input, a search with a limit of its own (depth, nodes,
// mate) still finishes and sends its answer to a reader that is there. Once
// the reader has gone too, the search stops at its next report and the
// engine ends in order, in either protocol.
TEST(Uci, AfterTheEndOfInputTheAnswerGoesToAReaderOnly) {
  for (const char *go : {"go depth 6", "go nodes 30000", "go mate 2"}) {
    SCOPED_TRACE(go);
    UciEngine engine;
    engine.Send("position startpos moves e2e4");
    engine.Send(go);
    engine.Process().CloseInput();
    std::vector<std::string> lines = engine.Until("bestmove ");
    EXPECT_TRUE(Contains(LegalMoves(START_FEN, {"e2e4"}), UciEngine::BestMoveOf(lines)));
    EXPECT_EQ(engine.Process().Wait(5000), 0);
  }
  struct Case {
    bool uci;
    std::vector<std::string> lines;
    const char *report;  // a line of the running search
  };
  const Case cases[] = {
      {true, {"position startpos moves e2e4", "go depth 100"}, "info depth"},
      {true, {"position startpos moves e2e4", "go nodes 4000000000"}, "info depth"},
      {true, {"position startpos moves e2e4", "go mate 60"}, "info depth"},
      {false, {"xboard", "new", "post", "sd 100", "go"}, " 3 "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lines.back());
    EngineProcess engine("", SMALL_INI);
    if (c.uci) engine.Send("uci");
    for (const std::string &line : c.lines) engine.Send(line);
    engine.CloseInput();
    ASSERT_NE(engine.WaitFor(c.report, 10000), "");
    engine.CloseOutput();
    EXPECT_EQ(engine.Wait(20000), 0);
  }
}
