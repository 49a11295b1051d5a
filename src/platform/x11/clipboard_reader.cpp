#include "platform/x11/clipboard_reader.h"

#include "platform/x11/xcb_reply.h"

#include <xcb/xcb.h>

#include <poll.h>

#include <cstdlib>
#include <functional>
#include <vector>

namespace pictavo::x11 {
namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

struct ClipboardReader::Connection {
  xcb_connection_t* c = nullptr;
  xcb_window_t window = 0;
  xcb_atom_t clipboard = XCB_ATOM_NONE, targets = XCB_ATOM_NONE, incremental = XCB_ATOM_NONE;
  xcb_atom_t property = XCB_ATOM_NONE;
  std::chrono::milliseconds patience{};

  ~Connection() {
    if (c) xcb_disconnect(c);
  }

  // The next event `wanted` accepts before the deadline; the others are dropped.
  Reply<xcb_generic_event_t> waitFor(const std::function<bool(const xcb_generic_event_t*)>& wanted,
                                     Clock::time_point deadline) {
    for (;;) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
        Reply<xcb_generic_event_t> held(event);
        if (wanted(event)) return held;
      }
      if (xcb_connection_has_error(c)) return nullptr;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return nullptr;
      pollfd descriptor{xcb_get_file_descriptor(c), POLLIN, 0};
      ::poll(&descriptor, 1, int(left));
    }
  }

  // Asks the owner for `target` and waits for the answer; false when refused or late.
  bool convert(xcb_atom_t target, Clock::time_point deadline) {
    xcb_delete_property(c, window, property);
    xcb_convert_selection(c, window, clipboard, target, property, XCB_CURRENT_TIME);
    xcb_flush(c);
    const auto notified = waitFor(
        [&](const xcb_generic_event_t* event) {
          if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY) return false;
          const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
          return notify->requestor == window && notify->selection == clipboard;
        },
        deadline);
    return notified && reinterpret_cast<const xcb_selection_notify_event_t*>(notified.get())->property == property;
  }

  // The property's value, removed as it is read; none past `maxBytes`.
  std::optional<std::pair<xcb_atom_t, QByteArray>> take(qint64 maxBytes) {
    const std::uint32_t words = std::uint32_t(std::min<qint64>(maxBytes / 4 + 1, 0x3fffffff));
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, words), nullptr));
    if (!reply || reply->bytes_after > 0) return std::nullopt;
    const int length = xcb_get_property_value_length(reply.get());
    if (length > maxBytes) return std::nullopt;
    return std::pair{reply->type, QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())), length)};
  }

  // The chunks of an incremental transfer, each announced by a new value of the property, until an empty one;
  // each chunk is waited for on its own.
  std::optional<QByteArray> takeIncrementally(qint64 maxBytes) {
    QByteArray whole;
    for (;;) {
      const auto deadline = Clock::now() + patience;
      const auto announced = waitFor(
          [&](const xcb_generic_event_t* event) {
            if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            return notify->window == window && notify->atom == property && notify->state == XCB_PROPERTY_NEW_VALUE;
          },
          deadline);
      if (!announced) return std::nullopt;
      const auto chunk = take(maxBytes - whole.size());
      if (!chunk) return std::nullopt;
      if (chunk->second.isEmpty()) return whole;
      whole += chunk->second;
    }
  }
};

ClipboardReader::ClipboardReader(std::unique_ptr<Connection> connection) : c_(std::move(connection)) {}

ClipboardReader::~ClipboardReader() = default;

std::unique_ptr<ClipboardReader> ClipboardReader::open(std::chrono::milliseconds patience) {
  auto connection = std::make_unique<Connection>();
  int screenNumber = 0;
  connection->c = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(connection->c)) return nullptr;
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection->c));
  for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
  if (!screens.rem) return nullptr;
  xcb_connection_t* c = connection->c;
  connection->window = xcb_generate_id(c);
  const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(c, XCB_COPY_FROM_PARENT, connection->window, screens.data->root, -10, -10, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
  connection->clipboard = internAtom(c, "CLIPBOARD");
  connection->targets = internAtom(c, "TARGETS");
  connection->incremental = internAtom(c, "INCR");
  connection->property = internAtom(c, "ORBENI_CLIPBOARD");
  connection->patience = patience;
  if (xcb_connection_has_error(c)) return nullptr;
  return std::unique_ptr<ClipboardReader>(new ClipboardReader(std::move(connection)));
}

std::optional<QStringList> ClipboardReader::formats() {
  xcb_connection_t* c = c_->c;
  const Reply<xcb_get_selection_owner_reply_t> owner(
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, c_->clipboard), nullptr));
  if (!owner || owner->owner == XCB_NONE) return std::nullopt;
  if (!c_->convert(c_->targets, Clock::now() + c_->patience)) return std::nullopt;
  // A list of atoms, a few hundred at the most.
  const auto offered = c_->take(64 * 1024);
  if (!offered || offered->first != XCB_ATOM_ATOM) return std::nullopt;
  const auto* atoms = reinterpret_cast<const xcb_atom_t*>(offered->second.constData());
  const qsizetype count = offered->second.size() / qsizetype(sizeof(xcb_atom_t));
  std::vector<xcb_get_atom_name_cookie_t> asked;
  for (qsizetype i = 0; i < count; ++i) asked.push_back(xcb_get_atom_name(c, atoms[i]));
  QStringList names;
  for (const xcb_get_atom_name_cookie_t& cookie : asked) {
    const Reply<xcb_get_atom_name_reply_t> name(xcb_get_atom_name_reply(c, cookie, nullptr));
    if (!name) continue;
    const QString text = QString::fromLatin1(xcb_get_atom_name_name(name.get()), xcb_get_atom_name_name_length(name.get()));
    if (text != QLatin1String("TARGETS") && text != QLatin1String("MULTIPLE") && text != QLatin1String("TIMESTAMP"))
      names.push_back(text);
  }
  return names;
}

std::optional<QByteArray> ClipboardReader::data(const QString& format, qint64 maxBytes) {
  const QByteArray formatName = format.toLatin1();
  const xcb_atom_t target = internAtom(c_->c, {formatName.constData(), std::size_t(formatName.size())});
  if (target == XCB_ATOM_NONE) return std::nullopt;
  if (!c_->convert(target, Clock::now() + c_->patience)) return std::nullopt;
  const auto answer = c_->take(maxBytes);
  if (!answer) return std::nullopt;
  // Deleting the INCR property (done as it was read) asks for the first chunk.
  if (answer->first == c_->incremental) return c_->takeIncrementally(maxBytes);
  return answer->second;
}

}  // namespace pictavo::x11
