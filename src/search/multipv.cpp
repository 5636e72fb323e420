// Several root lines in one iteration (MultiPV): the best line is searched
// over every root move as a single-line iteration would search it; each later
// line leaves out the first moves of the lines before it and has an
// aspiration window of its own, around the score the line of the same rank
// had in the iteration before. The lines are then ordered by score and go to
// the report together, once each per depth; the best of them is the one played.
#include <algorithm>

#include "platform/config.h"
#include "search/search.h"

namespace {

void CopyLine(PvRecord &to, const PvRecord &from) {
  const int n = std::clamp(from.count, 0, SEARCH_MAX_PLY);
  to.count = n;
  std::copy(from.moves, from.moves + n, to.moves);
  to.endsAtTableHit = from.endsAtTableHit;
}

// Each finished line goes out once: the report shows them side by side, and
// an interface that sorts lines of one depth by their first move would show a
// half-searched line as one more line. An iteration cut by a stop has found
// only its first lines: the lines of the iteration before whose first moves
// these do not repeat follow them, with that iteration's depth, so that all
// the lines wanted go out in order and none repeats another's first move.
void ReportLines(SearchState &s, int found, int wanted) {
  const RootLine *shown[MAX_MULTI_PV];
  int depths[MAX_MULTI_PV];
  int count = 0;
  for (int k = 0; k < found && count < MAX_MULTI_PV; k++) {
    shown[count] = &s.lines[(size_t)k];
    depths[count++] = s.nIterDepth;
  }
  for (int j = 0; j < s.nPreviousLines && count < wanted && count < MAX_MULTI_PV; j++) {
    const RootLine &old = s.previousLines[(size_t)j];
    if (old.pv.count < 1) continue;
    bool repeats = false;
    for (int k = 0; k < found && !repeats; k++) repeats = IdenticalMove(s.lines[(size_t)k].pv.moves[0], old.pv.moves[0]);
    if (repeats) continue;
    shown[count] = &old;
    depths[count++] = s.nIterDepth - 1;
  }
  const int depth = s.nIterDepth;
  const bool bestLast = s.report->BestLineLast();
  for (int n = 0; n < count; n++) {
    const int k = bestLast ? count - 1 - n : n;
    s.nPvIndex = k;
    s.nIterDepth = depths[k];
    CopyLine(s.currentPv, shown[k]->pv);
    s.report->NewBestLine(s, shown[k]->score, "");
  }
  s.nIterDepth = depth;
  s.nPvIndex = 0;
  if (found > 0) CopyLine(s.currentPv, s.lines[0].pv);
}

// Moves the line just found, lines[k], up past the lines of lower score
// before it; of equal scores the line found first stays first. Lines are
// copied only as far as their moves go.
void InsertByScore(std::vector<RootLine> &lines, int k) {
  RootLine line;
  line.score = lines[k].score;
  CopyLine(line.pv, lines[k].pv);
  int j = k;
  for (; j > 0 && lines[j - 1].score < line.score; j--) {
    lines[j].score = lines[j - 1].score;
    CopyLine(lines[j].pv, lines[j - 1].pv);
  }
  lines[j].score = line.score;
  CopyLine(lines[j].pv, line.pv);
}

}  // namespace

int CountRootMoves(SearchState &s) {
  Move list[MAX_MOVES];
  return KeepRootMoves(list, GenerateMoves(s.position, list, 0));
}

int SearchRootLines(SearchState &s, int lines) {
  const int depth = s.nIterDepth;
  if ((int)s.lines.size() < lines) s.lines.resize((size_t)lines);
  if (s.previousLines.size() < s.lines.size()) s.previousLines.resize(s.lines.size());
  s.nPreviousLines = std::min(s.nLines, (int)s.lines.size());
  for (int k = 0; k < s.nPreviousLines; k++) {
    s.previousLines[(size_t)k].score = s.lines[(size_t)k].score;
    CopyLine(s.previousLines[(size_t)k].pv, s.lines[(size_t)k].pv);
  }
  s.nPvLines = lines;

  // The best line: the single-line search, its acceptance and fallback included.
  s.nPvIndex = 0;
  int result = SearchRootWindow(s, depth, s.nPrevScore, s.savedPv);
  if (nEngineCommand == COMMAND_ABORT) return 0;
  const bool fresh = s.currentPv.count >= 1 && result != SCORE_INFINITE && result != -SCORE_INFINITE;
  result = AcceptRootResult(s, result);
  if (!fresh) {
    // Stopped before the best line had a move: the last iteration's line stands.
    s.nLines = 0;
    return result;
  }
  s.lines[0].score = result;
  CopyLine(s.lines[0].pv, s.currentPv);

  int found = 1;
  PvRecord failed;
  while (found < lines && !StopRequested()) {
    const int k = found;
    s.nPvIndex = k;
    // Line k of the last iteration is still in its slot until this one
    // replaces it: the lines found so far fill the slots before it.
    const int centre = k < s.nLines ? s.lines[k].score : SCORE_NONE;
    s.currentPv.count = 0;
    failed.count = 0;
    const int score = SearchRootWindow(s, depth, centre, failed);
    if (nEngineCommand == COMMAND_ABORT) return 0;
    // A line cut short by a stop is left out: its fallback may repeat a line already found.
    if (StopRequested() || s.currentPv.count < 1 || score == SCORE_INFINITE || score == -SCORE_INFINITE) break;
    s.lines[k].score = score;
    CopyLine(s.lines[k].pv, s.currentPv);
    InsertByScore(s.lines, k);
    found++;
  }
  s.nPvIndex = 0;

  s.nLines = found;
  const RootLine &best = s.lines[0];
  s.bestMove = best.pv.moves[0];
  s.nPrevScore = best.score;
  CopyLine(s.savedPv, best.pv);
  ReportLines(s, found, found < lines && StopRequested() ? lines : found);
  return best.score;
}
