// Chaos test: a referee keeps the true game and sends random but well-formed
// command bursts at random moments while the engine thinks, ponders and
// analyses. Each burst ends with a probe (force, eval, perft 1) that the engine
// must answer in time, and then:
//  - every move the engine sent must have been legal where it was played, and
//    the engine's position must be one the game can have reached;
//  - perft 1 must count the moves of that position.
//
// The engine may play its move between any two commands of a burst (a command
// can race with a search finishing), so the referee does not guess: it tries
// every way the engine's moves can fall between the commands, applying each
// command with the effect the protocol gives it, and keeps the outcomes that
// explain the engine's output. Where more than one game is still possible, the
// next burst starts from a board set by setboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "board/board.h"
#include "support/engine_process.h"
#include "support/test_env.h"

namespace {

const char *const SETUP_FENS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "8/2P5/8/8/8/8/k1K3p1/8 w - - 0 1",
    "8/2P5/8/8/8/8/k1K3p1/8 b - - 0 1",
    "6k1/5ppp/8/8/8/8/8/R3K3 w Q - 0 1",       // mate in one
    "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",          // stalemate, black to move
    "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1",          // checkmate, black to move
    "4k3/8/8/8/8/8/4P3/4K3 w - - 99 80",       // fifty-move claim at hand
    "r3k3/8/8/8/8/8/8/4K2R b Kq - 0 1",
};

// Words that can never be the text of a legal move.
const char *const ILLEGAL_TEXTS[] = {"a1a1", "e4e4", "draw", "z9z9", "e2", "h8h8q", "xyzzy"};

// One game the referee holds possible.
struct Game {
  Position pos;
  std::vector<Move> history;
  int engineSide = 15;      // 0 White, 1 Black, 15 neither
  bool analysing = false;
  std::string Fen() const {
    char buf[128];
    return WriteFen(pos, buf);
  }
};

enum class Kind {
  Move, Illegal, Undo, New, Setboard, Force, Go, MoveNow, White, Black, PlayOther,
  Hard, Easy, Analyze, Exit, Level, St, Sd, Time, Otim, Result, Eval, Perft,
};

struct Command {
  Kind kind;
  std::string text;  // the line sent
  std::string arg;   // move text or FEN
};

int Legal(const Position &pos, const std::string &text, Move *out) {
  Position p = pos;
  Move moves[MAX_MOVES];
  int n = GenerateMoves(p, moves, 0);
  int i = MatchMoveText(moves, n, text.c_str());
  if (i < 0) return 0;
  char buf[16];
  if (strlen(MoveText(buf, moves[i], 0)) != text.size()) return 0;
  if (out) *out = moves[i];
  return 1;
}

int MoveCount(const Position &pos) {
  Position p = pos;
  Move moves[MAX_MOVES];
  return GenerateMoves(p, moves, 0);
}

void Play(Game &g, const std::string &text) {
  Move m;
  if (!Legal(g.pos, text, &m)) return;
  SetTotals(g.pos);  // the board's totals follow whichever model position moves
  MakeMove(m, g.pos);
  m.sigAfter = g.pos.sigPosition;
  g.history.push_back(m);
}

void SetFen(Game &g, const std::string &fen) {
  int moveNumber = 1;
  ASSERT_EQ(ReadFen(fen.c_str(), g.pos, &moveNumber), 0) << fen;
  g.history.clear();
}

bool EngineToMove(const Game &g) { return !g.analysing && g.engineSide == g.pos.nSideToMove; }

// Flips the side to move as white/black do; false when refused because the
// side that would not be on move stands in check. The recorded moves no longer
// lead to the edited position, which becomes the game's starting position.
bool SetSide(Game &g, int side) {
  if (g.pos.nSideToMove == side) return true;
  if (InCheck(g.pos, side ^ 1)) return false;
  g.pos.nSideToMove = side;
  g.pos.nEpSquare = NO_EP_SQUARE;
  g.pos.nInCheck = InCheck(g.pos, side);
  g.pos.sigPosition = ComputeSignature(g.pos);
  g.history.clear();
  return true;
}

// Every state the engine can be in after carrying out one command.
std::vector<Game> Apply(const Game &g, const Command &c) {
  Game n = g;
  switch (c.kind) {
    case Kind::Move:
      // While the engine thinks on its own move the text is refused.
      if (!EngineToMove(g)) Play(n, c.arg);
      return {n};
    case Kind::Undo:
      if (!n.history.empty()) {
        SetTotals(n.pos);
        UnmakeMove(n.history.back(), n.pos);
        n.history.pop_back();
        n.engineSide = 15;
      }
      return {n};
    case Kind::New:
      SetStartPosition(n.pos);
      n.history.clear();
      n.engineSide = 1;
      return {n};
    case Kind::Setboard:
      SetFen(n, c.arg);
      n.engineSide = 15;
      return {n};
    case Kind::Force:
    case Kind::Result:
      if (!g.analysing) n.engineSide = 15;
      return {n};
    case Kind::Go: {
      if (g.analysing) return {n};
      // Refused while the engine ponders, which the referee cannot see.
      Game thinking = g;
      thinking.engineSide = g.pos.nSideToMove;
      return {thinking, n};
    }
    case Kind::White:
    case Kind::Black: {
      if (g.analysing) return {n};
      int side = c.kind == Kind::White ? 0 : 1;
      if (!SetSide(n, side)) return {g};
      n.engineSide = side ^ 1;
      return {n};
    }
    case Kind::PlayOther:
      if (!g.analysing) n.engineSide = g.pos.nSideToMove ^ 1;
      return {n};
    case Kind::Analyze:
      n.analysing = true;
      return {n};
    case Kind::Exit:
      n.analysing = false;
      n.engineSide = 15;
      return {n};
    default:
      return {n};  // no effect on the game
  }
}

struct Explainer {
  const std::vector<Command> &commands;
  const std::vector<std::string> &engineMoves;
  std::vector<Game> outcomes;
  long budget = 200000;

  void Run(const Game &g, size_t ci, size_t mi) {
    if (--budget < 0 || outcomes.size() >= 32) return;
    if (EngineToMove(g)) {
      if (mi < engineMoves.size() && Legal(g.pos, engineMoves[mi], nullptr)) {
        Game n = g;
        Play(n, engineMoves[mi]);
        Run(n, ci, mi + 1);
      }
      if (MoveCount(g.pos) == 0) {  // "I lost" or stalemate: force mode
        Game n = g;
        n.engineSide = 15;
        Run(n, ci, mi);
      }
    }
    if (ci == commands.size()) {
      if (mi == engineMoves.size()) outcomes.push_back(g);
      return;
    }
    for (const Game &n : Apply(g, commands[ci])) Run(n, ci + 1, mi);
  }
};

class Referee {
 public:
  Referee(unsigned seed, std::vector<std::string> &log) : rng_(seed), log_(log) {}

  // Half the sequences ponder from the start, so commands often meet a ponder search.
  void Start(EngineProcess &engine, bool ponder) {
    engine_ = &engine;
    game_ = Game();
    SetStartPosition(game_.pos);
    for (const char *line : {"xboard", "protover 2", "new", "sd 3"}) SendRaw(line);
    SendRaw(ponder ? "hard" : "easy");
    game_.engineSide = 1;
  }

  // One burst of random commands at random moments, then the probe.
  ::testing::AssertionResult Burst() {
    std::vector<Command> sent;
    std::vector<std::string> engineMoves;
    Game shadow = game_;  // best guess while sending, for choosing moves
    int count = 3 + (int)(rng_() % 6);
    for (int i = 0; i < count; i++) {
      // The probe left the engine in force mode: most bursts set it playing first.
      Command c = i == 0 && rng_() % 10 < 7 ? Command{Kind::Go, "go", ""} : Choose(shadow);
      SendRaw(c.text);
      sent.push_back(c);
      shadow = Apply(shadow, c).front();
      std::this_thread::sleep_for(std::chrono::milliseconds(rng_() % 120));
      Drain(engineMoves, shadow, 1);
    }
    // The probe: leave analysis (analyze and exit are never refused, so every
    // possible game agrees on it), stop playing, show the position, count moves.
    if (shadow.analysing) {
      Command exitCmd{Kind::Exit, "exit", ""};
      SendRaw(exitCmd.text);
      sent.push_back(exitCmd);
    }
    Command force{Kind::Force, "force", ""};
    SendRaw(force.text);
    sent.push_back(force);
    SendRaw("eval");
    SendRaw("perft 1");

    std::string fen;
    long long perft = -1;
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (perft < 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                      deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0 || !engine_->ReadLine(line, (int)left))
        return ::testing::AssertionFailure() << "no answer to the probe" << Transcript();
      Note(line);
      if (line.rfind("move ", 0) == 0) engineMoves.push_back(line.substr(5));
      if (line.rfind("static evaluation of ", 0) == 0) {
        fen = line.substr(21);
        fen = FenAsWriteFen(fen.substr(0, fen.find(" = ")));
      }
      if (line.rfind("perft 1 = ", 0) == 0) perft = atoll(line.c_str() + 10);
    }

    Explainer explainer{sent, engineMoves, {}};
    explainer.Run(game_, 0, 0);
    if (explainer.outcomes.empty())
      return ::testing::AssertionFailure() << "the engine's moves fit no course of the game" << Transcript();
    std::vector<Game> matching;
    for (const Game &g : explainer.outcomes)
      if (g.Fen() == fen) matching.push_back(g);
    if (matching.empty())
      return ::testing::AssertionFailure() << "engine position " << fen << " is not the game's ("
                                           << explainer.outcomes.front().Fen() << ")" << Transcript();
    game_ = matching.front();
    movesChecked_ += (int)engineMoves.size();
    if (perft != MoveCount(game_.pos))
      return ::testing::AssertionFailure() << "perft 1 = " << perft << " in " << fen << Transcript();
    game_.engineSide = 15;
    game_.analysing = false;
    // More than one history leads here: make both sides agree on a fresh one.
    bool sameHistory = true;
    for (const Game &g : matching) {
      if (g.history.size() != game_.history.size()) sameHistory = false;
      for (size_t i = 0; sameHistory && i < g.history.size(); i++)
        if (g.history[i].sigAfter != game_.history[i].sigAfter) sameHistory = false;
    }
    if (!sameHistory) {
      SendRaw("setboard " + fen);
      SetFen(game_, fen);
    }
    log_.clear();
    return ::testing::AssertionSuccess();
  }

  void Quit() { SendRaw("quit"); }
  int MovesChecked() const { return movesChecked_; }

 private:
  // Reads what has arrived, following the engine's moves on the shadow game.
  void Drain(std::vector<std::string> &moves, Game &shadow, int waitMs) {
    std::string line;
    while (engine_->ReadLine(line, waitMs)) {
      Note(line);
      if (line.rfind("move ", 0) == 0) {
        moves.push_back(line.substr(5));
        if (EngineToMove(shadow)) Play(shadow, line.substr(5));
      }
    }
  }

  Command Choose(const Game &g) {
    int roll = (int)(rng_() % 100);
    auto pick = [&](auto &array) { return std::string(array[rng_() % (sizeof array / sizeof array[0])]); };
    if (roll < 30) {
      // A legal move of the side to move (the engine refuses it while thinking).
      Position p = g.pos;
      Move moves[MAX_MOVES];
      int n = GenerateMoves(p, moves, 0);
      if (n > 0) {
        char buf[16];
        std::string text = MoveText(buf, moves[rng_() % n], 0);
        return {Kind::Move, text, text};
      }
      return {Kind::Illegal, pick(ILLEGAL_TEXTS), ""};
    }
    if (roll < 35) return {Kind::Illegal, pick(ILLEGAL_TEXTS), ""};
    if (roll < 42) return {Kind::Undo, "undo", ""};
    if (roll < 46) return {Kind::New, "new", ""};
    if (roll < 51) {
      std::string fen = pick(SETUP_FENS);
      return {Kind::Setboard, "setboard " + fen, fen};
    }
    if (roll < 55) return {Kind::Force, "force", ""};
    if (roll < 63) return {Kind::Go, "go", ""};
    if (roll < 67) return {Kind::MoveNow, "?", ""};
    if (roll < 69) return {Kind::White, "white", ""};
    if (roll < 71) return {Kind::Black, "black", ""};
    if (roll < 73) return {Kind::PlayOther, "playother", ""};
    if (roll < 76) return {Kind::Hard, "hard", ""};
    if (roll < 78) return {Kind::Easy, "easy", ""};
    if (roll < 81) return g.analysing ? Command{Kind::Exit, "exit", ""} : Command{Kind::Analyze, "analyze", ""};
    if (roll < 83) return {Kind::Level, rng_() % 2 ? "level 40 5 0" : "level 0 2 1", ""};
    if (roll < 84) return {Kind::St, "st 1", ""};
    if (roll < 87) return {Kind::Sd, "sd " + std::to_string(1 + rng_() % 4), ""};
    if (roll < 91) return {Kind::Time, "time " + std::to_string(50 + rng_() % 3000), ""};
    if (roll < 93) return {Kind::Otim, "otim " + std::to_string(rng_() % 30000), ""};
    if (roll < 95) return {Kind::Result, "result 1/2-1/2 {chaos}", ""};
    if (roll < 97) return {Kind::Eval, "eval", ""};
    return {Kind::Perft, "perft " + std::to_string(2 + rng_() % 2), ""};
  }

  void SendRaw(const std::string &line) {
    engine_->Send(line);
    Note("> " + line);
  }

  void Note(const std::string &line) {
    if (line.compare(0, 6, "Eval =") == 0) return;  // evaluation trace
    log_.push_back(line);
    if (log_.size() > 400) log_.erase(log_.begin(), log_.begin() + 100);
  }

  std::string Transcript() const {
    std::string s = "\n--- burst transcript (> sent) ---\n";
    for (const std::string &l : log_) s += l + "\n";
    return s;
  }

  std::mt19937 rng_;
  std::vector<std::string> &log_;
  EngineProcess *engine_ = nullptr;
  Game game_;
  int movesChecked_ = 0;
};

}  // namespace

TEST(Chaos, RandomCommandBurstsKeepTheEngineLegalAndAlive) {
  InitAttackTables();
  const int sequences = QuickTests() ? 6 : 12;
  const int bursts = QuickTests() ? 5 : 6;
  const unsigned firstSeed = getenv("TOLVANE_CHAOS_SEED") ? (unsigned)atoi(getenv("TOLVANE_CHAOS_SEED")) : 1000u;
  int run = 0, moves = 0;
  for (int s = 0; s < sequences; s++) {
    const unsigned seed = firstSeed + (unsigned)s;
    std::vector<std::string> log;
    EngineProcess engine("", "hashsize=1\n");
    Referee referee(seed, log);
    referee.Start(engine, seed % 2 == 1);
    for (int b = 0; b < bursts; b++) {
      ::testing::AssertionResult ok = referee.Burst();
      ASSERT_TRUE(ok) << "sequence seed " << seed << ", burst " << b;
    }
    referee.Quit();
    EXPECT_EQ(engine.Wait(10000), 0) << "sequence seed " << seed << ": quit did not end the engine cleanly";
    run++;
    moves += referee.MovesChecked();
  }
  printf("chaos: %d sequences of %d bursts, %d engine moves checked\n", run, bursts, moves);
}

// Fixtures the chaos test ran into, each reduced to its few commands.
namespace {

// Waits for the reply to eval and returns the FEN it shows.
std::string EngineFen(EngineProcess &engine) {
  engine.Send("eval");
  std::string line = engine.WaitForPrefix("static evaluation of ", 10000);
  if (line.empty()) return "(no answer to eval)";
  line = line.substr(21);
  return FenAsWriteFen(line.substr(0, line.find(" = ")));
}

std::string FenAfter(const std::vector<std::string> &moves, int sideOverride = -1) {
  Game g;
  SetStartPosition(g.pos);
  for (const std::string &m : moves) Play(g, m);
  if (sideOverride >= 0) SetSide(g, sideOverride);
  return g.Fen();
}

}  // namespace

// After white or black changed the side to move, the recorded moves no longer
// lead to the position, so undo must not unmake one of them into a board with
// the wrong side to move.
TEST(Chaos, UndoAfterSideEditKeepsTheBoard) {
  InitAttackTables();
  EngineProcess engine("", "hashsize=1\n");
  for (const char *line : {"xboard", "new", "force", "e2e4", "white", "undo"}) engine.Send(line);
  EXPECT_EQ(EngineFen(engine), FenAfter({"e2e4"}, 0));
  engine.Send("perft 1");
  EXPECT_NE(engine.WaitForPrefix("perft 1 = ", 10000), "");
  engine.Send("quit");
  EXPECT_EQ(engine.Wait(10000), 0);
}

// A command that arrives while the engine ponders acts on the game, not on the
// board with the engine's expected reply made on it: the reply must be gone
// afterwards and the engine must not move for the other side.
TEST(Chaos, CommandsDuringPonderSeeTheGameNotTheExpectedReply) {
  InitAttackTables();
  struct Case {
    const char *commands;  // sent while the engine ponders, separated by '|'
    int side;              // side to move afterwards (-1: as in the game)
  };
  const Case cases[] = {
      {"playother", -1},
      {"white", -1},
      {"black", 1},
      {"analyze|exit", -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.commands);
    EngineProcess engine("", "hashsize=1\n");
    for (const char *line : {"xboard", "new", "hard", "st 1", "e2e4"}) engine.Send(line);
    std::string reply = engine.WaitForPrefix("move ", 10000);
    ASSERT_NE(reply, "");
    // Now the engine ponders on White's expected reply.
    std::string commands = c.commands;
    for (size_t start = 0, bar; start <= commands.size(); start = bar + 1) {
      bar = commands.find('|', start);
      if (bar == std::string::npos) bar = commands.size();
      engine.Send(commands.substr(start, bar - start));
    }
    // None of these commands leaves the engine to move: it must stay quiet.
    for (const std::string &line : engine.Collect(1500))
      EXPECT_NE(line.rfind("move ", 0), 0u) << "the engine moved for the other side: " << line;
    engine.Send("force");
    EXPECT_EQ(EngineFen(engine), FenAfter({"e2e4", reply.substr(5)}, c.side));
    engine.Send("perft 1");
    std::string line;
    bool answered = false;
    while (engine.ReadLine(line, 10000)) {
      EXPECT_NE(line.rfind("move ", 0), 0u) << "the engine moved for the other side: " << line;
      if (line.rfind("perft 1 = ", 0) == 0) {
        answered = true;
        break;
      }
    }
    EXPECT_TRUE(answered);
    engine.Send("quit");
    EXPECT_EQ(engine.Wait(10000), 0);
  }
}

// The UCI twin: random searches of every kind with random command bursts
// while they run (isready, stop, ponderhit, commands UCI refuses during a
// search, nonsense). Every go must end in exactly one bestmove, legal in the
// position of that go and among its searchmoves; infinite and ponder searches
// never answer before they are told; every isready gets its readyok.
namespace {

struct UciGame {
  std::string command;  // the position command sent
  Game game;            // the position it sets
};

std::string UciText(const Move &m) {
  char buf[16];
  std::string t = MoveText(buf, m, 0);
  for (char &c : t) c = (char)tolower((unsigned char)c);
  return t;
}

class UciReferee {
 public:
  UciReferee(unsigned seed, EngineProcess &engine) : rng_(seed), engine_(engine) {}

  ::testing::AssertionResult Round() {
    log_.clear();
    UciGame position = RandomPosition();
    Send(position.command);
    std::vector<std::string> searchMoves;
    Position p = position.game.pos;
    Move list[MAX_MOVES];
    int legal = GenerateMoves(p, list, 0);
    std::string go = RandomGo();
    const bool endless = go.find("infinite") != std::string::npos || go.find("ponder") != std::string::npos;
    if (legal > 1 && rng_() % 4 == 0) {
      go += " searchmoves";
      for (int k = 0; k < 2; k++) {
        searchMoves.push_back(UciText(list[rng_() % legal]));
        go += " " + searchMoves.back();
      }
    }
    Send(go);
    int isready = 0;
    bool told = false;  // stop or ponderhit sent
    bool answered = false;
    const int count = 1 + (int)(rng_() % 5);
    for (int i = 0; i < count; i++) {
      int roll = (int)(rng_() % 100);
      if (roll < 30) {
        Send("isready");
        isready++;
      } else if (roll < 45 && endless && !told) {
        // Refused while the search runs, which it still does.
        static const char *const refused[] = {"position startpos", "go depth 1", "ucinewgame",
                                              "setoption name Hash value 1"};
        Send(refused[rng_() % 4]);
      } else if (roll < 60) {
        static const char *const junk[] = {"xyzzy", "", "   ", "go", "debug on", "stop now", "e2e4"};
        std::string line = junk[rng_() % 7];
        if (line == "go" || line == "stop now") told = told || line == "stop now";
        // A bare go during the search is refused; after the search it would start
        // another, so it is sent only while an endless search surely runs.
        if (line == "go" && (!endless || told)) line = "xyzzy";
        Send(line);
      } else if (roll < 80) {
        Send("ponderhit");
        if (go.find("ponder") != std::string::npos) told = true;
      } else {
        Send("stop");
        told = true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(rng_() % 60));
      if (Drain(isready, answered, endless && !told))
        return ::testing::AssertionFailure() << "bestmove before stop or ponderhit" << Transcript();
    }
    if (endless && !told) {
      Send("stop");
      told = true;
    }
    std::string best;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!answered) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      std::string line;
      if (left <= 0 || !engine_.ReadLine(line, (int)left))
        return ::testing::AssertionFailure() << "no bestmove" << Transcript();
      Note(line);
      if (line == "readyok") isready--;
      if (line.rfind("bestmove ", 0) == 0) {
        answered = true;
        last_ = line;
      }
    }
    Send("isready");
    isready++;
    while (isready > 0) {
      std::string line;
      if (!engine_.ReadLine(line, 10000)) return ::testing::AssertionFailure() << "no readyok" << Transcript();
      Note(line);
      if (line == "readyok") isready--;
      if (line.rfind("bestmove ", 0) == 0) return ::testing::AssertionFailure() << "a second bestmove" << Transcript();
    }
    return Check(position.game, last_, searchMoves);
  }

 private:
  // Reads what has arrived; true when a bestmove came while it must not.
  bool Drain(int &isready, bool &answered, bool mustWait) {
    std::string line;
    while (engine_.ReadLine(line, 1)) {
      Note(line);
      if (line == "readyok") isready--;
      if (line.rfind("bestmove ", 0) == 0) {
        if (mustWait || answered) return true;
        answered = true;
        last_ = line;
      }
    }
    return false;
  }

  ::testing::AssertionResult Check(const Game &g, const std::string &line, const std::vector<std::string> &allowed) {
    std::string move = line.substr(9, line.find(' ', 9) == std::string::npos ? std::string::npos : line.find(' ', 9) - 9);
    Game after = g;
    if (MoveCount(g.pos) == 0) {
      if (move != "0000") return ::testing::AssertionFailure() << "a move with no legal move: " << line << Transcript();
      return ::testing::AssertionSuccess();
    }
    if (!Legal(g.pos, move, nullptr)) return ::testing::AssertionFailure() << "illegal " << line << Transcript();
    if (!allowed.empty() && std::find(allowed.begin(), allowed.end(), move) == allowed.end())
      return ::testing::AssertionFailure() << "not among searchmoves: " << line << Transcript();
    size_t ponder = line.find(" ponder ");
    if (ponder != std::string::npos) {
      Play(after, move);
      if (!Legal(after.pos, line.substr(ponder + 8), nullptr))
        return ::testing::AssertionFailure() << "illegal ponder move: " << line << Transcript();
    }
    moves_++;
    return ::testing::AssertionSuccess();
  }

  UciGame RandomPosition() {
    UciGame u;
    bool fen = rng_() % 3 == 0;
    std::string start = fen ? std::string(SETUP_FENS[rng_() % (sizeof SETUP_FENS / sizeof SETUP_FENS[0])]) : "";
    if (fen) {
      SetFen(u.game, start);
      u.command = "position fen " + start;
    } else {
      SetStartPosition(u.game.pos);
      u.command = "position startpos";
    }
    int plies = (int)(rng_() % 30);
    if (plies) u.command += " moves";
    for (int i = 0; i < plies; i++) {
      Position p = u.game.pos;
      Move list[MAX_MOVES];
      int n = GenerateMoves(p, list, 0);
      if (n == 0) break;
      if (rng_() % 40 == 0) {  // an illegal move: the moves before it stand
        u.command += " a1a1 e2e4";
        break;
      }
      std::string t = UciText(list[rng_() % n]);
      u.command += " " + t;
      Play(u.game, t);
    }
    return u;
  }

  std::string RandomGo() {
    switch (rng_() % 7) {
      case 0: return "go depth " + std::to_string(1 + rng_() % 4);
      case 1: return "go movetime " + std::to_string(20 + rng_() % 200);
      case 2: return "go wtime " + std::to_string(200 + rng_() % 3000) + " btime " + std::to_string(200 + rng_() % 3000) +
                     (rng_() % 2 ? " winc 100 binc 100" : " movestogo " + std::to_string(1 + rng_() % 30));
      case 3: return "go nodes " + std::to_string(500 + rng_() % 30000);
      case 4: return "go infinite";
      case 5: return "go ponder wtime " + std::to_string(200 + rng_() % 2000) + " btime " + std::to_string(200 + rng_() % 2000);
      default: return "go ponder movetime " + std::to_string(20 + rng_() % 200);
    }
  }

  void Send(const std::string &line) {
    engine_.Send(line);
    Note("> " + line);
  }
  void Note(const std::string &line) {
    if (line.rfind("info depth", 0) == 0) return;
    log_.push_back(line);
  }
  std::string Transcript() const {
    std::string s = "\n--- round transcript (> sent) ---\n";
    for (const std::string &l : log_) s += l + "\n";
    return s;
  }

  std::mt19937 rng_;
  EngineProcess &engine_;
  std::vector<std::string> log_;
  std::string last_;
  int moves_ = 0;

 public:
  int Moves() const { return moves_; }
};

}  // namespace

TEST(Chaos, UciCommandBurstsDuringSearchesKeepEveryBestmoveLegal) {
  InitAttackTables();
  const int engines = QuickTests() ? 2 : 3;
  const int rounds = QuickTests() ? 12 : 20;
  const unsigned firstSeed = getenv("TOLVANE_CHAOS_SEED") ? (unsigned)atoi(getenv("TOLVANE_CHAOS_SEED")) : 2000u;
  int moves = 0;
  for (int e = 0; e < engines; e++) {
    const unsigned seed = firstSeed + (unsigned)e;
    EngineProcess engine("", "hashsize=1\n");
    engine.Send("uci");
    ASSERT_NE(engine.WaitFor("uciok", 10000), "");
    if (e % 2) engine.Send("setoption name Ponder value true");
    UciReferee referee(seed, engine);
    for (int r = 0; r < rounds; r++) {
      ::testing::AssertionResult ok = referee.Round();
      ASSERT_TRUE(ok) << "seed " << seed << ", round " << r;
    }
    engine.Send("quit");
    EXPECT_EQ(engine.Wait(10000), 0) << "seed " << seed;
    moves += referee.Moves();
  }
  printf("uci chaos: %d bestmoves checked\n", moves);
}
