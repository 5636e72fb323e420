// The engine's large tables: the transposition table and the evaluation's
// two caches (the evaluation cache and the pawn cache), their memory and
// generations, and the hash statistics written to the log at shutdown. A
// floor below the evaluation and the search, which both probe these tables.
//
// Every search thread reads and writes the three tables without locks. A
// slot is two words: the packed data, and the key exclusive-or the data. A
// slot torn by two writers fails that check and reads as absent, so a probe
// only ever sees a whole record written for its own key. The words are
// relaxed atomics: plain loads and stores on x86-64, and no data race.
#pragma once

#include <atomic>
#include <climits>
#include <cstdint>

enum HashBound : uint8_t { HASH_UPPER = 0x10, HASH_LOWER = 0x20, HASH_EXACT = 0x40 };

constexpr int HASH_NO_MOVE = 255;   // HashEntry::from when the slot stores no move

// A transposition-table record as a probe returns it; from HASH_NO_MOVE means no
// move stored. A slot written before the table's last clear, or never, reads as
// all zero (bound 0).
struct HashEntry {
  uint64_t signature;
  int16_t score;
  uint16_t moveFlags;
  uint8_t bound;         // HashBound in the high four bits, the table generation in the low four
  uint8_t depth;
  uint8_t from;
  uint8_t to;
};

// One slot of any of the three tables, shared by the threads (see above):
// data is the record's packed fields, check its key ^ data. All zero is empty.
struct SharedSlot {
  std::atomic<uint64_t> check;
  std::atomic<uint64_t> data;
};

// Clearing a table starts a new generation instead of writing every slot: a
// slot counts only when its generation is the table's. Generation 0 is that
// of fresh zero memory, so it never counts; after the last one the table is
// wiped for real and numbering starts again.
constexpr unsigned HASH_GENERATION_MASK = 0x0f;
constexpr unsigned HASH_LAST_GENERATION = 15;   // the TT's four bits
constexpr unsigned CACHE_LAST_GENERATION = 255; // a byte in the evaluation and pawn caches
static_assert(sizeof(HashEntry) == 16, "hash entries are 16 bytes");
static_assert(sizeof(SharedSlot) == 16, "table slots are 16 bytes");

// Reads both words of a slot once: the key they were written for and the data.
inline uint64_t ReadSlot(const SharedSlot &slot, uint64_t *data) {
  *data = slot.data.load(std::memory_order_relaxed);
  return slot.check.load(std::memory_order_relaxed) ^ *data;
}
inline void WriteSlot(SharedSlot &slot, uint64_t key, uint64_t data) {
  slot.check.store(key ^ data, std::memory_order_relaxed);
  slot.data.store(data, std::memory_order_relaxed);
}

extern SharedSlot *HashTable;  // nHashEntries transposition-table slots; null when absent
// Slot mask of the allocated table (0 without one), fixed at allocation so a
// later change of nHashEntries can never index past the table.
extern uint64_t nHashMask;
extern uint8_t nHashGeneration;   // generation of live transposition-table slots (1..15)
// A statistics counter every thread may add to: a count lost to a race is harmless.
typedef std::atomic<int> StatCounter;
// Statistics for the log (counted while logging); the pawn cache adds to them as well.
extern StatCounter nHashSaves, nHashBails, nHashProbes, nHashHits, nHashReturns, nHashZeroes;

// Adds one to a statistics counter; stops at INT_MAX instead of overflowing in long runs.
inline void CountHashStat(StatCounter &counter) {
  const int n = counter.load(std::memory_order_relaxed);
  if (n != INT_MAX) counter.store(n + 1, std::memory_order_relaxed);
}

// Outcome of ProbeHash.
enum HashProbeResult { HASH_NO_ENTRY = 0, HASH_NO_CUTOFF = 1, HASH_CUTOFF = 2 };

// Starts loading sig's slot into the cache: called right after a move is made,
// the slot then arrives while the child node does its first work.
inline void PrefetchHash(uint64_t sig) { __builtin_prefetch(&HashTable[sig & nHashMask]); }
bool AllocateHashTables();      // false when the transposition table cannot be had
// A transposition table of entries slots (a power of two) in place of the
// present one, which is freed only once the new one is had; false (nothing
// changed) when the system refuses the memory. Sets nHashEntries on success.
bool ResizeHashTable(uint64_t entries);
void ClearHashTables(int pawnsToo);  // empties them (a new generation; see above)
// Brings every page of freshly allocated tables into memory, contents
// unchanged, so that the first touches of fresh memory fall outside a timed
// search: called when the interface asks for the tables (new, isready, a hash
// size) and at the latest when a think starts. Costs nothing once done.
void TouchHashTables();
// On HASH_CUTOFF *score ends the node; on HASH_NO_CUTOFF (and HASH_CUTOFF) *entry is a copy
// of the matching record. While pondering, cut-offs begin one ply deeper.
int ProbeHash(uint64_t sig, int depth, int ply, int alpha, int beta, int pondering,
              int *score, HashEntry *entry);
// The live record of sig's slot, without cut-off rules or statistics (for the
// lines a report shows); false when the slot holds another position or none.
bool ReadHashEntry(uint64_t sig, HashEntry *entry);
void StoreHash(uint64_t sig, int depth, int ply, int score, int bound,
               uint16_t moveFlags, int from, int to);
void FreeHashTables();          // logs the statistics lines, frees all three tables
// How full the transposition table is, in thousandths: the live-generation slots
// among the first thousand (a sample, not a scan); 0 without a table.
int HashFullPerMille();

// ---- The evaluation's caches (allocated, cleared and freed with the table above) ----
// A slot of either cache holds a key (the evaluation cache: the full signature,
// score for the side to move; the pawn cache: the pawn key, score from White's
// point of view) with data = score (16 bits) | generation << 16. A slot of
// another generation than its cache's reads as empty (see the generations above).
// Their usual sizes; xboard's memory command may make them smaller.
constexpr uint32_t EVAL_HASH_SLOTS = 2097152;   // 32 MiB
constexpr uint32_t PAWN_HASH_SLOTS = 1048576;   // 16 MiB
constexpr uint32_t CACHE_SLOTS_PER_MB = 65536;  // 16-byte slots in a megabyte of cache

extern SharedSlot *EvalHashTable;   // allocated by AllocateHashTables; null when absent
extern SharedSlot *PawnHashTable;   // allocated by AllocateHashTables; null when absent
// Slot masks of the allocated caches, fixed at allocation as nHashMask is.
extern uint32_t nEvalHashMask, nPawnHashMask;
// The caches' sizes in slots (powers of two) from the next AllocateHashTables on.
void SetCacheSlots(uint32_t evalSlots, uint32_t pawnSlots);
uint32_t EvalCacheSlots();                  // the size the next allocation gives the evaluation cache
uint32_t PawnCacheSlots();                  // and the pawn cache
extern uint8_t nEvalGeneration, nPawnGeneration;   // generations of live cache slots (1..255)

// A cache slot as a probe sees it: key 0 and score 0 for a slot of an old generation.
struct CacheRecord {
  uint64_t key;
  int score;
};
inline CacheRecord ReadCacheSlot(const SharedSlot &slot, uint8_t generation) {
  uint64_t data;
  const uint64_t key = ReadSlot(slot, &data);
  if (((data >> 16) & 0xff) != generation) return {0, 0};
  return {key, (int16_t)(data & 0xffff)};
}
inline void WriteCacheSlot(SharedSlot &slot, uint64_t key, int score, uint8_t generation) {
  WriteSlot(slot, key, (uint64_t)(uint16_t)score | (uint64_t)generation << 16);
}
// The signature or key a slot holds as seen by a probe: 0 for a slot of an old generation.
inline uint64_t LiveSig(const SharedSlot &slot) { return ReadCacheSlot(slot, nEvalGeneration).key; }
inline uint64_t LiveKey(const SharedSlot &slot) { return ReadCacheSlot(slot, nPawnGeneration).key; }
extern StatCounter nEvalHashProbes, nEvalHashHits, nEvalHashSaves, nEvalHashBails;  // cache statistics for the log

// Starts loading sig's evaluation-cache slot (see PrefetchHash).
inline void PrefetchEval(uint64_t sig) {
  if (EvalHashTable) __builtin_prefetch(&EvalHashTable[sig & nEvalHashMask]);
}
inline void PrefetchPawns(uint64_t key) {
  if (PawnHashTable) __builtin_prefetch(&PawnHashTable[key & nPawnHashMask]);
}
