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
    uint32_t entries;
  } cases[] = {
      {"hashsize=128\n", 8388608},
      {"hashsize=100\n", 4194304},
      {"hashsize=96\n", 4194304},
      {"hashsize=65\n", 2097152},
      {"hashsize=3\n", 65536},
      {"hashsize=1\n", 65536},
      {"hashsize=2048\n", 134217728},
      // 0, or 4096 MB and more, leave no usable table: the line is ignored.
      {"hashsize=0\n", DEFAULT_ENTRIES},
      {"hashsize=5000\n", DEFAULT_ENTRIES},
      {"hashsize=4096\n", DEFAULT_ENTRIES},
      {"hashsize=-16\n", DEFAULT_ENTRIES},
      {"hashsize=lots\n", DEFAULT_ENTRIES},
      {"hashsize=99999999999999999999\n", DEFAULT_ENTRIES},
      {"hashsize=64\nhashsize=5000\n", 4194304},
      {"hashsize=64\nHASHSIZE=16\n", 1048576},
  };
  for (const Case &c : cases) {
    ReadIni(c.ini);
    EXPECT_EQ(nHashEntries, c.entries) << c.ini;
  }
}

TEST(Configuration, FolderEndsAtTheFirstBlankAndNeverHoldsTheLineEnd) {
  struct Case {
    const char *ini;
    const char *folder;
  } cases[] = {
      {"egtbfolder=C:\\tb files\\gtb\n", "C:\\tb"},
      {"egtbfolder=/usr/share/gaviotatb/gtb4\n", "/usr/share/gaviotatb/gtb4"},
      {"egtbfolder=/tb/gtb4\r\n", "/tb/gtb4"},
      {"egtbfolder=/last/line", "/last/line"},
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
