#include "app/process_roles.h"

#include "assistant/server/mcp_helper.h"
#include "assistant/tools/cli/pictavo_cli.h"
#include "recognition/recognition_helper_server.h"

namespace pictavo {

ProcessRoles standardProcessRoles() {
  return {
      .assistantHelper = [] { return MCPHelper::run(); },
      .recognitionHelper = [] { return RecognitionHelper::runServer(); },
      .commandLine = [](const std::vector<std::string>& arguments) { return PictavoCLI::main(arguments); },
  };
}

}  // namespace pictavo
