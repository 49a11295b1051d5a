// Catalogue entries of the screen, capture and reading tools.
#include "assistant/server/mcp_tools.h"

namespace pictavo::MCPTools {

namespace {

MCPValue captureBoolean(const char* description, std::optional<bool> defaultValue) {
  MCPValue value = property("boolean", description);
  if (defaultValue) value["default"] = *defaultValue;
  return value;
}

MCPValue captureRange(const char* description, int minimum, int maximum, int defaultValue) {
  MCPValue value = property("integer", description);
  value["minimum"] = minimum;
  value["maximum"] = maximum;
  value["default"] = defaultValue;
  return value;
}

}  // namespace

std::vector<MCPValue> captureAndReadingEntries() {
  std::vector<MCPValue> entries;

  entries.push_back(entry("list_displays", "List Displays", true,
                          "Lists the connected displays: id, name, frame (global points, origin top-left of the "
                          "main display), scale (pixels per point) and whether it is the main display. Use an id "
                          "as display_id.",
                          objectSchema(MCPValue::object())));

  entries.push_back(entry(
      "list_windows", "List Windows", true,
      "Lists the windows on screen, frontmost first: id, app, title and frame in global points. Pictavo's own "
      "windows are left out. Use an id as window_id.",
      objectSchema({{"app", property("string", "Only windows of applications whose name contains this text "
                                                      "(case-insensitive).")}})));

  entries.push_back(entry(
      "capture_screenshot", "Capture Screenshot", false,
      "Takes a screenshot of a display, a window or a region and returns it as an image, plus a text block with "
      "its capture id, size and the file saved in Pictavo's history. Pictavo's own interface is never in the shot.",
      objectSchema(
          merged({targetProperties(), imageProperties(),
                  {{"include_cursor", captureBoolean("Draw the mouse pointer into the screenshot.", false)},
                   {"shadow", captureBoolean("For target \"window\": keep the window's shadow (on a transparent "
                                             "background).",
                                             false)},
                   {"delay_seconds", delayProperty()},
                   {"save_to_history", captureBoolean("Keep the screenshot in Pictavo's history, where the user "
                                                      "can see, edit and delete it.",
                                                      true)},
                   {"copy_to_clipboard", captureBoolean("Also put the screenshot on the clipboard. This replaces "
                                                        "what the user copied.",
                                                        false)}}}),
          {"target"})));

  entries.push_back(entry(
      "capture_area_interactive", "Ask the User to Select an Area", false,
      "Opens Pictavo's capture overlay so the user selects (and may annotate) an area themselves, then returns "
      "that screenshot, saved in history. Returns an error if the user cancels or doesn't finish within "
      "timeout_seconds.",
      objectSchema(merged({imageProperties(),
                           {{"timeout_seconds", captureRange("How long to wait for the user.", 5, 600, 120)},
                            {"delay_seconds", delayProperty()},
                            {"copy_to_clipboard",
                             captureBoolean("Also put the screenshot on the clipboard.", false)}}}))));

  entries.push_back(entry(
      "scrolling_capture", "Scrolling Capture", false,
      "Captures a long page by scrolling a window automatically and stitching the frames, then returns the "
      "stitched image (scaled down to max_dimension) and the path of the full-size file in history. Without "
      "window_id or app, uses the window under the pointer. Needs an X11 session.",
      objectSchema(merged(
          {imageProperties(),
           {{"window_id", property("integer", "The window to scroll, from list_windows.")},
            {"app", property("string", "The application whose frontmost window to scroll (case-insensitive "
                                              "substring).")},
            {"title", property("string", "Only a window whose title contains this text.")},
            {"max_seconds", captureRange("Stop scrolling and keep what was captured after this many seconds.", 5,
                                         600, 90)}}}))));

  entries.push_back(entry(
      "recognize_text", "Recognize Text", true,
      "Reads the text in a display, window or region (on device, with Tesseract), in an earlier capture "
      "(capture_id), or in an image file (file_path). Returns the text in reading order; with include_boxes, also "
      "each text block's bounding box.",
      objectSchema(merged(
          {targetProperties(),
           {{"capture_id", property("string", "Read an earlier capture instead of the screen: an id from "
                                                     "capture_screenshot or list_recent_captures.")},
            {"file_path", filePathProperty()},
            {"include_boxes",
             captureBoolean("Also return the text blocks with their lines and bounding boxes: box in image pixels "
                            "(origin top-left), and screen_box in global points when the text was read from the "
                            "screen.",
                            false)}}}))));

  entries.push_back(entry(
      "read_qr_codes", "Read QR Codes", true,
      "Finds and decodes the QR codes in a display, window or region, in an earlier capture (capture_id), or in "
      "an image file (file_path). Returns each code's text and bounding box.",
      objectSchema(
          merged({targetProperties(), {{"capture_id", captureIDProperty()}, {"file_path", filePathProperty()}}}))));

  {
    MCPValue limit = captureRange("How many captures to return.", 1, 100, 20);
    entries.push_back(entry(
        "list_recent_captures", "List Recent Captures", true,
        "Lists captures in Pictavo's history, newest first: id, date, kind, pixel size, file path and the start "
        "of the text recognized in it.",
        objectSchema({{"limit", limit},
                      {"query", property("string", "Only captures whose title, app or recognized text "
                                                          "contains every word of this text, as History search in "
                                                          "Pictavo does.")}})));
  }

  entries.push_back(entry("get_capture", "Get Capture", true,
                          "Returns an earlier capture from Pictavo's history as an image (scaled down to "
                          "max_dimension), with its metadata. For a screen recording, returns its poster frame and "
                          "the video's path.",
                          objectSchema(merged({{{"capture_id", captureIDProperty()}}, imageProperties()}),
                                       {"capture_id"})));

  entries.push_back(entry(
      "pin_image", "Pin Image", false,
      "Pins an image on top of all windows so the user can keep it in view: a capture (capture_id), an image file "
      "(file_path), or the image on the clipboard (clipboard: true). Give exactly one.",
      objectSchema({{"capture_id", captureIDProperty()},
                    {"file_path", filePathProperty()},
                    {"clipboard", captureBoolean("Pin the image on the clipboard.", std::nullopt)}})));

  entries.push_back(entry("open_in_editor", "Open in Editor", false,
                          "Opens a capture (capture_id) or an image file (file_path) in Pictavo's editor for the "
                          "user to annotate. A file is added to history first.",
                          objectSchema({{"capture_id", captureIDProperty()}, {"file_path", filePathProperty()}})));

  entries.push_back(entry("copy_to_clipboard", "Copy Capture to Clipboard", false,
                          "Puts a capture from history on the clipboard (a screenshot as an image, a recording as "
                          "its file). This replaces what the user copied.",
                          objectSchema({{"capture_id", captureIDProperty()}}, {"capture_id"})));

  return entries;
}

}  // namespace pictavo::MCPTools
