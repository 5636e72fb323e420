// Fuzz target: the UCI front end on arbitrary input, searches included.
//
// The input is what an interface writes to the engine's standard input: lines
// of bytes ending in line feeds, in any number. The whole UCI loop runs on it
// as the engine runs it after "uci", with its real line reader: the input
// layer's line buffer is filled from the fuzz input instead of a file
// descriptor (the platform's ReadInputLine and InputAvailable are wrapped at
// link time, see fuzz/CMakeLists.txt), so NUL bytes, long lines and a last
// line without its line feed reach it as they would from a pipe. Every line
// that is there is available at once, so a go starts a real search whose
// polls read the lines after it: isready, stop, ponderhit, position, go and
// the rest meet a running search as they do in a game.
//
// The run ends as the engine would end: at quit or at the end of the input.
// QuitEngine is wrapped to throw instead of ending the process. To keep runs
// short, every search polls its input every 64 nodes and stops after 1000
// nodes unless it must wait for stop (infinite, ponder), tables larger than
// 64 MiB cannot be had, and the tablebase library is not set up.
//
// Checked after each run: the game's position is sound, the history holds
// the game, and every line whose first word is isready before the first quit
// got its readyok: no line may swallow the next.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "board/board.h"
#include "book/book.h"
#include "memory/hash.h"
#include "search/search.h"
#include "platform/linebuffer.h"
#include "shell/shell.h"
#include "uci/uci.h"
#include "tablebase/tablebase.h"

#include "fuzz_support.h"

const char *const fuzz::TARGET = "fuzz_uci";

namespace {

using fuzz::Fail;

constexpr uint64_t FUZZ_NODE_LIMIT = 1000;      // a search that may end stops here
constexpr uint32_t FUZZ_POLL_MASK = 0x3f;       // polls every 64 nodes
constexpr size_t FUZZ_MAX_TABLE = 64u << 20;    // larger tables are refused
constexpr uint32_t FUZZ_HASH_ENTRIES = 1u << 12;

struct EngineQuit {};  // thrown by the wrapped QuitEngine

// The input as a pipe would bring it: in pieces as large as the line buffer has room for.
LineBuffer Input;
const uint8_t *pData = nullptr;
size_t nDataLeft = 0;

void FillInput() {
  size_t n = nDataLeft < (size_t)Input.Room() ? nDataLeft : (size_t)Input.Room();
  memcpy(Input.bytes + Input.length, pData, n);
  Input.length += (int)n;
  pData += n;
  nDataLeft -= n;
  if (nDataLeft == 0) Input.ended = 1;
}

int nOutput = -1;  // memory file standing in for standard output

bool IsBlank(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Lines whose first word is isready, up to the first line whose first word is quit.
int ReadyQuestions(const uint8_t *data, size_t size) {
  int count = 0;
  for (size_t pos = 0; pos < size;) {
    size_t end = pos;
    while (end < size && data[end] != '\n') end++;
    size_t p = pos;
    while (p < end && IsBlank(data[p])) p++;
    size_t q = p;
    while (q < end && !IsBlank(data[q])) q++;
    std::string word((const char *)data + p, q - p);
    if (word == "quit") break;
    if (word == "isready") count++;
    pos = end + 1;
  }
  return count;
}

int ReadyAnswers() {
  off_t size = lseek(nOutput, 0, SEEK_END);
  std::string text((size_t)size, '\0');
  if (size > 0 && pread(nOutput, &text[0], (size_t)size, 0) != size) Fail("cannot read the output back");
  int count = 0;
  for (size_t at = 0; (at = text.find("readyok\n", at)) != std::string::npos; at += 8)
    if (at == 0 || text[at - 1] == '\n') count++;
  return count;
}

void ResetEngineState() {
  nEngineMode = ENGINE_IDLE;
  nEngineCommand = COMMAND_NONE;
  nCommandPending = 0;
  nComputerSide = COMPUTER_SIDE_NONE;
  nInputEnded = 0;
  nPonder = 0;
  nFixedTime = 0;
  nDepthLimited = 0;
  nNodeLimit = 0;
  nSearchMoves = 0;
  if (nHashEntries != FUZZ_HASH_ENTRIES) {
    nHashEntries = FUZZ_HASH_ENTRIES;
    if (!AllocateHashTables()) Fail("no hash tables");
  }
  SetStartPosition(GamePosition);
  ClearGameHistory();
  SetupSignature = 0;
}

}  // namespace

// ---- Link-time stand-ins (see fuzz/CMakeLists.txt) ----
extern "C" int __real__Z10StartThinkP4Move(Move *rootMoves);
extern "C" void *__real__Z13AllocateTablem(size_t bytes);

extern "C" int __wrap__Z13ReadInputLinePci(char *buf, int size) {
  for (;;) {
    int got = Input.NextLine(buf, size);
    if (got != LINE_NEEDS_MORE) return got;
    FillInput();
  }
}

extern "C" int __wrap__Z14InputAvailablev() {
  if (!Input.ReadWouldNotWait()) FillInput();
  return Input.ReadWouldNotWait();
}

extern "C" void __wrap__Z10QuitEnginei(int) { throw EngineQuit(); }

extern "C" int __wrap__Z10StartThinkP4Move(Move *rootMoves) {
  int count = __real__Z10StartThinkP4Move(rootMoves);
  if (nPollMask > FUZZ_POLL_MASK) nPollMask = FUZZ_POLL_MASK;
  if (nNodeLimit == 0 || nNodeLimit > FUZZ_NODE_LIMIT) nNodeLimit = FUZZ_NODE_LIMIT;
  return count;
}

extern "C" void *__wrap__Z13AllocateTablem(size_t bytes) {
  return bytes > FUZZ_MAX_TABLE ? nullptr : __real__Z13AllocateTablem(bytes);
}

extern "C" void __wrap__Z14InitTablebasesv() { nEgtbAvailable = 0; }

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::MakeTempFolder(true);
  nOutput = memfd_create("fuzz-uci-output", 0);
  if (nOutput < 0 || dup2(nOutput, 1) < 0) Fail("no memory file for the output");
  setvbuf(stdout, nullptr, _IONBF, 0);
  nHashEntries = FUZZ_HASH_ENTRIES;
  if (!AllocateHashTables()) Fail("no hash tables");
  InitAttackTables();
  LoadBookFiles();  // no book files here: the book stays empty
  NewGame();
  fuzz::OpenLogToNowhere();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  ResetEngineState();
  Input = LineBuffer();
  pData = data;
  nDataLeft = size;
  if (ftruncate(nOutput, 0) != 0 || lseek(nOutput, 0, SEEK_SET) != 0) Fail("cannot empty the output");

  try {
    UciMain();
  } catch (const EngineQuit &) {
  }

  if (!PositionIsValid(GamePosition)) Fail("game position invalid");
  if (nGameMove < 0 || (size_t)nGameMove > GameHistory.size()) Fail("game history length out of range");
  for (int i = 0; i < nGameMove; i++)
    if (GameHistory[i].sigAfter == 0) Fail("a recorded move has no signature");
  if (nGameMove > 0 && GameHistory[nGameMove - 1].sigAfter != GamePosition.sigPosition)
    Fail("the last record does not lead to the game's position");
  if (ReadyAnswers() != ReadyQuestions(data, size)) Fail("an isready went unanswered");
  return 0;
}
