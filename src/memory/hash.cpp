// Transposition table, the memory of the evaluation and pawn caches, and the
// hash statistics written to the log at shutdown.
#include "memory/hash.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "platform/config.h"
#include "platform/platform.h"
#include "platform/score.h"

SharedSlot *HashTable = nullptr;
uint64_t nHashMask = 0;
uint8_t nHashGeneration = 1;
StatCounter nHashSaves, nHashBails, nHashProbes, nHashHits, nHashReturns, nHashZeroes;
SharedSlot *EvalHashTable = nullptr;
SharedSlot *PawnHashTable = nullptr;
uint32_t nEvalHashMask = EVAL_HASH_SLOTS - 1, nPawnHashMask = PAWN_HASH_SLOTS - 1;
uint8_t nEvalGeneration = 1, nPawnGeneration = 1;
StatCounter nEvalHashProbes, nEvalHashHits, nEvalHashSaves, nEvalHashBails;

namespace {

size_t HashBytes = 0;
bool bTablesTouched = false;   // the allocated tables' pages are in memory
constexpr uint64_t HASHFULL_SAMPLE = 1000;  // slots HashFullPerMille reads

// The caches' sizes for the next allocation, and those of the allocated ones.
uint32_t nEvalSlots = EVAL_HASH_SLOTS, nPawnSlots = PAWN_HASH_SLOTS;
size_t EvalHashBytes = 0, PawnHashBytes = 0;

// A record's fields after the signature, as one word, and back.
uint64_t PackEntry(const HashEntry &e) {
  uint64_t data;
  std::memcpy(&data, &e.score, sizeof data);
  return data;
}
HashEntry UnpackEntry(uint64_t signature, uint64_t data) {
  HashEntry e;
  e.signature = signature;
  std::memcpy(&e.score, &data, sizeof data);
  return e;
}
static_assert(sizeof(HashEntry) == sizeof(uint64_t) + sizeof(uint64_t) && offsetof(HashEntry, score) == 8,
              "a record packs into one word after its signature");
static_assert(size_t(EVAL_HASH_SLOTS) * sizeof(SharedSlot) == 33554432, "eval cache is 32 MB");
static_assert(size_t(PAWN_HASH_SLOTS) * sizeof(SharedSlot) == 16777216, "pawn cache is 16 MB");

void ReleaseTables() {
  FreeTable(HashTable, HashBytes);
  FreeTable(EvalHashTable, EvalHashBytes);
  FreeTable(PawnHashTable, PawnHashBytes);
  HashTable = nullptr;
  EvalHashTable = nullptr;
  PawnHashTable = nullptr;
  nHashMask = 0;
  HashBytes = EvalHashBytes = PawnHashBytes = 0;
  bTablesTouched = false;
  // Fresh memory is all generation 0, older than any live one.
  nHashGeneration = nEvalGeneration = nPawnGeneration = 1;
}

// Next generation of a table; after the last one the memory is wiped for real.
uint8_t NextGeneration(uint8_t generation, unsigned last, void *table, size_t bytes) {
  if (generation < last) return (uint8_t)(generation + 1);
  if (table) memset(table, 0, bytes);
  return 1;
}


}  // namespace

bool AllocateHashTables() {
  ReleaseTables();

  // A table of 0 entries cannot be masked into; it counts as a failed allocation.
  const size_t bytes = size_t(nHashEntries) * sizeof(SharedSlot);
  // long long: a long is 32 bits on Windows, too short for tables of 2 GB and more.
  LogPrint("allocating hash table of %lld (%dMB) size, each entry is %d bytes\n", (long long)bytes,
           (int)(bytes >> 20), (int)sizeof(SharedSlot));
  HashTable = static_cast<SharedSlot *>(AllocateTable(bytes));
  if (HashTable) {
    nHashMask = nHashEntries - 1;
    HashBytes = bytes;
  }

  EvalHashBytes = size_t(nEvalSlots) * sizeof(SharedSlot);
  LogPrint("allocating eval hash table of %lld (%dMB) size, each entry is %d bytes\n",
           (long long)EvalHashBytes, (int)(EvalHashBytes >> 20), (int)sizeof(SharedSlot));
  EvalHashTable = static_cast<SharedSlot *>(AllocateTable(EvalHashBytes));
  nEvalHashMask = nEvalSlots - 1;
  if (!EvalHashTable) EvalHashBytes = 0;

  PawnHashBytes = size_t(nPawnSlots) * sizeof(SharedSlot);
  LogPrint("allocating pawn hash table of %lld (%dMB) size, each entry is %d bytes\n",
           (long long)PawnHashBytes, (int)(PawnHashBytes >> 20), (int)sizeof(SharedSlot));
  PawnHashTable = static_cast<SharedSlot *>(AllocateTable(PawnHashBytes));
  nPawnHashMask = nPawnSlots - 1;
  if (!PawnHashTable) PawnHashBytes = 0;

  // Fresh pages from the system are zero: the tables start empty without a pass over them.
  return HashTable != nullptr;
}

bool ResizeHashTable(uint64_t entries) {
  if (entries == 0 || entries > SIZE_MAX / sizeof(SharedSlot)) return false;
  const size_t bytes = size_t(entries) * sizeof(SharedSlot);
  LogPrint("allocating hash table of %lld (%lldMB) size, each entry is %d bytes\n", (long long)bytes,
           (long long)(bytes >> 20), (int)sizeof(SharedSlot));
  SharedSlot *table = static_cast<SharedSlot *>(AllocateTable(bytes));
  if (!table) {
    LogPrint("the system refused %lld bytes; the table of %lld MB stays\n", (long long)bytes,
             (long long)(HashBytes >> 20));
    return false;
  }
  FreeTable(HashTable, HashBytes);
  HashTable = table;
  nHashEntries = entries;
  nHashMask = entries - 1;
  HashBytes = bytes;
  // The evaluation caches were touched already; the fresh table's pages are not.
  bTablesTouched = false;
  return true;
}

void SetCacheSlots(uint32_t evalSlots, uint32_t pawnSlots) {
  nEvalSlots = evalSlots;
  nPawnSlots = pawnSlots;
}

uint32_t EvalCacheSlots() { return nEvalSlots; }
uint32_t PawnCacheSlots() { return nPawnSlots; }

// A clear costs nothing but a new generation; no page of the tables is touched.
void ClearHashTables(int pawnsToo) {
  nHashGeneration = NextGeneration(nHashGeneration, HASH_LAST_GENERATION, HashTable, HashBytes);
  nEvalGeneration = NextGeneration(nEvalGeneration, CACHE_LAST_GENERATION, EvalHashTable, EvalHashBytes);
  if (pawnsToo)
    nPawnGeneration = NextGeneration(nPawnGeneration, CACHE_LAST_GENERATION, PawnHashTable, PawnHashBytes);
}

void TouchHashTables() {
  if (bTablesTouched) return;
  PrefaultTable(HashTable, HashBytes);
  PrefaultTable(EvalHashTable, EvalHashBytes);
  PrefaultTable(PawnHashTable, PawnHashBytes);
  bTablesTouched = true;
}

bool ReadHashEntry(uint64_t sig, HashEntry *entry) {
  if (!HashTable) return false;
  uint64_t data;
  const uint64_t stored = ReadSlot(HashTable[sig & nHashMask], &data);
  const HashEntry slot = UnpackEntry(stored, data);
  if ((slot.bound & HASH_GENERATION_MASK) != nHashGeneration || slot.signature != sig) return false;
  *entry = slot;
  return true;
}

int ProbeHash(uint64_t sig, int depth, int ply, int alpha, int beta, int pondering,
              int *score, HashEntry *entry) {
  if (!HashTable) return HASH_NO_ENTRY;

  uint64_t data;
  const uint64_t stored = ReadSlot(HashTable[sig & nHashMask], &data);
  HashEntry slot = UnpackEntry(stored, data);
  if ((slot.bound & HASH_GENERATION_MASK) != nHashGeneration) slot = HashEntry{};
  const int bound = slot.bound & ~HASH_GENERATION_MASK;
  if (nLog) CountHashStat(nHashProbes);
  if (slot.signature != sig) {
    if (nLog && bound == 0) CountHashStat(nHashZeroes);
    return HASH_NO_ENTRY;
  }
  if (nLog) CountHashStat(nHashHits);
  if (entry) *entry = slot;

  // Near the root (one ply deeper while pondering) an entry only supplies its move,
  // so repetitions and the expected reply are searched for real.
  const int minPly = pondering ? 3 : 2;
  if (ply < minPly || slot.depth < depth) return HASH_NO_CUTOFF;

  int value = slot.score;
  if (bound == HASH_EXACT) {
    // Mate scores are stored relative to the node; make them relative to the root again.
    if (value >= SCORE_MATE_BOUND)
      value -= ply;
    else if (value < -SCORE_MATE_BOUND)
      value += ply;
    if (nLog) CountHashStat(nHashReturns);
    *score = value > beta ? beta : (value > alpha ? value : alpha);
    return HASH_CUTOFF;
  }
  if (bound == HASH_UPPER && value <= alpha) {
    if (nLog) CountHashStat(nHashReturns);
    *score = alpha;
    return HASH_CUTOFF;
  }
  if (bound == HASH_LOWER && value >= beta) {
    if (nLog) CountHashStat(nHashReturns);
    *score = beta;
    return HASH_CUTOFF;
  }
  return HASH_NO_CUTOFF;
}

void StoreHash(uint64_t sig, int depth, int ply, int score, int bound,
               uint16_t moveFlags, int from, int to) {
  if (!HashTable) return;
  if (nLog) CountHashStat(nHashSaves);

  // Exact mate scores are stored as distances from this node, not from the root.
  if (bound == HASH_EXACT && abs(score) >= SCORE_MATE_BOUND) score += score > 0 ? ply : -ply;

  HashEntry e;
  e.signature = sig;
  // The narrow fields saturate rather than wrap: a wrapped depth would claim a deep search.
  e.score = (int16_t)std::clamp<int>(score, INT16_MIN, INT16_MAX);
  e.moveFlags = moveFlags;
  e.bound = (uint8_t)((bound & ~HASH_GENERATION_MASK) | nHashGeneration);
  e.depth = (uint8_t)std::clamp(depth, 0, 255);
  e.from = (uint8_t)from;
  e.to = (uint8_t)to;
  WriteSlot(HashTable[sig & nHashMask], sig, PackEntry(e));
}

void FreeHashTables() {
  LogPrint("Hash Stats: Saves = %d, Bails = %d, Probes = %d, Hits = %d, Returns = %d, Zeroes = %d\n",
           nHashSaves.load(), nHashBails.load(), nHashProbes.load(), nHashHits.load(), nHashReturns.load(),
           nHashZeroes.load());
  LogPrint("Eval Hash Stats: Saves = %d, Bails = %d, Probes = %d, Hits = %d\n", nEvalHashSaves.load(),
           nEvalHashBails.load(), nEvalHashProbes.load(), nEvalHashHits.load());
  ReleaseTables();
}

int HashFullPerMille() {
  if (!HashTable) return 0;
  const uint64_t slots = std::min<uint64_t>(HASHFULL_SAMPLE, nHashMask + 1);
  uint64_t live = 0;
  for (uint64_t k = 0; k < slots; k++) {
    uint64_t data;
    ReadSlot(HashTable[k], &data);
    const uint8_t bound = UnpackEntry(0, data).bound;
    live += (bound & HASH_GENERATION_MASK) == nHashGeneration && (bound & ~HASH_GENERATION_MASK) != 0;
  }
  return (int)(live * 1000 / slots);
}
