// `pictavo capture KIND`: a screenshot of a screen, window, region, selected area or phone.
#include "assistant/tools/cli/cli_commands.h"

namespace pictavo::PictavoCLI {

namespace {

const std::string captureWord = "capture";

UsageError captureError(std::string message) { return {std::move(message), captureWord}; }

// true, false, or absent for a pair of opposite flags such as --frame and --no-frame.
std::expected<std::optional<bool>, UsageError> flagPair(const Scanned& scanned, const std::string& yes,
                                                        const std::string& no) {
  const bool given = scanned.flags.contains(yes), opposite = scanned.flags.contains(no);
  if (given && opposite) return std::unexpected(captureError("Give --" + yes + " or --" + no + ", not both."));
  if (!given && !opposite) return std::nullopt;
  return given;
}

std::expected<void, UsageError> noHistory(const Scanned& scanned, MCPValue& arguments) {
  if (!scanned.flags.contains("no-history")) return {};
  if (!scanned.values.contains("output") && !scanned.flags.contains("clipboard"))
    return std::unexpected(
        captureError("With --no-history, give -o FILE or --clipboard so the capture goes somewhere."));
  arguments["save_to_history"] = false;
  return {};
}

std::expected<MCPValue, UsageError> areaArguments(const Scanned& scanned, const std::string& cwd) {
  MCPValue arguments = MCPValue::object();
  if (auto read = wholeNumber(scanned.values, "delay", arguments, "delay_seconds", captureWord); !read)
    return std::unexpected(read.error());
  if (auto read = wholeNumber(scanned.values, "timeout", arguments, "timeout_seconds", captureWord); !read)
    return std::unexpected(read.error());
  if (scanned.flags.contains("clipboard")) arguments["copy_to_clipboard"] = true;
  if (auto read = outputArguments(scanned.values, arguments, cwd, captureWord); !read)
    return std::unexpected(read.error());
  return arguments;
}

std::expected<MCPValue, UsageError> phoneArguments(const Scanned& scanned, const std::string& cwd) {
  MCPValue arguments = MCPValue::object();
  if (const auto device = scanned.values.find("device"); device != scanned.values.end())
    arguments["device"] = device->second;
  const auto frame = flagPair(scanned, "frame", "no-frame");
  if (!frame) return std::unexpected(frame.error());
  if (*frame) arguments["device_frame"] = **frame;
  if (scanned.flags.contains("clipboard")) arguments["copy_to_clipboard"] = true;
  if (auto read = noHistory(scanned, arguments); !read) return std::unexpected(read.error());
  if (auto read = outputArguments(scanned.values, arguments, cwd, captureWord); !read)
    return std::unexpected(read.error());
  return arguments;
}

std::expected<MCPValue, UsageError> screenshotArguments(const std::string& kind, const Scanned& scanned,
                                                        const std::string& cwd) {
  std::expected<MCPValue, UsageError> arguments = targetArguments(kind, scanned.values, captureWord);
  if (!arguments) return arguments;
  if (scanned.flags.contains("shadow") || scanned.flags.contains("no-shadow")) {
    if (kind != "window") return std::unexpected(captureError("--shadow applies only to window captures."));
    const auto shadow = flagPair(scanned, "shadow", "no-shadow");
    if (!shadow) return std::unexpected(shadow.error());
    (*arguments)["shadow"] = **shadow;
  }
  if (auto read = wholeNumber(scanned.values, "delay", *arguments, "delay_seconds", captureWord); !read)
    return std::unexpected(read.error());
  if (scanned.flags.contains("cursor")) (*arguments)["include_cursor"] = true;
  if (scanned.flags.contains("clipboard")) (*arguments)["copy_to_clipboard"] = true;
  if (auto read = noHistory(scanned, *arguments); !read) return std::unexpected(read.error());
  if (auto read = outputArguments(scanned.values, *arguments, cwd, captureWord); !read)
    return std::unexpected(read.error());
  return arguments;
}

struct CaptureKind {
  Names flags;
  Names valueOptions;
  std::string tool;
};

CaptureKind captureKind(const std::string& word) {
  const Names output = outputOptions();
  if (word == "area")
    return {{"json", "clipboard"}, {"output", "format", "delay", "timeout"}, "capture_area_interactive"};
  if (word == "phone")
    return {{"json", "clipboard", "no-history", "frame", "no-frame"},
            {"output", "format", "device"},
            "capture_phone_screenshot"};
  Names values = targetOptions();
  values.insert(output.begin(), output.end());
  values.insert("delay");
  return {{"json", "clipboard", "no-history", "cursor", "shadow", "no-shadow"}, values, "capture_screenshot"};
}

}  // namespace

Parsing parseCapture(const Words& words, const std::string& currentDirectory) {
  if (auto answer = withoutSubject(words, captureWord, "Say what to capture: screen, window, region, area or phone."))
    return std::move(*answer);
  const std::string& kind = words.front();
  const CaptureKind options = captureKind(kind);
  std::expected<Scanned, UsageError> scanned =
      scan(Words(words.begin() + 1, words.end()), options.flags, options.valueOptions, captureWord);
  if (!scanned) return std::unexpected(scanned.error());
  if (scanned->help) return helpAnswer(captureWord);
  if (auto extra = rejectExtraArguments(scanned->positionals, captureWord); !extra)
    return std::unexpected(extra.error());

  std::expected<MCPValue, UsageError> arguments = kind == "area" ? areaArguments(*scanned, currentDirectory)
                                                  : kind == "phone"
                                                      ? phoneArguments(*scanned, currentDirectory)
                                                      : screenshotArguments(kind, *scanned, currentDirectory);
  if (!arguments) return std::unexpected(arguments.error());
  return Parsed::call({captureWord, options.tool, std::move(*arguments), scanned->flags.contains("json")});
}

}  // namespace pictavo::PictavoCLI
