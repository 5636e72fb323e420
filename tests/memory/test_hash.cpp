// Transposition table: probe and store rules, mate-score conversion, the
// always-replace slot, statistics counting, and the tables' life cycle.
#include <gtest/gtest.h>

#include <dirent.h>

#include <climits>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "eval/eval.h"
#include "memory/hash.h"
#include "search/search.h"
#include "shell/shell.h"
#include "support/engine_process.h"

namespace {

constexpr uint32_t ENTRIES = 1024;
constexpr uint64_t SIG = 0x123456789abcdef0ULL;
constexpr uint64_t SAME_SLOT = SIG + ENTRIES * 7;   // another position, same slot

class HashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedEntries_ = nHashEntries;
    savedLog_ = nLog;
    nLog = 0;
    nHashEntries = ENTRIES;
    ASSERT_TRUE(AllocateHashTables());
  }
  void TearDown() override {
    nLog = 0;
    FreeHashTables();
    nHashEntries = savedEntries_;
    nLog = savedLog_;
  }

  // Probe while thinking at the given ply and depth; returns the outcome.
  int Probe(uint64_t sig, int depth, int ply, int alpha, int beta, int mode = ENGINE_THINKING) {
    score_ = -99999;
    entry_ = HashEntry{};
    return ProbeHash(sig, depth, ply, alpha, beta, mode == ENGINE_PONDERING, &score_, &entry_);
  }

  int score_ = 0;
  HashEntry entry_{};

 private:
  uint64_t savedEntries_ = 0;
  int savedLog_ = 0;
};

TEST_F(HashTest, MateScoresAreStoredRelativeToTheNode) {
  struct Row {
    int stored, written, read;   // stored at ply 3, read back at ply 5
  } rows[] = {
      {32000, 32003, 31998},
      {-32000, -32003, -31998},
      {SCORE_MATE_BOUND, SCORE_MATE_BOUND + 3, SCORE_MATE_BOUND - 2},
      {500, 500, 500},
  };
  for (const Row &row : rows) {
    StoreHash(SIG, 4, 3, row.stored, HASH_EXACT, 0, 12, 28);
    ASSERT_EQ(Probe(SIG, 4, 5, -SCORE_INFINITE, SCORE_INFINITE), HASH_CUTOFF) << row.stored;
    EXPECT_EQ(entry_.score, row.written);
    EXPECT_EQ(score_, row.read);
  }
  // Bounds keep their score as given, mate or not.
  StoreHash(SIG, 4, 3, 32000, HASH_LOWER, 0, HASH_NO_MOVE, 0);
  ASSERT_EQ(Probe(SIG, 4, 5, 0, 100), HASH_CUTOFF);
  EXPECT_EQ(entry_.score, 32000);
  EXPECT_EQ(score_, 100);
}

TEST_F(HashTest, CutOffRules) {
  struct Row {
    const char *what;
    int bound, stored, storedDepth;
    int depth, ply, mode, alpha, beta;
    int outcome, score;
  } rows[] = {
      {"exact inside the window", HASH_EXACT, 40, 5, 5, 2, ENGINE_THINKING, 0, 100, HASH_CUTOFF, 40},
      {"exact above beta", HASH_EXACT, 400, 5, 5, 2, ENGINE_THINKING, 0, 100, HASH_CUTOFF, 100},
      {"exact below alpha", HASH_EXACT, -400, 5, 5, 2, ENGINE_THINKING, 0, 100, HASH_CUTOFF, 0},
      {"ply 0", HASH_EXACT, 40, 5, 5, 0, ENGINE_THINKING, 0, 100, HASH_NO_CUTOFF, 0},
      {"ply 1", HASH_EXACT, 40, 5, 5, 1, ENGINE_THINKING, 0, 100, HASH_NO_CUTOFF, 0},
      {"ply 2 while pondering", HASH_EXACT, 40, 5, 5, 2, ENGINE_PONDERING, 0, 100, HASH_NO_CUTOFF, 0},
      {"ply 3 while pondering", HASH_EXACT, 40, 5, 5, 3, ENGINE_PONDERING, 0, 100, HASH_CUTOFF, 40},
      {"ply 2 while analysing", HASH_EXACT, 40, 5, 5, 2, ENGINE_ANALYZING, 0, 100, HASH_CUTOFF, 40},
      {"shallower entry", HASH_EXACT, 40, 4, 5, 2, ENGINE_THINKING, 0, 100, HASH_NO_CUTOFF, 0},
      {"deeper entry", HASH_EXACT, 40, 9, 5, 2, ENGINE_THINKING, 0, 100, HASH_CUTOFF, 40},
      {"upper bound at alpha", HASH_UPPER, 0, 5, 5, 2, ENGINE_THINKING, 0, 100, HASH_CUTOFF, 0},
      {"upper bound above alpha", HASH_UPPER, 10, 5, 5, 2, ENGINE_THINKING, 0, 100, HASH_NO_CUTOFF, 0},
      {"lower bound at beta", HASH_LOWER, 100, 5, 5, 2, ENGINE_THINKING, 0, 100, HASH_CUTOFF, 100},
      {"lower bound below beta", HASH_LOWER, 90, 5, 5, 2, ENGINE_THINKING, 0, 100, HASH_NO_CUTOFF, 0},
      {"lower bound above beta", HASH_LOWER, 900, 5, 5, 2, ENGINE_THINKING, 0, 100, HASH_CUTOFF, 100},
  };
  for (const Row &row : rows) {
    StoreHash(SIG, row.storedDepth, 0, row.stored, row.bound, MF_CAPTURE, 12, 28);
    EXPECT_EQ(Probe(SIG, row.depth, row.ply, row.alpha, row.beta, row.mode), row.outcome) << row.what;
    if (row.outcome == HASH_CUTOFF) {
      EXPECT_EQ(score_, row.score) << row.what;
    }
    // Whether or not it ends the node, a matching entry supplies its move.
    EXPECT_EQ(entry_.signature, SIG) << row.what;
    EXPECT_EQ(entry_.from, 12);
    EXPECT_EQ(entry_.to, 28);
    EXPECT_EQ(entry_.moveFlags, MF_CAPTURE);
  }
}

TEST_F(HashTest, EverySlotIsOverwrittenAndOtherPositionsMiss) {
  EXPECT_EQ(Probe(SIG, 1, 2, 0, 100), HASH_NO_ENTRY);

  StoreHash(SAME_SLOT, 20, 0, 77, HASH_EXACT, 0, 1, 2);
  EXPECT_EQ(Probe(SIG, 1, 2, 0, 100), HASH_NO_ENTRY);   // occupied by another position

  StoreHash(SIG, 1, 0, 33, HASH_UPPER, 0, HASH_NO_MOVE, 0);      // shallower, still replaces
  EXPECT_EQ(Probe(SAME_SLOT, 1, 2, 0, 100), HASH_NO_ENTRY);
  EXPECT_EQ(Probe(SIG, 1, 2, 40, 100), HASH_CUTOFF);
  EXPECT_EQ(score_, 40);
  EXPECT_EQ(entry_.from, HASH_NO_MOVE);

  // A depth below zero is kept as 0, never wrapped into a deep entry.
  StoreHash(SIG, -1, 0, 50, HASH_EXACT, 0, HASH_NO_MOVE, 0);
  EXPECT_EQ(Probe(SIG, 1, 2, 0, 100), HASH_NO_CUTOFF);

  ClearHashTables(0);
  EXPECT_EQ(Probe(SIG, 0, 2, 0, 100), HASH_NO_ENTRY);
}

// Two threads writing one slot at once can leave one's key word beside the
// other's data word: such a slot must read as absent, never as a record.
TEST_F(HashTest, TornSlotsReadAsAbsent) {
  SharedSlot &slot = HashTable[SIG & nHashMask];
  StoreHash(SAME_SLOT, 9, 0, -70, HASH_LOWER, 0, 5, 6);
  const uint64_t otherData = slot.data.load();
  StoreHash(SIG, 9, 0, 70, HASH_EXACT, MF_CAPTURE, 12, 28);
  ASSERT_EQ(Probe(SIG, 9, 2, 0, 100), HASH_CUTOFF);
  slot.data.store(otherData);   // SIG's key word, the other record's data
  EXPECT_EQ(Probe(SIG, 9, 2, 0, 100), HASH_NO_ENTRY);
  EXPECT_EQ(Probe(SAME_SLOT, 9, 2, 0, 100), HASH_NO_ENTRY);

  SharedSlot cache{};
  WriteCacheSlot(cache, SAME_SLOT, -5, nEvalGeneration);
  const uint64_t otherCacheData = cache.data.load();
  WriteCacheSlot(cache, SIG, 5, nEvalGeneration);
  EXPECT_EQ(LiveSig(cache), SIG);
  cache.data.store(otherCacheData);
  EXPECT_NE(LiveSig(cache), SIG);
  EXPECT_NE(LiveSig(cache), SAME_SLOT);
}

TEST_F(HashTest, CountersMoveOnlyWhileLogging) {
  auto snapshot = [] {
    return std::vector<int>{nHashSaves, nHashBails, nHashProbes, nHashHits, nHashReturns, nHashZeroes};
  };
  const std::vector<int> before = snapshot();
  StoreHash(SIG, 5, 0, 10, HASH_EXACT, 0, HASH_NO_MOVE, 0);
  Probe(SIG, 5, 2, 0, 100);
  Probe(SAME_SLOT, 5, 2, 0, 100);
  Probe(SIG + 1, 5, 2, 0, 100);
  EXPECT_EQ(snapshot(), before);

  nLog = 1;
  StoreHash(SIG, 5, 0, 10, HASH_EXACT, 0, HASH_NO_MOVE, 0);   // save
  Probe(SIG, 5, 2, 0, 100);                          // probe, hit, return
  Probe(SIG, 5, 0, 0, 100);                          // probe, hit
  Probe(SAME_SLOT, 5, 2, 0, 100);                    // probe: written slot, no zero
  Probe(SIG + 1, 5, 2, 0, 100);                      // probe: empty slot, zero
  nLog = 0;
  const std::vector<int> after = snapshot();
  const std::vector<int> expected = {before[0] + 1, before[1], before[2] + 4,
                                     before[3] + 2, before[4] + 1, before[5] + 1};
  EXPECT_EQ(after, expected);

  // A counter that has reached the top of its range stays there in a long run.
  const int probes = nHashProbes;
  nHashProbes = INT_MAX;
  nLog = 1;
  Probe(SIG, 5, 2, 0, 100);
  nLog = 0;
  EXPECT_EQ(nHashProbes, INT_MAX);
  nHashProbes = probes;
}

// The caches are filled through their own store paths and read as a probe sees them.
TEST_F(HashTest, ClearingSparesThePawnCacheUnlessAsked) {
  ASSERT_NE(EvalHashTable, nullptr);
  ASSERT_NE(PawnHashTable, nullptr);
  InitAttackTables();
  Position pos;
  SetStartPosition(pos);
  pos.sigPosition = SIG;
  const SharedSlot &evalSlot = EvalHashTable[SIG & (EVAL_HASH_SLOTS - 1)];
  const SharedSlot &pawnSlot = PawnHashTable[SIG & (PAWN_HASH_SLOTS - 1)];

  for (int round = 0; round < 2; ++round) {   // the second round writes into cleared tables
    StoreHash(SIG, 5, 0, 10, HASH_EXACT, 0, HASH_NO_MOVE, 0);
    Evaluate(pos, -SCORE_INFINITE, SCORE_INFINITE);
    EvaluatePawns(pos, SIG);
    ASSERT_EQ(LiveSig(evalSlot), SIG);
    ASSERT_EQ(LiveKey(pawnSlot), SIG);

    ClearHashTables(0);
    EXPECT_EQ(Probe(SIG, 5, 2, 0, 100), HASH_NO_ENTRY);
    EXPECT_EQ(LiveSig(evalSlot), 0u);
    EXPECT_EQ(LiveKey(pawnSlot), SIG);

    ClearHashTables(1);
    EXPECT_EQ(LiveKey(pawnSlot), 0u);
  }
}

// Clearing counts generations up and wipes the memory when they run out: an
// entry written long ago must not come back when its generation number does.
TEST_F(HashTest, EntriesStayGoneWhenGenerationsWrapAround) {
  InitAttackTables();
  Position pos;
  SetStartPosition(pos);
  pos.sigPosition = SIG;
  StoreHash(SIG, 5, 0, 10, HASH_EXACT, 0, HASH_NO_MOVE, 0);
  Evaluate(pos, -SCORE_INFINITE, SCORE_INFINITE);
  EvaluatePawns(pos, SIG);
  const SharedSlot &evalSlot = EvalHashTable[SIG & (EVAL_HASH_SLOTS - 1)];
  const SharedSlot &pawnSlot = PawnHashTable[SIG & (PAWN_HASH_SLOTS - 1)];
  for (unsigned clears = 1; clears <= 2 * CACHE_LAST_GENERATION + 2; ++clears) {
    ClearHashTables(1);
    ASSERT_EQ(Probe(SIG, 5, 2, 0, 100), HASH_NO_ENTRY) << "after clear " << clears;
    ASSERT_EQ(LiveSig(evalSlot), 0u) << "after clear " << clears;
    ASSERT_EQ(LiveKey(pawnSlot), 0u) << "after clear " << clears;
  }
  // And the tables still work after the wrap.
  StoreHash(SIG, 5, 0, 10, HASH_EXACT, 0, HASH_NO_MOVE, 0);
  EXPECT_EQ(Probe(SIG, 5, 2, 0, 100), HASH_CUTOFF);
}

// hashfull reads the first thousand slots only, and counts this generation's entries.
TEST_F(HashTest, HashFullSamplesTheFirstThousandSlotsOfThisGeneration) {
  EXPECT_EQ(HashFullPerMille(), 0);
  for (uint64_t slot = 0; slot < 250; slot++) StoreHash(slot, 3, 0, 0, HASH_LOWER, 0, HASH_NO_MOVE, 0);
  EXPECT_EQ(HashFullPerMille(), 250);
  for (uint64_t slot = 1000; slot < ENTRIES; slot++) StoreHash(slot, 3, 0, 0, HASH_LOWER, 0, HASH_NO_MOVE, 0);
  EXPECT_EQ(HashFullPerMille(), 250);   // past the sample
  ClearHashTables(0);
  EXPECT_EQ(HashFullPerMille(), 0);     // the old generation's entries count no more
  StoreHash(7, 3, 0, 0, HASH_UPPER, 0, HASH_NO_MOVE, 0);
  EXPECT_EQ(HashFullPerMille(), 1);
}

TEST(HashTables, NoEntriesMeansNoTable) {
  const uint64_t saved = nHashEntries;
  nHashEntries = 0;
  EXPECT_FALSE(AllocateHashTables());
  EXPECT_EQ(HashTable, nullptr);
  int score = 0;
  HashEntry entry{};
  StoreHash(SIG, 5, 0, 10, HASH_EXACT, 0, HASH_NO_MOVE, 0);   // ignored without a table
  EXPECT_EQ(ProbeHash(SIG, 5, 2, 0, 100, 0, &score, &entry), HASH_NO_ENTRY);
  FreeHashTables();
  EXPECT_EQ(EvalHashTable, nullptr);
  EXPECT_EQ(PawnHashTable, nullptr);
  nHashEntries = saved;
}

// The whole engine with logging on: the allocation lines at start-up and the
// two statistics lines at quit land in its log.
TEST(HashTables, LogLinesAtStartAndQuit) {
  EngineProcess engine("", "logfile=1\nhashsize=1\negtbfolder=/nonexistent\n");
  engine.Send("xboard");
  engine.Send("new");
  engine.Send("sd 3");
  engine.Send("go");
  ASSERT_NE(engine.WaitForPrefix("move ", 20000), "");
  engine.Send("quit");
  ASSERT_EQ(engine.Wait(10000), 0);

  std::string log;
  const std::string logDir = engine.WorkDir() + "/logs";
  if (DIR *dir = opendir(logDir.c_str())) {
    while (dirent *e = readdir(dir)) {
      if (std::string(e->d_name).find("Tolvane-") != 0) continue;
      std::ifstream file(logDir + "/" + e->d_name);
      std::stringstream text;
      text << file.rdbuf();
      log = text.str();
    }
    closedir(dir);
  }
  ASSERT_NE(log, "") << "no log in " << logDir;

  const char *allocations[] = {
      "allocating hash table of 1048576 (1MB) size, each entry is 16 bytes\n",
      "allocating eval hash table of 33554432 (32MB) size, each entry is 16 bytes\n",
      "allocating pawn hash table of 16777216 (16MB) size, each entry is 16 bytes\n",
  };
  size_t at = 0;
  for (const char *line : allocations) {
    size_t found = log.find(line, at);
    EXPECT_NE(found, std::string::npos) << line;
    if (found != std::string::npos) at = found;
  }
  // A search ran, so the saves, probes and evaluation-cache figures are not zero.
  const size_t stats = log.find("Hash Stats: Saves = ");
  const size_t evalStats = log.find("Eval Hash Stats: Saves = ");
  ASSERT_NE(stats, std::string::npos);
  ASSERT_NE(evalStats, std::string::npos);
  EXPECT_LT(stats, evalStats);
  EXPECT_EQ(log.find("Hash Stats: Saves = 0,"), std::string::npos);
  EXPECT_EQ(log.find("Eval Hash Stats: Saves = 0,"), std::string::npos);
}

}  // namespace
