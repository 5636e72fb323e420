// Syzygy tablebases in play, seen from outside: Tolvane with the tables
// against itself without them, through UCI and xboard, from won and drawn
// endings; the replies to the settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "board/board.h"
#include "platform/platform.h"
#include "support/engine_process.h"
#include "support/test_env.h"

namespace {

const std::string TablesFolder = std::string(TOLVANE_RUNTIME_DIR) + "/syzygy";
constexpr int SEARCH_DEPTH = 5;           // plies a side searches for each move
constexpr int REPLY_MS = 60000;           // loose: the machine may be loaded
constexpr int GAME_PLIES_MAX = 400;

// One engine in a game, driven through its protocol; the game's moves so far
// are the driver's.
class Player {
 public:
  Player(bool uci, const std::string &tables, const std::string &ini = "")
      : engine_("", ini), uci_(uci), tables_(!tables.empty() || !ini.empty()) {
    if (uci_) {
      engine_.Send("uci");
      EXPECT_FALSE(engine_.WaitFor("uciok", REPLY_MS).empty());
      if (!tables.empty()) {
        engine_.Send("setoption name SyzygyPath value " + tables);
        EXPECT_NE(engine_.WaitFor("info string Syzygy", REPLY_MS).find("70 files, up to 4 pieces"),
                  std::string::npos);
      }
      engine_.Send("isready");
      EXPECT_FALSE(engine_.WaitFor("readyok", REPLY_MS).empty());
    } else {
      engine_.Send("xboard");
      engine_.Send("protover 2");
      EXPECT_NE(engine_.WaitFor("egt=", REPLY_MS).find("egt=\"gaviota,syzygy\""), std::string::npos);
      EXPECT_FALSE(engine_.WaitFor("done=1", REPLY_MS).empty());
      if (!tables.empty()) {
        engine_.Send("egtpath syzygy " + tables);
        EXPECT_NE(engine_.WaitFor("# Syzygy", REPLY_MS).find("70 files, up to 4 pieces"), std::string::npos);
      }
      engine_.Send("post");
    }
  }

  void NewGame(const std::string &fen) {
    fen_ = fen;
    moves_.clear();
    if (uci_) {
      engine_.Send("ucinewgame");
      return;
    }
    engine_.Send("new");
    engine_.Send("force");
    engine_.Send("setboard " + fen);
    // st first: it would take back a depth limit set before it.
    engine_.Send("st 60");
    engine_.Send("sd " + std::to_string(SEARCH_DEPTH));
  }

  // The other side's move, in coordinates.
  void Opponent(const std::string &move) {
    moves_.push_back(move);
    if (!uci_) engine_.Send(move);
  }

  // The engine's move in coordinates ("" when none came); its tablebase hits
  // (UCI) go into tbHits.
  std::string Move() {
    std::string reply;
    if (uci_) {
      std::string position = "position fen " + fen_;
      if (!moves_.empty()) position += " moves";
      for (const std::string &m : moves_) position += " " + m;
      engine_.Send(position);
      engine_.Send("go depth " + std::to_string(SEARCH_DEPTH));
      std::string line;
      while (engine_.ReadLine(line, REPLY_MS)) {
        const size_t at = line.find(" tbhits ");
        if (at != std::string::npos) tbHits = std::max(tbHits, std::strtoull(line.c_str() + at + 8, nullptr, 10));
        if (line.rfind("bestmove ", 0) == 0) {
          reply = line.substr(9, line.find(' ', 9) - 9);
          break;
        }
      }
    } else {
      engine_.Send("go");
      const std::string line = engine_.WaitForPrefix("move ", REPLY_MS);
      if (!line.empty()) reply = line.substr(5);
      engine_.Send("force");
    }
    moves_.push_back(reply);
    return reply;
  }

  bool Tables() const { return tables_; }
  unsigned long long tbHits = 0;

 private:
  EngineProcess engine_;
  bool uci_, tables_;
  std::string fen_;
  std::vector<std::string> moves_;
};

enum Outcome { WHITE_WINS, BLACK_WINS, DRAWN, BROKEN };

struct Game {
  Outcome outcome = BROKEN;
  int plies = 0;
  std::string record;
};

// Plays fen out between white and black; the board here is the referee
// (mate, stalemate, the fifty-move rule, repetition, bare kings).
Game Play(const std::string &fen, Player &white, Player &black) {
  Game game;
  Position pos;
  int moveNumber = 0;
  EXPECT_EQ(ReadFen(fen.c_str(), pos, &moveNumber), 0) << fen;
  white.NewGame(fen);
  black.NewGame(fen);
  std::multiset<uint64_t> seen{pos.sigPosition};
  for (game.plies = 0; game.plies < GAME_PLIES_MAX; game.plies++) {
    Move list[MAX_MOVES];
    const int count = GenerateMoves(pos, list, 0);
    if (count == 0) {
      game.outcome = !pos.nInCheck ? DRAWN : pos.nSideToMove == 0 ? BLACK_WINS : WHITE_WINS;
      return game;
    }
    if (pos.nFifty >= 100 || seen.count(pos.sigPosition) >= 3 || pos.nPieces == 2) {
      game.outcome = DRAWN;
      return game;
    }
    Player &mover = pos.nSideToMove == 0 ? white : black;
    Player &other = pos.nSideToMove == 0 ? black : white;
    const std::string text = mover.Move();
    const int index = MatchMoveText(list, count, text.c_str());
    if (index < 0) {
      ADD_FAILURE() << "illegal or no move '" << text << "' after" << game.record << " from " << fen;
      return game;
    }
    game.record += " " + text;
    other.Opponent(text);
    MakeMove(list[index], pos);
    seen.insert(pos.sigPosition);
  }
  return game;
}

struct Ending {
  const char *name;
  const char *fen;
  Outcome tablesSide;   // the side the engine with the tables plays wins (WHITE_WINS) or draws (DRAWN)
  bool quick;           // also in the quick run
};

const Ending Endings[] = {
    {"KQvKR", "8/7K/5k2/7r/8/8/8/4Q3 w - - 0 1", WHITE_WINS, true},
    {"KRvKB", "k7/8/8/8/2K5/8/b7/5R2 w - - 0 1", WHITE_WINS, false},
    {"KBNvK at its longest", "2B5/1N6/2k5/8/8/8/K7/8 w - - 0 1", WHITE_WINS, false},
    {"KPvKP race", "8/8/8/1P6/6p1/8/8/k6K w - - 0 1", WHITE_WINS, true},
    // Drawn: the engine with the tables defends Black.
    {"KPvK", "8/8/8/8/4k3/8/4P3/4K3 w - - 0 1", DRAWN, true},
    {"KRvKB", "8/8/4k3/8/8/2b5/8/1K4R1 w - - 0 1", DRAWN, false},
};

// Won endings: the engine with the tables plays White and mates within the
// fifty-move rule (a won position can take a capture or a promotion on the
// way, which starts the count afresh); drawn ones: it plays Black and does not lose.
void PlayEndings(bool uci, const std::string &ini = "") {
  for (const Ending &e : Endings) {
    if (QuickTests() && !e.quick) continue;
    SCOPED_TRACE(e.name);
    Player with(uci, ini.empty() ? TablesFolder : "", ini), without(uci, "");
    const bool tablesWhite = e.tablesSide == WHITE_WINS;
    Game game = tablesWhite ? Play(e.fen, with, without) : Play(e.fen, without, with);
    if (e.tablesSide == WHITE_WINS) {
      EXPECT_EQ(game.outcome, WHITE_WINS) << game.plies << " plies:" << game.record;
    } else {
      EXPECT_TRUE(game.outcome == DRAWN || game.outcome == BLACK_WINS) << game.plies << " plies:" << game.record;
    }
    if (uci) {
      EXPECT_GT(with.tbHits, 0u);
    }
  }
}

class SyzygyEngine : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitAttackTables(); }
};

TEST_F(SyzygyEngine, WinsAndHoldsEndingsUnderUci) { PlayEndings(true); }

TEST_F(SyzygyEngine, WinsAndHoldsEndingsUnderXboardWithTheIniKeys) {
  PlayEndings(false, "hashsize=16\nsyzygypath=" + TablesFolder + "\nsyzygyprobedepth=1\nsyzygy50moverule=1\n");
}

// A won root shows a tablebase score and the hits; a probe limit below the
// position's pieces or no tables leaves the search to itself.
TEST_F(SyzygyEngine, RootScoreTbhitsAndProbeLimit) {
  EngineProcess engine;
  engine.Send("uci");
  const std::string options = engine.WaitFor("uciok", REPLY_MS);
  engine.Send("position fen 8/8/8/8/8/2k5/8/KQ2r3 w - - 0 1");
  engine.Send("go depth 4");
  std::string last = engine.WaitForPrefix("info depth 4 seldepth", REPLY_MS);
  EXPECT_EQ(last.find("tbhits"), std::string::npos) << last;
  engine.WaitForPrefix("bestmove", REPLY_MS);

  engine.Send("setoption name SyzygyPath value " + TablesFolder);
  engine.WaitFor("info string Syzygy", REPLY_MS);
  engine.Send("go depth 4");
  last = engine.WaitForPrefix("info depth 4 seldepth", REPLY_MS);
  EXPECT_NE(last.find("score cp 14999"), std::string::npos) << last;
  EXPECT_NE(last.find(" tbhits "), std::string::npos) << last;
  EXPECT_EQ(engine.WaitForPrefix("bestmove", REPLY_MS), "bestmove b1e1");

  engine.Send("setoption name SyzygyProbeLimit value 0");
  engine.Send("go depth 4");
  last = engine.WaitForPrefix("info depth 4 seldepth", REPLY_MS);
  EXPECT_EQ(last.find("score cp 149"), std::string::npos) << last;
  engine.WaitForPrefix("bestmove", REPLY_MS);

  engine.Send("setoption name SyzygyProbeLimit value 8");
  EXPECT_EQ(engine.WaitFor("info string", REPLY_MS), "info string SyzygyProbeLimit wants 0 to 7 pieces; ignored");
  engine.Send("setoption name SyzygyPath value <empty>");
  engine.Send("isready");
  EXPECT_EQ(engine.WaitFor("readyok", REPLY_MS), "readyok");   // no reply to switching them off
}

TEST_F(SyzygyEngine, BadFoldersGetOneReplyAndPlayGoesOn) {
  const std::string sep = std::string(1, cFolderListSeparator);
  EngineProcess uci;
  uci.Send("uci");
  uci.WaitFor("uciok", REPLY_MS);
  uci.Send("setoption name SyzygyPath value /nonexistent" + sep + TablesFolder);
  uci.Send("isready");
  std::vector<std::string> replies;
  std::string line;
  while (uci.ReadLine(line, REPLY_MS) && line != "readyok") replies.push_back(line);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0], "info string Syzygy tablebases: 70 files, up to 4 pieces; left out: folder /nonexistent is missing");
  uci.Send("setoption name SyzygyPath value /nonexistent");
  EXPECT_EQ(uci.WaitFor("info string", REPLY_MS),
            "info string Syzygy tablebases: none in use; left out: folder /nonexistent is missing");
  uci.Send("position fen 8/8/8/8/8/2k5/8/KQ2r3 w - - 0 1");
  uci.Send("go depth 3");
  EXPECT_FALSE(uci.WaitForPrefix("bestmove", REPLY_MS).empty());

  EngineProcess xboard;
  xboard.Send("xboard");
  xboard.Send("egtpath syzygy /nonexistent");
  const std::string said = xboard.WaitFor("Syzygy", REPLY_MS);
  EXPECT_NE(said.find("# Syzygy tablebases: none in use; left out: folder /nonexistent is missing"), std::string::npos)
      << said;
}

}  // namespace
