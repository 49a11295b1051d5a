#pragma once

#include <QColor>
#include <QString>

#include <optional>
#include <vector>

namespace pictavo {

// The colours behind the picture that a look's background names: a built-in backdrop's, or one hex colour.
namespace VideoBackdrop {
std::optional<std::vector<QColor>> colors(const std::optional<QString>& background);
}

}  // namespace pictavo
