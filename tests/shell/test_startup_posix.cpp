// Start-up seen from outside through POSIX means: a hash table that cannot
// be had under a resource limit, and bench run through a shell.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>

#include "shell_fixture.h"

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

}  // namespace
