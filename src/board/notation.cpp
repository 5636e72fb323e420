// Coordinate notation: "e2e4", promotions with an upper-case letter ("e7e8Q"),
// castling in the style the protocol and variant want.
#include "board/board.h"

#include <cctype>
#include <cstring>

void SquareText(char *buf, int sq) {
  buf[0] = (char)('a' + FileOf(sq & 63));
  buf[1] = (char)('8' - RowOf(sq & 63));
  buf[2] = 0;
}

char *MoveText(char *buf, const Move &move, int style) {
  static const char PROMOTION_LETTERS[] = "KQRBNP";
  char *out = buf;
  if (style & MOVE_TEXT_PREFIX)
    for (const char *s = "move "; *s; ++s) *out++ = *s;
  const int castle = move.nFlags & (MF_CASTLE_K | MF_CASTLE_Q);
  if (castle && (style & MOVE_TEXT_CASTLE_OO)) {
    for (const char *s = castle == MF_CASTLE_K ? "O-O" : "O-O-O"; *s; ++s) *out++ = *s;
    *out = 0;
    return buf;
  }
  int to = move.nTo;
  // A standard castling record holds the king's target; a Chess960 one the
  // rook's square, which is also its king-takes-rook text.
  if (castle && !(move.nFlags & MF_CASTLE_960)) {
    if (style & MOVE_TEXT_KING_TAKES_ROOK) to = castle == MF_CASTLE_K ? to + 1 : to - 2;
  } else if (castle && !(style & MOVE_TEXT_KING_TAKES_ROOK)) {
    to = (move.nFrom & ~7) + (castle == MF_CASTLE_K ? 6 : 2);
  }
  SquareText(out, move.nFrom);
  SquareText(out + 2, to);
  out += 4;
  if (move.nFlags & MF_PROMOTION) *out++ = PROMOTION_LETTERS[(move.nFlags & MF_PROMO) % 6];
  *out = 0;
  return buf;
}

int MatchMoveText(const Move *list, int count, const char *word, int style) {
  if (!word) return -1;
  for (int i = 0; i < count; ++i) {
    char text[16];
    MoveText(text, list[i], style);
    int n = 0;
    // The word may be shorter than the text: its terminator then mismatches.
    while (text[n] && std::tolower((unsigned char)text[n]) == std::tolower((unsigned char)word[n])) ++n;
    if (!text[n]) return i;
  }
  return -1;
}

int MatchWholeMoveText(const Move *list, int count, const char *word, int style) {
  const int index = MatchMoveText(list, count, word, style);
  char text[16];
  if (index < 0 || std::strlen(MoveText(text, list[index], style)) != std::strlen(word)) return -1;
  return index;
}
