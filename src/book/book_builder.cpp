// The book builder: rows of moves are checked with the engine's own move
// generator, merged into a tree (most travelled continuation first) and
// written depth first in the records the probe reads.
#include "book/book_builder.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <strings.h>

#include "board/board.h"
#include "book/book.h"

namespace {

// One move in the tree; a node is reached by exactly one path from the root, so the same position
// met through another move order gets nodes of its own. The root's squares stay 0 and are not
// written.
struct TreeNode {
  uint8_t nFrom = 0;              // 6-bit squares, 0 = a1 ... 63 = h8
  uint8_t nTo = 0;
  bool bPlayable = false;         // some row through this move allows it
  int nLines = 0;                 // rows through this move
  std::vector<int> children;      // in the order first seen
};

// One word of a row with its trailing '?' already taken off and turned into bPlayable.
struct ParsedMove {
  std::string text;
  bool bPlayable;
};

// Engine square (0 = a8) to the book's 6-bit square (0 = a1).
int BookSquare(int sq) { return 8 * (7 - RowOf(sq)) + FileOf(sq); }

std::string RowError(int row, const std::string &what) { return "row " + std::to_string(row) + ": " + what; }

// The moves of one row, without its comment; false with error on a malformed move word.
bool ParseRow(const std::string &row, int rowNumber, std::vector<ParsedMove> &moves, std::string &error) {
  // Without a '#', find gives npos and substr keeps the whole row.
  std::string body = row.substr(0, row.find('#'));
  std::istringstream words(body);
  std::string word;
  moves.clear();
  while (words >> word) {
    bool playable = true;
    if (!word.empty() && word.back() == '?') {
      playable = false;
      word.pop_back();
    }
    // Only the length is judged here, four characters or five with a promotion letter; AddRow
    // decides whether the move exists. A lone '?' is empty by now and fails too.
    if (word.size() != 4 && word.size() != 5) {
      error = RowError(rowNumber, "not a move: " + word);
      return false;
    }
    moves.push_back({word, playable});
  }
  return true;
}

// The search is case-sensitive and looks only behind the first '#'. An empty text is passed over
// because it would be found in every comment.
bool RowIsAvoided(const std::string &row, const std::vector<std::string> &avoid) {
  size_t hash = row.find('#');
  if (hash == std::string::npos) return false;
  std::string comment = row.substr(hash + 1);
  for (const std::string &text : avoid)
    if (!text.empty() && comment.find(text) != std::string::npos) return true;
  return false;
}

// Merges rows into a tree by shared opening moves. Add all rows before Write, since the sibling
// order depends on the final row counts.
class BookTree {
 public:
  BookTree() { nodes_.emplace_back(); }  // the root: the start position

  // Adds one row; -1 with error when a move is not legal where it stands.
  int AddRow(const std::vector<ParsedMove> &moves, bool avoided, int rowNumber, std::string &error) {
    if ((int)moves.size() > BOOK_MAX_LINE) {
      error = RowError(rowNumber, "more than " + std::to_string(BOOK_MAX_LINE) + " moves");
      return -1;
    }
    // Check the whole row before it touches the tree.
    Position pos;
    SetStartPosition(pos);
    std::vector<std::pair<uint8_t, uint8_t>> squares;
    for (const ParsedMove &m : moves) {
      Move list[MAX_MOVES];
      int count = GenerateMoves(pos, list, 0);
      int index = MatchMoveText(list, count, m.text.c_str());
      char text[16];
      // The matched move is printed back and must equal the word apart from case, so only full
      // coordinate notation gets through.
      if (index < 0 || strcasecmp(MoveText(text, list[index], 0), m.text.c_str()) != 0) {
        error = RowError(rowNumber, "illegal move " + m.text);
        return -1;
      }
      squares.emplace_back(BookSquare(list[index].nFrom), BookSquare(list[index].nTo));
      // The next word is looked up in the position this move leads to.
      MakeMove(list[index], pos);
    }
    int node = 0;
    for (size_t i = 0; i < moves.size(); i++) {
      int child = FindChild(node, squares[i].first, squares[i].second);
      if (child < 0) {
        // Nodes are named by index, not by pointer, because emplace_back may move the whole
        // vector.
        child = (int)nodes_.size();
        nodes_.emplace_back();
        nodes_[child].nFrom = squares[i].first;
        nodes_[child].nTo = squares[i].second;
        nodes_[node].children.push_back(child);
      }
      // Avoided rows and moves marked '?' count here as well, so they still influence the order of
      // siblings; a repeated row counts twice.
      nodes_[child].nLines++;
      // The flag is set but not cleared: a move marked '?' in one row and plain in another ends up
      // playable, whatever the order of the rows.
      if (moves[i].bPlayable && !avoided) nodes_[child].bPlayable = true;
      node = child;
    }
    return 0;
  }

  // Depth-first records; siblings by the number of rows through them, ties in
  // the order first seen.
  void Write(std::vector<uint8_t> &book) {
    // Sorting must come first, as the 0x40 mark belongs to whichever sibling ends up last.
    for (TreeNode &n : nodes_)
      std::stable_sort(n.children.begin(), n.children.end(),
                       [this](int a, int b) { return nodes_[a].nLines > nodes_[b].nLines; });
    WriteChildren(0, book);
  }

 private:
  int FindChild(int node, int from, int to) const {
    for (int c : nodes_[node].children)
      if (nodes_[c].nFrom == from && nodes_[c].nTo == to) return c;
    return -1;
  }

  // Each record is followed at once by its whole subtree, then by its next sibling. The rows "e2e4
  // e7e5", "e2e4 c7c5" and "d2d4" give 0C 5C, B4 64, F2 62, CB 5B: e2e4 comes first with two rows,
  // c7c5 is both last alternative and end of line (0x32 | 0xC0).
  void WriteChildren(int node, std::vector<uint8_t> &book) const {
    const std::vector<int> &children = nodes_[node].children;
    for (size_t i = 0; i < children.size(); i++) {
      const TreeNode &n = nodes_[children[i]];
      uint8_t from = n.nFrom;
      if (i + 1 == children.size()) from |= 0x40;
      if (n.children.empty()) from |= 0x80;
      book.push_back(from);
      book.push_back((uint8_t)(n.nTo | (n.bPlayable ? 0x40 : 0)));
      WriteChildren(children[i], book);
    }
  }

  std::vector<TreeNode> nodes_;
};

bool ReadWholeFile(const std::string &path, std::string &text, std::string &error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::ostringstream all;
  all << in.rdbuf();
  text = all.str();
  return true;
}

// Replaces any existing file. The stream is tested after close, so an error in flushing the last
// bytes is reported too.
bool WriteWholeFile(const std::string &path, const std::vector<uint8_t> &bytes, std::string &error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(bytes.data()), (std::streamsize)bytes.size());
  out.close();
  if (!out) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace

int BuildBookFromText(const std::string &text, const BookBuildOptions &options,
                      std::vector<uint8_t> &book, std::string &error) {
  BookTree tree;
  std::istringstream rows(text);
  std::string row;
  std::vector<ParsedMove> moves;
  // Blank and comment rows are counted as well, so the number in an error is the row's place in
  // the text.
  for (int rowNumber = 1; std::getline(rows, row); rowNumber++) {
    if (!ParseRow(row, rowNumber, moves, error)) return -1;
    if (moves.empty()) continue;
    if (tree.AddRow(moves, RowIsAvoided(row, options.avoid), rowNumber, error) != 0) return -1;
  }
  // Reached only when every row was accepted; on an error the caller's book keeps its old
  // contents.
  book.clear();
  tree.Write(book);
  if (options.bTournament) {
    // No move record can equal this marker: a to-byte is at most 63 | 0x40 = 0x7F.
    book.push_back(0xFF);
    book.push_back(0xFF);
  }
  return 0;
}

int BuildBookFile(const std::string &textPath, const std::string &bookPath,
                  const BookBuildOptions &options, std::string &error) {
  std::string text;
  std::vector<uint8_t> book;
  if (!ReadWholeFile(textPath, text, error)) return -1;
  // The book file is opened only after the build succeeds, so a bad row leaves an earlier book
  // file as it was.
  if (BuildBookFromText(text, options, book, error) != 0) {
    error = textPath + ": " + error;
    return -1;
  }
  return WriteWholeFile(bookPath, book, error) ? 0 : -1;
}

int WriteBookRandomFiles(const std::string &folder, std::string &error) {
  std::vector<uint8_t> random1, random2;
  MakeBookRandomFiles(random1, random2);
  // The second file is not tried when the first fails, which keeps the first error text.
  bool written = WriteWholeFile(folder + "/random1.bin", random1, error) &&
                 WriteWholeFile(folder + "/random2.bin", random2, error);
  return written ? 0 : -1;
}

// Appends to avoid without clearing it. Trailing spaces and carriage returns are cut, since they
// would become part of the text searched for.
int ReadAvoidList(const std::string &path, std::vector<std::string> &avoid, std::string &error) {
  std::string text;
  if (!ReadWholeFile(path, text, error)) return -1;
  std::istringstream rows(text);
  std::string row;
  while (std::getline(rows, row)) {
    while (!row.empty() && (row.back() == '\r' || row.back() == ' ')) row.pop_back();
    if (row.empty() || row[0] == '#') continue;
    avoid.push_back(row);
  }
  return 0;
}

// Stops at the first failure and leaves the files written so far in place. outFolder must already
// exist, and avoid.txt must be readable even if it is empty.
int BuildAllBooks(const std::string &sourceFolder, const std::string &outFolder, std::string &error) {
  if (WriteBookRandomFiles(outFolder, error) != 0) return -1;
  BookBuildOptions main;
  if (ReadAvoidList(sourceFolder + "/avoid.txt", main.avoid, error) != 0) return -1;
  if (BuildBookFile(sourceFolder + "/openings.txt", outFolder + "/mainbook.bin", main, error) != 0) return -1;
  // The avoid list is not applied to the tournament book; there only '?' makes a move unplayable.
  BookBuildOptions tour;
  tour.bTournament = true;
  return BuildBookFile(sourceFolder + "/tourbook.txt", outFolder + "/tourbook.bin", tour, error);
}
