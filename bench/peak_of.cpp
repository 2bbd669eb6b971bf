// `lorvanta-peak-of FILE PROGRAM [ARG...]`: runs the program and writes its
// peak resident memory, in KiB, to FILE; exits with its status. A child's
// peak as its parent sees it includes the parent's own memory at the spawn
// (the kernel carries it over the exec), so the harness's would hide a small
// program's: this parent is linked statically and holds well under 1 MiB.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: lorvanta-peak-of FILE PROGRAM [ARG...]\n", stderr);
    return 2;
  }
  const pid_t pid = fork();
  if (pid < 0) return 127;
  if (pid == 0) {
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) < 0) return 127;
  if (FILE* out = std::fopen(argv[1], "w")) {
    std::fprintf(out, "%ld\n", usage.ru_maxrss);
    std::fclose(out);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
