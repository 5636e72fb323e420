// Transposition table, ownership of the evaluation and pawn caches' memory,
// and the hash statistics written to the log at shutdown.
#pragma once

#include <climits>
#include <cstdint>
#include "board/board.h"

enum HashBound : uint8_t { HASH_UPPER = 0x10, HASH_LOWER = 0x20, HASH_EXACT = 0x40 };

constexpr int HASH_NO_MOVE = 255;   // HashEntry::from when the slot stores no move

// One 16-byte slot; from HASH_NO_MOVE means no move stored. A slot written before
// the table's last clear, or never, reads as all zero (bound 0).
struct HashEntry {
  uint64_t signature;
  int16_t score;
  uint16_t moveFlags;
  uint8_t bound;         // HashBound in the high four bits, the table generation in the low four
  uint8_t depth;
  uint8_t from;
  uint8_t to;
};

// Clearing a table starts a new generation instead of writing every slot: a
// slot counts only when its generation is the table's. Generation 0 is that
// of fresh zero memory, so it never counts; after the last one the table is
// wiped for real and numbering starts again.
constexpr unsigned HASH_GENERATION_MASK = 0x0f;
constexpr unsigned HASH_LAST_GENERATION = 15;   // the TT's four bits
constexpr unsigned CACHE_LAST_GENERATION = 255; // a byte in the evaluation and pawn caches
static_assert(sizeof(HashEntry) == 16, "hash entries are 16 bytes");

extern HashEntry *HashTable;   // nHashEntries slots; null when absent
// Slot mask of the allocated table (0 without one), fixed at allocation so a
// later change of nHashEntries can never index past the table.
extern uint64_t nHashMask;
extern uint8_t nHashGeneration;   // generation of live transposition-table slots (1..15)
// Statistics for the log (counted while logging); the pawn cache adds to them as well.
extern int nHashSaves, nHashBails, nHashProbes, nHashHits, nHashReturns, nHashZeroes;

// Adds one to a statistics counter; stops at INT_MAX instead of overflowing in long runs.
inline void CountHashStat(int &counter) { if (counter != INT_MAX) ++counter; }

// Outcome of ProbeHash.
enum HashProbeResult { HASH_NO_ENTRY = 0, HASH_NO_CUTOFF = 1, HASH_CUTOFF = 2 };

// Starts loading sig's slot into the cache: called right after a move is made,
// the slot then arrives while the child node does its first work.
inline void PrefetchHash(uint64_t sig) { __builtin_prefetch(&HashTable[sig & nHashMask]); }
bool AllocateHashTables();      // false when the transposition table cannot be had
void ClearHashTables(int pawnsToo);  // empties them (a new generation; see above)
// Brings every page of freshly allocated tables into memory, contents
// unchanged, so that the first touches of fresh memory fall outside a timed
// search: called when the interface asks for the tables (new, isready, a hash
// size) and at the latest when a think starts. Costs nothing once done.
void TouchHashTables();
// On HASH_CUTOFF *score ends the node; on HASH_NO_CUTOFF *entry is the matching slot.
// While pondering, cut-offs begin one ply deeper.
int ProbeHash(uint64_t sig, int depth, int ply, int alpha, int beta, int pondering,
              int *score, const HashEntry **entry);
void StoreHash(uint64_t sig, int depth, int ply, int score, int bound,
               uint16_t moveFlags, int from, int to);
void FreeHashTables();          // logs the statistics lines, frees all three tables
