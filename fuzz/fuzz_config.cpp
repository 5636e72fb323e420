// Fuzz target: the configuration reader on a Tolvane.ini of arbitrary content.
// Afterwards the folder name and the book path must be terminated strings
// inside their buffers and the transposition table size a usable power of two.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/config.h"

#include "fuzz_support.h"

const char *const fuzz::TARGET = "fuzz_config";

namespace {

using fuzz::Fail;

std::string iniPath;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  iniPath = fuzz::MakeTempFolder(false) + "/Tolvane.ini";
  // The reader prints its complaints on standard output; keep the fuzzer's log readable.
  if (!freopen("/dev/null", "w", stdout)) Fail("cannot silence stdout");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FILE *f = fopen(iniPath.c_str(), "wb");
  if (!f) Fail("cannot write the ini file");
  if (size && fwrite(data, 1, size, f) != size) Fail("short write");
  fclose(f);

  // Defaults, as at start-up, so every run starts from the same state.
  nLog = 0;
  nKibitz = 0;
  nResign = 0;
  nHashEntries = 8388608;
  nEgtbCompression = 4;
  memset(szEgtbFolder, 0x41, sizeof szEgtbFolder);  // a missed terminator shows up
  szEgtbFolder[0] = '\0';
  memset(szBookFile, 0x41, sizeof szBookFile);
  szBookFile[0] = '\0';

  ReadConfiguration(iniPath.c_str());

  if (!memchr(szEgtbFolder, '\0', sizeof szEgtbFolder)) Fail("egtb folder not terminated");
  if (strpbrk(szEgtbFolder, "\r\n")) Fail("egtb folder keeps a line end");
  // Blanks may stand in a folder's name (a quoted one may even begin with one),
  // but no folder of the list is empty.
  for (const char *folder = szEgtbFolder; *folder;) {
    size_t length = strcspn(folder, ";");
    if (length == 0) Fail("egtb folder list holds an empty folder");
    folder += length;
    if (*folder == ';') folder++;
  }
  if (!memchr(szBookFile, '\0', sizeof szBookFile)) Fail("book file not terminated");
  if (strpbrk(szBookFile, "\r\n")) Fail("book file keeps a line end");
  size_t bookLength = strlen(szBookFile);
  if (bookLength && (strchr(" \t", szBookFile[0]) || strchr(" \t", szBookFile[bookLength - 1])))
    Fail("book file keeps blanks around it");
  if (nHashEntries == 0 || (nHashEntries & (nHashEntries - 1)) != 0)
    Fail("hash entries not a non-zero power of two");
  if (nLog != 0 && nLog != 1) Fail("logfile flag not 0 or 1");
  if (nKibitz != 0 && nKibitz != 1) Fail("kibitz flag not 0 or 1");
  return 0;
}
