// The main loop: think when the engine must, replay a command the search
// deferred, otherwise wait for the next command line.
#include <cstdio>

#include "shell/shell.h"
#include "xboard/xboard.h"

void MainLoop() {
  for (;;) {
    fflush(stdout);
    int side = GamePosition.nSideToMove;
    if (nEngineMode == ENGINE_ANALYZING) {
      nComputerSide = side;
      Think();
    } else if (nComputerSide == side) {
      Think();
    }

    if (nCommandPending) {
      HandleCommand();
      nCommandPending = 0;  // carried out now, whatever became of it
    }
    // A ping that came during the think or after the deferred command is
    // answered once both are done, before a ponder search starts.
    SendHeldPongs();

    // Standard input ended during the think, whose move has gone out:
    // nothing more will be asked.
    if (nInputEnded) QuitEngine(0);
    EndIfOutputLost();

    side = GamePosition.nSideToMove;
    if (nEngineCommand == COMMAND_PONDER && nComputerSide != side && nEngineMode != ENGINE_ANALYZING) {
      // A ponder search was prepared but the game changed so that no think
      // follows: drop it rather than wait for a think that never comes.
      nEngineCommand = COMMAND_NONE;
      nEngineMode = ENGINE_IDLE;
    }
    if (nEngineMode == ENGINE_ANALYZING || nEngineCommand == COMMAND_PONDER || nComputerSide == side)
      continue;

    LogPrint("waiting for input\n");
    if (ReadCommandLine(1) == 1) HandleCommand();
  }
}
