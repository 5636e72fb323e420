// Polyglot books: the position key, move codes, and the open book file read
// with seeks (binary search over the sorted keys).
#include "book/polyglot.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>
#include <vector>

char szPolyglotMessage[POLYGLOT_MESSAGE_SIZE] = "";

namespace {

constexpr int PIECE_KEYS = 0;
constexpr int CASTLE_KEYS = 768;
constexpr int EP_KEYS = 772;
constexpr int TURN_KEY = 780;
constexpr int SCAN_ENTRIES = 4096;   // entries read at a time when the key order is checked
constexpr int NO_PROMOTION = 0;
constexpr int MAX_PROMOTION_CODE = 4;
// Tolvane's piece type of promotion codes 1 N, 2 B, 3 R, 4 Q.
constexpr int PROMOTION_TYPE[MAX_PROMOTION_CODE + 1] = {0, KNIGHT, BISHOP, ROOK, QUEEN};

// The open book: the file and its whole entries.
std::ifstream BookStream;
uint64_t nBookEntries = 0;
bool bBookOpen = false;

// Square of the format (0 = a1, rank 1 first) to Tolvane's (0 = a8) and back.
inline int FromPolyglotSquare(int sq) { return sq ^ 56; }
inline int ToPolyglotSquare(int sq) { return sq ^ 56; }

// Kind of a piece code: 2 x (0 pawn ... 5 king) + 1 for White.
inline int PolyglotKind(int code) { return 2 * (PAWN - TypeOf(code)) + (ColourIndex(code) == 0 ? 1 : 0); }

uint64_t ReadBigEndian(const uint8_t *bytes, int count) {
  uint64_t value = 0;
  for (int i = 0; i < count; i++) value = value << 8 | bytes[i];
  return value;
}

// The entry at index, read whole; false when the read falls short.
bool ReadEntryAt(uint64_t index, PolyglotEntry &entry) {
  uint8_t bytes[POLYGLOT_ENTRY_BYTES];
  BookStream.clear();
  BookStream.seekg((std::streamoff)(index * POLYGLOT_ENTRY_BYTES));
  BookStream.read(reinterpret_cast<char *>(bytes), POLYGLOT_ENTRY_BYTES);
  if (!BookStream || BookStream.gcount() != POLYGLOT_ENTRY_BYTES) return false;
  entry = DecodePolyglotEntry(bytes);
  return true;
}

// Reads the whole file once: the entries must come in key order.
PolyglotStatus CheckKeyOrder(uint64_t &badIndex) {
  std::vector<uint8_t> chunk((size_t)SCAN_ENTRIES * POLYGLOT_ENTRY_BYTES);
  uint64_t previous = 0;
  BookStream.seekg(0);
  for (uint64_t index = 0; index < nBookEntries;) {
    uint64_t count = nBookEntries - index < (uint64_t)SCAN_ENTRIES ? nBookEntries - index : SCAN_ENTRIES;
    BookStream.read(reinterpret_cast<char *>(chunk.data()), (std::streamsize)(count * POLYGLOT_ENTRY_BYTES));
    if ((uint64_t)BookStream.gcount() != count * POLYGLOT_ENTRY_BYTES) return POLYGLOT_UNREADABLE;
    for (uint64_t i = 0; i < count; i++, index++) {
      uint64_t key = ReadBigEndian(&chunk[i * POLYGLOT_ENTRY_BYTES], 8);
      if (index > 0 && key < previous) {
        badIndex = index;
        return POLYGLOT_UNSORTED;
      }
      previous = key;
    }
  }
  return POLYGLOT_OPEN;
}

// The squares and promotion of code as a move record of Tolvane's, castling
// turned into the king's two-square move; false for codes that are no move.
bool DecodeMove(const Position &pos, uint16_t code, Move &move) {
  int to = FromPolyglotSquare(code & 63);
  int from = FromPolyglotSquare((code >> 6) & 63);
  int promotion = (code >> 12) & 7;
  if (from == to || promotion > MAX_PROMOTION_CODE) return false;
  move = Move{};
  int piece = pos.nBoard[from], target = pos.nBoard[to];
  if (piece && TypeOf(piece) == KING && target == MakeCode(ROOK, ColourIndex(piece)) && RowOf(from) == RowOf(to))
    to = FileOf(to) > FileOf(from) ? from + 2 : from - 2;  // king takes own rook: castling
  move.nFrom = (uint8_t)from;
  move.nTo = (uint8_t)to;
  if (promotion != NO_PROMOTION) move.nFlags = (uint16_t)(MF_PROMOTION | PROMOTION_TYPE[promotion]);
  return true;
}

// Index of the legal move of list that code stands for, or -1.
int FindCodedMove(const Position &pos, const Move *list, int count, uint16_t code) {
  Move wanted;
  if (!DecodeMove(pos, code, wanted)) return -1;
  for (int i = 0; i < count; i++)
    if (SameMove(list[i], wanted)) return i;
  return -1;
}

uint32_t RandomNumber() {
  static std::mt19937 generator = [] {
    std::random_device device;
    auto now = (uint64_t)std::chrono::steady_clock::now().time_since_epoch().count();
    std::seed_seq seed{device(), (uint32_t)now, (uint32_t)(now >> 32)};
    return std::mt19937(seed);
  }();
  return (uint32_t)generator();
}

// No book in use, and the message says why.
PolyglotStatus Refuse(PolyglotStatus status, const char *path, const char *what) {
  ClosePolyglotBook();
  snprintf(szPolyglotMessage, sizeof szPolyglotMessage, "Polyglot book %.300s %s; no Polyglot book in use", path,
           what);
  return status;
}

}  // namespace

uint64_t PolyglotKey(const Position &pos) {
  uint64_t key = 0;
  for (int sq = 0; sq < 64; sq++) {
    int code = pos.nBoard[sq];
    if (code) key ^= PolyglotRandom[PIECE_KEYS + 64 * PolyglotKind(code) + ToPolyglotSquare(sq)];
  }
  if (pos.nCastle & CASTLE_WK) key ^= PolyglotRandom[CASTLE_KEYS + 0];
  if (pos.nCastle & CASTLE_WQ) key ^= PolyglotRandom[CASTLE_KEYS + 1];
  if (pos.nCastle & CASTLE_BK) key ^= PolyglotRandom[CASTLE_KEYS + 2];
  if (pos.nCastle & CASTLE_BQ) key ^= PolyglotRandom[CASTLE_KEYS + 3];
  int pushed = pos.nEpSquare;
  if (pushed >= 0 && pushed < 64) {
    // A capturing pawn beside it on the same rank; whether the capture would be legal does not matter.
    const int ownPawn = MakeCode(PAWN, pos.nSideToMove);
    bool beside = (FileOf(pushed) > 0 && pos.nBoard[pushed - 1] == ownPawn) ||
                  (FileOf(pushed) < 7 && pos.nBoard[pushed + 1] == ownPawn);
    if (beside) key ^= PolyglotRandom[EP_KEYS + FileOf(pushed)];
  }
  if (pos.nSideToMove == 0) key ^= PolyglotRandom[TURN_KEY];
  return key;
}

PolyglotEntry DecodePolyglotEntry(const uint8_t *bytes) {
  PolyglotEntry entry;
  entry.key = ReadBigEndian(bytes, 8);
  entry.move = (uint16_t)ReadBigEndian(bytes + 8, 2);
  entry.weight = (uint16_t)ReadBigEndian(bytes + 10, 2);
  entry.learn = (uint32_t)ReadBigEndian(bytes + 12, 4);
  return entry;
}

bool PolyglotMove(Position &pos, uint16_t code, Move &move) {
  Move list[MAX_MOVES];
  int count = GenerateMoves(pos, list, 0);
  int index = FindCodedMove(pos, list, count, code);
  if (index < 0) return false;
  move = list[index];
  return true;
}

void ClosePolyglotBook() {
  if (BookStream.is_open()) BookStream.close();
  BookStream.clear();
  bBookOpen = false;
  nBookEntries = 0;
  szPolyglotMessage[0] = 0;
}

bool PolyglotBookIsOpen() { return bBookOpen; }

PolyglotStatus OpenPolyglotBook(const char *path) {
  ClosePolyglotBook();
  if (!path || !path[0]) return POLYGLOT_CLOSED;
  std::error_code error;
  std::filesystem::file_status status = std::filesystem::status(path, error);
  if (!std::filesystem::exists(status)) return Refuse(POLYGLOT_NOT_FOUND, path, "is missing");
  // A pipe or a device would block the open or never end; a folder has no entries.
  if (!std::filesystem::is_regular_file(status)) return Refuse(POLYGLOT_NOT_FILE, path, "is not a file");
  uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return Refuse(POLYGLOT_UNREADABLE, path, "cannot be read");
  if (size == 0) return Refuse(POLYGLOT_EMPTY, path, "is empty");
  char what[160];
  if (size % POLYGLOT_ENTRY_BYTES) {
    snprintf(what, sizeof what, "is damaged: its %llu bytes are not a whole number of 16-byte entries",
             (unsigned long long)size);
    return Refuse(POLYGLOT_SHORT, path, what);
  }
  BookStream.open(path, std::ios::in | std::ios::binary);
  if (!BookStream.is_open()) return Refuse(POLYGLOT_UNREADABLE, path, "cannot be read");
  nBookEntries = size / POLYGLOT_ENTRY_BYTES;
  uint64_t badIndex = 0;
  PolyglotStatus order = CheckKeyOrder(badIndex);
  if (order == POLYGLOT_UNSORTED) {
    snprintf(what, sizeof what, "is damaged or not a Polyglot book: its keys are out of order at entry %llu",
             (unsigned long long)badIndex);
    return Refuse(order, path, what);
  }
  if (order != POLYGLOT_OPEN) return Refuse(order, path, "cannot be read");
  bBookOpen = true;
  snprintf(szPolyglotMessage, sizeof szPolyglotMessage, "Polyglot book %.300s in use: %llu entries", path,
           (unsigned long long)nBookEntries);
  return POLYGLOT_OPEN;
}

int ReadPolyglotEntries(uint64_t key, PolyglotEntry *entries, int max) {
  if (!bBookOpen || max <= 0) return 0;
  // The first entry whose key is not below key.
  uint64_t low = 0, high = nBookEntries;
  PolyglotEntry entry;
  while (low < high) {
    uint64_t middle = low + (high - low) / 2;
    if (!ReadEntryAt(middle, entry)) return 0;
    if (entry.key < key) low = middle + 1;
    else high = middle;
  }
  int count = 0;
  for (uint64_t index = low; index < nBookEntries && count < max; index++) {
    if (!ReadEntryAt(index, entry) || entry.key != key) break;
    entries[count++] = entry;
  }
  return count;
}

int ChoosePolyglotEntry(const PolyglotEntry *entries, int count, uint32_t r, bool best) {
  int chosen = -1;
  uint32_t total = 0;
  for (int i = 0; i < count; i++) {
    if (entries[i].weight == 0) continue;
    if (chosen < 0 || entries[i].weight > entries[chosen].weight) chosen = i;
    total += entries[i].weight;
  }
  if (best || chosen < 0) return chosen;
  uint32_t point = r % total;
  for (int i = 0; i < count; i++) {
    if (point < entries[i].weight) return i;
    point -= entries[i].weight;
  }
  return chosen;  // not reached: the shares cover the sum
}

bool PolyglotBookMove(Position &pos, bool best, Move &move) {
  if (!bBookOpen) return false;
  PolyglotEntry entries[POLYGLOT_MAX_ENTRIES];
  int count = ReadPolyglotEntries(PolyglotKey(pos), entries, POLYGLOT_MAX_ENTRIES);
  if (count == 0) return false;
  // Only entries that stand for a legal move take part in the choice.
  Move list[MAX_MOVES], moves[POLYGLOT_MAX_ENTRIES];
  int legalCount = GenerateMoves(pos, list, 0);
  int kept = 0;
  for (int i = 0; i < count; i++) {
    int index = FindCodedMove(pos, list, legalCount, entries[i].move);
    if (index < 0) continue;
    entries[kept] = entries[i];
    moves[kept++] = list[index];
  }
  int chosen = ChoosePolyglotEntry(entries, kept, RandomNumber(), best);
  if (chosen < 0) return false;
  move = moves[chosen];
  return true;
}
