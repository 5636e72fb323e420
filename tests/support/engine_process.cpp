#include "support/engine_process.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

std::string MakeTempDir() {
  std::string templ = (fs::temp_directory_path() / "tolvane-test-XXXXXX").string();
  char *p = mkdtemp(templ.data());
  return p ? std::string(p) : std::string();
}

void CopyRuntimeFiles(const std::string &dir) {
  for (const auto &entry : fs::directory_iterator(TOLVANE_RUNTIME_DIR)) {
    if (entry.is_regular_file())
      fs::copy_file(entry.path(), fs::path(dir) / entry.path().filename(),
                    fs::copy_options::overwrite_existing);
  }
}

std::string ReadLogs(const std::string &workDir) {
  std::string text;
  fs::path logs = fs::path(workDir) / "logs";
  if (!fs::exists(logs)) return text;
  for (const auto &entry : fs::directory_iterator(logs)) {
    std::ifstream file(entry.path());
    std::stringstream ss;
    ss << file.rdbuf();
    text += ss.str();
  }
  return text;
}

EngineProcess::EngineProcess(const std::string &workDir, const std::string &ini,
                             const std::vector<std::string> &env) {
  signal(SIGPIPE, SIG_IGN);
  workDir_ = workDir;
  if (workDir_.empty()) {
    workDir_ = MakeTempDir();
    ownDir_ = true;
  }
  if (!ini.empty()) {
    std::ofstream(fs::path(workDir_) / "Tolvane.ini") << ini;
  }
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(out[1], 2);  // anything on stderr would reach the GUI too: tests see it
    close(in[0]); close(in[1]); close(out[0]); close(out[1]);
    if (chdir(workDir_.c_str()) != 0) _exit(127);
    // An installed package must not leak its files into the tests.
    setenv("TOLVANE_DATA_DIR", "", 1);
    for (const std::string &entry : env) {
      size_t eq = entry.find('=');
      if (eq != std::string::npos) setenv(entry.substr(0, eq).c_str(), entry.c_str() + eq + 1, 1);
    }
    execl(TOLVANE_BINARY, TOLVANE_BINARY, (char *)nullptr);
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  toEngine_ = in[1];
  fromEngine_ = out[0];
}

EngineProcess::~EngineProcess() {
  if (toEngine_ >= 0) close(toEngine_);
  if (pid_ > 0 && status_ == -1000) {
    if (Wait(2000) == -1000) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  if (fromEngine_ >= 0) close(fromEngine_);
  if (ownDir_) {
    std::error_code ec;
    fs::remove_all(workDir_, ec);
  }
}

void EngineProcess::Send(const std::string &line) {
  if (toEngine_ < 0) return;
  std::string s = line + "\n";
  const char *p = s.data();
  size_t left = s.size();
  while (left > 0) {
    ssize_t n = write(toEngine_, p, left);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return;
    }
    p += n;
    left -= (size_t)n;
  }
}

void EngineProcess::CloseInput() {
  if (toEngine_ >= 0) close(toEngine_);
  toEngine_ = -1;
}

bool EngineProcess::ReadLine(std::string &line, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    size_t nl = buffer_.find('\n');
    if (nl != std::string::npos) {
      line = buffer_.substr(0, nl);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      buffer_.erase(0, nl + 1);
      return true;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0 || fromEngine_ < 0) return false;
    struct pollfd pfd = {fromEngine_, POLLIN, 0};
    int r = poll(&pfd, 1, (int)left);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    char chunk[4096];
    ssize_t n = read(fromEngine_, chunk, sizeof chunk);
    if (n <= 0) {
      if (!buffer_.empty()) {  // last line without newline
        line = buffer_;
        buffer_.clear();
        return true;
      }
      return false;
    }
    buffer_.append(chunk, (size_t)n);
  }
}

std::string EngineProcess::WaitForMatch(const std::function<bool(const std::string &)> &match,
                                        int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::string line;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0 || !ReadLine(line, (int)left)) return "";
    if (match(line)) return line;
  }
}

std::string EngineProcess::WaitFor(const std::string &text, int timeoutMs) {
  return WaitForMatch([&](const std::string &line) { return line.find(text) != std::string::npos; },
                      timeoutMs);
}

std::string EngineProcess::WaitForPrefix(const std::string &prefix, int timeoutMs) {
  return WaitForMatch([&](const std::string &line) { return line.compare(0, prefix.size(), prefix) == 0; },
                      timeoutMs);
}

std::vector<std::string> EngineProcess::Collect(int ms) {
  std::vector<std::string> lines;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  std::string line;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0 || !ReadLine(line, (int)left)) break;
    lines.push_back(line);
  }
  return lines;
}

int EngineProcess::Wait(int timeoutMs) {
  if (status_ != -1000) return status_;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int st = 0;
    pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      return status_;
    }
    if (std::chrono::steady_clock::now() >= deadline) return -1000;
    usleep(10000);
  }
}
