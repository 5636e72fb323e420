// Start-up seen from outside through POSIX means: a hash table that cannot
// be had under a resource limit, bench run through a shell, and the installed
// data folder and state folder of an engine started anywhere.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

#include "shell_fixture.h"

using shelltest::LinesUntil;

namespace {

TEST(Startup, AHashTableThatCannotBeHadEndsTheEngineWithStatusZero) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves far more address space than the limit allows";
#endif
  struct rlimit saved;
  getrlimit(RLIMIT_AS, &saved);
  struct rlimit limited = saved;
  limited.rlim_cur = 1024ul * 1024 * 1024;  // 1 GiB: a 2 GiB table cannot fit
  setrlimit(RLIMIT_AS, &limited);
  EngineProcess engine("", "hashsize=2048\n");  // the child inherits the limit
  setrlimit(RLIMIT_AS, &saved);
  std::string line = engine.WaitFor("Unable to allocate", 10000);
  EXPECT_EQ(line, "Unable to allocate hash table...exiting");
  EXPECT_EQ(engine.Wait(10000), 0);
}

// A hash size the system cannot give is refused with a clear reply, in
// either protocol, and the table in use stays.
TEST(Startup, AHashSizeThatCannotBeHadIsRefusedAndTheOldTableKept) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves far more address space than the limit allows";
#endif
  struct Case {
    bool uci;
    const char *set;
    const char *reply;
  } cases[] = {
      {true, "setoption name Hash value 65536",
       "info string Hash of 65536 MB cannot be allocated: the system refused the memory; keeping 16 MB"},
      // memory is the total of all tables: 65536 MB leave the table 32768 MB beside the caches.
      {false, "memory 65536",
       "Error (Hash of 32768 MB cannot be allocated: the system refused the memory; keeping 16 MB): memory"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.set);
    struct rlimit saved;
    getrlimit(RLIMIT_AS, &saved);
    struct rlimit limited = saved;
    limited.rlim_cur = 1024ul * 1024 * 1024;  // 1 GiB: 64 GiB cannot fit, 16 MiB can
    setrlimit(RLIMIT_AS, &limited);
    EngineProcess engine("", "hashsize=16\n");  // the child inherits the limit
    setrlimit(RLIMIT_AS, &saved);
    engine.Send(c.uci ? "uci" : "xboard");
    if (!c.uci) engine.Send("protover 2");
    engine.Send(c.set);
    EXPECT_EQ(engine.WaitFor("cannot be allocated", 10000), c.reply);
    // The old table plays on.
    engine.Send(c.uci ? "position startpos" : "force");
    engine.Send(c.uci ? "go depth 5" : "sd 5");
    if (!c.uci) engine.Send("go");
    EXPECT_NE(engine.WaitForPrefix(c.uci ? "bestmove " : "move ", 30000), "");
    engine.Send("quit");
    EXPECT_EQ(engine.Wait(10000), 0);
  }
}

// A FIFO named as a book, which an open would wait on for a writer, is
// refused at once as no file: as BookFile, and in the place of the own main
// book beside its tables. The engine stays in step and searches instead.
TEST(Startup, AFifoNamedAsABookIsRefusedWithoutWaiting) {
  std::string work = MakeTempDir();
  CopyRuntimeFiles(work);
  std::filesystem::remove(work + "/mainbook.bin");
  ASSERT_EQ(mkfifo((work + "/mainbook.bin").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((work + "/pipe.bin").c_str(), 0600), 0);
  {
    EngineProcess engine(work, "hashsize=1\n");
    engine.Send("uci");
    EXPECT_NE(engine.WaitFor("uciok", 10000), "");
    engine.Send("setoption name BookFile value pipe.bin");
    engine.Send("isready");
    std::vector<std::string> lines = LinesUntil(engine, "readyok");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "info string Polyglot book pipe.bin is not a file; no Polyglot book in use");
    engine.Send("position startpos");
    engine.Send("go wtime 10000 btime 10000");
    EXPECT_NE(engine.WaitForPrefix("info depth 3 ", 30000), "");
    EXPECT_NE(engine.WaitForPrefix("bestmove ", 30000), "");
    engine.Send("quit");
    EXPECT_EQ(engine.Wait(10000), 0);
  }
  std::filesystem::remove_all(work);
}

TEST(Startup, BenchRunsWithoutTheProtocolAndChecksItsDepth) {
  struct Case {
    const char *args;
    int status;
  } cases[] = {{"bench 1", 0}, {"bench 0", 1}, {"bench deep", 1}};
  for (const Case &c : cases) {
    std::string command = std::string(TOLVANE_BINARY) + " " + c.args + " </dev/null 2>&1";
    FILE *pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[512];
    while (fgets(buf, sizeof buf, pipe)) out += buf;
    int status = pclose(pipe);
    EXPECT_EQ(WEXITSTATUS(status), c.status) << c.args << "\n" << out;
    EXPECT_EQ(out.find("feature"), std::string::npos) << c.args;
  }
}

// Plays White's first move with a long fixed time: the book answers at once.
void ExpectBookMoveAtOnce(EngineProcess &engine) {
  EXPECT_NE(engine.WaitFor("feature done=0", 10000), "");
  for (const char *line : {"xboard", "new", "computer", "st 60", "go"}) engine.Send(line);
  // Far less than the minute a search would take, even on a loaded machine.
  std::string move = engine.WaitForPrefix("move ", 10000);
  EXPECT_NE(move, "");
  std::string chat;
  EXPECT_TRUE(engine.ReadLine(chat, 10000));
  EXPECT_EQ(chat, "tellics kibitz book move:" + move);
  engine.Send("quit");
  EXPECT_EQ(engine.Wait(10000), 0);
}

TEST(Startup, FilesMissingFromTheWorkingDirectoryComeFromTheInstalledFolder) {
  std::string data = MakeTempDir();
  CopyRuntimeFiles(data);
  std::ofstream(data + "/Tolvane.ini", std::ios::trunc) << "logfile=1\nhashsize=1\n";
  // A working directory without a Tolvane.ini is not the engine's own (an
  // interface's folder): the log goes to the state folder, and nothing is made there.
  struct Case {
    const char *what;
    const char *ownIni;        // the working directory's Tolvane.ini ("" none)
    const char *firstLogLine;
    std::string configuration;
    bool inStateFolder;
  } cases[] = {
      {"empty working directory", "", "log=1, kibitz=0, resign=0, hashsize=1,", data + "/Tolvane.ini", true},
      {"own Tolvane.ini, no books", "logfile=1\nhashsize=2\nresign=600\n",
       "log=1, kibitz=0, resign=600, hashsize=2,", "Tolvane.ini", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string work = MakeTempDir(), state = MakeTempDir();
    {
      EngineProcess engine(work, c.ownIni, {"TOLVANE_DATA_DIR=" + data, "XDG_STATE_HOME=" + state});
      ExpectBookMoveAtOnce(engine);
    }
    std::string log = ReadLogs(c.inStateFolder ? state + "/tolvane" : work);
    EXPECT_EQ(log.rfind(c.firstLogLine, 0), 0u) << log.substr(0, 300);
    EXPECT_NE(log.find("\nconfiguration: " + c.configuration + ", installed data folder: " + data + "\n"),
              std::string::npos) << log.substr(0, 300);
    if (c.inStateFolder) {
      EXPECT_NE(log.find(".log (the working directory holds no Tolvane.ini)\n"), std::string::npos)
          << log.substr(0, 300);
      EXPECT_TRUE(std::filesystem::is_empty(work));
    }
    std::filesystem::remove_all(work);
    std::filesystem::remove_all(state);
  }
  std::filesystem::remove_all(data);
}

TEST(Startup, WhereLogsCannotBeWrittenTheLogGoesToTheStateFolder) {
  enum Obstacle { READ_ONLY_FOLDER, FILE_NAMED_LOGS, NO_STATE_FOLDER };
  for (Obstacle obstacle : {READ_ONLY_FOLDER, FILE_NAMED_LOGS, NO_STATE_FOLDER}) {
    SCOPED_TRACE(obstacle);
    std::string work = MakeTempDir(), state = MakeTempDir();
    std::ofstream(work + "/Tolvane.ini") << "logfile=1\nhashsize=1\n";
    if (obstacle == READ_ONLY_FOLDER) {
      chmod(work.c_str(), 0555);
      if (std::ofstream(work + "/probe")) {  // root writes anyway
        std::filesystem::remove(work + "/probe");
        chmod(work.c_str(), 0755);
        std::filesystem::remove_all(work);
        std::filesystem::remove_all(state);
        continue;
      }
    } else {
      std::ofstream(work + "/logs") << "not a folder\n";
    }
    std::vector<std::string> env = {"XDG_STATE_HOME=" + state};
    if (obstacle == NO_STATE_FOLDER) env = {"XDG_STATE_HOME=", "HOME="};
    {
      EngineProcess engine(work, "", env);
      std::vector<std::string> lines = LinesUntil(engine, "feature done=0");
      ASSERT_GE(lines.size(), 4u);
      if (obstacle == NO_STATE_FOLDER) {
        // Said before the banner, as a missing Tolvane.ini is.
        EXPECT_EQ(lines[0], "No log: logs/ in the working directory cannot be written, and no usable "
                            "$XDG_STATE_HOME or $HOME names a state folder");
        EXPECT_EQ(lines[3], "# Tolvane 0.85n-64 - (12/12/12) #");
      } else {
        EXPECT_EQ(lines[2], "# Tolvane 0.85n-64 - (12/12/12) #");
      }
      engine.Send("new");
      engine.Send("quit");
      EXPECT_EQ(engine.Wait(10000), 0);
    }
    std::string log = ReadLogs(state + "/tolvane");
    if (obstacle == NO_STATE_FOLDER) {
      EXPECT_EQ(log, "");
    } else {
      EXPECT_EQ(log.rfind("log=1, kibitz=0, resign=0, hashsize=1,", 0), 0u) << log.substr(0, 300);
      std::string second = log.substr(log.find('\n') + 1, log.find('\n', log.find('\n') + 1) - log.find('\n'));
      EXPECT_EQ(second.rfind("log file: " + state + "/tolvane/logs/Tolvane-", 0), 0u) << second;
      EXPECT_NE(second.find(".log (logs/ in the working directory cannot be written)\n"), std::string::npos) << second;
      EXPECT_NE(log.find("> Received new\n"), std::string::npos);
    }
    chmod(work.c_str(), 0755);
    std::filesystem::remove_all(work);
    std::filesystem::remove_all(state);
  }
}

}  // namespace
