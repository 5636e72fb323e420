// Books that Debian's polyglot builds (make-book) from games written here,
// read back entry by entry: every key must be one of the games' positions,
// every move code the move played there, every weight what the results give.
// Castling on both wings, en passant for both sides, promotions, and castling
// rights lost by king and rook moves are in the games.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "book/polyglot_fixture.h"
#include "support/engine_process.h"

namespace {

// The polyglot program: $POLYGLOT, else where Debian installs it.
std::string PolyglotProgram() {
  const char *given = std::getenv("POLYGLOT");
  return given && given[0] ? given : "/usr/games/polyglot";
}

// Standard notation of move in pos, enough for a PGN reader: no check signs.
std::string San(Position &pos, const Move &move) {
  if (move.nFlags & MF_CASTLE_K) return "O-O";
  if (move.nFlags & MF_CASTLE_Q) return "O-O-O";
  const char *letters = "KQRBN";
  int type = TypeOf(pos.nBoard[move.nFrom]);
  char to[3];
  SquareText(to, move.nTo);
  std::string san;
  bool capture = (move.nFlags & MF_CAPTURE) != 0;
  if (type == PAWN) {
    if (capture) san += (char)('a' + FileOf(move.nFrom));
  } else {
    san += letters[type];
    // Another piece of the kind that can go there: name the file, else the rank, else both.
    Move list[MAX_MOVES];
    int count = GenerateMoves(pos, list, 0);
    bool other = false, sameFile = false, sameRank = false;
    for (int i = 0; i < count; i++) {
      const Move &m = list[i];
      if (m.nTo != move.nTo || m.nFrom == move.nFrom || TypeOf(pos.nBoard[m.nFrom]) != type) continue;
      other = true;
      sameFile |= FileOf(m.nFrom) == FileOf(move.nFrom);
      sameRank |= RowOf(m.nFrom) == RowOf(move.nFrom);
    }
    if (other && (!sameFile || sameRank)) san += (char)('a' + FileOf(move.nFrom));
    if (other && sameFile) san += (char)('8' - RowOf(move.nFrom));
  }
  if (capture) san += 'x';
  san += to;
  if (move.nFlags & MF_PROMOTION) san += std::string("=") + letters[move.nFlags & MF_PROMO];
  return san;
}

struct Game {
  std::vector<std::string> moves;
  const char *result;
};

const Game GAMES[] = {
    // Both sides castle king side, then queen side.
    {{"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "g8f6", "e1g1", "f8c5", "d2d3", "e8g8", "c1g5", "h7h6"}, "1-0"},
    {{"d2d4", "d7d5", "b1c3", "b8c6", "c1f4", "c8f5", "d1d2", "d8d7", "e1c1", "e8c8", "e2e3", "e7e6"}, "0-1"},
    // En passant by White, then by Black.
    {{"e2e4", "g8f6", "e4e5", "d7d5", "e5d6", "e7d6", "d2d4", "f8e7"}, "1/2-1/2"},
    {{"g1f3", "d7d5", "b1c3", "d5d4", "e2e4", "d4e3", "d2e3", "e7e5"}, "1-0"},
    // A capture promoting to a queen, a push promoting to a knight.
    {{"h2h4", "g7g5", "h4g5", "h7h6", "g5h6", "f8g7", "h6g7", "g8f6", "g7h8q", "f6g8"}, "0-1"},
    {{"h2h4", "g7g5", "h4g5", "h7h6", "g5h6", "f8g7", "h6g7", "g8f6", "g7g8n", "h8g8"}, "1/2-1/2"},
    // The same placements again without the castling rights the rooks and kings gave up.
    {{"g1f3", "g8f6", "h1g1", "h8g8", "g1h1", "g8h8", "f3g1", "f6g8"}, "1-0"},
    {{"e2e4", "e7e5", "e1e2", "e8e7", "e2e1", "e7e8"}, "1/2-1/2"},
    // A line shared with the first game and other results, so weights add up.
    {{"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6"}, "0-1"},
};

// Weight a result gives the mover, as make-book counts: 2 a win, 1 a draw, 0 a loss.
int Score(const char *result, int mover) {
  if (std::string(result) == "1/2-1/2") return 1;
  bool whiteWon = std::string(result) == "1-0";
  return (mover == 0) == whiteWon ? 2 : 0;
}

class PolyglotMakeBook : public PolyglotTest {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(PolyglotProgram()))
      GTEST_SKIP() << "no polyglot program (tools/install-deps.sh --tests)";
    dir_ = MakeTempDir();
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    PolyglotTest::TearDown();
    if (!dir_.empty()) RemoveTempDir(dir_);
  }

  std::string dir_;
};

TEST_F(PolyglotMakeBook, EveryEntryIsAPositionMoveAndWeightOfTheGames) {
  // Positions by key, and the expected weight of each (key, move).
  std::map<uint64_t, Position> positions;
  std::map<std::pair<uint64_t, std::string>, int> weights;
  std::ostringstream pgn;
  int round = 1;
  for (const Game &game : GAMES) {
    pgn << "[Event \"Polyglot read-back\"]\n[Site \"?\"]\n[Date \"????.??.??\"]\n[Round \"" << round++
        << "\"]\n[White \"A\"]\n[Black \"B\"]\n[Result \"" << game.result << "\"]\n\n";
    Position pos;
    SetStartPosition(pos);
    for (size_t ply = 0; ply < game.moves.size(); ply++) {
      uint64_t key = PolyglotKey(pos);
      positions.emplace(key, pos);
      int mover = pos.nSideToMove;
      Position before = pos;
      Move move = PlayText(pos, game.moves[ply]);
      ASSERT_NE(move.nFrom, move.nTo) << game.moves[ply];
      if (ply % 2 == 0) pgn << ply / 2 + 1 << ". ";
      pgn << San(before, move) << " ";
      weights[{key, game.moves[ply]}] += Score(game.result, mover);
    }
    pgn << game.result << "\n\n";
  }
  const std::string pgnPath = dir_ + "/games.pgn", bookPath = dir_ + "/games.bin";
  std::ofstream(pgnPath) << pgn.str();
  std::string command = PolyglotProgram() + " make-book -pgn " + pgnPath + " -bin " + bookPath +
                        " -min-game 1 > " + dir_ + "/make-book.out 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command << "\n" << pgn.str();

  // Moves that lost for their mover weigh 0, and make-book leaves them out.
  size_t kept = 0;
  for (const auto &w : weights) kept += w.second > 0;
  std::vector<PolyglotEntry> entries = ReadBookFile(bookPath);
  EXPECT_EQ(entries.size(), kept);
  for (const PolyglotEntry &entry : entries) {
    auto at = positions.find(entry.key);
    ASSERT_NE(at, positions.end()) << std::hex << entry.key << " is no position of the games";
    Position pos = at->second;
    Move move;
    ASSERT_TRUE(PolyglotMove(pos, entry.move, move)) << std::hex << entry.key << " " << entry.move;
    std::string text = LowerMoveText(move);
    auto weight = weights.find({entry.key, text});
    ASSERT_NE(weight, weights.end()) << text << " was not played in " << std::hex << entry.key;
    EXPECT_EQ(entry.weight, weight->second) << text;
  }

  // Through the open book: every position finds all of its entries.
  ASSERT_EQ(OpenPolyglotBook(bookPath.c_str()), POLYGLOT_OPEN) << szPolyglotMessage;
  for (const auto &p : positions) {
    int expected = 0;
    for (const auto &w : weights) expected += w.first.first == p.first && w.second > 0;
    PolyglotEntry found[POLYGLOT_MAX_ENTRIES];
    EXPECT_EQ(ReadPolyglotEntries(p.first, found, POLYGLOT_MAX_ENTRIES), expected) << std::hex << p.first;
  }
  // After 1.e4 e5 2.Nf3 Nc6 Black's win with 3.Bb5 weighs nothing; White's with 3.Bc4 weighs 2.
  Position pos;
  SetStartPosition(pos);
  for (const char *text : {"e2e4", "e7e5", "g1f3", "b8c6"}) PlayText(pos, text);
  Move move;
  ASSERT_TRUE(PolyglotBookMove(pos, false, move));
  EXPECT_EQ(LowerMoveText(move), "f1c4");
}

}  // namespace
