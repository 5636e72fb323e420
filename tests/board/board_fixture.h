// Shared set-up for the board tests: attack tables once per suite, FEN helpers,
// and a plain reference generator that puts every pseudo-legal move on the board.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "board/board.h"

class BoardTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitAttackTables(); }
};

// Reads fen into pos; fails the test (and returns false) when it is refused.
inline bool LoadFen(const char *fen, Position &pos) {
  int moveNumber = 0;
  bool ok = ReadFen(fen, pos, &moveNumber) == 0;
  EXPECT_TRUE(ok) << fen;
  return ok;
}

inline std::vector<std::string> MoveTexts(const Move *list, int count) {
  std::vector<std::string> texts;
  char buf[16];
  for (int i = 0; i < count; ++i) texts.push_back(MoveText(buf, list[i], 0));
  return texts;
}

// The straightforward generator: every pseudo-legal move in the fixed order,
// then each put on the board and tested for legality and check. Slow but plain;
// the fast generator must produce exactly the same list. list holds 1024 moves.
int ReferenceGenerate(Position &pos, Move *list, int capturesOnly);

// The positions and published leaf counts of tests/board/perft.txt.
struct PerftCase {
  std::string fen;
  std::vector<std::pair<int, uint64_t>> counts;  // depth, leaves
};

inline std::vector<PerftCase> LoadPerftCases() {
  std::string path = __FILE__;
  path = path.substr(0, path.find_last_of('/') + 1) + "perft.txt";
  std::ifstream in(path);
  std::vector<PerftCase> cases;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::stringstream parts(line);
    PerftCase c;
    std::getline(parts, c.fen, ';');
    std::string item;
    while (std::getline(parts, item, ';')) {
      int depth = 0;
      unsigned long long leaves = 0;
      if (sscanf(item.c_str(), "D%d %llu", &depth, &leaves) == 2) c.counts.push_back({depth, leaves});
    }
    cases.push_back(c);
  }
  return cases;
}

