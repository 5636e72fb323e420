// EngineProcess on Windows: CreateProcess with anonymous pipes, the way
// WinBoard and Arena start an engine, so the engine's PeekNamedPipe path is
// the one under test.
#include "support/engine_process.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <windows.h>

namespace {

HANDLE AsHandle(intptr_t h) { return (HANDLE)h; }

// Our environment with the "NAME=value" entries set over it, as CreateProcess
// takes it: strings one after another, an empty one last.
std::vector<char> EnvironmentBlock(const std::vector<std::string> &entries) {
  std::vector<std::string> vars;
  char *strings = GetEnvironmentStringsA();
  for (const char *p = strings; p && *p; p += strlen(p) + 1) vars.push_back(p);
  if (strings) FreeEnvironmentStringsA(strings);
  for (const std::string &entry : entries) {
    const std::string name = entry.substr(0, entry.find('=') + 1);
    vars.erase(std::remove_if(vars.begin(), vars.end(),
                              [&](const std::string &v) { return _strnicmp(v.c_str(), name.c_str(), name.size()) == 0; }),
               vars.end());
    vars.push_back(entry);
  }
  std::vector<char> block;
  for (const std::string &v : vars) block.insert(block.end(), v.c_str(), v.c_str() + v.size() + 1);
  block.push_back(0);
  return block;
}

}  // namespace

void EngineProcess::Start() {
  SECURITY_ATTRIBUTES inherit = {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  // Pipes as roomy as Linux's: a test that sends a long line before reading
  // the replies must not stall both sides on full 4 KB buffers.
  const DWORD pipeBytes = 64 * 1024;
  HANDLE childIn = nullptr, toChild = nullptr, fromChild = nullptr, childOut = nullptr;
  if (!CreatePipe(&childIn, &toChild, &inherit, pipeBytes)) return;
  if (!CreatePipe(&fromChild, &childOut, &inherit, pipeBytes)) {
    CloseHandle(childIn);
    CloseHandle(toChild);
    return;
  }
  // Our ends stay ours: an inherited copy would keep the pipe open after we close it.
  SetHandleInformation(toChild, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(fromChild, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = childIn;
  startup.hStdOutput = childOut;
  startup.hStdError = childOut;  // anything on stderr would reach the GUI too: tests see it
  std::string program = std::filesystem::absolute(TOLVANE_BINARY).string();
  std::string commandLine = "\"" + program + "\"";
  PROCESS_INFORMATION info = {};
  // An installed data folder must not leak its files into the tests.
  std::vector<std::string> entries = {"TOLVANE_DATA_DIR="};
  entries.insert(entries.end(), env_.begin(), env_.end());
  std::vector<char> environment = EnvironmentBlock(entries);
  BOOL started = CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                CREATE_NO_WINDOW, environment.data(), workDir_.c_str(), &startup, &info);
  CloseHandle(childIn);
  CloseHandle(childOut);
  if (!started) {
    CloseHandle(toChild);
    CloseHandle(fromChild);
    return;
  }
  CloseHandle(info.hThread);
  process_ = (intptr_t)info.hProcess;
  toEngine_ = (intptr_t)toChild;
  fromEngine_ = (intptr_t)fromChild;
}

void EngineProcess::Stop() {
  CloseInput();
  if (process_ != -1) {
    if (status_ == -1000 && Wait(2000) == -1000) {
      TerminateProcess(AsHandle(process_), 137);
      WaitForSingleObject(AsHandle(process_), 5000);
    }
    CloseHandle(AsHandle(process_));
    process_ = -1;
  }
  if (fromEngine_ != -1) CloseHandle(AsHandle(fromEngine_));
  fromEngine_ = -1;
}

void EngineProcess::Send(const std::string &line) {
  if (toEngine_ == -1) return;
  std::string s = line + "\n";
  const char *p = s.data();
  DWORD left = (DWORD)s.size();
  while (left > 0) {
    DWORD n = 0;
    if (!WriteFile(AsHandle(toEngine_), p, left, &n, nullptr) || n == 0) return;
    p += n;
    left -= n;
  }
}

void EngineProcess::CloseInput() {
  if (toEngine_ != -1) CloseHandle(AsHandle(toEngine_));
  toEngine_ = -1;
}

void EngineProcess::CloseOutput() {
  if (fromEngine_ != -1) CloseHandle(AsHandle(fromEngine_));
  fromEngine_ = -1;
}

int EngineProcess::ReadMore(int timeoutMs) {
  if (fromEngine_ == -1) return -1;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    DWORD avail = 0;
    if (!PeekNamedPipe(AsHandle(fromEngine_), nullptr, 0, nullptr, &avail, nullptr)) return -1;
    if (avail > 0) {
      char chunk[4096];
      DWORD n = 0;
      if (!ReadFile(AsHandle(fromEngine_), chunk, avail < sizeof chunk ? avail : sizeof chunk, &n, nullptr) || n == 0)
        return -1;
      buffer_.append(chunk, n);
      return 1;
    }
    if (std::chrono::steady_clock::now() >= deadline) return 0;
    Sleep(2);
  }
}

int EngineProcess::Wait(int timeoutMs) {
  if (status_ != -1000) return status_;
  if (process_ == -1) return -1000;
  if (WaitForSingleObject(AsHandle(process_), (DWORD)(timeoutMs < 0 ? 0 : timeoutMs)) != WAIT_OBJECT_0) return -1000;
  DWORD code = 0;
  GetExitCodeProcess(AsHandle(process_), &code);
  // The low byte, as a POSIX parent sees it: exit(-1) reads as 255 on both.
  status_ = (int)(code & 0xff);
  return status_;
}
