// Dialog units of the operating-system layer: horizontal units are quarters
// of the average character width, vertical units eighths of the maximum
// baseline extent; every division rounds toward zero (so -10 units are the
// negative of 10 units).
#pragma once

#include <cstdint>

namespace osd_units {

constexpr int32_t to_pixels(int16_t units, int32_t size, int32_t parts) {
  return static_cast<int32_t>(units) * size / parts;
}

constexpr int32_t from_pixels(int32_t pixels, int32_t size, int32_t parts) {
  return size ? pixels * parts / size : 0;
}

}  // namespace osd_units
