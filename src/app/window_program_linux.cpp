// Where lorvanta finds lorvanta-window: beside itself in the build tree, in
// the package's libexec folder once installed (LORVANTA_WINDOW_PROGRAM, a path
// relative to lorvanta's folder).
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/program_linux.h"
#include "unattended/unattended_run.h"

namespace lorvanta {

namespace {

namespace fs = std::filesystem;

fs::path windowProgram() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  const fs::path folder = error ? fs::path(".") : self.parent_path();
  const fs::path beside = folder / "lorvanta-window";
  if (fs::exists(beside, error)) return beside;
  return (folder / LORVANTA_WINDOW_PROGRAM).lexically_normal();
}

}  // namespace

int startWindowProgram() {
  const fs::path program = windowProgram();
  char name[] = "lorvanta-window";
  char* argv[] = {name, nullptr};
  execv(program.c_str(), argv);
  std::fprintf(stderr, "lorvanta: cannot start the window program %s: %s\n", program.c_str(), std::strerror(errno));
  return kExitFailed;
}

}  // namespace lorvanta
