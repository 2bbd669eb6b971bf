// lorvanta-bench: the measurements behind scripts/bench, one subcommand each.
#include <iostream>
#include <string>
#include <vector>

#include "bench_commands.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const std::string command = args.empty() ? "" : args[0];
  const std::vector<std::string> rest(args.begin() + (args.empty() ? 0 : 1), args.end());
  if (command == "registration") return lorvanta::bench::registrationCommand(rest);
  if (command == "command") return lorvanta::bench::commandCommand(rest);
  if (command == "startup") return lorvanta::bench::startupCommand(rest);
  if (command == "disk-floor") return lorvanta::bench::diskFloorCommand(rest);
  if (command == "page-encoding") return lorvanta::bench::pageEncodingCommand(rest);
  std::cerr << "usage: lorvanta-bench registration|command|startup|disk-floor|page-encoding ...\n";
  return 2;
}
