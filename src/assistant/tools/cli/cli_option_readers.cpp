#include "assistant/tools/cli/cli_option_readers.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace pictavo::PictavoCLI {

namespace {

std::optional<std::string> homeFolder(const std::string& user) {
  if (user.empty()) {
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home);
  }
  // getpwnam_r/getpwuid_r with a buffer of the size the system suggests.
  long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? std::size_t(suggested) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  const int error = user.empty() ? ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found)
                                 : ::getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found);
  if (error != 0 || !found || !found->pw_dir) return std::nullopt;
  return std::string(found->pw_dir);
}

std::string expandTilde(const std::string& path) {
  if (!path.starts_with("~")) return path;
  const std::size_t slash = path.find('/');
  const std::string user = path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
  const std::optional<std::string> home = homeFolder(user);
  if (!home) return path;  // an unknown user: left as typed, like the shell does
  return *home + (slash == std::string::npos ? "" : path.substr(slash));
}

// Lexical: empty and "." components go, ".." removes the one before it (and stays at the root).
std::string standardize(const std::string& path) {
  const bool absolute = path.starts_with("/");
  std::vector<std::string> components;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string component = path.substr(start, end - start);
    if (component == "..") {
      if (!components.empty()) components.pop_back();
    } else if (!component.empty() && component != ".") {
      components.push_back(component);
    }
    start = end + 1;
  }
  std::string result;
  for (const std::string& component : components) result += (result.empty() && !absolute ? "" : "/") + component;
  return result.empty() ? (absolute ? "/" : ".") : result;
}

std::string lowercased(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}

const std::string* valueOf(const Values& values, const std::string& name) {
  const auto found = values.find(name);
  return found == values.end() ? nullptr : &found->second;
}

std::expected<void, UsageError> readRect(const std::string& rect, MCPValue& into, const std::string& command) {
  std::vector<double> numbers;
  std::size_t start = 0;
  while (start <= rect.size()) {
    std::size_t end = rect.find(',', start);
    if (end == std::string::npos) end = rect.size();
    std::string piece = rect.substr(start, end - start);
    start = end + 1;
    if (piece.empty()) continue;
    const std::size_t first = piece.find_first_not_of(" \t");
    piece = first == std::string::npos ? "" : piece.substr(first, piece.find_last_not_of(" \t") - first + 1);
    const std::optional<double> number = fullDouble(piece);
    if (!number) return std::unexpected(UsageError{"--rect needs four numbers: x,y,width,height.", command});
    numbers.push_back(*number);
  }
  if (numbers.size() != 4) return std::unexpected(UsageError{"--rect needs four numbers: x,y,width,height.", command});
  into["x"] = numbers[0];
  into["y"] = numbers[1];
  into["width"] = numbers[2];
  into["height"] = numbers[3];
  return {};
}

}  // namespace

const Names& targetOptions() {
  static const Names names = {"display", "app", "title", "id", "rect"};
  return names;
}

const Names& outputOptions() {
  static const Names names = {"output", "format"};
  return names;
}

std::string resolvePath(const std::string& path, const std::string& currentDirectory) {
  const std::string expanded = expandTilde(path);
  if (expanded.starts_with("/") || currentDirectory.empty()) return standardize(expanded);
  return standardize(currentDirectory + "/" + expanded);
}

std::expected<void, UsageError> outputArguments(const Values& values, MCPValue& into,
                                                const std::string& currentDirectory, const std::string& command) {
  into["include_image"] = false;
  std::optional<std::string> format;
  if (const std::string* given = valueOf(values, "format")) {
    const std::string lower = lowercased(*given);
    if (lower == "png")
      format = "png";
    else if (lower == "jpg" || lower == "jpeg")
      format = "jpeg";
    else
      return std::unexpected(UsageError{"--format must be png or jpg, not \"" + *given + "\".", command});
  }
  if (const std::string* output = valueOf(values, "output")) {
    if (output->empty() || output->ends_with("/")) return std::unexpected(UsageError{"-o needs a file name.", command});
    const std::string resolved = resolvePath(*output, currentDirectory);
    into["output_path"] = resolved;
    if (!format) {
      const std::size_t slash = resolved.rfind('/');
      const std::size_t dot = resolved.rfind('.');
      // An extension is the text after the last dot of the file name, which must not start with it.
      if (dot != std::string::npos && dot > slash + 1) {
        const std::string extension = lowercased(resolved.substr(dot + 1));
        if (extension == "jpg" || extension == "jpeg") format = "jpeg";
      }
    }
  }
  if (format) into["format"] = *format;
  return {};
}

std::expected<MCPValue, UsageError> windowArguments(const Values& values, const std::string& command, bool required) {
  MCPValue arguments = MCPValue::object();
  if (const std::string* app = valueOf(values, "app")) arguments["app"] = *app;
  if (const std::string* title = valueOf(values, "title")) arguments["title"] = *title;
  if (const std::string* id = valueOf(values, "id")) {
    const std::optional<std::int64_t> number = parseWholeNumber(*id);
    if (!number || *number <= 0)
      return std::unexpected(UsageError{"--id needs a window number from 'pictavo windows'.", command});
    arguments["window_id"] = *number;
  }
  if (required && arguments.empty())
    return std::unexpected(UsageError{"Give --app NAME (with --title TEXT) or --id N for the window.", command});
  return arguments;
}

std::expected<MCPValue, UsageError> targetArguments(const std::string& target, const Values& values,
                                                    const std::string& command) {
  MCPValue arguments = MCPValue::object();
  std::vector<std::string> applies;
  if (target == "screen") {
    applies = {"display"};
    if (const std::string* display = valueOf(values, "display")) {
      const std::optional<std::int64_t> number = parseWholeNumber(*display);
      if (!number || *number < 0)
        return std::unexpected(UsageError{"--display needs a display id from 'pictavo displays'.", command});
      arguments["display_id"] = *number;
    }
  } else if (target == "window") {
    applies = {"app", "title", "id"};
    std::expected<MCPValue, UsageError> window = windowArguments(values, command, true);
    if (!window) return window;
    arguments = std::move(*window);
  } else if (target == "region") {
    applies = {"rect"};
    const std::string* rect = valueOf(values, "rect");
    if (!rect)
      return std::unexpected(
          UsageError{"A region needs --rect x,y,width,height (points, from the top-left).", command});
    if (auto read = readRect(*rect, arguments, command); !read) return std::unexpected(read.error());
  } else {
    return std::unexpected(UsageError{"The target is screen, window or region, not \"" + target + "\".", command});
  }
  // The set is ordered, so the first option that doesn't apply is the alphabetically first.
  for (const std::string& name : targetOptions()) {
    if (std::find(applies.begin(), applies.end(), name) != applies.end()) continue;
    if (values.contains(name))
      return std::unexpected(UsageError{"--" + name + " doesn't apply to " + target + ".", command});
  }
  MCPValue result = {{"target", target}};
  result.update(arguments);
  return result;
}

}  // namespace pictavo::PictavoCLI
