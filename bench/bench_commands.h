// The subcommands of lorvanta-bench; each prints one JSON object on stdout.
#pragma once

#include <string>
#include <vector>

namespace lorvanta::bench {

int registrationCommand(const std::vector<std::string>& args);
int commandCommand(const std::vector<std::string>& args);
int startupCommand(const std::vector<std::string>& args);
int diskFloorCommand(const std::vector<std::string>& args);
int pageEncodingCommand(const std::vector<std::string>& args);

}  // namespace lorvanta::bench
