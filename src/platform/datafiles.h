// Where the engine finds the files it reads: Tolvane.ini and the book files
// are taken from the working directory, and a file that is not there from the
// installed data folder.
#pragma once

#include <cstddef>

// The path to open for the data file name: name itself when it can be read in
// the working directory, else the installed folder's copy when that can be read,
// else name (so it fails, or is found later, where it always was).
// Returns 1 when the installed copy was chosen. A path that would not fit gives name.
int FindDataFile(const char *name, char *path, size_t size);
