// Lazy SMP: helper threads that search the think's root beside the think
// cycle's own search. They share the transposition table and the evaluation
// caches (memory/hash.h) and nothing else: each has its own search record,
// its own copy of the game and a report that says nothing. Only the think
// cycle's own search (the main thread) reads input, polls, keeps the clock
// and reports; the helpers stop when its think ends.
#pragma once

#include <cstdint>
#include "platform/config.h"
#include "search/search.h"

// nThreads (platform/config.h) is the number of search threads of a think, the
// main thread included; 1: no helpers.

// Starts threads - 1 helpers on GamePosition, the last records of the game and
// SetupSignature as they stand now; each deepens on its own until StopHelpers.
// The helpers of an earlier think beyond these are let go, and their results with them.
// With a node limit (0: none) a helper searches no further once the think's
// published nodes reach it. Each helper runs on a stack of SEARCH_STACK_BYTES.
void StartHelpers(int threads, uint64_t nodeLimit = 0);
inline void StartHelpers() { StartHelpers(nThreads); }  // as many threads as nThreads asks for
// Tells the helpers to stop and waits for them; nothing without helpers.
void StopHelpers();
// Nodes the helpers of the running (or last) think have searched: their counts
// as last published, every few thousand nodes and at each finished iteration.
uint64_t HelperNodes();
// The think's nodes for its reports and limits: s's own (the main thread's) and the helpers'.
inline uint64_t SearchedNodes(const SearchState &s) { return s.nNodes + HelperNodes(); }
// Tablebase hits of the helpers, published as their nodes are.
uint64_t HelperTbHits();
// The think's tablebase hits: the main thread's and the helpers'.
inline uint64_t SearchedTbHits(const SearchState &s) { return s.nTbHits + HelperTbHits(); }
// The main thread's node count s, for the helpers' node limit: called at its polls.
void PublishMainNodes(const SearchState &s);
// After StopHelpers: when a helper finished an iteration deeper than depth with
// a score above score, and its move is legal in GamePosition, s takes its best
// move and line (bestMove, currentPv, savedPv) and *score its score. The move
// played then comes from the deepest search that found something better.
bool TakeBetterHelperLine(SearchState &s, int depth, int *score);

// ---- The main thread's polls ----
// The front end calls this at each poll of the think's own search. When the
// main thread has not polled for a while and input waits (more threads than
// cores starve it), the helpers pause at their polls until it has: a command
// such as isready or ping is answered without waiting on the helpers' share
// of the cores.
// StartHelpers forgets the polls of earlier thinks: until the first call, the
// helpers never pause (a search without a front end has none).
void NoteMainPoll();
