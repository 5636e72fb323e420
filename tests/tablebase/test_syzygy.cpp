// Syzygy probes against Debian's fathom command, and the checks that keep
// short, damaged and wrongly named files away from the library.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "platform/config.h"
#include "platform/platform.h"
#include "search/search.h"
#include "support/engine_process.h"
#include "support/test_env.h"
#include "tablebase/syzygy.h"

namespace fs = std::filesystem;

namespace {

const std::string TablesFolder = std::string(TOLVANE_RUNTIME_DIR) + "/syzygy";

const char *ResultName(SyzygyResult r) {
  switch (r) {
    case SYZYGY_WIN: return "Win";
    case SYZYGY_CURSED_WIN: return "CursedWin";
    case SYZYGY_DRAW: return "Draw";
    case SYZYGY_BLESSED_LOSS: return "BlessedLoss";
    default: return "Loss";
  }
}

class Syzygy : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitAttackTables(); }
  void TearDown() override { ShutdownSyzygy(); }
};

// What the tables say of pos, in the form of a reference line (after the FEN):
// the position's result (its best move's, as the root ranking reads them) and
// distance to zeroing, and the moves in each class.
std::string Describe(const Position &pos) {
  SyzygyRootMove moves[MAX_MOVES];
  int plies = -1;
  const int n = ProbeSyzygyRoot(pos, moves, MAX_MOVES, &plies);
  if (n == 0) return "no answer";
  SyzygyResult best = SYZYGY_LOSS;
  int winning = 0, drawing = 0, losing = 0;
  for (int i = 0; i < n; i++) {
    if (moves[i].result > best) best = moves[i].result;
    winning += moves[i].result == SYZYGY_WIN;
    losing += moves[i].result == SYZYGY_LOSS;
  }
  drawing = n - winning - losing;
  // The best move's distance is the position's, give or take the ply the
  // tables' conventions leave open where a capture or a mate comes next.
  int bestPlies = best > 0 ? 1 << 30 : 0;
  for (int i = 0; i < n; i++) {
    if (best > 0 && moves[i].result == best && moves[i].plies < bestPlies) bestPlies = moves[i].plies;
    if (best < 0 && moves[i].plies > bestPlies) bestPlies = moves[i].plies;
  }
  EXPECT_LE(std::abs(bestPlies - plies), 1) << bestPlies << " " << plies;
  std::ostringstream out;
  out << ResultName(best) << "|" << plies << "|" << winning << "|" << drawing << "|" << losing;
  return out.str();
}

TEST_F(Syzygy, ProbesAgreeWithFathomOnRandomPositions) {
  ASSERT_EQ(SetUpSyzygy(TablesFolder.c_str()), 70) << szSyzygyMessage;
  ASSERT_EQ(nSyzygyPieces, 4);
  std::ifstream file(std::string(TOLVANE_SOURCE_DIR) + "/tests/data/syzygy-fathom.txt");
  ASSERT_TRUE(file) << "tests/data/syzygy-fathom.txt (tools/syzygy-reference.py writes it)";
  std::string line;
  int checked = 0, enPassant = 0, index = 0;
  const int step = QuickTests() ? 5 : 1;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#' || index++ % step != 0) continue;
    const size_t bar = line.find('|');
    const std::string fen = line.substr(0, bar), expected = line.substr(bar + 1);
    Position pos;
    int moveNumber = 0;
    ASSERT_EQ(ReadFen(fen.c_str(), pos, &moveNumber), 0) << fen;
    EXPECT_EQ(Describe(pos), expected) << fen;
    // The search's own probe, at a fifty-move counter of 0, gives the same result.
    if (pos.nFifty == 0) {
      SyzygyResult result;
      ASSERT_TRUE(ProbeSyzygyWdl(pos, &result)) << fen;
      EXPECT_EQ(ResultName(result), expected.substr(0, expected.find('|'))) << fen;
    }
    // Every move the library names is one of the board's (promotions and en passant included).
    SyzygyRootMove moves[MAX_MOVES];
    EXPECT_EQ(ProbeSyzygyRoot(pos, moves, MAX_MOVES), CountLegalMoves(pos)) << fen;
    GamePosition = pos;
    SearchState s;
    RankTablebaseRoot(s);
    EXPECT_GT(nTablebaseRootMoves, 0) << fen;
    enPassant += pos.nEpSquare != NO_EP_SQUARE;
    checked++;
  }
  EXPECT_GE(checked, QuickTests() ? 500 : 2500);
  EXPECT_GE(enPassant, checked / 8);
}

TEST_F(Syzygy, NoPathNoTables) {
  const std::string blanks = " " + std::string(1, cFolderListSeparator) + " ";
  for (const std::string &path : {std::string(), std::string("<empty>"), blanks}) {
    EXPECT_EQ(SetUpSyzygy(path.c_str()), 0) << path;
    EXPECT_EQ(nSyzygyPieces, 0);
    EXPECT_STREQ(szSyzygyMessage, "") << path;
  }
}

// A folder of its own with copies of some tables, spoilt as the case asks.
class SpoiltFolder {
 public:
  SpoiltFolder() : dir_(MakeTempDir()) {}
  ~SpoiltFolder() { RemoveTempDir(dir_); }
  void Copy(const std::string &name, const std::string &as = "") {
    fs::copy_file(TablesFolder + "/" + name, dir_ + "/" + (as.empty() ? name : as));
  }
  void Truncate(const std::string &name, uintmax_t size) { fs::resize_file(dir_ + "/" + name, size); }
  void Write(const std::string &name, const std::string &bytes) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
  }
  void Poke(const std::string &name, std::streamoff at, char byte) {
    std::fstream f(dir_ + "/" + name, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(at);
    f.put(byte);
  }
  const std::string &Dir() const { return dir_; }

 private:
  std::string dir_;
};

bool Answers(const char *fen) {
  Position pos;
  int moveNumber = 0;
  EXPECT_EQ(ReadFen(fen, pos, &moveNumber), 0) << fen;
  SyzygyResult result;
  SyzygyRootMove moves[MAX_MOVES];
  const bool wdl = ProbeSyzygyWdl(pos, &result);
  EXPECT_EQ(wdl, ProbeSyzygyRoot(pos, moves, MAX_MOVES) > 0) << fen;
  return wdl;
}

TEST_F(Syzygy, MissingAndEmptyFoldersAreSaidOnce) {
  SpoiltFolder empty;
  const std::string path = "/nonexistent/syzygy" + std::string(1, cFolderListSeparator) + empty.Dir();
  EXPECT_EQ(SetUpSyzygy(path.c_str()), 0);
  EXPECT_EQ(nSyzygyPieces, 0);
  EXPECT_EQ(std::string(szSyzygyMessage), "Syzygy tablebases: none in use; left out: folder /nonexistent/syzygy "
                                           "is missing, no tables in " + empty.Dir());
  EXPECT_FALSE(Answers("8/8/8/8/8/2k5/8/KQ6 w - - 0 1"));
}

TEST_F(Syzygy, SpoiltFilesAreLeftOutWithWhatDependsOnThem) {
  SpoiltFolder folder;
  for (const char *table : {"KQvK", "KRvK", "KBvK", "KQvKR", "KRvKB", "KPvK", "KQvKP"}) {
    folder.Copy(std::string(table) + ".rtbw");
    folder.Copy(std::string(table) + ".rtbz");
  }
  // Cut short where the library would take it for whole (16 past a multiple of
  // 64), and read its blocks past the end.
  folder.Truncate("KRvK.rtbw", fs::file_size(TablesFolder + "/KRvK.rtbw") - 64);
  folder.Truncate("KQvKR.rtbw", 1040);   // the library's own probe crashes on this one
  folder.Poke("KQvKP.rtbz", 1, 0x55);                                           // damaged header
  folder.Copy("KNvK.rtbw", "KNvKX.rtbw");                                       // no such pieces
  folder.Copy("KBvK.rtbw", "KvKB.rtbw");                                        // sides the wrong way round
  folder.Write("KNNvK.rtbw", "");                                               // empty
  folder.Write("notes.txt", "not a table, passed over");
  EXPECT_EQ(SetUpSyzygy(folder.Dir().c_str()), 11);
  EXPECT_EQ(nSyzygyPieces, 4);
  const std::string message = szSyzygyMessage;
  EXPECT_EQ(message.find("Syzygy tablebases: 11 files, up to 4 pieces; left out: "), 0u) << message;
  for (const char *said : {"KNNvK.rtbw (short or damaged)", "KNvKX.rtbw (not a table name)",
                           "KQvKP.rtbz (no table header)", "KQvKR.rtbw (short or damaged)"})
    EXPECT_NE(message.find(said), std::string::npos) << said << " in " << message;
  EXPECT_NE(message.find(" and 2 more"), std::string::npos) << message;

  EXPECT_TRUE(Answers("8/8/8/8/8/2k5/8/KQ6 w - - 0 1"));      // KQvK is sound
  EXPECT_TRUE(Answers("8/8/8/8/8/2k5/8/KB6 b - - 0 1"));      // so is KBvK
  EXPECT_FALSE(Answers("8/8/8/8/8/2k5/8/KR6 w - - 0 1"));     // KRvK is short
  EXPECT_FALSE(Answers("8/8/8/8/8/2k5/8/KR5b w - - 0 1"));    // KRvKB can take into KRvK
  EXPECT_FALSE(Answers("8/8/8/8/8/2k5/8/KQ2r3 w - - 0 1"));   // KQvKR is short
  EXPECT_FALSE(Answers("8/8/8/8/8/1pk5/8/KQ6 w - - 0 1"));    // KQvKP's distances are damaged
  EXPECT_FALSE(Answers("8/8/8/8/2k5/8/1P6/K7 w - - 0 1"));    // KPvK promotes into KRvK
  EXPECT_FALSE(Answers("8/8/8/8/2k5/8/8/KN6 w - - 0 1"));     // no KNvK: only its misnamed copy
}

TEST_F(Syzygy, AnEarlierFolderTakesANamePrecedence) {
  SpoiltFolder first, second;
  first.Copy("KBvK.rtbw");
  first.Copy("KBvK.rtbz");
  first.Copy("KQvK.rtbw");
  first.Truncate("KQvK.rtbw", 80);
  second.Copy("KQvK.rtbw");
  second.Copy("KQvK.rtbz");
  const std::string path = first.Dir() + std::string(1, cFolderListSeparator) + second.Dir();
  SetUpSyzygy(path.c_str());
  EXPECT_NE(std::string(szSyzygyMessage).find("KQvK.rtbw (short or damaged)"), std::string::npos);
  // The library would open the first folder's copy.
  EXPECT_FALSE(Answers("8/8/8/8/8/2k5/8/KQ6 w - - 0 1"));
}

}  // namespace
