// Reference images of the headless back end: a PNG a test wrote is
// compared with the one checked in. Pixels whose colour differs by more
// than 40 in some channel count as different; up to 0.1 % of them may
// differ (font rendering of another cairo or FreeType version), anything
// more is a visible change and fails, leaving the new image and a
// difference image (changed pixels in red over a faded copy of the
// reference) in place. VEQ_REF_UPDATE=1 asks the test to write the
// reference anew instead.
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using surface_ptr = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

inline bool pm_refUpdate() {
  const char *update = std::getenv("VEQ_REF_UPDATE");
  return update && std::string(update) == "1";
}

// A rectangle of an image left out of the comparison (what it shows varies
// between runs in a way the test does not check by picture).
struct pm_refArea {
  int x, y, w, h;
  bool holds(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

struct diff_result {
  bool same_size = false;
  size_t differing = 0;
  size_t total = 0;
};

// Pixels whose colour differs by more than `tolerance` in some channel,
// outside the areas left out (which count neither as pixels nor as
// differing ones); the difference image marks them red over a faded copy
// of the reference.
inline diff_result compare(cairo_surface_t *want, cairo_surface_t *got, int tolerance,
                           const std::string &diff_path, const std::vector<pm_refArea> &left_out = {}) {
  diff_result r;
  int w = cairo_image_surface_get_width(want), h = cairo_image_surface_get_height(want);
  if (w != cairo_image_surface_get_width(got) || h != cairo_image_surface_get_height(got)) return r;
  r.same_size = true;
  cairo_surface_flush(want);
  cairo_surface_flush(got);
  surface_ptr diff(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h), cairo_surface_destroy);
  const uint8_t *a = cairo_image_surface_get_data(want), *b = cairo_image_surface_get_data(got);
  uint8_t *d = cairo_image_surface_get_data(diff.get());
  int sa = cairo_image_surface_get_stride(want), sb = cairo_image_surface_get_stride(got),
      sd = cairo_image_surface_get_stride(diff.get());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t pa = *reinterpret_cast<const uint32_t *>(a + y * sa + 4 * x);
      uint32_t pb = *reinterpret_cast<const uint32_t *>(b + y * sb + 4 * x);
      int worst = 0;
      for (int c = 0; c < 24; c += 8)
        worst = std::max(worst, std::abs(int(pa >> c & 0xFF) - int(pb >> c & 0xFF)));
      uint32_t grey = ((pa >> 16 & 0xFF) + (pa >> 8 & 0xFF) + (pa & 0xFF)) / 3 / 3 + 170;
      uint32_t out = grey << 16 | grey << 8 | grey;
      if (std::any_of(left_out.begin(), left_out.end(), [&](const pm_refArea &a) { return a.holds(x, y); })) {
        *reinterpret_cast<uint32_t *>(d + y * sd + 4 * x) = 0xFFFFFF;
        continue;
      }
      ++r.total;
      if (worst > tolerance) {
        ++r.differing;
        out = 0xFF0000;
      }
      *reinterpret_cast<uint32_t *>(d + y * sd + 4 * x) = out;
    }
  cairo_surface_mark_dirty(diff.get());
  if (r.differing) cairo_surface_write_to_png(diff.get(), diff_path.c_str());
  return r;
}

// The image at got_path looks like the reference; the new image is removed
// when it does.
inline void pm_expectLikeReference(const std::string &got_path, const std::string &ref_path,
                                   const std::string &diff_path, const std::vector<pm_refArea> &left_out = {}) {
  surface_ptr want(cairo_image_surface_create_from_png(ref_path.c_str()), cairo_surface_destroy);
  surface_ptr got(cairo_image_surface_create_from_png(got_path.c_str()), cairo_surface_destroy);
  ASSERT_EQ(cairo_surface_status(want.get()), CAIRO_STATUS_SUCCESS) << "no reference " << ref_path;
  ASSERT_EQ(cairo_surface_status(got.get()), CAIRO_STATUS_SUCCESS) << "no image " << got_path;
  diff_result r = compare(want.get(), got.get(), 40, diff_path, left_out);
  ASSERT_TRUE(r.same_size) << "image size changed; new image: " << got_path;
  EXPECT_LE(r.differing * 1000, r.total) << r.differing << " pixels differ; new image: " << got_path
                                         << ", difference: " << diff_path;
  if (r.differing * 1000 <= r.total) unlink(got_path.c_str());
}

// The image at got_path against its reference, or, when the references are
// being renewed, copied over it (its folder made when missing).
inline void pm_checkReference(const std::string &got_path, const std::string &ref_path,
                              const std::vector<pm_refArea> &left_out = {}) {
  if (pm_refUpdate()) {
    std::filesystem::create_directories(std::filesystem::path(ref_path).parent_path());
    std::filesystem::copy_file(got_path, ref_path, std::filesystem::copy_options::overwrite_existing);
    return;
  }
  pm_expectLikeReference(got_path, ref_path, got_path + ".diff.png", left_out);
}
