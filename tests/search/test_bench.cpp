// The bench's node count is the search's fingerprint: any change to move
// generation, ordering, pruning or evaluation moves it. A change that alters
// it must mean to, and then updates the number here with its reason.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int BENCH_DEPTH = 7;
constexpr unsigned long long BENCH_NODES = 383483;

TEST(Bench, NodeCountIsTheSearchFingerprint) {
  std::string command = std::string(TOLVANE_BINARY) + " bench " + std::to_string(BENCH_DEPTH);
  FILE *pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[256];
  unsigned long long total = 0;
  bool found = false;
  while (fgets(line, sizeof line, pipe)) {
    if (sscanf(line, "Total nodes: %llu", &total) == 1) found = true;
  }
  EXPECT_EQ(pclose(pipe), 0);
  ASSERT_TRUE(found) << "no \"Total nodes:\" line from " << command;
  EXPECT_EQ(total, BENCH_NODES);
}

}  // namespace
