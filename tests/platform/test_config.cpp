// The configuration reader, called directly on files of our own.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/config.h"
#include "support/engine_process.h"

namespace {

constexpr uint32_t DEFAULT_ENTRIES = 8388608;

// Writes text as an ini file in a fresh folder and reads it.
void ReadIni(const std::string &text) {
  std::string dir = MakeTempDir();
  std::string path = dir + "/Tolvane.ini";
  std::ofstream(path, std::ios::binary) << text;
  ReadConfiguration(path.c_str());
  std::filesystem::remove_all(dir);
}

TEST(Configuration, MissingFileKeepsTheDefaults) {
  nLog = nKibitz = 1;
  nResign = 900;
  nHashEntries = 1;
  std::string dir = MakeTempDir();
  ReadConfiguration((dir + "/Tolvane.ini").c_str());
  std::filesystem::remove_all(dir);
  EXPECT_EQ(nLog, 0);
  EXPECT_EQ(nKibitz, 0);
  EXPECT_EQ(nResign, 0);
  EXPECT_EQ(nHashEntries, DEFAULT_ENTRIES);
  EXPECT_EQ(nEgtbCompression, 4);
  EXPECT_STREQ(szEgtbFolder, "");
}

TEST(Configuration, FlagsIgnoreKeyCaseAndLaterLinesWin) {
  struct Case {
    const char *ini;
    int log, kibitz, resign, compression;
  } cases[] = {
      {"LOGFILE=1\n", 1, 0, 0, 4},
      {"logfile=yes\n", 0, 0, 0, 4},
      {"logfile=1\nlogfile=0\n", 0, 0, 0, 4},
      {"Kibitz=1\nresign=600\nEgtbCompressionType=2\n", 0, 1, 600, 2},
      {"resign=\nkibitz=true\n", 0, 0, 0, 4},
      {"resign=600\nresign=99999999999999\n", 0, 0, 2147483647, 4},
      {"# comment\nlogfile =1\n\n", 0, 0, 0, 4},
      // A scheme the tablebase library does not know is refused; the one in force stays.
      {"egtbcompressiontype=9\n", 0, 0, 0, 4},
      {"egtbcompressiontype=0\negtbcompressiontype=-1\n", 0, 0, 0, 0},
      {"egtbcompressiontype=99999999999999999999\n", 0, 0, 0, 4},
  };
  for (const Case &c : cases) {
    ReadIni(c.ini);
    EXPECT_EQ(nLog, c.log) << c.ini;
    EXPECT_EQ(nKibitz, c.kibitz) << c.ini;
    EXPECT_EQ(nResign, c.resign) << c.ini;
    EXPECT_EQ(nEgtbCompression, c.compression) << c.ini;
  }
}

TEST(Configuration, HashSizeRoundsToAPowerOfTwoAndRefusesWhatCannotBeHad) {
  struct Case {
    const char *ini;
    uint64_t entries;
  } cases[] = {
      {"hashsize=128\n", 8388608},
      {"hashsize=100\n", 4194304},
      {"hashsize=96\n", 4194304},
      {"hashsize=65\n", 2097152},
      {"hashsize=3\n", 65536},
      {"hashsize=1\n", 65536},
      {"hashsize=2048\n", 134217728},
      // 0, or more than 1048576 MB (a terabyte), leave no usable table: the line is ignored.
      {"hashsize=0\n", DEFAULT_ENTRIES},
      {"hashsize=5000000\n", DEFAULT_ENTRIES},
      {"hashsize=4096\n", 4096ull * 65536},
      {"hashsize=65536\n", 65536ull * 65536},
      {"hashsize=2097152\n", DEFAULT_ENTRIES},
      {"hashsize=-16\n", DEFAULT_ENTRIES},
      {"hashsize=lots\n", DEFAULT_ENTRIES},
      {"hashsize=99999999999999999999\n", DEFAULT_ENTRIES},
      {"hashsize=64\nhashsize=5000000\n", 4194304},
      {"hashsize=64\nHASHSIZE=16\n", 1048576},
  };
  for (const Case &c : cases) {
    ReadIni(c.ini);
    EXPECT_EQ(nHashEntries, c.entries) << c.ini;
  }
}

// The move overhead is kept within 0 to 5000 ms; a line without a number keeps the default.
TEST(Configuration, MoveOverheadIsBroughtIntoItsRange) {
  struct Case {
    const char *ini;
    int overhead;
  } cases[] = {
      {"", 50},
      {"moveoverhead=120\n", 120},
      {"MoveOverhead=0\r\n", 0},
      {"moveoverhead=-30\n", 0},
      {"moveoverhead=99999999999999999999\n", 5000},
      {"moveoverhead=lots\n", 50},
      {"moveoverhead=200\nmoveoverhead=\n", 200},
  };
  for (const Case &c : cases) {
    nMoveOverhead = 777;
    ReadIni(c.ini);
    EXPECT_EQ(nMoveOverhead, c.overhead) << c.ini;
  }
  nMoveOverhead = DEFAULT_MOVE_OVERHEAD_MS;
}

TEST(Configuration, MultiPvIsBroughtIntoItsRange) {
  struct Case {
    const char *ini;
    int lines;
  } cases[] = {
      {"", 1},
      {"multipv=3\n", 3},
      {"MultiPV=256\r\n", 256},
      {"multipv=0\n", 1},
      {"multipv=999\n", 256},
      {"multipv=many\n", 1},
  };
  for (const Case &c : cases) {
    nMultiPv = 77;
    ReadIni(c.ini);
    EXPECT_EQ(nMultiPv, c.lines) << c.ini;
  }
  nMultiPv = 1;
}

// limitstrength= takes 0 or 1 only; elo= is brought into the levels' range,
// and a line without a number keeps the rating in force.
TEST(Configuration, StrengthLevelKeys) {
  struct Case {
    const char *ini;
    int limit, elo;
  } cases[] = {
      {"", 0, LEVEL_ELO_MAX},
      {"limitstrength=1\nelo=1200\n", 1, 1200},
      {"LimitStrength=1\r\nELO=800\r\n", 1, 800},
      {"limitstrength=1 \n", 1, LEVEL_ELO_MAX},
      {"limitstrength=yes\n", 0, LEVEL_ELO_MAX},
      {"limitstrength=10\n", 0, LEVEL_ELO_MAX},
      {"limitstrength=1\nlimitstrength=2\n", 1, LEVEL_ELO_MAX},
      {"limitstrength=1\nlimitstrength=0\n", 0, LEVEL_ELO_MAX},
      {"elo=100\n", 0, LEVEL_ELO_MIN},
      {"elo=99999999999999999999\n", 0, LEVEL_ELO_MAX},
      {"elo=1400\nelo=strong\n", 0, 1400},
      {"elo=\n", 0, LEVEL_ELO_MAX},
  };
  for (const Case &c : cases) {
    nLimitStrength = 7;
    nLevelElo = 7;
    ReadIni(c.ini);
    EXPECT_EQ(nLimitStrength, c.limit) << c.ini;
    EXPECT_EQ(nLevelElo, c.elo) << c.ini;
  }
  nLimitStrength = 0;
  nLevelElo = LEVEL_ELO_MAX;
}

TEST(Configuration, FolderTakesTheRestOfTheLineQuotedOrNotButNeverTheLineEnd) {
  struct Case {
    const char *ini;
    const char *folder;
  } cases[] = {
      {"egtbfolder=C:\\tb files\\gtb\n", "C:\\tb files\\gtb"},
      {"egtbfolder=\"C:\\Program Files\\Tolvane\\gtb\"\r\n", "C:\\Program Files\\Tolvane\\gtb"},
      {"egtbfolder= \"C:\\a b\" ; D:\\c d ;;\"E:\\e\"  \n", "C:\\a b;D:\\c d;E:\\e"},
      {"egtbfolder=/usr/share/gaviotatb/gtb4\n", "/usr/share/gaviotatb/gtb4"},
      {"egtbfolder=/tb/gtb4\r\n", "/tb/gtb4"},
      {"egtbfolder=/last/line", "/last/line"},
      {"egtbfolder=\"\"\n", ""},
      {"egtbfolder=/a\negtbfolder=/b\n", "/b"},
  };
  for (const Case &c : cases) {
    ReadIni(c.ini);
    EXPECT_STREQ(szEgtbFolder, c.folder) << c.ini;
  }
}

TEST(Configuration, LongLinesAreReadInPiecesWithoutOverflow) {
  // The folder keeps what fits in the first 255-character piece; the rest of
  // the line is a piece of its own, here one that names another key.
  std::string folder(600, 'f');
  ReadIni("egtbfolder=/" + folder + "\n");
  EXPECT_EQ(strlen(szEgtbFolder), 255u - 11u);
  EXPECT_EQ(szEgtbFolder[0], '/');

  ReadIni(std::string(255, 'x') + "kibitz=1\n");
  EXPECT_EQ(nKibitz, 1);

  // A zero byte at the start of a line ends the file.
  ReadIni(std::string("resign=700\n") + '\0' + "\nkibitz=1\n");
  EXPECT_EQ(nResign, 700);
  EXPECT_EQ(nKibitz, 0);
}

}  // namespace
