#include "platform/testing/other_x_client.h"

#include "platform/testing/event_loop.h"

#include <QByteArray>
#include <QImage>
#include <QStringList>

#include <xcb/xcb_keysyms.h>

#include <cstdlib>

#include <poll.h>

namespace pictavo::testing {

OtherXClient::OtherXClient() : c_(xcb_connect(nullptr, nullptr)) {
  screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
}

OtherXClient::~OtherXClient() { xcb_disconnect(c_); }

xcb_window_t OtherXClient::plainWindow(QRect rect, std::uint32_t rgb, bool overrideRedirect) {
  const xcb_window_t w = xcb_generate_id(c_);
  const std::uint32_t values[] = {rgb, overrideRedirect ? 1u : 0u};
  xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, screen_->root, std::int16_t(rect.x()), std::int16_t(rect.y()),
                    std::uint16_t(rect.width()), std::uint16_t(rect.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen_->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
  return w;
}

QImage OtherXClient::screenArea(QRect area) {
  const auto reply = x11::takeReply(xcb_get_image_reply(
      c_,
      xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, screen_->root, std::int16_t(area.x()), std::int16_t(area.y()),
                    std::uint16_t(area.width()), std::uint16_t(area.height()), ~0u),
      nullptr));
  QImage picture;
  // The test displays are 24 bits deep, 32 bits a pixel.
  if (reply && xcb_get_image_data_length(reply.get()) >= area.width() * area.height() * 4) {
    picture = QImage(xcb_get_image_data(reply.get()), area.width(), area.height(), area.width() * 4,
                     QImage::Format_RGB32)
                  .copy();
    // The server leaves the padding byte undefined.
    for (int y = 0; y < picture.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
      for (int x = 0; x < picture.width(); ++x) row[x] |= 0xff000000u;
    }
  }
  return picture;
}

std::optional<QRgb> OtherXClient::screenPixel(QPoint at) {
  const QImage picture = screenArea(QRect(at, QSize(1, 1)));
  if (picture.isNull()) return std::nullopt;
  return picture.pixel(0, 0) & 0xffffffu;
}

xcb_pixmap_t OtherXClient::pixmap(const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  const xcb_pixmap_t pixmap = xcb_generate_id(c_);
  xcb_create_pixmap(c_, screen_->root_depth, pixmap, screen_->root, std::uint16_t(rgb.width()),
                    std::uint16_t(rgb.height()));
  const xcb_gcontext_t gc = xcb_generate_id(c_);
  xcb_create_gc(c_, gc, pixmap, 0, nullptr);
  // A row a request keeps each one under the server's request size.
  for (int y = 0; y < rgb.height(); ++y) {
    xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, std::uint16_t(rgb.width()), 1, 0, std::int16_t(y), 0,
                  screen_->root_depth, std::uint32_t(rgb.width() * 4), rgb.constScanLine(y));
  }
  xcb_free_gc(c_, gc);
  return pixmap;
}

xcb_window_t OtherXClient::pictureWindow(QRect rect, const QImage& picture) {
  const xcb_pixmap_t background = pixmap(picture);
  const xcb_window_t w = xcb_generate_id(c_);
  xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, screen_->root, std::int16_t(rect.x()), std::int16_t(rect.y()),
                    std::uint16_t(rect.width()), std::uint16_t(rect.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen_->root_visual, XCB_CW_BACK_PIXMAP, &background);
  xcb_free_pixmap(c_, background);
  return w;
}

void OtherXClient::setProcess(xcb_window_t window, std::uint32_t pid) {
  xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
}

void OtherXClient::setClassAndTitle(xcb_window_t window, const char* className, const QString& title) {
  const QByteArray wmClass = QByteArray(className).toLower() + '\0' + className + '\0';
  xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                      std::uint32_t(wmClass.size()), wmClass.constData());
  const QByteArray name = title.toUtf8();
  xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                      std::uint32_t(name.size()), name.constData());
}

void OtherXClient::map(xcb_window_t window) {
  xcb_map_window(c_, window);
  sync();
}

void OtherXClient::unmap(xcb_window_t window) {
  xcb_unmap_window(c_, window);
  sync();
}

std::optional<xcb_window_t> OtherXClient::coverScreen(std::uint32_t rgb) {
  const QRect screen(0, 0, screen_->width_in_pixels, screen_->height_in_pixels);
  const xcb_window_t window = plainWindow(screen, rgb, false);
  map(window);
  // Away from the window manager's title bar and any panel at the top.
  const QPoint probe(screen.width() * 3 / 4, screen.height() * 5 / 6);
  if (!processEventsUntil([&] { return framed(window) && screenPixel(probe) == (rgb & 0xffffffu); }, std::chrono::seconds(30)))
    return std::nullopt;
  return window;
}

bool OtherXClient::framed(xcb_window_t window) {
  const auto tree = x11::takeReply(xcb_query_tree_reply(c_, xcb_query_tree(c_, window), nullptr));
  return tree && tree->parent != screen_->root;
}

bool OtherXClient::viewable(xcb_window_t window) {
  const auto attributes =
      x11::takeReply(xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr));
  return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

bool OtherXClient::waitUntilViewable(xcb_window_t window, std::chrono::milliseconds limit) {
  const auto listen = [&](std::uint32_t root, std::uint32_t own) {
    xcb_change_window_attributes(c_, screen_->root, XCB_CW_EVENT_MASK, &root);
    xcb_change_window_attributes(c_, window, XCB_CW_EVENT_MASK, &own);
  };
  // Selected before the first look, so a map after it is always noticed.
  listen(XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
  const auto drained = [&] {
    bool any = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
      any = true;
      std::free(event);
    }
    return any;
  };
  const auto until = std::chrono::steady_clock::now() + limit;
  bool shown = viewable(window);
  while (!shown) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left <= std::chrono::milliseconds::zero()) break;
    // Notices already read with the last reply are looked at first; else the socket is waited on.
    if (!drained()) {
      pollfd socket{xcb_get_file_descriptor(c_), POLLIN, 0};
      ::poll(&socket, 1, int(left.count()) + 1);
      drained();
    }
    shown = viewable(window);
  }
  listen(0, 0);
  sync();
  drained();
  return shown;
}

xcb_window_t OtherXClient::activeWindow() {
  const auto reply = x11::takeReply(xcb_get_property_reply(
      c_, xcb_get_property(c_, 0, screen_->root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1), nullptr));
  return reply && xcb_get_property_value_length(reply.get()) == 4
             ? *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()))
             : XCB_NONE;
}

std::optional<QPoint> OtherXClient::rootOrigin(xcb_window_t window) {
  const auto place =
      x11::takeReply(xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, window, screen_->root, 0, 0), nullptr));
  if (!place) return std::nullopt;
  return QPoint(place->dst_x, place->dst_y);
}

std::optional<QRect> OtherXClient::rootGeometry(xcb_window_t window) {
  const auto origin = rootOrigin(window);
  const auto geometry = x11::takeReply(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr));
  if (!origin || !geometry) return std::nullopt;
  return QRect(*origin, QSize(geometry->width, geometry->height));
}

void OtherXClient::sync() { x11::takeReply(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

bool OtherXClient::canGrabKeyboard() {
  // As with keys below: the ungrab goes out with the grab, so an application grabbing while we probe is never
  // refused. Letting go of a grab another client holds does nothing.
  const xcb_grab_keyboard_cookie_t grab =
      xcb_grab_keyboard(c_, 0, screen_->root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
  xcb_ungrab_keyboard(c_, XCB_CURRENT_TIME);
  const auto reply = x11::takeReply(xcb_grab_keyboard_reply(c_, grab, nullptr));
  return reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
}

void OtherXClient::holdKeyboard() {
  const xcb_grab_keyboard_cookie_t grab =
      xcb_grab_keyboard(c_, 0, screen_->root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
  x11::takeReply(xcb_grab_keyboard_reply(c_, grab, nullptr));
}

void OtherXClient::letGoOfKeyboard() {
  xcb_ungrab_keyboard(c_, XCB_CURRENT_TIME);
  sync();
}

bool OtherXClient::keysGrabbed(const QString& keys) {
  std::uint16_t modifiers = 0;
  xcb_keysym_t symbol = 0;
  for (const QString& part : keys.toLower().split(u'+')) {
    if (part == QLatin1String("super")) modifiers |= XCB_MOD_MASK_4;
    else if (part == QLatin1String("alt")) modifiers |= XCB_MOD_MASK_1;
    else if (part == QLatin1String("shift")) modifiers |= XCB_MOD_MASK_SHIFT;
    else if (part == QLatin1String("ctrl")) modifiers |= XCB_MOD_MASK_CONTROL;
    else if (part.size() == 1 && part[0].unicode() < 0x80) symbol = part[0].unicode();  // Latin-1 keysyms
    else if (part == QLatin1String("escape")) symbol = 0xff1b;
    else if (part == QLatin1String("return")) symbol = 0xff0d;
    else if (part == QLatin1String("space")) symbol = 0x20;
    else return false;
  }
  xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c_);
  xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, symbol);
  const xcb_keycode_t code = codes ? codes[0] : XCB_NO_SYMBOL;
  std::free(codes);
  xcb_key_symbols_free(symbols);
  if (code == XCB_NO_SYMBOL) return false;
  // The ungrab goes out with the grab, so the server holds our probe for no time at all: a probe held across a
  // round trip refuses the application's own grab when it comes then.
  const xcb_void_cookie_t grab =
      xcb_grab_key_checked(c_, 0, screen_->root, modifiers, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
  xcb_ungrab_key(c_, code, screen_->root, modifiers);
  return x11::takeReply(xcb_request_check(c_, grab)) != nullptr;
}

}  // namespace pictavo::testing
