#include "app/process_roles.h"

#include "assistant/server/mcp_helper.h"
#include "assistant/tools/cli/pictavo_cli.h"

#include <cstdio>

namespace pictavo {

namespace {

int roleNotBuilt(const char* role) {
  std::fprintf(stderr, "Pictavo: the %s is not part of this build yet.\n", role);
  return 1;
}

}  // namespace

ProcessRoles standardProcessRoles() {
  return {
      .assistantHelper = [] { return MCPHelper::run(); },
      .recognitionHelper = [] { return roleNotBuilt("text-recognition helper (--recognize)"); },
      .commandLine = [](const std::vector<std::string>& arguments) { return PictavoCLI::main(arguments); },
  };
}

}  // namespace pictavo
