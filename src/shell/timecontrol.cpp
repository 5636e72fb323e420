// The time control the front end applies at the search's poll points: the
// soft budget per move, a hard limit of half the clock, fixed time and fixed
// depth, and the overrun allowed when the score of the current iteration has
// dropped below the previous one.
#include <algorithm>
#include <cstdint>

#include "platform/platform.h"
#include "search/search.h"
#include "search/threads.h"
#include "shell/shell.h"

namespace {

// Fixed time per move: the interface flags a move that takes the whole
// time, so stop this much earlier, or the move overhead when that is more
// (but never before half the time).
constexpr int64_t FIXED_TIME_SAFETY_MS = 100;

// How long (ms) the search may run when the root score has dropped by
// `drop` to `cur`, for a soft budget T; -1 means stop now.
int64_t OverrunLimit(int drop, int cur, int64_t T) {
  if (drop <= 10) return -1;
  if (drop <= 50 && cur >= 150) return -1;
  if (drop <= 25) return cur <= 50 ? T * 3 / 2 : -1;
  if (drop <= 50) return cur <= 100 ? 2 * T : T * 3 / 2;
  if (drop <= 100) return cur <= 100 ? 4 * T : 2 * T;
  return cur <= 100 ? (int64_t)nClockLeft / 2 : 4 * T;
}

}  // namespace

int64_t HardTimeLimit() {
  return std::min<int64_t>(((int64_t)nClockLeft + nFischerInc) / 2, ClockCeiling());
}

bool CheckTime(const SearchState &s) {
  if (nEngineMode == ENGINE_PONDERING) return true;
  if (nNodeLimit && SearchedNodes(s) >= nNodeLimit) return false;
  if (nLevelNodes && SearchedNodes(s) >= nLevelNodes) return false;

  const uint32_t now = TickCount();
  const uint32_t sinceStart = now - nThinkStart;
  const int64_t elapsed = (uint32_t)(sinceStart - (uint32_t)nPonderTime);

  if (nFixedTime) {
    const int64_t full = nMoveTimeMs > 0 ? (int64_t)nMoveTimeMs : (int64_t)nThinkTime * 1000;
    int64_t limit = full - std::max<int64_t>(FIXED_TIME_SAFETY_MS, nMoveOverhead);
    if (limit < full / 2) limit = full / 2;
    return (int64_t)sinceStart < limit;
  }
  if (nDepthLimited) return true;

  if (elapsed > HardTimeLimit()) return false;
  if (s.nFailHighPending || s.nRootFailLow) return true;
  if (elapsed < nThinkTime) return true;

  if (s.nRootScore == SCORE_NONE) return s.savedPv.count == 0;

  const int cur = s.nRootScore;
  const int prev = s.nPrevScore;
  if (cur >= prev || cur > 200) return false;
  const int64_t limit = OverrunLimit(prev - cur, cur, nThinkTime);
  return limit >= 0 && elapsed <= limit;
}
