#include "platform/x11/x11_display_server.h"
#include "platform/x11/cursor_image.h"
#include "platform/x11/cursor_size.h"
#include "platform/x11/image_buffer_pool.h"
#include "platform/x11/left_out_cover.h"
#include "platform/x11/xcb_reply.h"

#include <QPainter>
#include <QRegion>

#include <xcb/composite.h>
#include <xcb/randr.h>
#include <xcb/res.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace pictavo::x11 {
namespace {

using display::BareDesktop;
using display::DisplayCapabilities;
using display::DisplayServer;
using display::Monitor;
using display::TopLevelWindow;
using display::WindowType;

// Grabs until our windows stood still through one: a card slides in steps a frame apart, and a grab takes less.
constexpr int kStillRounds = 8;

enum AtomIndex {
  kClientListStacking, kWmName, kUtf8String, kWmPid, kWindowType, kWmState, kStateAbove, kStateBelow,
  kStateHidden, kOpacity, kIcccmWmState, kActiveWindow,
  kTypeNormal, kTypeDesktop, kTypeDock, kTypeToolbar, kTypeMenu, kTypeUtility, kTypeSplash, kTypeDialog,
  kTypeDropdownMenu, kTypePopupMenu, kTypeTooltip, kTypeNotification, kTypeCombo, kTypeDnd, kAtomCount
};

constexpr std::array<const char*, kAtomCount> kAtomNames = {
    "_NET_CLIENT_LIST_STACKING", "_NET_WM_NAME", "UTF8_STRING", "_NET_WM_PID", "_NET_WM_WINDOW_TYPE",
    "_NET_WM_STATE", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_BELOW", "_NET_WM_STATE_HIDDEN",
    "_NET_WM_WINDOW_OPACITY", "WM_STATE", "_NET_ACTIVE_WINDOW",
    "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DESKTOP", "_NET_WM_WINDOW_TYPE_DOCK",
    "_NET_WM_WINDOW_TYPE_TOOLBAR", "_NET_WM_WINDOW_TYPE_MENU", "_NET_WM_WINDOW_TYPE_UTILITY",
    "_NET_WM_WINDOW_TYPE_SPLASH", "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
    "_NET_WM_WINDOW_TYPE_POPUP_MENU", "_NET_WM_WINDOW_TYPE_TOOLTIP", "_NET_WM_WINDOW_TYPE_NOTIFICATION",
    "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_WINDOW_TYPE_DND"};

constexpr std::array<WindowType, kTypeDnd - kTypeNormal + 1> kTypeOrder = {
    WindowType::normal, WindowType::desktop, WindowType::dock, WindowType::toolbar, WindowType::menu,
    WindowType::utility, WindowType::splash, WindowType::dialog, WindowType::dropdownMenu,
    WindowType::popupMenu, WindowType::tooltip, WindowType::notification, WindowType::combo, WindowType::dnd};

// The padding byte of a 24-bit pixel is undefined; Qt expects it set.
void setPadding(std::uint32_t* line, int width) {
  for (int x = 0; x < width; ++x) line[x] |= 0xff000000u;
}

// The connection the grabs' shared-memory segments are attached on, while the display server has it: a segment
// may be unmapped on the pool's thread, or after the display server is gone.
struct ShmLink {
  std::mutex mutex;
  xcb_connection_t* connection = nullptr;
  std::atomic<bool> refused = false;
};

// Grabs land in memory shared with the server and the picture is made over that memory itself: the first grab
// pays for one screen of new pages, not a segment and a copy. A segment is a memfd the server maps too.
ImageBufferPool::Backing shmBacking(const std::shared_ptr<ShmLink>& link) {
  ImageBufferPool::Backing backing;
  backing.map = [link](std::size_t bytes) -> memory::BlockPool::Mapped {
    const int fd = ::memfd_create("pictavo-grab", MFD_CLOEXEC);
    if (fd < 0) return {};
    void* address = ::ftruncate(fd, off_t(bytes)) == 0
                        ? ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                        : MAP_FAILED;
    std::lock_guard lock(link->mutex);
    if (address == MAP_FAILED || !link->connection) {
      ::close(fd);
      if (address != MAP_FAILED) ::munmap(address, bytes);
      return {};
    }
    const xcb_shm_seg_t seg = xcb_generate_id(link->connection);
    // xcb closes the descriptor once it is sent; the mapping stays.
    auto error = takeReply(xcb_request_check(link->connection, xcb_shm_attach_fd_checked(link->connection, seg, fd, 0)));
    if (error) {
      link->refused = true;
      ::munmap(address, bytes);
      return {};
    }
    return {address, bytes, seg};
  };
  backing.unmap = [link](const memory::BlockPool::Mapped& block) {
    {
      std::lock_guard lock(link->mutex);
      if (link->connection) {
        xcb_shm_detach(link->connection, block.tag);
        xcb_flush(link->connection);
      }
    }
    ::munmap(block.address, block.bytes);
  };
  return backing;
}

// Descriptors pass only over a local socket.
bool isLocal(xcb_connection_t* connection) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  return ::getsockname(xcb_get_file_descriptor(connection), reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
         address.ss_family == AF_UNIX;
}

// Listens for RandR changes on a connection of its own until destroyed.
class ScreenWatcher {
 public:
  ScreenWatcher(const QString& display, std::function<void()> onChange) : onChange_(std::move(onChange)) {
    connection_ = xcb_connect(display.isEmpty() ? nullptr : display.toLocal8Bit().constData(), nullptr);
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (xcb_connection_has_error(connection_) || wake_ < 0) return;
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(connection_, &xcb_randr_id);
    if (!randr || !randr->present) return;
    firstEvent_ = randr->first_event;
    auto version = takeReply(xcb_randr_query_version_reply(connection_, xcb_randr_query_version(connection_, 1, 5),
                                                           nullptr));
    const xcb_window_t rootWindow = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    xcb_randr_select_input(connection_, rootWindow,
                           XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE |
                               XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE);
    xcb_flush(connection_);
    thread_ = std::thread([this] { run(); });
  }
  ~ScreenWatcher() {
    if (thread_.joinable()) {
      const std::uint64_t one = 1;
      [[maybe_unused]] auto written = ::write(wake_, &one, sizeof one);
      thread_.join();
    }
    if (wake_ >= 0) ::close(wake_);
    xcb_disconnect(connection_);
  }

 private:
  void run() {
    std::array<pollfd, 2> fds = {pollfd{xcb_get_file_descriptor(connection_), POLLIN, 0}, pollfd{wake_, POLLIN, 0}};
    while (true) {
      if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
      if (fds[1].revents) return;
      bool changed = false;
      while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        const std::uint8_t type = event->response_type & 0x7f;
        changed |= type == firstEvent_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY || type == firstEvent_ + XCB_RANDR_NOTIFY;
        std::free(event);
      }
      if (xcb_connection_has_error(connection_)) return;
      if (changed) onChange_();
    }
  }

  std::function<void()> onChange_;
  xcb_connection_t* connection_ = nullptr;
  int wake_ = -1;
  std::uint8_t firstEvent_ = 0;
  std::thread thread_;
};

class X11DisplayServer final : public DisplayServer {
 public:
  // `grabs` reads the pictures (null: `connection` does): the server answers its clients in turn but each one's
  // requests in order, so a query behind a whole screen's picture on one connection waited for all of it.
  X11DisplayServer(xcb_connection_t* connection, xcb_connection_t* grabs, const X11Options& options)
      : connection_(connection), grabs_(grabs ? grabs : connection), options_(options) {
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    root_ = screen_->root;
    std::array<xcb_intern_atom_cookie_t, kAtomCount> cookies;
    for (int i = 0; i < kAtomCount; ++i) {
      cookies[i] = xcb_intern_atom(connection_, 0, std::strlen(kAtomNames[i]), kAtomNames[i]);
    }
    for (int i = 0; i < kAtomCount; ++i) {
      auto atom = takeReply(xcb_intern_atom_reply(connection_, cookies[i], nullptr));
      atoms_[i] = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    if (options_.useShm) {
      const auto* shm = xcb_get_extension_data(grabs_, &xcb_shm_id);
      auto version = shm && shm->present
                         ? takeReply(xcb_shm_query_version_reply(grabs_, xcb_shm_query_version(grabs_), nullptr))
                         : takeReply<xcb_shm_query_version_reply_t>(nullptr);
      // Segments from descriptors came with version 1.2.
      hasShm_ = version && (version->major_version > 1 || version->minor_version >= 2) && isLocal(grabs_);
      if (hasShm_) {
        shmLink_->connection = grabs_;
        ImageBufferPool::Limits limits;
        limits.kept = 2;
        shmPictures_ = std::make_unique<ImageBufferPool>(limits, shmBacking(shmLink_));
      }
    }
    const auto* composite = xcb_get_extension_data(connection_, &xcb_composite_id);
    if (composite && composite->present) {
      auto version = takeReply(xcb_composite_query_version_reply(
          connection_, xcb_composite_query_version(connection_, 0, 4), nullptr));
      if (version && (version->major_version > 0 || version->minor_version >= 2)) {
        // Automatic redirection keeps every top-level window's pixels even where others cover it; the server
        // still paints them on screen itself.
        auto error = takeReply(xcb_request_check(
            connection_, xcb_composite_redirect_subwindows_checked(connection_, root_, XCB_COMPOSITE_REDIRECT_AUTOMATIC)));
        hasComposite_ = error == nullptr;
      }
    }
    const auto* xfixes = xcb_get_extension_data(connection_, &xcb_xfixes_id);
    if (xfixes && xfixes->present) {
      auto version = takeReply(xcb_xfixes_query_version_reply(connection_, xcb_xfixes_query_version(connection_, 4, 0),
                                                               nullptr));
      hasXfixes_ = version != nullptr;
    }
    const auto* randr = xcb_get_extension_data(connection_, &xcb_randr_id);
    if (randr && randr->present) {
      auto version = takeReply(xcb_randr_query_version_reply(connection_, xcb_randr_query_version(connection_, 1, 5),
                                                             nullptr));
      hasMonitors_ = version && (version->major_version > 1 || version->minor_version >= 5);
    }
    const auto* res = xcb_get_extension_data(connection_, &xcb_res_id);
    if (res && res->present) {
      auto version = takeReply(xcb_res_query_version_reply(connection_, xcb_res_query_version(connection_, 1, 2), nullptr));
      hasClientIDs_ = version && (version->server_major > 1 || version->server_minor >= 2);
    }
  }

  ~X11DisplayServer() override {
    shmPictures_.reset();
    {
      std::lock_guard lock(shmLink_->mutex);
      shmLink_->connection = nullptr;
    }
    if (grabs_ != connection_) xcb_disconnect(grabs_);
    xcb_disconnect(connection_);
  }

  DisplayCapabilities capabilities() override { return {true, true, true, true}; }
  std::vector<Monitor> monitors() override;
  std::optional<std::vector<TopLevelWindow>> windows(bool onScreenOnly) override;
  std::optional<TopLevelWindow> window(std::uint32_t id) override;
  std::optional<QImage> grabScreen(const QRect& area, const std::vector<std::uint32_t>& leftOut,
                                   bool showsCursor, BareDesktop bare = BareDesktop::unknown) override;
  std::optional<QImage> grabWindow(std::uint32_t id, bool showsCursor) override;
  void drawDirectly(std::uint32_t window) override {
    // Our automatic redirection of the root's children is what gives the window a pixmap; a compositing
    // manager's own redirection, if any, stays. The answer is not waited for.
    if (!hasComposite_) return;
    xcb_discard_reply(connection_,
                      xcb_composite_unredirect_window_checked(connection_, window, XCB_COMPOSITE_REDIRECT_AUTOMATIC).sequence);
    xcb_flush(connection_);
  }
  std::optional<int> cursorSize() override {
    auto resources = property(root_, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 65536 / 4);
    const QByteArrayView text = resources ? QByteArrayView(static_cast<const char*>(xcb_get_property_value(resources.get())),
                                                           xcb_get_property_value_length(resources.get()))
                                          : QByteArrayView();
    return cursorSizeSetting(std::getenv("XCURSOR_SIZE"), text);
  }
  Subscription watchScreenChanges(std::function<void()> onChange) override {
    return std::make_shared<ScreenWatcher>(options_.display, std::move(onChange));
  }

 private:
  struct Child {
    xcb_window_t window = 0;
    QRect geometry;
    bool viewable = false;
    bool inputOutput = true;
    bool overrideRedirect = false;
  };

  std::vector<Child> rootChildren();
  xcb_window_t topLevelOf(xcb_window_t window);
  std::optional<xcb_window_t> managedClient(xcb_window_t window, int depth);
  bool hasProperty(xcb_window_t window, xcb_atom_t atom);
  Reply<xcb_get_property_reply_t> property(xcb_window_t window, xcb_atom_t atom, xcb_atom_t type,
                                            std::uint32_t length = 1024);
  std::optional<std::uint32_t> cardinal(xcb_window_t window, xcb_atom_t atom, xcb_atom_t type = XCB_ATOM_CARDINAL);
  void describe(xcb_window_t client, TopLevelWindow& window);
  // _NET_WM_STATE's above, below and hidden.
  void readStates(const xcb_get_property_reply_t& states, TopLevelWindow& window) const;
  std::optional<std::int32_t> clientProcess(xcb_window_t window);

  std::optional<QImage> getImage(xcb_drawable_t drawable, const QRect& area, std::uint8_t depth);
  std::optional<QImage> getImageShm(xcb_drawable_t drawable, const QRect& area, std::uint8_t depth);
  QImage::Format formatFor(std::uint8_t depth) const;
  // Whether pixels of `depth` come as Qt keeps them: 32 bits each, least significant byte first.
  bool readsAsIs(std::uint8_t depth) const;
  std::optional<QImage> toImage(const std::uint8_t* data, std::size_t length, QSize size, std::uint8_t depth);
  void paintCursor(QImage& image, QPoint origin);

  xcb_connection_t* connection_;
  xcb_connection_t* grabs_;
  X11Options options_;
  xcb_screen_t* screen_ = nullptr;
  xcb_window_t root_ = 0;
  std::array<xcb_atom_t, kAtomCount> atoms_{};
  std::atomic<bool> hasShm_ = false;
  bool hasComposite_ = false;
  bool hasXfixes_ = false;
  bool hasMonitors_ = false;
  bool hasClientIDs_ = false;
  std::shared_ptr<ShmLink> shmLink_ = std::make_shared<ShmLink>();
  std::unique_ptr<ImageBufferPool> shmPictures_;
};

std::vector<Monitor> X11DisplayServer::monitors() {
  std::vector<Monitor> result;
  if (hasMonitors_) {
    auto reply = takeReply(xcb_randr_get_monitors_reply(connection_, xcb_randr_get_monitors(connection_, root_, 1),
                                                        nullptr));
    if (reply) {
      for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem; xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t* info = it.data;
        Monitor monitor;
        auto name = takeReply(xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, info->name), nullptr));
        if (name) {
          monitor.name = QString::fromUtf8(xcb_get_atom_name_name(name.get()), xcb_get_atom_name_name_length(name.get()));
        }
        const int outputs = xcb_randr_monitor_info_outputs_length(info);
        monitor.id = outputs > 0 ? xcb_randr_monitor_info_outputs(info)[0] : info->name;
        monitor.geometry = QRect(info->x, info->y, info->width, info->height);
        monitor.primary = info->primary;
        result.push_back(monitor);
      }
    }
  }
  // Without a chosen primary output X11 treats the first monitor as primary, and so does Qt.
  if (!result.empty() && std::ranges::none_of(result, &Monitor::primary)) result.front().primary = true;
  if (result.empty()) {
    result.push_back({root_, QStringLiteral("screen"), QRect(0, 0, screen_->width_in_pixels, screen_->height_in_pixels),
                      true});
  }
  return result;
}

Reply<xcb_get_property_reply_t> X11DisplayServer::property(xcb_window_t window, xcb_atom_t atom, xcb_atom_t type,
                                                            std::uint32_t length) {
  auto reply = takeReply(xcb_get_property_reply(connection_, xcb_get_property(connection_, 0, window, atom, type, 0, length),
                                                nullptr));
  if (reply && reply->type == XCB_ATOM_NONE) reply.reset();
  return reply;
}

bool X11DisplayServer::hasProperty(xcb_window_t window, xcb_atom_t atom) {
  return property(window, atom, XCB_GET_PROPERTY_TYPE_ANY, 0) != nullptr;
}

std::optional<std::uint32_t> X11DisplayServer::cardinal(xcb_window_t window, xcb_atom_t atom, xcb_atom_t type) {
  auto reply = property(window, atom, type, 1);
  if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) return std::nullopt;
  return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
}

std::vector<X11DisplayServer::Child> X11DisplayServer::rootChildren() {
  std::vector<Child> children;
  auto tree = takeReply(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
  if (!tree) return children;
  const xcb_window_t* ids = xcb_query_tree_children(tree.get());
  const int count = xcb_query_tree_children_length(tree.get());
  std::vector<xcb_get_window_attributes_cookie_t> attributes(count);
  std::vector<xcb_get_geometry_cookie_t> geometries(count);
  for (int i = 0; i < count; ++i) {
    attributes[i] = xcb_get_window_attributes(connection_, ids[i]);
    geometries[i] = xcb_get_geometry(connection_, ids[i]);
  }
  for (int i = 0; i < count; ++i) {
    auto a = takeReply(xcb_get_window_attributes_reply(connection_, attributes[i], nullptr));
    auto g = takeReply(xcb_get_geometry_reply(connection_, geometries[i], nullptr));
    if (!a || !g) continue;  // gone meanwhile
    Child child;
    child.window = ids[i];
    child.geometry = QRect(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width);
    child.viewable = a->map_state == XCB_MAP_STATE_VIEWABLE;
    child.inputOutput = a->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
    child.overrideRedirect = a->override_redirect;
    children.push_back(child);
  }
  return children;  // bottom to top
}

xcb_window_t X11DisplayServer::topLevelOf(xcb_window_t window) {
  for (int depth = 0; depth < 16 && window != root_; ++depth) {
    auto tree = takeReply(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
    if (!tree) return window;
    if (tree->parent == root_ || tree->parent == XCB_WINDOW_NONE) return window;
    window = tree->parent;
  }
  return window;
}

std::optional<xcb_window_t> X11DisplayServer::managedClient(xcb_window_t window, int depth) {
  if (hasProperty(window, atoms_[kIcccmWmState])) return window;
  if (depth <= 0) return std::nullopt;
  auto tree = takeReply(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
  if (!tree) return std::nullopt;
  const xcb_window_t* ids = xcb_query_tree_children(tree.get());
  for (int i = xcb_query_tree_children_length(tree.get()) - 1; i >= 0; --i) {
    if (auto client = managedClient(ids[i], depth - 1)) return client;
  }
  return std::nullopt;
}

// The process of the client that made `window`, as the server knows it (X-Resource 1.2); only for clients
// on this machine, and only for windows whose owner does not name itself in _NET_WM_PID.
std::optional<std::int32_t> X11DisplayServer::clientProcess(xcb_window_t window) {
  if (!hasClientIDs_) return std::nullopt;
  xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
  auto reply = takeReply(xcb_res_query_client_ids_reply(connection_, xcb_res_query_client_ids(connection_, 1, &spec),
                                                        nullptr));
  if (!reply) return std::nullopt;
  for (auto it = xcb_res_query_client_ids_ids_iterator(reply.get()); it.rem; xcb_res_client_id_value_next(&it)) {
    if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
        xcb_res_client_id_value_value_length(it.data) == 1) {
      const std::uint32_t pid = *xcb_res_client_id_value_value(it.data);
      if (pid > 0) return static_cast<std::int32_t>(pid);
    }
  }
  return std::nullopt;
}

void X11DisplayServer::readStates(const xcb_get_property_reply_t& states, TopLevelWindow& window) const {
  const auto* list = static_cast<const xcb_atom_t*>(xcb_get_property_value(&states));
  const int count = xcb_get_property_value_length(&states) / 4;
  for (int i = 0; i < count; ++i) {
    window.above |= list[i] == atoms_[kStateAbove];
    window.below |= list[i] == atoms_[kStateBelow];
    window.hidden |= list[i] == atoms_[kStateHidden];
  }
}

void X11DisplayServer::describe(xcb_window_t client, TopLevelWindow& window) {
  if (auto pid = cardinal(client, atoms_[kWmPid])) window.pid = static_cast<std::int32_t>(*pid);
  else window.pid = clientProcess(client);
  if (auto wmClass = property(client, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING)) {
    const char* data = static_cast<const char*>(xcb_get_property_value(wmClass.get()));
    const int length = xcb_get_property_value_length(wmClass.get());
    const QList<QByteArray> parts = QByteArray(data, length).split('\0');
    window.className = QString::fromLocal8Bit(parts.size() > 1 ? parts[1] : parts.value(0));
  }
  if (auto name = property(client, atoms_[kWmName], atoms_[kUtf8String])) {
    window.title = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(name.get())),
                                     xcb_get_property_value_length(name.get()));
  } else if (auto legacy = property(client, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY)) {
    window.title = QString::fromLatin1(static_cast<const char*>(xcb_get_property_value(legacy.get())),
                                       xcb_get_property_value_length(legacy.get()));
  }
  if (auto types = property(client, atoms_[kWindowType], XCB_ATOM_ATOM, 32)) {
    const auto* list = static_cast<const xcb_atom_t*>(xcb_get_property_value(types.get()));
    const int count = xcb_get_property_value_length(types.get()) / 4;
    // The first type this table knows wins, as EWMH asks.
    for (int i = 0; i < count && !window.type; ++i) {
      for (int t = kTypeNormal; t <= kTypeDnd; ++t) {
        if (list[i] == atoms_[t]) {
          window.type = kTypeOrder[t - kTypeNormal];
          break;
        }
      }
    }
  }
  if (auto states = property(client, atoms_[kWmState], XCB_ATOM_ATOM, 64)) readStates(*states, window);
  if (auto opacity = cardinal(client, atoms_[kOpacity])) window.opacity = double(*opacity) / 0xffffffffu;
}

std::optional<std::vector<TopLevelWindow>> X11DisplayServer::windows(bool onScreenOnly) {
  if (xcb_connection_has_error(connection_)) return std::nullopt;
  auto tree = takeReply(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
  if (!tree) return std::nullopt;
  const std::optional<std::uint32_t> active = cardinal(root_, atoms_[kActiveWindow], XCB_ATOM_WINDOW);
  std::vector<TopLevelWindow> result;
  for (const Child& child : rootChildren()) {
    if (!child.inputOutput || (onScreenOnly && !child.viewable)) continue;
    TopLevelWindow window;
    window.frame = child.window;
    window.frameGeometry = child.geometry;
    window.overrideRedirect = child.overrideRedirect;
    const std::optional<xcb_window_t> client = child.overrideRedirect ? std::nullopt : managedClient(child.window, 3);
    window.id = client.value_or(child.window);
    describe(window.id, window);
    // A root child that nothing manages and that names no owner is server or window-manager furniture.
    if (!client && !child.overrideRedirect && !window.pid && window.className.isEmpty()) continue;
    window.viewable = child.viewable && !window.hidden;
    window.geometry = child.geometry;
    if (window.id != child.window) {
      auto g = takeReply(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window.id), nullptr));
      auto t = takeReply(xcb_translate_coordinates_reply(
          connection_, xcb_translate_coordinates(connection_, window.id, root_, 0, 0), nullptr));
      if (g && t) window.geometry = QRect(t->dst_x, t->dst_y, g->width, g->height);
    }
    window.active = active && (*active == window.id || *active == window.frame);
    result.push_back(std::move(window));
  }
  std::ranges::reverse(result);  // the tree is bottom to top
  return result;
}

// Its attributes, geometry, place on the root and _NET_WM_STATE asked at once, then the root child holding it:
// a few round trips, where the list asks for every window of the desktop.
std::optional<TopLevelWindow> X11DisplayServer::window(std::uint32_t id) {
  if (xcb_connection_has_error(connection_) || id == 0) return std::nullopt;
  const auto attributesCookie = xcb_get_window_attributes(connection_, id);
  const auto geometryCookie = xcb_get_geometry(connection_, id);
  const auto placeCookie = xcb_translate_coordinates(connection_, id, root_, 0, 0);
  const auto statesCookie = xcb_get_property(connection_, 0, id, atoms_[kWmState], XCB_ATOM_ATOM, 0, 64);
  auto attributes = takeReply(xcb_get_window_attributes_reply(connection_, attributesCookie, nullptr));
  auto geometry = takeReply(xcb_get_geometry_reply(connection_, geometryCookie, nullptr));
  auto place = takeReply(xcb_translate_coordinates_reply(connection_, placeCookie, nullptr));
  auto states = takeReply(xcb_get_property_reply(connection_, statesCookie, nullptr));
  if (!attributes || !geometry || !place || id == root_) return std::nullopt;
  TopLevelWindow window;
  window.id = id;
  window.overrideRedirect = attributes->override_redirect;
  window.geometry = QRect(place->dst_x, place->dst_y, geometry->width, geometry->height);
  if (states && states->format == 32) readStates(*states, window);
  window.frame = topLevelOf(id);
  window.frameGeometry = QRect(geometry->x, geometry->y, geometry->width + 2 * geometry->border_width,
                               geometry->height + 2 * geometry->border_width);
  if (window.frame != id) {
    auto frame = takeReply(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window.frame), nullptr));
    if (!frame) return std::nullopt;  // unframed meanwhile
    window.frameGeometry = QRect(frame->x, frame->y, frame->width + 2 * frame->border_width,
                                 frame->height + 2 * frame->border_width);
  }
  // A mapped window inside an unmapped frame is not viewable: its own map state says so.
  window.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE && !window.hidden;
  return window;
}

QImage::Format X11DisplayServer::formatFor(std::uint8_t depth) const {
  return depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
}

bool X11DisplayServer::readsAsIs(std::uint8_t depth) const {
  const xcb_setup_t* setup = xcb_get_setup(connection_);
  if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST || (depth != 24 && depth != 32)) return false;
  int bitsPerPixel = 0;
  for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
    if (it.data->depth == depth) bitsPerPixel = it.data->bits_per_pixel;
  }
  return bitsPerPixel == 32;
}

std::optional<QImage> X11DisplayServer::toImage(const std::uint8_t* data, std::size_t length, QSize size,
                                                std::uint8_t depth) {
  if (!readsAsIs(depth)) return std::nullopt;
  const std::size_t stride = std::size_t(size.width()) * 4;
  if (length < stride * size.height()) return std::nullopt;
  QImage image = ImageBufferPool::grabs().image(size, formatFor(depth));
  if (image.isNull()) return std::nullopt;
  for (int y = 0; y < size.height(); ++y) {
    auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    std::memcpy(line, data + y * stride, stride);
    if (depth == 24) setPadding(line, size.width());
  }
  return image;
}

std::optional<QImage> X11DisplayServer::getImage(xcb_drawable_t drawable, const QRect& area, std::uint8_t depth) {
  if (area.isEmpty()) return std::nullopt;
  if (hasShm_) {
    if (auto image = getImageShm(drawable, area, depth)) return image;
  }
  auto reply = takeReply(xcb_get_image_reply(
      grabs_, xcb_get_image(grabs_, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, area.x(), area.y(), area.width(),
                                 area.height(), ~0u),
      nullptr));
  if (!reply) return std::nullopt;
  return toImage(xcb_get_image_data(reply.get()), xcb_get_image_data_length(reply.get()), area.size(), reply->depth);
}

std::optional<QImage> X11DisplayServer::getImageShm(xcb_drawable_t drawable, const QRect& area, std::uint8_t depth) {
  if (!readsAsIs(depth)) return std::nullopt;
  // A small area (and one whose segment cannot be had) takes plain GetImage.
  std::optional<ImageBufferPool::Tagged> picture = shmPictures_->tagged(area.size(), formatFor(depth));
  if (!picture) {
    if (shmLink_->refused) hasShm_ = false;  // a server that refuses segments: plain GetImage from now on
    return std::nullopt;
  }
  QImage& image = picture->image;
  // In bands of about 1 MB, all asked at once: the server turns to its other clients between two requests, and
  // one request for a whole large screen kept every other client waiting (the interface's own round trips too).
  const int bandRows = std::max(1, int((1 << 20) / image.bytesPerLine()));
  std::vector<xcb_shm_get_image_cookie_t> bands;
  for (int top = 0; top < area.height(); top += bandRows) {
    const int rows = std::min(bandRows, area.height() - top);
    bands.push_back(xcb_shm_get_image(grabs_, drawable, area.x(), std::int16_t(area.y() + top), area.width(),
                                      std::uint16_t(rows), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, picture->tag,
                                      std::uint32_t(qsizetype(top) * image.bytesPerLine())));
  }
  bool whole = true;
  for (const xcb_shm_get_image_cookie_t band : bands) {
    auto reply = takeReply(xcb_shm_get_image_reply(grabs_, band, nullptr));
    whole = whole && reply && reply->depth == depth;
  }
  if (!whole) return std::nullopt;
  if (depth == 24) {
    for (int y = 0; y < area.height(); ++y) setPadding(reinterpret_cast<std::uint32_t*>(image.scanLine(y)), area.width());
  }
  return std::move(image);
}

void X11DisplayServer::paintCursor(QImage& image, QPoint origin) {
  if (!hasXfixes_) return;
  auto cursor = takeReply(xcb_xfixes_get_cursor_image_reply(connection_, xcb_xfixes_get_cursor_image(connection_), nullptr));
  if (cursor) drawCursorImage(image, origin, *cursor);
}

std::optional<QImage> X11DisplayServer::grabScreen(const QRect& requested, const std::vector<std::uint32_t>& leftOut,
                                                   bool showsCursor, BareDesktop bare) {
  const QRect area = requested.intersected(QRect(0, 0, screen_->width_in_pixels, screen_->height_in_pixels));
  if (area.isEmpty()) return std::nullopt;
  std::optional<QImage> image;
  if (leftOut.empty()) {
    image = getImage(root_, area, screen_->root_depth);
  } else {
    // Read on another connection, the root's pixels and where our windows stand are each the server's at their own
    // moment: a window of ours moving in between (a card sliding in) would be painted over where it went and kept
    // where it was. The picture is kept once ours stood still from a look before it to the look after it.
    LeftOutCover cover(connection_, hasXfixes_);
    for (int round = 1;; ++round) {
      const std::optional<QRegion> before = cover.standing(leftOut);
      image = getImage(root_, area, screen_->root_depth);
      if (!image) return std::nullopt;
      cover.ask(area, leftOut);
      if (!cover.mend(*image, bare)) return std::nullopt;
      if (before && *before == cover.covered()) break;
      if (round == kStillRounds) return std::nullopt;
    }
  }
  if (!image) return std::nullopt;
  if (showsCursor) paintCursor(*image, area.topLeft());
  if (requested != area) {
    QImage whole = ImageBufferPool::grabs().image(requested.size(), image->format());
    whole.fill(Qt::black);
    QPainter(&whole).drawImage(area.topLeft() - requested.topLeft(), *image);
    return whole;
  }
  return image;
}

std::optional<QImage> X11DisplayServer::grabWindow(std::uint32_t id, bool showsCursor) {
  const xcb_window_t frame = topLevelOf(id);
  auto attributes = takeReply(xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, frame),
                                                              nullptr));
  auto geometry = takeReply(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, frame), nullptr));
  if (!attributes || !geometry || attributes->map_state != XCB_MAP_STATE_VIEWABLE) return std::nullopt;
  const QRect rect(geometry->x, geometry->y, geometry->width + 2 * geometry->border_width,
                   geometry->height + 2 * geometry->border_width);
  std::optional<QImage> image;
  if (hasComposite_) {
    const xcb_pixmap_t pixmap = xcb_generate_id(grabs_);
    xcb_composite_name_window_pixmap(grabs_, frame, pixmap);
    image = getImage(pixmap, QRect(QPoint(0, 0), rect.size()), geometry->depth);
    xcb_free_pixmap(grabs_, pixmap);
  }
  if (!image) {
    // Without Composite only the visible part is right: take it from the screen.
    image = grabScreen(rect, {}, false);
  }
  if (image && showsCursor) paintCursor(*image, rect.topLeft());
  return image;
}

}  // namespace

std::unique_ptr<DisplayServer> connectX11(const X11Options& options) {
  const QByteArray display = options.display.toLocal8Bit();
  const char* name = options.display.isEmpty() ? nullptr : display.constData();
  xcb_connection_t* connection = xcb_connect(name, nullptr);
  if (xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    return nullptr;
  }
  xcb_connection_t* grabs = xcb_connect(name, nullptr);
  if (xcb_connection_has_error(grabs)) {
    xcb_disconnect(grabs);
    grabs = nullptr;
  }
  return std::make_unique<X11DisplayServer>(connection, grabs, options);
}

}  // namespace pictavo::x11
