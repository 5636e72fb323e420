// The tablebase layer of a build without the probing libraries (WebAssembly,
// where neither Gaviota's nor Syzygy's library can be had): no tables are
// ever in use, and the search and evaluation go on as they do when none are found.
#include <cstdio>
#include <cstring>

#include "tablebase/syzygy.h"
#include "tablebase/tablebase.h"

int nEgtbAvailable = 0;
int nEgtbPiecesFound = 0;   // no sample set is ever found
int nSyzygyPieces = 0;
char szSyzygyMessage[512] = "";

void InitTablebases() { nEgtbAvailable = 0; }

int ProbeTablebase(const Position &, int) { return -1; }

void ShutdownTablebases() { nEgtbAvailable = 0; }

bool BuildTablebaseInput(const Position &, TablebaseInput &) { return false; }

int SetUpSyzygy(const char *path) {
  nSyzygyPieces = 0;
  const bool named = path[0] && strcmp(path, "<empty>") != 0;
  snprintf(szSyzygyMessage, sizeof szSyzygyMessage, "%s", named ? "Syzygy tablebases: none in use" : "");
  return 0;
}

void ShutdownSyzygy() { nSyzygyPieces = 0; }

bool ProbeSyzygyWdl(const Position &, SyzygyResult *) { return false; }

int ProbeSyzygyRoot(const Position &, SyzygyRootMove *, int, int *) { return 0; }
