// Set-up, self-test and probing of the Gaviota tablebase library.
#include "tablebase/tablebase.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <gtb-probe.h>

#include "platform/config.h"
#include "platform/platform.h"
#include "platform/score.h"
#include "tablebase/quiet.h"

int nEgtbAvailable = 0;
int nEgtbPiecesFound = 0;

namespace {

const char **TablebasePaths = nullptr;   // the library's folder list, kept until shutdown
int nTablebaseSetUp = 0;                 // library and cache initialised
// The search threads probe one at a time: the library's cache and file handles are shared.
std::mutex ProbeLock;

constexpr size_t TB_CACHE_BYTES = 32u << 20;  // 16 MiB distance-to-mate + 16 MiB win-draw-loss
constexpr int TB_WDL_FRACTION = 64;           // out of 128: an even split

// One self-test position, king first in each list.
struct Sample {
  int nPieces;
  const char *szLogLine;
  unsigned nSide;
  unsigned nWhiteSquares[4];
  unsigned char nWhitePieces[4];
  unsigned nBlackSquares[3];
  unsigned char nBlackPieces[3];
};

const Sample Samples[3] = {
  {3, "\n3-man test -- 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\n", tb_WHITE_TO_MOVE,
   {tb_E1, tb_E2, tb_NOSQUARE}, {tb_KING, tb_PAWN, tb_NOPIECE},
   {tb_E8, tb_NOSQUARE}, {tb_KING, tb_NOPIECE}},
  {4, "4-man test -- 8/8/8/p7/1k6/8/4P3/4K3 b - - 0 1\n", tb_BLACK_TO_MOVE,
   {tb_E1, tb_E2, tb_NOSQUARE}, {tb_KING, tb_PAWN, tb_NOPIECE},
   {tb_B4, tb_A5, tb_NOSQUARE}, {tb_KING, tb_PAWN, tb_NOPIECE}},
  {5, "5-man test -- 8/3p4/3k4/8/8/8/2P1P3/4K3 b - - 0 1\n", tb_BLACK_TO_MOVE,
   {tb_E1, tb_E2, tb_C2, tb_NOSQUARE}, {tb_KING, tb_PAWN, tb_PAWN, tb_NOPIECE},
   {tb_D6, tb_D7, tb_NOSQUARE}, {tb_KING, tb_PAWN, tb_NOPIECE}},
};

// Adds every non-empty ';'-separated folder of text to the library's list.
void AddFolders(const char *text) {
  char folder[sizeof(szEgtbFolder) + 1];
  size_t length = strnlen(text, sizeof(szEgtbFolder));
  size_t start = 0;
  for (size_t i = 0; i <= length; i++) {
    if (i < length && text[i] != ';') continue;
    size_t n = i - start;
    if (n > 0) {
      memcpy(folder, text + start, n);
      folder[n] = '\0';
      TablebasePaths = tbpaths_add(TablebasePaths, folder);
    }
    start = i + 1;
  }
}

// Probes one sample and logs what came back. Returns 0, or -1 on a result
// kind the library should never give.
int RunSample(const Sample &s) {
  if (nLog) LogPrint("%s", s.szLogLine);
  unsigned info = tb_UNKNOWN, plies = 0;
  int ok = tb_probe_hard(s.nSide, tb_NOSQUARE, tb_NOCASTLE, s.nWhiteSquares, s.nBlackSquares,
                         s.nWhitePieces, s.nBlackPieces, &info, &plies);
  nEgtbAvailable = ok ? 1 : 0;
  if (ok) nEgtbPiecesFound = s.nPieces;
  if (!nLog) return 0;
  if (!ok) {
    LogPrint("Tablebase info not available\n\n");
    return 0;
  }
  LogPrint("Gaviota Tablebases found, sample position shows ");
  if (info == tb_DRAW) {
    LogPrint("Draw\n");
  } else if (info == tb_WMATE) {
    if (s.nSide == tb_WHITE_TO_MOVE) LogPrint("White mates, plies=%u\n", plies);
    else LogPrint("Black is mated, plies=%u\n", plies);
  } else if (info == tb_BMATE) {
    if (s.nSide == tb_BLACK_TO_MOVE) LogPrint("Black mates, plies=%u\n", plies);
    else LogPrint("White is mated, plies=%u\n", plies);
  } else {
    LogPrint("FATAL ERROR, This should never be reached\n");
    return -1;
  }
  LogPrint("\n");
  return 0;
}

}  // namespace

bool BuildTablebaseInput(const Position &pos, TablebaseInput &in) {
  int whiteCount = 0, blackCount = 0, whiteKings = 0, blackKings = 0;
  for (int sq = 0; sq < 64; sq++) {
    int code = pos.nBoard[sq];
    if (code == 0) continue;
    int type = TypeOf(code);
    if (type > PAWN) return false;
    if (whiteCount + blackCount == TB_MAX_PIECES) return false;
    // The library indexes pawns by their rank; one on a back rank is outside its tables.
    if (type == PAWN && (RowOf(sq) == 0 || RowOf(sq) == 7)) return false;
    if ((code & 0x30) == WHITE) {
      whiteKings += type == KING;
      in.nWhiteSquares[whiteCount] = TablebaseSquare(sq);
      in.nWhitePieces[whiteCount++] = TablebasePiece(type);
    } else {
      blackKings += type == KING;
      in.nBlackSquares[blackCount] = TablebaseSquare(sq);
      in.nBlackPieces[blackCount++] = TablebasePiece(type);
    }
  }
  if (whiteKings != 1 || blackKings != 1) return false;
  in.nWhiteSquares[whiteCount] = TB_NO_SQUARE;
  in.nWhitePieces[whiteCount] = tb_NOPIECE;
  in.nBlackSquares[blackCount] = TB_NO_SQUARE;
  in.nBlackPieces[blackCount] = tb_NOPIECE;

  in.nSide = pos.nSideToMove == 0 ? tb_WHITE_TO_MOVE : tb_BLACK_TO_MOVE;
  // The board keeps the square of the pawn that double-stepped; the library
  // wants the square it passed over, one rank behind it.
  in.nEpSquare = TB_NO_SQUARE;
  int ep = pos.nEpSquare;
  if (ep >= 0 && ep < 64) {
    if (in.nSide == tb_WHITE_TO_MOVE && RowOf(ep) == 3) in.nEpSquare = TablebaseSquare(ep) + 8;
    if (in.nSide == tb_BLACK_TO_MOVE && RowOf(ep) == 4) in.nEpSquare = TablebaseSquare(ep) - 8;
  }
  return true;
}

void InitTablebases() {
  if (nTablebaseSetUp) ShutdownTablebases();
  int fatal = 0;
  nEgtbPiecesFound = 0;
  {
    QuietStdio quiet;
    TablebasePaths = tbpaths_init();
    AddFolders(szEgtbFolder);
    tb_init(0, nEgtbCompression, TablebasePaths);
    tbcache_init(TB_CACHE_BYTES, TB_WDL_FRACTION);
    tbstats_reset();
    nTablebaseSetUp = 1;
    for (const Sample &s : Samples) {
      if (RunSample(s) != 0) {
        fatal = 1;
        break;
      }
    }
  }
  if (fatal) {
    CloseLog();
    exit(1);
  }
}

int ProbeTablebase(const Position &pos, int soft) {
  if (!nEgtbAvailable || !nTablebaseSetUp) return -1;
  TablebaseInput in;
  if (!BuildTablebaseInput(pos, in)) return 1;
  unsigned info = tb_UNKNOWN, plies = 0;
  const std::lock_guard<std::mutex> hold(ProbeLock);
  int ok = soft ? tb_probe_soft(in.nSide, in.nEpSquare, tb_NOCASTLE, in.nWhiteSquares, in.nBlackSquares,
                                in.nWhitePieces, in.nBlackPieces, &info, &plies)
                : tb_probe_hard(in.nSide, in.nEpSquare, tb_NOCASTLE, in.nWhiteSquares, in.nBlackSquares,
                                in.nWhitePieces, in.nBlackPieces, &info, &plies);
  if (!ok) return 1;
  int mate = SCORE_MATE - (int)plies;  // the search's mate score, less the plies to mate
  switch (info) {
    case tb_DRAW: return 0;
    case tb_WMATE: return in.nSide == tb_WHITE_TO_MOVE ? mate : -mate;
    case tb_BMATE: return in.nSide == tb_BLACK_TO_MOVE ? mate : -mate;
    default:
      printf("#FATAL ERROR, This should never be reached\n");
      return 1;
  }
}

void ShutdownTablebases() {
  nEgtbAvailable = 0;
  if (!nTablebaseSetUp) return;
  tbcache_done();
  tb_done();
  TablebasePaths = tbpaths_done(TablebasePaths);
  nTablebaseSetUp = 0;
}
