#pragma once

#include "assistant/server/mcp_tool_result.h"

#include <QUuid>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>

namespace pictavo {

// The one sentence that refuses a call's arguments; sent unchanged as an error result of kind usage.
struct MCPArgumentError {
  std::string message;
  bool operator==(const MCPArgumentError&) const = default;
};

// What to capture. Regions are in global points, origin at the top-left of the main display, y down.
struct MCPTarget {
  struct Screen {
    std::optional<std::uint32_t> displayID;
    bool operator==(const Screen&) const = default;
  };
  struct Window {
    std::optional<std::uint32_t> id;
    std::optional<std::string> app;
    std::optional<std::string> title;
    bool operator==(const Window&) const = default;
  };
  struct Region {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Region&) const = default;
  };
  struct PreviousArea {
    bool operator==(const PreviousArea&) const = default;
  };

  std::variant<Screen, Window, Region, PreviousArea> kind;
  bool operator==(const MCPTarget&) const = default;
};

enum class MCPImageFormat { png, jpeg };
std::string_view rawValue(MCPImageFormat format);

struct MCPImageOptions {
  MCPImageFormat format = MCPImageFormat::png;
  std::int64_t maxDimension = 1568;
  bool operator==(const MCPImageOptions&) const = default;
};

struct MCPOutput {
  MCPImageOptions image;
  bool includeImage = true;
  std::optional<std::string> outputPath;
  bool operator==(const MCPOutput&) const = default;
};

// The picture a reading tool works on: captured now, from the history, or from a file.
struct MCPImageSource {
  struct File {
    std::string path;
    bool operator==(const File&) const = default;
  };
  std::variant<MCPTarget, QUuid, File> kind;
  bool operator==(const MCPImageSource&) const = default;
};

struct MCPRecordingOptions {
  std::optional<bool> microphone, systemAudio, camera, clicks, keystrokes;
  bool gif = false;
  std::int64_t maxDuration = 300;
  bool operator==(const MCPRecordingOptions&) const = default;
};

struct MCPVideoExportOptions {
  std::string format = "mp4";
  std::string resolution = "original";
  std::optional<std::int64_t> fps;
  std::string codec = "h264";
  std::string quality = "standard";
  std::optional<std::string> outputPath;
  bool operator==(const MCPVideoExportOptions&) const = default;
};

// One validated tool call: the tool, decided from its name, with every argument checked, defaulted and typed.
struct MCPToolCall {
  struct ListDisplays {
    bool operator==(const ListDisplays&) const = default;
  };
  struct ListWindows {
    std::optional<std::string> app;
    bool operator==(const ListWindows&) const = default;
  };
  struct CaptureScreenshot {
    MCPTarget target;
    MCPOutput output;
    bool includeCursor = false;
    bool shadow = false;
    std::int64_t delay = 0;
    bool saveToHistory = true;
    bool copyToClipboard = false;
    bool operator==(const CaptureScreenshot&) const = default;
  };
  struct CaptureAreaInteractive {
    MCPOutput output;
    std::int64_t timeout = 120;
    std::int64_t delay = 0;
    bool copyToClipboard = false;
    bool operator==(const CaptureAreaInteractive&) const = default;
  };
  struct ScrollingCapture {
    std::optional<MCPTarget> window;
    MCPOutput output;
    std::int64_t maxSeconds = 90;
    bool operator==(const ScrollingCapture&) const = default;
  };
  struct RecognizeText {
    MCPImageSource source;
    bool includeBoxes = false;
    bool operator==(const RecognizeText&) const = default;
  };
  struct ReadQRCodes {
    MCPImageSource source;
    bool operator==(const ReadQRCodes&) const = default;
  };
  struct ListRecentCaptures {
    std::int64_t limit = 20;
    std::optional<std::string> query;
    bool operator==(const ListRecentCaptures&) const = default;
  };
  struct GetCapture {
    QUuid captureID;
    MCPOutput output;
    bool operator==(const GetCapture&) const = default;
  };
  struct PinImage {
    std::optional<MCPImageSource> source;  // none: the image on the clipboard
    bool operator==(const PinImage&) const = default;
  };
  struct OpenInEditor {
    MCPImageSource source;
    bool operator==(const OpenInEditor&) const = default;
  };
  struct CopyToClipboard {
    QUuid captureID;
    bool operator==(const CopyToClipboard&) const = default;
  };
  struct StartScreenRecording {
    MCPTarget target;
    MCPRecordingOptions options;
    bool operator==(const StartScreenRecording&) const = default;
  };
  struct StopScreenRecording {
    std::optional<std::string> outputPath;
    bool operator==(const StopScreenRecording&) const = default;
  };
  struct GetRecordingStatus {
    bool operator==(const GetRecordingStatus&) const = default;
  };
  struct GetVideoEdit {
    QUuid captureID;
    bool operator==(const GetVideoEdit&) const = default;
  };
  struct SetVideoEdit {
    QUuid captureID;
    std::string patch;  // compact JSON text
    std::optional<std::string> expectedRevision;
    bool operator==(const SetVideoEdit&) const = default;
  };
  struct ExportRecording {
    QUuid captureID;
    MCPVideoExportOptions options;
    bool operator==(const ExportRecording&) const = default;
  };
  struct ListPhones {
    bool operator==(const ListPhones&) const = default;
  };
  struct CapturePhoneScreenshot {
    std::optional<std::string> device;
    MCPOutput output;
    std::optional<bool> deviceFrame;
    bool saveToHistory = true;
    bool copyToClipboard = false;
    bool operator==(const CapturePhoneScreenshot&) const = default;
  };
  struct OpenWindow {
    std::string page = "home";
    bool operator==(const OpenWindow&) const = default;
  };

  using Kind = std::variant<ListDisplays, ListWindows, CaptureScreenshot, CaptureAreaInteractive, ScrollingCapture,
                            RecognizeText, ReadQRCodes, ListRecentCaptures, GetCapture, PinImage, OpenInEditor,
                            CopyToClipboard, StartScreenRecording, StopScreenRecording, GetRecordingStatus,
                            GetVideoEdit, SetVideoEdit, ExportRecording, ListPhones, CapturePhoneScreenshot,
                            OpenWindow>;
  Kind kind;

  bool operator==(const MCPToolCall&) const = default;

  // Validates a call from its tool name, arguments object and channel. Pure; safe on any thread.
  static std::expected<MCPToolCall, MCPArgumentError> make(const std::string& tool, const MCPValue& arguments,
                                                           MCPChannel channel);

  // The longest the tool itself may run inside the application, in seconds.
  double toolTimeLimit() const;
  // How long a relay waits for the answer: the tool's limit and a margin, so a tool that ends at its own
  // limit still gets its answer through.
  double relayTimeout() const;
  bool needsScreenCapture() const;
  bool isRecordingTool() const;

  // The margin the relay adds to a tool's own limit; the listener answers for a tool at half of it.
  static constexpr double relayMargin = 30.0;
};

}  // namespace pictavo
