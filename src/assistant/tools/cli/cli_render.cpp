#include "assistant/tools/cli/cli_render.h"

#include "assistant/tools/cli/cli_command_words.h"

#include <array>
#include <charconv>
#include <functional>
#include <map>
#include <vector>

namespace pictavo::PictavoCLI {

namespace {

using Lines = std::vector<std::string>;

// to_chars formats as printf does in the C locale, whatever LC_NUMERIC says.
std::string formatNumber(double value, std::chars_format format, int precision) {
  std::array<char, 64> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format, precision);
  return error == std::errc() ? std::string(buffer.data(), end) : std::string();
}

const MCPValue* field(const MCPValue& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

std::optional<std::string> textField(const MCPValue& object, const char* key) {
  const MCPValue* value = field(object, key);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

std::string textOrEmpty(const MCPValue& object, const char* key) { return textField(object, key).value_or(""); }

std::optional<std::int64_t> wholeField(const MCPValue& object, const char* key) {
  const MCPValue* value = field(object, key);
  if (!value || !value->is_number_integer()) return std::nullopt;
  if (value->is_number_unsigned()) {
    const auto unsignedValue = value->get<std::uint64_t>();
    if (unsignedValue > std::uint64_t(INT64_MAX)) return std::nullopt;
    return std::int64_t(unsignedValue);
  }
  return value->get<std::int64_t>();
}

std::optional<double> numberField(const MCPValue& object, const char* key) {
  const MCPValue* value = field(object, key);
  return value ? MCPJSON::number(*value) : std::nullopt;
}

// Elements of an array of objects; an array holding anything else counts as absent.
std::vector<MCPValue> objectList(const MCPValue& object, const char* key) {
  const MCPValue* value = field(object, key);
  if (!value || !value->is_array()) return {};
  for (const MCPValue& element : *value)
    if (!element.is_object()) return {};
  return std::vector<MCPValue>(value->begin(), value->end());
}

std::string joinTabs(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) line += (i ? "\t" : "") + fields[i];
  return line;
}

std::string trimSpacesAndTabs(const std::string& line) {
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return line.substr(first, line.find_last_not_of(" \t") - first + 1);
}

Lines rows(const MCPValue& object, const char* key, std::string (*row)(const MCPValue&)) {
  Lines lines;
  for (const MCPValue& element : objectList(object, key)) lines.push_back(row(element));
  return lines;
}

struct ToolLines {
  Lines out;
  std::string err;
};

ToolLines capturePathLines(const MCPValue& object) {
  if (auto path = textField(object, "output_path")) return {{*path}, ""};
  if (auto path = textField(object, "path")) return {{*path}, ""};
  const MCPValue* copied = field(object, "copied_to_clipboard");
  if (copied && copied->is_boolean() && copied->get<bool>()) return {{}, "Copied to the clipboard.\n"};
  return {};
}

// Lines that need nothing on standard error when they are empty.
ToolLines listOrExplain(Lines lines, const char* whenEmpty) {
  const bool empty = lines.empty();
  return {std::move(lines), empty ? whenEmpty : ""};
}

ToolLines recordingStatusLine(const MCPValue& object) {
  std::string line = textField(object, "state").value_or("idle");
  if (const auto waiting = textField(object, "waiting_for")) line += "\twaiting for an answer to \"" + *waiting + "\"";
  if (const auto left = numberField(object, "seconds_left"))
    line += "\t" + formatNumber(*left, std::chars_format::fixed, 0) + " s left";
  else if (const auto elapsed = numberField(object, "elapsed_seconds"))
    line += "\t" + formatNumber(*elapsed, std::chars_format::fixed, 1) + " s";
  if (const auto startedBy = textField(object, "started_by")) line += "\tstarted by " + *startedBy;
  return {{line}, ""};
}

using LineBuilder = std::function<ToolLines(const MCPValue& object)>;

const std::map<std::string, LineBuilder, std::less<>>& toolLines() {
  static const std::map<std::string, LineBuilder, std::less<>> table = [] {
    std::map<std::string, LineBuilder, std::less<>> lines;
    for (const char* tool : {"capture_screenshot", "capture_area_interactive", "scrolling_capture", "get_capture",
                             "stop_screen_recording", "capture_phone_screenshot"})
      lines[tool] = [](const MCPValue& object) { return capturePathLines(object); };
    lines["read_qr_codes"] = [](const MCPValue& object) {
      Lines texts;
      for (const MCPValue& code : objectList(object, "codes"))
        if (auto text = textField(code, "text")) texts.push_back(*text);
      return listOrExplain(std::move(texts), "No QR codes found.\n");
    };
    lines["list_recent_captures"] = [](const MCPValue& object) {
      return listOrExplain(rows(object, "captures", captureRow), "No captures found.\n");
    };
    lines["list_displays"] = [](const MCPValue& object) { return ToolLines{rows(object, "displays", displayRow), ""}; };
    lines["list_windows"] = [](const MCPValue& object) {
      return listOrExplain(rows(object, "windows", windowRow), "No windows found.\n");
    };
    lines["list_phones"] = [](const MCPValue& object) {
      return listOrExplain(rows(object, "phones", phoneRow), "No phones connected.\n");
    };
    lines["pin_image"] = [](const MCPValue&) { return ToolLines{{"Pinned."}, ""}; };
    lines["open_in_editor"] = [](const MCPValue& object) {
      const auto id = textField(object, "capture_id");
      return ToolLines{id ? Lines{*id} : Lines{}, ""};
    };
    lines["copy_to_clipboard"] = [](const MCPValue&) { return ToolLines{{"Copied to the clipboard."}, ""}; };
    lines["start_screen_recording"] = [](const MCPValue&) {
      return ToolLines{{"Recording. Stop it with: pictavo record stop"}, ""};
    };
    for (const char* tool : {"get_video_edit", "set_video_edit"})
      lines[tool] = [](const MCPValue& object) {
        const MCPValue* edit = field(object, "edit");
        return ToolLines{{edit ? MCPJSON::string(*edit) : std::string("{}")}, ""};
      };
    lines["export_recording"] = [](const MCPValue& object) {
      const auto path = textField(object, "path");
      return ToolLines{path ? Lines{*path} : Lines{}, ""};
    };
    lines["get_recording_status"] = [](const MCPValue& object) { return recordingStatusLine(object); };
    lines["open_window"] = [](const MCPValue&) { return ToolLines{}; };
    return lines;
  }();
  return table;
}

}  // namespace

std::string frameText(const MCPValue& frame) {
  const auto part = [&frame](const char* key) {
    const auto number = numberField(frame, key);
    return number ? formatNumber(*number, std::chars_format::general, 6) : std::string("?");
  };
  return part("width") + "x" + part("height") + " at " + part("x") + "," + part("y");
}

std::string captureRow(const MCPValue& capture) {
  return joinTabs({textOrEmpty(capture, "id"), textOrEmpty(capture, "date"), textOrEmpty(capture, "kind"),
                   textOrEmpty(capture, "title"), textOrEmpty(capture, "path")});
}

std::string displayRow(const MCPValue& display) {
  const MCPValue* frame = field(display, "frame");
  const auto scale = numberField(display, "scale");
  const MCPValue* main = field(display, "main");
  return trimSpacesAndTabs(joinTabs({std::to_string(wholeField(display, "id").value_or(0)),
                                     textOrEmpty(display, "name"), frameText(frame ? *frame : MCPValue::object()),
                                     scale ? formatNumber(*scale, std::chars_format::general, 6) + "x" : "",
                                     main && main->is_boolean() && main->get<bool>() ? "main" : ""}));
}

std::string windowRow(const MCPValue& window) {
  const MCPValue* frame = field(window, "frame");
  return joinTabs({std::to_string(wholeField(window, "id").value_or(0)), textOrEmpty(window, "app"),
                   textOrEmpty(window, "title"), frameText(frame ? *frame : MCPValue::object())});
}

std::string phoneRow(const MCPValue& phone) {
  const auto width = wholeField(phone, "pixel_width");
  const std::string size =
      width ? std::to_string(*width) + "x" + std::to_string(wholeField(phone, "pixel_height").value_or(0)) : "";
  const MCPValue* ready = field(phone, "ready");
  const bool notReady = ready && ready->is_boolean() && !ready->get<bool>();
  return trimSpacesAndTabs(joinTabs({textOrEmpty(phone, "id"), textOrEmpty(phone, "name"), textOrEmpty(phone, "kind"),
                                     textOrEmpty(phone, "connection"), size, notReady ? "not allowed yet" : ""}));
}

Rendered render(const MCPToolResult& result, const std::string& tool, bool json) {
  const std::string text = result.joinedText();
  const std::optional<MCPValue> parsed = MCPJSON::parse(text);
  // A failure that still carries its fields (the picture came, its save did not) is shown as the fields say.
  if (result.isError() && !(parsed && textField(*parsed, "error")))
    return {"", "pictavo: " + commandWords(text) + "\n", exitStatus(result.errorKind().value_or(MCPErrorKind::failed))};
  // An answer may still say that part of the work failed (the picture came, its save did not): a script must
  // not take that for success.
  const int status = parsed && textField(*parsed, "error") ? exitStatus(MCPErrorKind::failed) : 0;
  if (json) return {text + "\n", "", status};

  if (!parsed || !parsed->is_object()) {
    if (text == "No text found.") return {"", "No text found.\n", 0};
    return {text.ends_with("\n") ? text : text + "\n", "", 0};
  }
  Rendered rendered{.status = status};
  if (const auto note = textField(*parsed, "note")) rendered.stderr_ += commandWords(*note) + "\n";
  if (const auto error = textField(*parsed, "error")) rendered.stderr_ += commandWords(*error) + "\n";
  const auto builder = toolLines().find(tool);
  const ToolLines lines = builder != toolLines().end() ? builder->second(*parsed) : ToolLines{{text}, ""};
  for (const std::string& line : lines.out) rendered.stdout_ += line + "\n";
  rendered.stderr_ += lines.err;
  return rendered;
}

}  // namespace pictavo::PictavoCLI
