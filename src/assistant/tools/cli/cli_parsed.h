#pragma once

#include "assistant/server/mcp_tool_result.h"
#include "assistant/tools/cli/cli_rendered.h"
#include "assistant/tools/cli/cli_scanner.h"

#include <variant>

namespace pictavo::PictavoCLI {

// One tool call for the running application.
struct Invocation {
  std::string command;
  std::string tool;
  MCPValue arguments = MCPValue::object();
  bool json = false;
  bool operator==(const Invocation&) const = default;
};

// A command line read: a tool to call, or an answer printed without the application (help, version, errors).
struct Parsed {
  std::variant<Invocation, Rendered> outcome;

  static Parsed call(Invocation invocation) { return {std::move(invocation)}; }
  static Parsed local(std::string out, std::string err, int status) {
    return {Rendered{std::move(out), std::move(err), status}};
  }
  const Invocation* invocation() const { return std::get_if<Invocation>(&outcome); }
  const Rendered* localAnswer() const { return std::get_if<Rendered>(&outcome); }
  bool operator==(const Parsed&) const = default;
};

using Parsing = std::expected<Parsed, ParseError>;

}  // namespace pictavo::PictavoCLI
