#include "platform/x11/left_out_cover.h"

#include "platform/x11/window_shape.h"
#include "platform/x11/xcb_reply.h"

#include <QPainter>
#include <QRegion>

#include <xcb/composite.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

namespace pictavo::x11 {
// Named, not anonymous: the cover's state holds them.
namespace cover {

struct Child {
  xcb_window_t window = 0;
  QRect geometry;  // with its border
  int border = 0;
  bool viewable = false;
  bool inputOutput = true;
  bool operator==(const Child&) const = default;
};

// Where things stood at one look.
struct Scene {
  std::vector<Child> children;         // the root's, bottom to top
  std::vector<std::uint32_t> windows;  // ours, as asked
  std::vector<xcb_window_t> parents;   // each one's parent, none once gone
  std::vector<xcb_window_t> frames;    // each one's child of the root, none once gone
  QRegion ours;                        // what our frames cover where they are viewable
  std::optional<xcb_pixmap_t> background;
  bool operator==(const Scene&) const = default;
};

// The questions of one look, asked at once.
struct Look {
  xcb_query_tree_cookie_t tree{};
  std::array<xcb_get_property_cookie_t, 2> published{};
  std::vector<xcb_query_tree_cookie_t> parents;
  std::vector<xcb_window_t> listed;  // the root's children asked about
  std::vector<std::pair<xcb_get_window_attributes_cookie_t, xcb_get_geometry_cookie_t>> places;
  std::vector<std::pair<xcb_window_t, WindowShape>> shapes;
};

// The pixels beneath our windows, asked on a scene.
struct Reads {
  bool asked = false;
  bool impossible = false;  // a window beneath ours, and no Composite to read it
  QRect area;
  QRegion damaged;  // what our windows cover of the area
  std::vector<QRect> boxes;
  struct Read {
    std::size_t box;
    QRect rect;  // root coordinates
    bool background;
    QRegion covers;  // what a window's picture makes known
    xcb_get_image_cookie_t cookie;
  };
  std::vector<Read> reads;
};

}  // namespace cover

namespace {

// The region as a few boxes to read, rectangles merged only where that reads little more than they hold: a frame
// of dashes reads as four strips, not as its hundreds of dashes nor as the whole screen inside it.
std::vector<QRect> boxesOf(const QRegion& region) {
  std::vector<QRect> boxes;
  const auto area = [](const QRect& r) { return qint64(r.width()) * r.height(); };
  for (const QRect& r : region) {
    auto merged = std::ranges::find_if(boxes, [&](const QRect& box) {
      return area(box | r) <= 2 * (area(box) + area(r)) + 256;
    });
    if (merged == boxes.end()) boxes.push_back(r);
    else *merged |= r;
  }
  return boxes;
}

// The colour of the bare desktop in `image` (whose top-left is `origin`) over `bare`, when nine in ten pixels
// looked at have it: a flat root colour (xsetroot's), or the one a compositing manager paints where no picture is
// published. The rest may be a compositor's shadow around our windows, or a corner of ours drawn outside its shape:
// one such pixel must not turn what lies beneath our windows black.
std::optional<QRgb> flatColour(const QImage& image, QPoint origin, const QRegion& bare) {
  constexpr qint64 kLooks = 4096;
  qint64 pixels = 0;
  for (const QRect& r : bare) pixels += qint64(r.width()) * r.height();
  if (pixels == 0) return std::nullopt;
  const int step = std::max(1, int(std::sqrt(double(pixels) / kLooks)));
  const auto look = [&](const auto& seen) {
    for (const QRect& r : bare.translated(-origin)) {
      for (int y = r.top(); y <= r.bottom(); y += step) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = r.left(); x <= r.right(); x += step) seen(line[x] | 0xff000000u);
      }
    }
  };
  // The one colour that can hold most of the looks (a majority vote), then counted.
  QRgb candidate = 0;
  qint64 lead = 0;
  look([&](QRgb colour) {
    if (lead == 0) candidate = colour;
    lead += colour == candidate ? 1 : -1;
  });
  qint64 looks = 0, held = 0;
  look([&](QRgb colour) {
    ++looks;
    held += colour == candidate;
  });
  if (held * 10 < looks * 9) return std::nullopt;
  return candidate;
}

}  // namespace

using cover::Child;
using cover::Look;
using cover::Reads;
using cover::Scene;

struct LeftOutCover::State {
  xcb_connection_t* c = nullptr;
  xcb_window_t root = 0;
  bool shapes = false;
  bool composite = false;
  std::array<xcb_atom_t, 2> published{};  // _XROOTPMAP_ID, ESETROOT_PMAP_ID
  std::set<std::uint8_t> readable;        // depths whose pixels come as Qt keeps them
  Scene scene;                            // the last look's
  std::optional<Look> look;
  Reads reads;
  QRect area;
  std::vector<std::uint32_t> windows;

  Look sendLook(const Scene& known) {
    Look look;
    look.tree = xcb_query_tree(c, root);
    for (std::size_t i = 0; i < published.size(); ++i)
      look.published[i] = xcb_get_property(c, 0, root, published[i], XCB_ATOM_PIXMAP, 0, 1);
    for (const std::uint32_t window : windows) look.parents.push_back(xcb_query_tree(c, window));
    for (const Child& child : known.children) {
      look.listed.push_back(child.window);
      look.places.emplace_back(xcb_get_window_attributes(c, child.window), xcb_get_geometry(c, child.window));
    }
    if (shapes) {
      for (const xcb_window_t frame : known.frames) {
        if (frame == XCB_WINDOW_NONE || std::ranges::any_of(look.shapes, [&](const auto& s) { return s.first == frame; }))
          continue;
        look.shapes.emplace_back(frame, WindowShape(c, frame));
      }
    }
    return look;
  }

  void dropLook(Look& look) {
    xcb_discard_reply(c, look.tree.sequence);
    for (const auto& cookie : look.published) xcb_discard_reply(c, cookie.sequence);
    for (const auto& cookie : look.parents) xcb_discard_reply(c, cookie.sequence);
    for (const auto& [attributes, geometry] : look.places) {
      xcb_discard_reply(c, attributes.sequence);
      xcb_discard_reply(c, geometry.sequence);
    }
    look.shapes.clear();
  }

  // The root's children holding `windows`, none for one gone: walked up together, a flight a level.
  std::vector<xcb_window_t> framesOf(std::vector<xcb_window_t> windows) {
    std::vector<xcb_window_t> frames(windows.size(), XCB_WINDOW_NONE);
    std::vector<std::size_t> walking;
    for (std::size_t i = 0; i < windows.size(); ++i) {
      if (windows[i] != XCB_WINDOW_NONE) walking.push_back(i);
    }
    for (int depth = 0; depth < 16 && !walking.empty(); ++depth) {
      std::vector<xcb_query_tree_cookie_t> asked;
      for (const std::size_t i : walking) asked.push_back(xcb_query_tree(c, windows[i]));
      std::vector<std::size_t> higher;
      for (std::size_t k = 0; k < walking.size(); ++k) {
        const std::size_t i = walking[k];
        auto tree = takeReply(xcb_query_tree_reply(c, asked[k], nullptr));
        if (!tree || tree->parent == XCB_WINDOW_NONE) continue;
        if (tree->parent == root) {
          frames[i] = windows[i];
        } else {
          windows[i] = tree->parent;
          higher.push_back(i);
        }
      }
      walking = std::move(higher);
    }
    return frames;
  }

  // What `look`, asked on `known`, found; `complete` false when it found windows it had not asked about.
  Scene takeLook(Look& look, const Scene& known, bool& complete) {
    complete = true;
    Scene found;
    found.windows = windows;
    auto tree = takeReply(xcb_query_tree_reply(c, look.tree, nullptr));
    const xcb_window_t* ids = tree ? xcb_query_tree_children(tree.get()) : nullptr;
    const std::vector<xcb_window_t> listed(ids, ids + (tree ? xcb_query_tree_children_length(tree.get()) : 0));
    for (const auto& cookie : look.published) {
      auto reply = takeReply(xcb_get_property_reply(c, cookie, nullptr));
      if (reply && reply->type == XCB_ATOM_PIXMAP && reply->format == 32 && xcb_get_property_value_length(reply.get()) >= 4) {
        const auto pixmap = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        if (pixmap != 0 && !found.background) found.background = pixmap;
      }
    }
    std::vector<std::optional<Child>> asked(look.listed.size());
    for (std::size_t i = 0; i < look.listed.size(); ++i) {
      auto a = takeReply(xcb_get_window_attributes_reply(c, look.places[i].first, nullptr));
      auto g = takeReply(xcb_get_geometry_reply(c, look.places[i].second, nullptr));
      if (!a || !g) continue;  // gone since
      asked[i] = Child{look.listed[i], QRect(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width),
                       g->border_width, a->map_state == XCB_MAP_STATE_VIEWABLE,
                       a->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT};
    }
    for (const xcb_window_t id : listed) {
      const auto at = std::ranges::find(look.listed, id);
      if (at == look.listed.end()) {
        // New since the last look: asked about in the next.
        complete = false;
        Child unknown;
        unknown.window = id;
        found.children.push_back(unknown);
      } else if (const auto& child = asked[std::size_t(at - look.listed.begin())]) {
        found.children.push_back(*child);
      }
    }
    std::vector<xcb_window_t> framed(windows.size(), XCB_WINDOW_NONE);  // framed since: walked up below
    for (std::size_t i = 0; i < windows.size(); ++i) {
      auto parent = takeReply(xcb_query_tree_reply(c, look.parents[i], nullptr));
      const xcb_window_t p = parent ? parent->parent : xcb_window_t(XCB_WINDOW_NONE);
      found.parents.push_back(p);
      xcb_window_t frame = XCB_WINDOW_NONE;
      if (p == root) frame = windows[i];
      else if (i < known.windows.size() && known.windows[i] == windows[i] && known.parents[i] == p) frame = known.frames[i];
      else framed[i] = p;
      found.frames.push_back(frame);
    }
    if (std::ranges::any_of(framed, [](xcb_window_t p) { return p != XCB_WINDOW_NONE; })) {
      const std::vector<xcb_window_t> frames = framesOf(framed);
      for (std::size_t i = 0; i < windows.size(); ++i) {
        if (framed[i] != XCB_WINDOW_NONE) found.frames[i] = frames[i];
      }
    }
    for (const Child& child : found.children) {
      if (!child.viewable || std::ranges::find(found.frames, child.window) == found.frames.end()) continue;
      std::optional<QRegion> shape;
      if (shapes) {
        const auto taken = std::ranges::find_if(look.shapes, [&](const auto& s) { return s.first == child.window; });
        if (taken == look.shapes.end()) {
          complete = false;
          continue;
        }
        shape = taken->second.take();
      }
      const QPoint origin = child.geometry.topLeft() + QPoint(child.border, child.border);
      found.ours += shape ? shape->translated(origin).intersected(child.geometry) : QRegion(child.geometry);
    }
    look.shapes.clear();
    return found;
  }

  // Looked at again until nothing new is found; `complete` false when windows kept coming meanwhile.
  Scene lookAgain(Scene known, bool& complete) {
    for (int round = 0;; ++round) {
      Look look = sendLook(known);
      Scene found = takeLook(look, known, complete);
      if (complete || round == 3) return found;
      known = std::move(found);
    }
  }

  // The pixels beneath what our windows cover of `area` as `scene` has them: the background's, then each
  // window's below ours, bottom to top, in the boxes of that cover.
  Reads sendReads(const Scene& scene, const QRect& area) {
    Reads r;
    r.asked = true;
    r.area = area;
    r.damaged = scene.ours.intersected(area);
    r.boxes = boxesOf(r.damaged);
    const auto ask = [&](xcb_drawable_t drawable, std::size_t box, const QRect& rect, QPoint origin, bool background,
                         QRegion covers) {
      const QRect at = rect.translated(-origin);
      r.reads.push_back({box, rect, background, std::move(covers),
                         xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, std::int16_t(at.x()), std::int16_t(at.y()),
                                       std::uint16_t(at.width()), std::uint16_t(at.height()), ~0u)});
    };
    if (scene.background) {
      for (std::size_t i = 0; i < r.boxes.size(); ++i) ask(*scene.background, i, r.boxes[i], {}, true, {});
    }
    for (const Child& child : scene.children) {
      if (!child.viewable || !child.inputOutput || std::ranges::find(scene.frames, child.window) != scene.frames.end())
        continue;
      const QRegion part = r.damaged.intersected(child.geometry);
      if (part.isEmpty()) continue;
      if (!composite) {
        r.impossible = true;
        break;
      }
      // Freed after the reads, which the server answers first. Checked and discarded: a window gone
      // meanwhile fails its read and leaves no error in the event queue.
      const xcb_pixmap_t pixmap = xcb_generate_id(c);
      xcb_discard_reply(c, xcb_composite_name_window_pixmap_checked(c, child.window, pixmap).sequence);
      for (std::size_t i = 0; i < r.boxes.size(); ++i) {
        const QRegion inBox = part.intersected(r.boxes[i]);
        if (!inBox.isEmpty()) ask(pixmap, i, inBox.boundingRect(), child.geometry.topLeft(), false, inBox);
      }
      xcb_discard_reply(c, xcb_free_pixmap_checked(c, pixmap).sequence);
    }
    return r;
  }

  void dropReads() {
    for (const Reads::Read& read : reads.reads) xcb_discard_reply(c, read.cookie.sequence);
    reads = {};
  }

  std::optional<QImage> toImage(xcb_get_image_reply_t* reply, QSize size) const {
    if (!reply || !readable.contains(reply->depth)) return std::nullopt;
    const std::size_t stride = std::size_t(size.width()) * 4;
    if (std::size_t(xcb_get_image_data_length(reply)) < stride * size.height()) return std::nullopt;
    QImage image(size, reply->depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (image.isNull()) return std::nullopt;
    const std::uint8_t* data = xcb_get_image_data(reply);
    for (int y = 0; y < size.height(); ++y) {
      auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
      std::memcpy(line, data + y * stride, stride);
      if (reply->depth == 24) {
        for (int x = 0; x < size.width(); ++x) line[x] |= 0xff000000u;
      }
    }
    return image;
  }

  // The reads' pictures put in place over `image`.
  bool paint(QImage& image, display::BareDesktop bare) {
    if (reads.impossible) {
      dropReads();
      return false;
    }
    Reads r = std::exchange(reads, Reads{});
    // Mended in place, a pixel a 32-bit word, as both grabs give it.
    if (image.depth() != 32) {
      for (const Reads::Read& read : r.reads) xcb_discard_reply(c, read.cookie.sequence);
      return false;
    }
    std::vector<std::optional<QImage>> pictures;
    for (const Reads::Read& read : r.reads) {
      auto reply = takeReply(xcb_get_image_reply(c, read.cookie, nullptr));
      pictures.push_back(toImage(reply.get(), read.rect.size()));
    }
    bool background = false;
    for (std::size_t k = 0; k < r.reads.size(); ++k) {
      if (!r.reads[k].background && !pictures[k]) return false;  // a window went meanwhile: its part is unknown
      background |= r.reads[k].background;
    }
    for (std::size_t k = 0; k < r.reads.size(); ++k) background &= !r.reads[k].background || pictures[k].has_value();
    std::vector<QImage> patches;
    for (const QRect& box : r.boxes) {
      QImage patch(box.size(), QImage::Format_ARGB32_Premultiplied);
      patch.fill(Qt::transparent);
      patches.push_back(std::move(patch));
    }
    const bool flat = !background && bare == display::BareDesktop::flat;
    if (flat) {
      // The desktop as it shows around our windows, where no window covers it.
      QRegion shown = QRegion(r.area).subtracted(scene.ours);
      for (const Child& child : scene.children) {
        if (child.viewable && child.inputOutput &&
            std::ranges::find(scene.frames, child.window) == scene.frames.end())
          shown -= child.geometry;
      }
      const QColor colour(flatColour(image, r.area.topLeft(), shown).value_or(qRgb(0, 0, 0)));
      for (QImage& patch : patches) patch.fill(colour);
    }
    std::vector<QRegion> under(r.boxes.size());  // what our windows cover of each box
    std::vector<QRegion> known(r.boxes.size());
    for (std::size_t i = 0; i < r.boxes.size(); ++i) {
      under[i] = r.damaged.intersected(r.boxes[i]);
      if (background || flat) known[i] = under[i];
    }
    // Unclipped: a read lies inside its window, drawn bottom to top, and only what our windows cover is put back.
    for (std::size_t k = 0; k < r.reads.size(); ++k) {
      const Reads::Read& read = r.reads[k];
      if (!pictures[k] || (read.background && !background)) continue;
      QPainter(&patches[read.box]).drawImage(read.rect.topLeft() - r.boxes[read.box].topLeft(), *pictures[k]);
      known[read.box] += read.covers;
    }
    for (std::size_t i = 0; i < r.boxes.size(); ++i) {
      // Something under our windows is unknown.
      if (!under[i].subtracted(known[i]).isEmpty()) return false;
    }
    // Copied rectangle by rectangle: a frame of dashes is hundreds of them, which a painter's clip makes slow.
    const bool opaque = !image.hasAlphaChannel();
    for (std::size_t i = 0; i < r.boxes.size(); ++i) {
      for (const QRect& rect : under[i]) {
        const QPoint from = rect.topLeft() - r.boxes[i].topLeft();
        const QPoint to = rect.topLeft() - r.area.topLeft();
        for (int y = 0; y < rect.height(); ++y) {
          const auto* source = reinterpret_cast<const std::uint32_t*>(patches[i].constScanLine(from.y() + y)) + from.x();
          auto* target = reinterpret_cast<std::uint32_t*>(image.scanLine(to.y() + y)) + to.x();
          for (int x = 0; x < rect.width(); ++x) target[x] = opaque ? source[x] | 0xff000000u : source[x];
        }
      }
    }
    return true;
  }
};

LeftOutCover::LeftOutCover(xcb_connection_t* connection, bool readsShapes) : s_(std::make_unique<State>()) {
  State& s = *s_;
  s.c = connection;
  s.shapes = readsShapes;
  if (!connection || xcb_connection_has_error(connection)) return;
  const xcb_setup_t* setup = xcb_get_setup(connection);
  s.root = xcb_setup_roots_iterator(setup).data->root;
  if (setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) {
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
      if ((it.data->depth == 24 || it.data->depth == 32) && it.data->bits_per_pixel == 32) s.readable.insert(it.data->depth);
    }
  }
  const std::array<std::string_view, 2> names = {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"};
  std::array<xcb_intern_atom_cookie_t, 2> cookies{};
  for (std::size_t i = 0; i < names.size(); ++i)
    cookies[i] = xcb_intern_atom(connection, 0, std::uint16_t(names[i].size()), names[i].data());
  // Window pixmaps are named under the version agreed on this connection.
  const auto* composite = xcb_get_extension_data(connection, &xcb_composite_id);
  s.composite = composite && composite->present;
  if (s.composite)
    std::free(xcb_composite_query_version_reply(connection, xcb_composite_query_version(connection, 0, 4), nullptr));
  for (std::size_t i = 0; i < names.size(); ++i) {
    auto reply = takeReply(xcb_intern_atom_reply(connection, cookies[i], nullptr));
    s.published[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  }
}

LeftOutCover::~LeftOutCover() { drop(); }

void LeftOutCover::drop() {
  State& s = *s_;
  if (s.look) s.dropLook(*s.look);
  s.look.reset();
  s.dropReads();
}

std::optional<QRegion> LeftOutCover::standing(const std::vector<std::uint32_t>& windows) {
  State& s = *s_;
  drop();
  if (!s.root) return std::nullopt;
  s.windows = windows;
  bool complete = false;
  s.scene = s.lookAgain(s.scene, complete);
  if (!complete) return std::nullopt;
  return s.scene.ours;
}

QRegion LeftOutCover::covered() const { return s_->scene.ours; }

void LeftOutCover::ask(const QRect& area, const std::vector<std::uint32_t>& windows) {
  State& s = *s_;
  drop();
  if (!s.root) return;
  s.area = area;
  s.windows = windows;
  s.look = s.sendLook(s.scene);
  // Planned on the last look: when nothing moved since, the pixels come with the grab.
  if (s.scene.windows == windows && s.scene.ours.intersects(area)) s.reads = s.sendReads(s.scene, area);
}

bool LeftOutCover::mend(QImage& image, display::BareDesktop bare) {
  State& s = *s_;
  if (!s.look) return false;
  Look look = std::move(*s.look);
  s.look.reset();
  bool complete = false;
  Scene found = s.takeLook(look, s.scene, complete);
  if (!complete) found = s.lookAgain(std::move(found), complete);
  const bool unmoved = found == s.scene;
  s.scene = std::move(found);
  // A window of ours may stand where nothing was asked yet: never shown instead.
  if (!complete) {
    s.dropReads();
    return false;
  }
  if (!s.scene.ours.intersects(s.area)) {
    s.dropReads();
    return true;
  }
  if (!unmoved || !s.reads.asked || s.reads.area != s.area) {
    s.dropReads();
    s.reads = s.sendReads(s.scene, s.area);
  }
  return s.paint(image, bare);
}

}  // namespace pictavo::x11
