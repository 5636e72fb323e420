// Set-up, checks and probing of the Syzygy tablebases through Debian's Fathom library.
#include "tablebase/syzygy.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <unordered_set>
#include <vector>
#include <tbprobe.h>

#include "platform/config.h"
#include "platform/platform.h"
#include "tablebase/quiet.h"

int nSyzygyPieces = 0;
char szSyzygyMessage[512] = "";

namespace {

namespace fs = std::filesystem;

// Debian builds the library without its own locking (TB_NO_THREADS): a table
// is mapped on its first probe, so the search threads probe one at a time.
std::mutex ProbeLock;
bool bLibrarySetUp = false;

// Materials whose answer could read a table that failed the checks: its own
// table's or one a capture or promotion leads to. Empty in the usual case,
// when every table found is sound; read-only while a search probes.
std::unordered_set<uint32_t> UnsafeMaterials;

constexpr int SIDE_PIECE_TYPES = 5;                 // Q R B N P, in that order, kings apart
const char PieceLetters[SIDE_PIECE_TYPES + 1] = "QRBNP";
constexpr uint32_t WDL_MAGIC = 0x5d23e871u;         // first four bytes (little-endian) of a .rtbw file
constexpr uint32_t DTZ_MAGIC = 0xa50c66d7u;         // ... and of a .rtbz file
// A complete table file is 16 bytes past a multiple of 64 (its data blocks are
// padded to 64 bytes after a 16-byte header part); the library checks it too.
constexpr uintmax_t TABLE_SIZE_MODULUS = 64, TABLE_SIZE_REMAINDER = 16;
constexpr uintmax_t TABLE_SIZE_MIN = 80;            // header and one padded block
constexpr size_t MESSAGE_ITEMS_MAX = 4;             // left-out files named in the message

// The sizes of the complete three- and four-piece set, the same wherever the
// files come from. The library reads a table's blocks where its header says
// they are, past the end of a file cut short, so where a size is known it
// must be met exactly; larger tables are held to the size pattern and header.
struct KnownSize {
  const char *table;
  uintmax_t wdl, dtz;   // bytes of the .rtbw and the .rtbz file
};
const KnownSize KnownSizes[] = {
    {"KBBvK", 58000, 136272}, {"KBNvK", 7632, 461840},
    {"KBPvK", 81424, 75792}, {"KBvK", 80, 80},
    {"KBvKB", 1232, 80}, {"KBvKN", 2256, 80},
    {"KBvKP", 107472, 5968}, {"KNNvK", 1360, 80},
    {"KNPvK", 93200, 111056}, {"KNvK", 80, 80},
    {"KNvKN", 1168, 80}, {"KNvKP", 148048, 10640},
    {"KPPvK", 25104, 8656}, {"KPvK", 7824, 4176},
    {"KPvKP", 245328, 54480}, {"KQBvK", 4944, 139088},
    {"KQNvK", 3600, 156432}, {"KQPvK", 12496, 32208},
    {"KQQvK", 7056, 25936}, {"KQRvK", 4560, 44112},
    {"KQvK", 272, 5328}, {"KQvKB", 6672, 195216},
    {"KQvKN", 10064, 162640}, {"KQvKP", 58064, 205776},
    {"KQvKQ", 16528, 6736}, {"KQvKR", 20496, 309008},
    {"KRBvK", 2832, 261776}, {"KRNvK", 2320, 295632},
    {"KRPvK", 5136, 12944}, {"KRRvK", 1936, 53520},
    {"KRvK", 208, 8272}, {"KRvKB", 32912, 9936},
    {"KRvKN", 100048, 93200}, {"KRvKP", 179408, 193424},
    {"KRvKR", 12944, 3408},
};

// Piece counts of a material: [side][Q R B N P], kings implied.
struct Material {
  int count[2][SIDE_PIECE_TYPES] = {};
  int Total() const {
    int n = 2;
    for (int c = 0; c < 2; c++)
      for (int t = 0; t < SIDE_PIECE_TYPES; t++) n += count[c][t];
    return n;
  }
  // Three bits a count: one number for both sides, side 0 first.
  uint32_t Key() const {
    uint32_t key = 0;
    for (int c = 0; c < 2; c++)
      for (int t = 0; t < SIDE_PIECE_TYPES; t++) key = key * 8 + (uint32_t)count[c][t];
    return key;
  }
};

// The side's letters after its king, strongest first.
std::string SideLetters(const int *count) {
  std::string s = "K";
  for (int t = 0; t < SIDE_PIECE_TYPES; t++) s.append((size_t)count[t], PieceLetters[t]);
  return s;
}

// The table name of a material as the tables are named: the side with more
// pieces first, and with as many the one whose strongest piece differs first
// to its favour ("KQvKR", "KBvKN", "KRPvKR").
std::string TableName(const Material &m) {
  const std::string a = SideLetters(m.count[0]), b = SideLetters(m.count[1]);
  bool aFirst = a.size() != b.size() ? a.size() > b.size() : true;
  if (a.size() == b.size())
    for (size_t i = 0; i < a.size(); i++)
      if (a[i] != b[i]) {
        aFirst = strchr(PieceLetters, a[i]) < strchr(PieceLetters, b[i]);
        break;
      }
  return aFirst ? a + "v" + b : b + "v" + a;
}

// The material of a table name, when the name is one a table has; false for
// any other (wrong letters or order, no piece, more than the largest tables hold).
bool ParseTableName(const std::string &name, Material &m) {
  const size_t v = name.find('v');
  if (v == std::string::npos || name[0] != 'K' || v + 1 >= name.size() || name[v + 1] != 'K') return false;
  for (size_t i = 0; i < name.size(); i++) {
    if (i == 0 || i == v || i == v + 1) continue;
    const char *letter = strchr(PieceLetters, name[i]);
    if (!letter || name[i] == 0) return false;
    m.count[i < v ? 0 : 1][letter - PieceLetters]++;
  }
  return m.Total() > 2 && m.Total() <= SYZYGY_PROBE_LIMIT_MAX && TableName(m) == name;
}

uint32_t ReadMagic(const fs::path &file) {
  unsigned char bytes[4] = {};
  FILE *f = fopen(file.string().c_str(), "rb");
  if (!f) return 0;
  const size_t n = fread(bytes, 1, sizeof bytes, f);
  fclose(f);
  if (n != sizeof bytes) return 0;
  return (uint32_t)bytes[0] | (uint32_t)bytes[1] << 8 | (uint32_t)bytes[2] << 16 | (uint32_t)bytes[3] << 24;
}

// What the checks of the tables in one set-up found.
struct Survey {
  std::string folders;                 // the sound folders, in the library's list form
  std::set<std::string> seen;          // file names already taken from an earlier folder
  std::set<std::string> badTables;     // table names (no suffix) of files that failed
  std::vector<std::string> problems;   // what to say about them and about the folders
  int soundFiles = 0, largest = 0;
};

// False when the table's size is known and size is not it.
bool SizeAsKnown(const std::string &table, bool wdl, uintmax_t size) {
  for (const KnownSize &known : KnownSizes)
    if (table == known.table) return size == (wdl ? known.wdl : known.dtz);
  return true;
}

// Checks one file of a folder; files not named *.rtbw / *.rtbz are no tables and are passed over.
void CheckFile(const fs::directory_entry &entry, Survey &survey) {
  const std::string file = entry.path().filename().string();
  const size_t dot = file.rfind('.');
  if (dot == std::string::npos) return;
  std::string suffix = file.substr(dot);
  for (char &c : suffix) c = (char)tolower((unsigned char)c);
  const bool wdl = suffix == ".rtbw";
  if (!wdl && suffix != ".rtbz") return;
  const std::string table = file.substr(0, dot);
  Material m;
  if (file.substr(dot) != (wdl ? ".rtbw" : ".rtbz") || !ParseTableName(table, m)) {
    survey.problems.push_back(file + " (not a table name)");
    return;
  }
  // The library opens the first folder's copy of a name; later ones are never read.
  if (!survey.seen.insert(file).second) return;
  std::error_code error;
  const uintmax_t size = entry.file_size(error);
  const char *fault = nullptr;
  if (error || !entry.is_regular_file(error))
    fault = "unreadable";
  else if (size < TABLE_SIZE_MIN || size % TABLE_SIZE_MODULUS != TABLE_SIZE_REMAINDER || !SizeAsKnown(table, wdl, size))
    fault = "short or damaged";
  else if (ReadMagic(entry.path()) != (wdl ? WDL_MAGIC : DTZ_MAGIC))
    fault = "no table header";
  if (fault) {
    survey.problems.push_back(file + " (" + fault + ")");
    survey.badTables.insert(table);
    return;
  }
  survey.soundFiles++;
  if (wdl && m.Total() > survey.largest) survey.largest = m.Total();
}

// The folder as named, or a relative one that the working directory lacks
// from the installed data folder; "" when neither is a folder.
std::string FindFolder(const std::string &folder) {
  std::error_code error;
  if (fs::is_directory(folder, error)) return folder;
  const char *installed = InstalledDataFolder();
  if (!fs::path(folder).is_relative() || !installed[0]) return "";
  const fs::path there = fs::path(installed) / folder;
  return fs::is_directory(there, error) ? there.string() : "";
}

void CheckFolder(const std::string &named, Survey &survey) {
  const std::string folder = FindFolder(named);
  if (folder.empty()) {
    survey.problems.push_back("folder " + named + " is missing");
    return;
  }
  const int before = survey.soundFiles;
  std::error_code error;
  // Sorted, so that what is said does not depend on the order the system lists them in.
  std::vector<fs::directory_entry> entries;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    entries.push_back(*it);
  std::sort(entries.begin(), entries.end(),
            [](const fs::directory_entry &a, const fs::directory_entry &b) { return a.path() < b.path(); });
  if (error) survey.problems.push_back("folder " + named + " cannot be read");
  for (const fs::directory_entry &entry : entries) CheckFile(entry, survey);
  if (survey.soundFiles == before) {
    survey.problems.push_back("no tables in " + named);
    return;
  }
  if (!survey.folders.empty()) survey.folders += cFolderListSeparator;
  survey.folders += folder;
}

// Whether an answer for material m could read a table named in bad: its own,
// or one of a material that a capture or a promotion leads to.
bool ReachesBadTable(const Material &m, const std::set<std::string> &bad, std::set<uint32_t> &safe) {
  if (m.Total() == 2 || safe.count(m.Key())) return false;
  if (bad.count(TableName(m))) return true;
  for (int c = 0; c < 2; c++)
    for (int t = 0; t < SIDE_PIECE_TYPES; t++) {
      if (m.count[c][t] == 0) continue;
      Material less = m;
      less.count[c][t]--;
      if (ReachesBadTable(less, bad, safe)) return true;
      if (PieceLetters[t] != 'P') continue;
      for (int promoted = 0; promoted < SIDE_PIECE_TYPES - 1; promoted++) {
        Material queened = less;
        queened.count[c][promoted]++;
        if (ReachesBadTable(queened, bad, safe)) return true;
      }
    }
  safe.insert(m.Key());
  return false;
}

// Every material of up to largest pieces, both sides' ways round, whose
// answers could read a bad table.
void MarkUnsafeMaterials(const std::set<std::string> &bad, int largest) {
  UnsafeMaterials.clear();
  if (bad.empty()) return;
  std::set<uint32_t> safe;
  const int cells = 2 * SIDE_PIECE_TYPES;
  std::vector<int> counts((size_t)cells, 0);
  // Counts over the ten cells with a sum of at most largest - 2, as an odometer.
  for (;;) {
    Material m;
    for (int i = 0; i < cells; i++) m.count[i / SIDE_PIECE_TYPES][i % SIDE_PIECE_TYPES] = counts[(size_t)i];
    if (m.Total() <= largest && ReachesBadTable(m, bad, safe)) UnsafeMaterials.insert(m.Key());
    int i = 0;
    while (i < cells) {
      counts[(size_t)i]++;
      int sum = 0;
      for (int c : counts) sum += c;
      if (sum <= largest - 2) break;
      counts[(size_t)i] = 0;
      i++;
    }
    if (i == cells) break;
  }
}

// The library's view of a position: a1 = 0 ... h8 = 63, the board's ranks turned over.
struct LibraryPosition {
  uint64_t white, black, kings, queens, rooks, bishops, knights, pawns;
  unsigned ep;   // square a double-stepped pawn passed over, 0 for none
  bool whiteToMove;
};

inline uint64_t Flip(Bitboard b) { return __builtin_bswap64(b); }
inline int LibrarySquare(int sq) { return sq ^ 56; }

LibraryPosition ToLibrary(const Position &pos) {
  const Bitboard *p = pos.bbPieces;
  LibraryPosition l;
  l.white = Flip(pos.bbSide[0]);
  l.black = Flip(pos.bbSide[1]);
  l.kings = Flip(p[PieceIndex(KING, 0)] | p[PieceIndex(KING, 1)]);
  l.queens = Flip(p[PieceIndex(QUEEN, 0)] | p[PieceIndex(QUEEN, 1)]);
  l.rooks = Flip(p[PieceIndex(ROOK, 0)] | p[PieceIndex(ROOK, 1)]);
  l.bishops = Flip(p[PieceIndex(BISHOP, 0)] | p[PieceIndex(BISHOP, 1)]);
  l.knights = Flip(p[PieceIndex(KNIGHT, 0)] | p[PieceIndex(KNIGHT, 1)]);
  l.pawns = Flip(p[PieceIndex(PAWN, 0)] | p[PieceIndex(PAWN, 1)]);
  l.whiteToMove = pos.nSideToMove == 0;
  // The board keeps the square of the pawn that double-stepped; the library
  // wants the one it passed over.
  l.ep = 0;
  const int ep = pos.nEpSquare;
  if (ep >= 0 && ep < 64) {
    if (l.whiteToMove && RowOf(ep) == 3) l.ep = (unsigned)LibrarySquare(ep - 8);
    if (!l.whiteToMove && RowOf(ep) == 4) l.ep = (unsigned)LibrarySquare(ep + 8);
  }
  return l;
}

// A position the library can take (one king a side: it asserts on anything
// else) whose answer reads only sound tables.
bool SafeMaterial(const Position &pos) {
  if (__builtin_popcountll(pos.bbPieces[PieceIndex(KING, 0)]) != 1 ||
      __builtin_popcountll(pos.bbPieces[PieceIndex(KING, 1)]) != 1)
    return false;
  if (UnsafeMaterials.empty()) return true;
  Material m;
  const int types[SIDE_PIECE_TYPES] = {QUEEN, ROOK, BISHOP, KNIGHT, PAWN};
  for (int c = 0; c < 2; c++)
    for (int t = 0; t < SIDE_PIECE_TYPES; t++)
      m.count[c][t] = __builtin_popcountll(pos.bbPieces[PieceIndex(types[t], c)]);
  return UnsafeMaterials.count(m.Key()) == 0;
}

SyzygyResult FromLibrary(unsigned wdl) { return (SyzygyResult)((int)wdl - (int)TB_DRAW); }

int PromotionType(unsigned promotes) {
  switch (promotes) {
    case TB_PROMOTES_QUEEN: return QUEEN;
    case TB_PROMOTES_ROOK: return ROOK;
    case TB_PROMOTES_BISHOP: return BISHOP;
    case TB_PROMOTES_KNIGHT: return KNIGHT;
    default: return 0;
  }
}

}  // namespace

void ShutdownSyzygy() {
  const std::lock_guard<std::mutex> hold(ProbeLock);
  nSyzygyPieces = 0;
  UnsafeMaterials.clear();
  // Its tb_free would call Gaviota's set-up (platform/platform.h): a set-up without folders frees the tables.
  if (bLibrarySetUp) {
    QuietStdio quiet;  // it complains on standard error about tables it never mapped
    SyzygyLibraryInit("");
  }
  bLibrarySetUp = false;
}

int SetUpSyzygy(const char *path) {
  ShutdownSyzygy();
  szSyzygyMessage[0] = 0;
  std::string text = path;
  if (text == "<empty>") text.clear();
  Survey survey;
  bool any = false;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(cFolderListSeparator, start);
    if (end == std::string::npos) end = text.size();
    std::string folder = text.substr(start, end - start);
    const size_t first = folder.find_first_not_of(" \t\"");
    const size_t last = folder.find_last_not_of(" \t\"");
    folder = first == std::string::npos ? "" : folder.substr(first, last - first + 1);
    if (!folder.empty()) {
      any = true;
      CheckFolder(folder, survey);
    }
    start = end + 1;
  }
  if (!any) return 0;

  int largest = 0;
  if (survey.soundFiles > 0) {
    {
      QuietStdio quiet;
      bLibrarySetUp = SyzygyLibraryInit(survey.folders.c_str());
    }
    largest = bLibrarySetUp ? (int)TB_LARGEST : 0;
    if (largest > survey.largest) largest = survey.largest;
    MarkUnsafeMaterials(survey.badTables, largest);
  }
  nSyzygyPieces = largest;

  std::string message;
  if (largest > 0)
    message = "Syzygy tablebases: " + std::to_string(survey.soundFiles) + " files, up to " +
              std::to_string(largest) + " pieces";
  else
    message = "Syzygy tablebases: none in use";
  for (size_t i = 0; i < survey.problems.size() && i < MESSAGE_ITEMS_MAX; i++)
    message += (i == 0 ? "; left out: " : ", ") + survey.problems[i];
  if (survey.problems.size() > MESSAGE_ITEMS_MAX)
    message += " and " + std::to_string(survey.problems.size() - MESSAGE_ITEMS_MAX) + " more";
  snprintf(szSyzygyMessage, sizeof szSyzygyMessage, "%s", message.c_str());
  return largest > 0 ? survey.soundFiles : 0;
}

bool ProbeSyzygyWdl(const Position &pos, SyzygyResult *result) {
  if (!SafeMaterial(pos)) return false;
  const LibraryPosition l = ToLibrary(pos);
  unsigned wdl;
  {
    const std::lock_guard<std::mutex> hold(ProbeLock);
    if (!bLibrarySetUp) return false;
    wdl = tb_probe_wdl(l.white, l.black, l.kings, l.queens, l.rooks, l.bishops, l.knights, l.pawns, 0, 0, l.ep,
                       l.whiteToMove);
  }
  if (wdl == TB_RESULT_FAILED) return false;
  *result = FromLibrary(wdl);
  return true;
}

int ProbeSyzygyRoot(const Position &pos, SyzygyRootMove *moves, int capacity, int *plies) {
  if (pos.nCastle != 0 || !SafeMaterial(pos)) return 0;
  const LibraryPosition l = ToLibrary(pos);
  unsigned results[TB_MAX_MOVES];
  unsigned best;
  {
    const std::lock_guard<std::mutex> hold(ProbeLock);
    if (!bLibrarySetUp) return 0;
    // The library counts the fifty-move rule in a byte.
    const unsigned fifty = pos.nFifty < 255 ? (unsigned)pos.nFifty : 255u;
    best = tb_probe_root(l.white, l.black, l.kings, l.queens, l.rooks, l.bishops, l.knights, l.pawns, fifty, 0,
                         l.ep, l.whiteToMove, results);
  }
  if (best == TB_RESULT_FAILED || best == TB_RESULT_CHECKMATE || best == TB_RESULT_STALEMATE) return 0;
  if (plies) *plies = (int)TB_GET_DTZ(best);
  int count = 0;
  for (int i = 0; i < TB_MAX_MOVES && results[i] != TB_RESULT_FAILED && count < capacity; i++) {
    SyzygyRootMove &m = moves[count++];
    m.from = LibrarySquare((int)TB_GET_FROM(results[i]));
    m.to = LibrarySquare((int)TB_GET_TO(results[i]));
    m.promotion = PromotionType(TB_GET_PROMOTES(results[i]));
    m.result = FromLibrary(TB_GET_WDL(results[i]));
    m.plies = (int)TB_GET_DTZ(results[i]);
  }
  return count;
}
