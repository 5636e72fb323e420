// Coordinate notation: "e2e4", promotions with an upper-case letter ("e7e8Q").
#include "board/board.h"

#include <cctype>

void SquareText(char *buf, int sq) {
  buf[0] = (char)('a' + FileOf(sq & 63));
  buf[1] = (char)('8' - RowOf(sq & 63));
  buf[2] = 0;
}

char *MoveText(char *buf, const Move &move, int withPrefix) {
  static const char PROMOTION_LETTERS[] = "KQRBNP";
  char *out = buf;
  if (withPrefix)
    for (const char *s = "move "; *s; ++s) *out++ = *s;
  SquareText(out, move.nFrom);
  SquareText(out + 2, move.nTo);
  out += 4;
  if (move.nFlags & MF_PROMOTION) *out++ = PROMOTION_LETTERS[(move.nFlags & MF_PROMO) % 6];
  *out = 0;
  return buf;
}

int MatchMoveText(const Move *list, int count, const char *word) {
  if (!word) return -1;
  for (int i = 0; i < count; ++i) {
    char text[16];
    MoveText(text, list[i], 0);
    int n = 0;
    // The word may be shorter than the text: its terminator then mismatches.
    while (text[n] && std::tolower((unsigned char)text[n]) == std::tolower((unsigned char)word[n])) ++n;
    if (!text[n]) return i;
  }
  return -1;
}
