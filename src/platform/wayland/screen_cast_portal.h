#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace pictavo::wayland {

// A screen-cast session granted by the desktop portal: PipeWire streams of monitors (or windows) and the
// remote they are read from.
class ScreenCastPortal {
 public:
  enum class SourceType : std::uint32_t { monitor = 1, window = 2, virtualScreen = 4 };

  struct Request {
    bool windows = false;       // offer windows as well as monitors, where the portal has them
    bool embedPointer = true;   // the pointer drawn into the frames, where the portal offers it
  };

  // One granted stream: a PipeWire node and where it lies in the desktop's layout, as far as the portal says.
  struct Stream {
    std::uint32_t nodeId = 0;
    std::optional<QPoint> position;
    std::optional<QSize> size;
    std::optional<SourceType> sourceType;
  };

  struct Session {
    int pipeWireFd = -1;  // owned by the receiver: close it when done
    std::vector<Stream> streams;
  };

  enum class Failure {
    unavailable,  // no portal, or no screen cast in it
    cancelled,    // the user said no (response 1)
    failed,       // the portal failed (response 2) or answered nonsense
    timedOut,     // no answer within the bound
  };

  using Started = std::function<void(std::variant<Session, Failure>)>;

  virtual ~ScreenCastPortal() = default;
  // Creates a session, selects sources, starts it and opens its PipeWire remote. `started` runs exactly once,
  // on a thread of the portal's choosing. A desktop that keeps the grant (a restore token) asks only once.
  virtual void start(const Request& request, Started started) = 0;
  // Closes the session; streams end.
  virtual void close() = 0;
  // Runs (on a thread of the portal's choosing) when the desktop closes the session by itself.
  virtual void setOnClosed(std::function<void()> onClosed) = 0;
};

// Whether the machine has a GPU render node (`renderD*` in `devices`). Portals that cast from shared GPU
// buffers, as the wlroots one does, refuse every cast of a desktop drawn without one.
bool hasRenderNode(const std::filesystem::path& devices = "/dev/dri");

}  // namespace pictavo::wayland
