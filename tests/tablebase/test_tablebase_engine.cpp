// The tablebase self-test as the engine runs it at start-up, seen from outside.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/engine_process.h"

namespace {

// Only the folder and the log switch vary; compression type 4 stays fixed, so a miss in these
// tests comes from the files and not from the scheme.
std::string Ini(const std::string &folder, int log) {
  return "logfile=" + std::to_string(log) + "\nhashsize=16\negtbcompressiontype=4\negtbfolder=" + folder + "\n";
}

// Runs the engine until quit; returns everything it wrote, stderr included.
std::vector<std::string> RunUntilQuit(EngineProcess &engine) {
  // Both commands go out before anything is read; the loop then collects lines until ReadLine
  // yields no more, and only then is the exit status checked.
  engine.Send("xboard");
  engine.Send("quit");
  std::vector<std::string> lines;
  std::string line;
  while (engine.ReadLine(line, 10000)) lines.push_back(line);
  EXPECT_EQ(engine.Wait(10000), 0);
  return lines;
}

TEST(TablebaseEngine, SelfTestLinesInTheLog) {
  EngineProcess engine("", Ini("/usr/share/gaviotatb/gtb4", 1));
  RunUntilQuit(engine);
  // Read only after the engine has quit, so the self-test's lines are all written.
  std::string log = ReadLogs(engine.WorkDir());
  // One unbroken string, so order and blank lines count too. Only the 3-man sample is answered:
  // the folder holds no larger tables.
  const char *expected =
      "\n3-man test -- 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\n"
      "Gaviota Tablebases found, sample position shows White mates, plies=43\n"
      "\n"
      "4-man test -- 8/8/8/p7/1k6/8/4P3/4K3 b - - 0 1\n"
      "Tablebase info not available\n"
      "\n"
      "5-man test -- 8/3p4/3k4/8/8/8/2P1P3/4K3 b - - 0 1\n"
      "Tablebase info not available\n"
      "\n";
  EXPECT_NE(log.find(expected), std::string::npos) << log;
}

TEST(TablebaseEngine, MissingFolderLogsThreeMissesAndPrintsNothing) {
  EngineProcess missing("", Ini("/nonexistent/gtb", 1));
  std::vector<std::string> withoutFiles = RunUntilQuit(missing);
  std::string log = ReadLogs(missing.WorkDir());
  size_t misses = 0;
  // Resuming at at + 1 counts each miss once; three means one per sample position.
  for (size_t at = log.find("Tablebase info not available\n"); at != std::string::npos;
       at = log.find("Tablebase info not available\n", at + 1))
    misses++;
  EXPECT_EQ(misses, 3u) << log;

  // The engine's own output is the same with and without tablebase files.
  EngineProcess found("", Ini("/usr/share/gaviotatb/gtb4", 0));
  EXPECT_EQ(RunUntilQuit(found), withoutFiles);
  for (const std::string &line : withoutFiles) {
    // Without its first letter the word matches both "Tablebase" and "tablebase".
    EXPECT_EQ(line.find("ablebase"), std::string::npos) << line;
    EXPECT_EQ(line.find("FATAL"), std::string::npos) << line;
  }
}

}  // namespace
