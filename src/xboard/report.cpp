// Thinking output: one xboard line with depth, score, time, nodes, the
// principal variation and the speed; the final one may go to the server.
// The xboard front end's report to the search formats its lines here.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "search/search.h"
#include "search/threads.h"
#include "shell/shell.h"
#include "xboard/xboard.h"

namespace {

constexpr int LINE_SIZE = 512;
// Room kept free for "(<20 digits> KNPS)", the line end and the terminator.
constexpr int TAIL_RESERVE = 32;
// A final score from here up also kibitzes "Mate in n", n counted from the
// move before the mate.
constexpr int KIBITZ_MATE_SCORE = SCORE_MATE - 1024;
constexpr int KIBITZ_MATE_BASE = SCORE_MATE - 1;
// xboard shows a score of XBOARD_MATE + N as mate in N moves and -XBOARD_MATE - N
// as mated in N; the search's own mate scores would read as +327.66.
constexpr int XBOARD_MATE = 100000;
// Below a thousand nodes per millisecond (a strength level, or a level waiting
// for its move to be due) the speed is given in nodes per second.
constexpr uint64_t KNPS_NODES_PER_MS = 1;

// Appends text when all of it fits below limit; returns whether it did.
bool Append(char *line, int &len, int limit, const char *text) {
  const int n = (int)std::strlen(text);
  if (len + n >= limit) return false;
  std::memcpy(line + len, text, (size_t)n + 1);
  len += n;
  return true;
}

}  // namespace

int XboardScore(int score) {
  if (score >= SCORE_MATE_BOUND && score <= SCORE_MATE) {
    const int plies = SCORE_MATE - score;  // the engine mates after this many plies
    return XBOARD_MATE + (plies < 1 ? 1 : (plies + 1) / 2);
  }
  if (score <= -SCORE_MATE_BOUND && score >= -SCORE_MATE) {
    const int plies = SCORE_MATE + score;  // the engine is mated after this many plies
    return -XBOARD_MATE - (plies < 2 ? 1 : plies / 2);
  }
  return score;
}

void PrintThinking(const SearchState &s, int score, int side, const char *marker, int final) {
  char line[LINE_SIZE];
  char text[16];
  const int movesLimit = LINE_SIZE - TAIL_RESERVE;

  int shown = XboardScore(score);
  if (side == 1 && nEngineMode == ENGINE_ANALYZING) shown = -shown;
  if (!marker) marker = "";

  const uint32_t elapsed = TickCount() - nThinkStart;
  int len = std::snprintf(line, sizeof(line), "%2d %5d %6d %9" PRIu64 " ", s.nIterDepth, shown,
                          (int)(elapsed / 10), SearchedNodes(s));
  if (len < 0) len = 0;
  if (len >= movesLimit) len = movesLimit - 1;   // cannot happen with sane fields
  line[len] = '\0';

  if (nEngineMode == ENGINE_PONDERING) {
    MoveText(text, PonderMove, XboardMoveStyle());
    char ponder[24];
    std::snprintf(ponder, sizeof(ponder), "(%s) ", text);
    Append(line, len, movesLimit, ponder);
  }

  // A mate score limits the line to the moves up to the mate; a line that
  // would not fit stops at the last whole move.
  PvRecord pv;
  ReportedLine(s, s.currentPv, pv);
  for (int i = 0; i < pv.count && i < SEARCH_MAX_PLY && score + i < SCORE_MATE; i++) {
    MoveText(text, pv.moves[i], XboardMoveStyle());
    char piece[64];
    std::snprintf(piece, sizeof(piece), "%s%.32s ", text, i == 0 ? marker : "");
    if (!Append(line, len, movesLimit, piece)) break;
  }

  if (elapsed != 0) {
    char speed[TAIL_RESERVE];
    const uint64_t nodes = SearchedNodes(s);
    if (nodes / elapsed >= KNPS_NODES_PER_MS)
      std::snprintf(speed, sizeof(speed), "(%" PRIu64 " KNPS)", nodes / elapsed);
    else
      std::snprintf(speed, sizeof(speed), "(%" PRIu64 " NPS)", nodes * 1000 / elapsed);
    Append(line, len, LINE_SIZE - 1, speed);
  }
  Append(line, len, LINE_SIZE, "\n");

  // With several lines each depth's lines went out already, the best last; the
  // final line would show the best one twice.
  if (nPost && !(final && s.nPvLines > 1)) std::fputs(line, stdout);
  if (final && (nKibitz || nOpponentComputer)) {
    std::printf("tellics kibitz %s\n", line);
    if (score >= KIBITZ_MATE_SCORE) {
      const int n = (KIBITZ_MATE_BASE - score) / 2;
      if (n > 0) std::printf("tellics kibitz Mate in %d", n);
    }
  }
  if (nLog) LogPrint("%s", line);
  std::fflush(stdout);
}

namespace {

// What the search hands the xboard front end: a thinking line for each new
// best line, the final line and the move at the end of a think.
class ThinkingReport final : public SearchReport {
 public:
  void NewBestLine(const SearchState &s, int score, const char *marker) override {
    PrintThinking(s, score, s.position.nSideToMove, marker, 0);
  }
  void FinalMove(const SearchState &s, const Move &move, int score) override {
    PrintThinking(s, score, 1 - GamePosition.nSideToMove, "", 1);
    char moveText[16];
    MoveText(moveText, move, MOVE_TEXT_PREFIX | XboardMoveStyle());
    printf("\n%s\n", moveText);
    fflush(stdout);
  }
  void Poll(const SearchState &s) override { PollDuringSearch(s); }
  // xboard's thinking lines name no root move.
  void RootMove(const SearchState &, const Move &, int) override {}
  // xboard's status bar and pychess's hint show the last line received.
  bool BestLineLast() const override { return true; }
};

}  // namespace

SearchReport &XboardReport() {
  static ThinkingReport report;
  return report;
}
