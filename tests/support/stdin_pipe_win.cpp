// An anonymous pipe, as WinBoard gives an engine: the platform layer reads it
// through PeekNamedPipe.
#include "support/stdin_pipe.h"

#include <windows.h>

#include "platform/platform.h"

StdinPipe::StdinPipe() {
  HANDLE reader = nullptr, writer = nullptr;
  if (!CreatePipe(&reader, &writer, nullptr, 64 * 1024)) return;
  saved_ = (intptr_t)GetStdHandle(STD_INPUT_HANDLE);
  SetStdHandle(STD_INPUT_HANDLE, reader);
  SetupConsole();  // the layer takes the standard-input handle and its kind here
  writer_ = (intptr_t)writer;
}

StdinPipe::~StdinPipe() {
  Close();
  if (saved_ != -1) {
    HANDLE reader = GetStdHandle(STD_INPUT_HANDLE);
    SetStdHandle(STD_INPUT_HANDLE, (HANDLE)saved_);
    CloseHandle(reader);
    SetupConsole();  // back to the old standard input
  }
}

bool StdinPipe::Write(const std::string &text) {
  DWORD written = 0;
  return writer_ != -1 && WriteFile((HANDLE)writer_, text.data(), (DWORD)text.size(), &written, nullptr) &&
         written == text.size();
}

void StdinPipe::Close() {
  if (writer_ != -1) CloseHandle((HANDLE)writer_);
  writer_ = -1;
}
