#pragma once

#include <QColor>

// A named colour made once, on first use, and shared (thread-safe static initialisation).
#define PICTAVO_STYLE_COLOR(NAME, VALUE) \
  const QColor& NAME() {                 \
    static const QColor color = VALUE;   \
    return color;                        \
  }
