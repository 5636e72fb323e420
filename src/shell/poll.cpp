// The search's poll points, seen from the front end: a command line that
// waits is read and carried out, and the clock is asked whether the search
// may go on. Both protocols' reports poll through here.
#include "platform/platform.h"
#include "search/search.h"
#include "shell/shell.h"

void PollDuringSearch(const SearchState &s) {
  // Once the input has ended, a think for the engine's own move runs on to
  // its limits as if the input had gone quiet (the main loop ends after it);
  // analysis or pondering would wait for nobody, so the engine ends at once.
  // So does any search whose output nobody can read any more.
  EndIfOutputLost();
  if (!nInputEnded && InputAvailable()) {
    const int r = ReadCommandLine(0);
    if (r == 1) HandleCommand();
    else if (r == -1 && nEngineMode != ENGINE_THINKING) QuitEngine(0);
  }
  if (nEngineMode != ENGINE_ANALYZING && !CheckTime(s) && nEngineCommand != COMMAND_ABORT)
    nEngineCommand = COMMAND_MOVE_NOW;
}
