// The search's poll points, seen from the front end: a command line that
// waits is read and carried out, and the clock is asked whether the search
// may go on. Both protocols' reports poll through here.
#include <chrono>
#include <thread>

#include "platform/platform.h"
#include "search/search.h"
#include "search/threads.h"
#include "shell/shell.h"

namespace {

// How long a level waiting for its move to be due sleeps between looks at the input.
constexpr auto LEVEL_WAIT_STEP = std::chrono::milliseconds(2);

// Reads a waiting line and carries it out. Once the input has ended, a think
// for the engine's own move runs on to its limits as if the input had gone
// quiet (the main loop ends after it); analysis or pondering would wait for
// nobody, so the engine ends at once. So does any search whose output nobody
// can read any more. True when a line was read.
bool ReadWaitingLine() {
  EndIfOutputLost();
  if (nInputEnded || !InputAvailable()) return false;
  const int r = ReadCommandLine(0);
  if (r == 1) HandleCommand();
  else if (r == -1 && nEngineMode != ENGINE_THINKING) QuitEngine(0);
  return r != 0;
}

// A level that has searched its nodes searches no further: a ponder search
// waits for the opponent's move, the engine's own think until its move is due.
// Commands are answered meanwhile; one that stops the search ends the wait.
void HoldLevelMove() {
  while (!StopRequested() && nEngineMode != ENGINE_ANALYZING) {
    // The time on the engine's clock, as CheckTime counts it: a ponder hit's
    // pondering is not on it.
    const uint32_t elapsed = (uint32_t)(TickCount() - nThinkStart) - (uint32_t)nPonderTime;
    if (nEngineMode == ENGINE_THINKING && (int64_t)elapsed >= LevelMinimumThinkMs()) return;
    if (!ReadWaitingLine()) std::this_thread::sleep_for(LEVEL_WAIT_STEP);
  }
}

}  // namespace

void PollDuringSearch(const SearchState &s) {
  PublishMainNodes(s);
  NoteMainPoll();
  ReadWaitingLine();
  if (nLevelNodes && SearchedNodes(s) >= nLevelNodes) HoldLevelMove();
  if (nEngineMode != ENGINE_ANALYZING && !CheckTime(s) && nEngineCommand != COMMAND_ABORT)
    nEngineCommand = COMMAND_MOVE_NOW;
}
