// bookbuild: makes Tolvane's book files.
//
//   bookbuild all <source-folder> <out-folder>
//       random1.bin, random2.bin, mainbook.bin (openings.txt, avoid.txt) and
//       tourbook.bin (tourbook.txt): what tools/make-books.sh runs.
//   bookbuild random <out-folder>
//       only the two random tables.
//   bookbuild book [--tournament] [--avoid <list>] <lines.txt> <book.bin>
//       one book from a text file of lines (see src/book/book_builder.h).
//
// Exit status 0 on success, 1 on a bad line or an unreadable or unwritable file,
// 2 on bad arguments.
#include <cstdio>
#include <cstring>
#include <string>

#include "board/board.h"
#include "book/book_builder.h"

namespace {

int Usage() {
  fprintf(stderr,
          "usage: bookbuild all <source-folder> <out-folder>\n"
          "       bookbuild random <out-folder>\n"
          "       bookbuild book [--tournament] [--avoid <list>] <lines.txt> <book.bin>\n");
  return 2;
}

int Report(int result, const std::string &error) {
  if (result != 0) {
    fprintf(stderr, "bookbuild: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  InitAttackTables();
  std::string error;
  if (argc == 4 && strcmp(argv[1], "all") == 0) return Report(BuildAllBooks(argv[2], argv[3], error), error);
  if (argc == 3 && strcmp(argv[1], "random") == 0) return Report(WriteBookRandomFiles(argv[2], error), error);
  if (argc >= 4 && strcmp(argv[1], "book") == 0) {
    BookBuildOptions options;
    int i = 2;
    for (; i < argc - 2; i++) {
      if (strcmp(argv[i], "--tournament") == 0) {
        options.bTournament = true;
      } else if (strcmp(argv[i], "--avoid") == 0 && i + 1 < argc - 2) {
        if (ReadAvoidList(argv[++i], options.avoid, error) != 0) return Report(-1, error);
      } else {
        return Usage();
      }
    }
    return Report(BuildBookFile(argv[i], argv[i + 1], options, error), error);
  }
  return Usage();
}
