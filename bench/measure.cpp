#include "measure.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace lorvanta::bench {

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

double minimum(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

double maximum(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

FileTraffic fileTraffic() {
  std::ifstream in("/proc/self/io");
  if (!in) throw std::runtime_error("cannot read /proc/self/io");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  FileTraffic t;
  std::istringstream fields(text);
  std::string key;
  std::uint64_t value = 0;
  while (fields >> key >> value) {
    if (key == "rchar:") t.bytesRead = value;
    else if (key == "wchar:") t.bytesWritten = value;
    else if (key == "syscr:") t.readCalls = value;
    else if (key == "syscw:") t.writeCalls = value;
  }
  t.readingBytes = text.size();
  return t;
}

FileTraffic trafficBetween(const FileTraffic& before, const FileTraffic& after) {
  // The first reading's read calls (the text, then the end of the file) count too.
  return {after.bytesRead - before.bytesRead - before.readingBytes,
          after.bytesWritten - before.bytesWritten, after.readCalls - before.readCalls - 2,
          after.writeCalls - before.writeCalls, 0};
}

std::uint64_t pagesOf(std::uint64_t bytes) { return (bytes + 4095) / 4096; }

double threadCpuMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// VmHWM rather than ru_maxrss, which keeps the peak of the process that
// exec'd us (a Python parent's, say).
long peakResidentKib() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with("VmHWM:")) return std::atol(line.c_str() + 6);
  throw std::runtime_error("no VmHWM in /proc/self/status");
}

int spawnChild(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
               int stdinFd, int stdoutFd) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  for (const std::string& added : environment) {
    const std::string key = added.substr(0, added.find('=') + 1);
    std::erase_if(env, [&](const std::string& e) { return e.starts_with(key); });
    env.push_back(added);
  }
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdinFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdinFd, STDIN_FILENO);
  else posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
  else posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

namespace {

struct Pipe {
  int read = -1, write = -1;
  Pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    read = fds[0];
    write = fds[1];
  }
};

void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

ChildRun runPipeline(const std::vector<std::vector<std::string>>& stages,
                     const std::vector<std::string>& environment, const std::string& input) {
  // The input is a line or two: it fits in the pipe, so it is written before
  // anything is read.
  Pipe in;
  if (!input.empty() && write(in.write, input.data(), input.size()) !=
                            static_cast<ssize_t>(input.size()))
    throw std::runtime_error("cannot write the pipeline's input");
  closeFd(in.write);
  if (input.empty()) closeFd(in.read);

  ChildRun run;
  std::vector<pid_t> pids;
  int next = in.read;
  const Clock::time_point start = Clock::now();
  for (std::size_t i = 0; i < stages.size(); ++i) {
    Pipe link;
    const pid_t pid = spawnChild(stages[i], environment, next, link.write);
    closeFd(next);
    closeFd(link.write);
    next = link.read;
    if (pid < 0) {
      closeFd(next);
      throw std::runtime_error("cannot start " + stages[i][0]);
    }
    pids.push_back(pid);
  }
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(next, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    run.output.append(buffer, static_cast<std::size_t>(n));
  }
  closeFd(next);
  for (const pid_t pid : pids) {
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.peakResidentKib = std::max(run.peakResidentKib, usage.ru_maxrss);
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  run.milliseconds = millisecondsSince(start);
  return run;
}

}  // namespace lorvanta::bench
