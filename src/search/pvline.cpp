// The line a report shows. Where a transposition-table cut-off ended the
// search's own line, the table still knows how it goes on: the stored moves
// of the positions that follow continue the line, so that an interface shows
// the line as far as the search knows it, not a stump of two moves.
#include <algorithm>

#include "memory/hash.h"
#include "search/search.h"

namespace {

// Positions of the line so far: the root's and one after each of its moves.
struct Seen {
  uint64_t sigs[SEARCH_MAX_PLY + 1];
  int count = 0;
  bool Has(uint64_t sig) const { return std::find(sigs, sigs + count, sig) != sigs + count; }
};

}  // namespace

void ReportedLine(const SearchState &s, const PvRecord &line, PvRecord &out) {
  const int given = std::clamp(line.count, 0, SEARCH_MAX_PLY);
  out.count = given;
  out.endsAtTableHit = 0;
  std::copy(line.moves, line.moves + given, out.moves);
  if (given < 1 || !line.endsAtTableHit) return;

  // The line's own moves are replayed first, each checked, so that the table's
  // moves are tried on the position the line reaches.
  Position pos = s.position;
  Seen seen;
  seen.sigs[seen.count++] = pos.sigPosition;
  Move list[MAX_MOVES];
  for (int k = 0; k < given; k++) {
    const int count = GenerateMoves(pos, list, 0);
    const int index = FindMove(list, count, out.moves[k]);
    if (index < 0) {
      out.count = k;  // not the root's line after all: show what holds
      return;
    }
    MakeMove(list[index], pos);
    seen.sigs[seen.count++] = pos.sigPosition;
  }

  // Positions the game had before the root: a table move into one of them
  // would show a repetition as a line.
  const int tail = std::clamp(s.nHistoryCount, 0, SEARCH_GAME_TAIL);
  const int limit = std::min(SEARCH_MAX_PLY, given + std::max(s.nIterDepth, 1));
  while (out.count < limit && pos.nFifty < 100) {
    HashEntry entry;
    if (!ReadHashEntry(pos.sigPosition, &entry) || entry.from >= 64 || entry.to >= 64) break;
    Move stored{};
    stored.nFrom = entry.from;
    stored.nTo = entry.to;
    stored.nFlags = entry.moveFlags;
    const int count = GenerateMoves(pos, list, 0);
    const int index = FindMove(list, count, stored);
    if (index < 0) break;
    Move move = list[index];
    Position next = pos;
    MakeMove(move, next);
    bool repeats = seen.Has(next.sigPosition) || next.sigPosition == s.setupSignature;
    for (int k = 0; k < tail && !repeats; k++) repeats = s.history[k].sigAfter == next.sigPosition;
    if (repeats) break;
    out.moves[out.count++] = list[index];
    pos = next;
    seen.sigs[seen.count++] = pos.sigPosition;
  }
}
