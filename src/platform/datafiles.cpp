// The working directory first, then the installed data folder.
#include "platform/datafiles.h"

#include <cstdio>

#include "platform/platform.h"

namespace {

bool CanRead(const char *path) {
  FILE *file = OpenRegularFile(path);
  if (!file) return false;
  fclose(file);
  return true;
}

// Copies name into path; an empty path when it does not fit.
void UseName(const char *name, char *path, size_t size) {
  int n = snprintf(path, size, "%s", name);
  if (n < 0 || (size_t)n >= size) path[0] = 0;
}

}  // namespace

int FindDataFile(const char *name, char *path, size_t size) {
  if (size == 0) return 0;
  const char *folder = InstalledDataFolder();
  if (!CanRead(name) && folder[0]) {
    int n = snprintf(path, size, "%s%c%s", folder, cPathSeparator, name);
    if (n >= 0 && (size_t)n < size && CanRead(path)) return 1;
  }
  UseName(name, path, size);
  return 0;
}
