// Start-up and shutdown seen from outside: the banner, the configuration's
// effects, the log and chat lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "shell_fixture.h"

using shelltest::Contains;
using shelltest::Engine;
using shelltest::LinesUntil;

namespace {

// The process is started without any configuration text, unlike the other tests here, so the
// notice has to lead the output and the banner follow it.
TEST(Startup, WithoutIniTheBannerStillComesAfterTheNotice) {
  EngineProcess engine;
  std::vector<std::string> lines = LinesUntil(engine, "feature done=0");
  // Rows up to index 7 are read below; a shorter reply must end the test here instead of indexing
  // past the vector.
  ASSERT_GE(lines.size(), 9u);
  EXPECT_EQ(lines[0], "Tolvane.ini initialization file not found!");
  EXPECT_EQ(lines[2], "#--------------------------------#");
  EXPECT_EQ(lines[3], "# Tolvane 0.85n-64 - (12/12/12) #");
  // The remaining banner rows are held to their width only, so their wording may change as long as
  // the box stays 34 characters wide.
  for (size_t i = 4; i <= 7; i++) EXPECT_EQ(lines[i].size(), 34u) << lines[i];
  engine.Send("quit");
  EXPECT_EQ(engine.Wait(10000), 0);
}

TEST(Startup, LogHoldsTheConfigurationTheDialogueAndRefusedValues) {
  Engine engine("LogFile=1\nhashsize=5000000\nresign=700\negtbfolder=/no/such folder\negtbcompressiontype=9\n");
  engine.Send("new");
  engine.Send("");
  engine.Send("   ");
  engine.Send("e2e4");
  engine.Send("quit");
  // The log is read only once the process has ended, when nothing more can be added to it.
  EXPECT_EQ(engine.Process().Wait(10000), 0);
  std::string log = ReadLogs(engine.Process().WorkDir());
  // rfind with position 0 matches at the very start only, so this must be the log's first line. It
  // shows the values in force: 128 in place of the refused 5000000, and 4 in place of the refused
  // 9.
  EXPECT_EQ(log.rfind("log=1, kibitz=0, resign=700, hashsize=128, egtbcomp=4, egtbfolder=/no/such folder\n", 0), 0u)
      << log.substr(0, 200);
  EXPECT_NE(log.find("hashsize=5000000 refused"), std::string::npos);
  EXPECT_NE(log.find("\negtbcompressiontype=9 refused (the tablebase library knows schemes 0 to 4), keeping 4\n"),
            std::string::npos);
  // Each text is sought on its own, so the order between them is not checked, but the lines inside
  // one text must be adjacent.
  for (const char *text : {"> Received new\nHandling Command new\n", "< Finished new\n",
                           "> Received e2e4\nHandling Command e2e4\nIn move handling with e2e4\n",
                           "< move accepted: e2e4, nFifty=0\n", "> Received quit\n"})
    EXPECT_NE(log.find(text), std::string::npos) << text;
  // Empty and blank lines are not commands and are not logged.
  EXPECT_EQ(log.find("> Received \n"), std::string::npos);
  EXPECT_EQ(log.find("> Received    "), std::string::npos);
}

// Refused strength settings are logged with what is used instead.
TEST(Startup, RefusedStrengthSettingsAreLogged) {
  // The valid elo=1300 comes first to show that a refused rating falls back to 1950, not to the
  // rating accepted before it.
  Engine engine("LogFile=1\nhashsize=1\nlimitstrength=on\nelo=1300\nelo=5000\n");
  engine.Send("quit");
  EXPECT_EQ(engine.Process().Wait(10000), 0);
  std::string log = ReadLogs(engine.Process().WorkDir());
  for (const char *text : {"\nlimitstrength=0, elo=1950\n", "\nlimitstrength=on is neither 0 nor 1: 0 is used\n",
                           "\nelo=5000 is no number from 800 to 1950: 1950 is used\n"})
    EXPECT_NE(log.find(text), std::string::npos) << text << log.substr(0, 400);
}

// The refusal names the size kept at that line, not what a later line set.
TEST(Startup, ARefusedHashSizeNamesTheSizeThenInForce) {
  // Three sizes tell the cases apart: the refusal must say 64, whereas a message put together
  // after the whole file was read would say 16.
  Engine engine("LogFile=1\nhashsize=64\nhashsize=5000000\nhashsize=16\n");
  engine.Send("quit");
  EXPECT_EQ(engine.Process().Wait(10000), 0);
  std::string log = ReadLogs(engine.Process().WorkDir());
  EXPECT_NE(log.find("hashsize=5000000 refused (the table must come out between 1 and 1048576 MB), "
                     "keeping 64 MB\n"),
            std::string::npos)
      << log.substr(0, 300);
}

TEST(Startup, KibitzSendsTheGreetingAndTheGoodbye) {
  Engine engine("hashsize=1\nkibitz=1\n");
  // The whole reply is compared, so a missing or an additional line fails as well.
  EXPECT_EQ(engine.Ask("new"),
            std::vector<std::string>{"tellics kibitz Hello, this is Tolvane, a fledgling chess engine "
                                     "that plays around 2300 ELO. Thanks for playing!"});
  EXPECT_EQ(engine.Ask("result 1-0 {White mates}"), std::vector<std::string>{"tellics kibitz Good Game!"});
}

}  // namespace
