// Drawing the tree: one column per generation from a tenth of the width
// on, the labels of a level spread evenly down from the top, lines from
// the left edge to the top-level labels and from each label to its
// children's, the labels drawn again over the lines; the hit test and the
// selection mark on the label boxes of the last drawing.
#include <algorithm>
#include <string>

#include "veq/prvw2.h"

namespace prvw2 {

namespace {

// Draws every label at its place and notes the boxes.
void place_labels(prv_snapshot &s, PM_HPS ps, const PM_RECT &area, const prv_look &look) {
  pm_gpiSetColor(ps, look.text_colour);
  const int32_t width = area.xRight - area.xLeft;
  const int32_t first_x = area.xLeft + width / 10;
  const int32_t first_y = area.yTop + look.descender - look.char_height;
  const int32_t column = s.level_count > 0 ? (width - width / 10) / s.level_count : 0;
  int32_t x = first_x;
  std::string name;
  for (int32_t level = 0; level < s.level_count; ++level) {
    const auto &row = s.levels[static_cast<size_t>(level)];
    if (row.empty()) continue;
    const int32_t step = (first_y - area.yBottom) / static_cast<int32_t>(row.size());
    int32_t y = first_y;
    for (int32_t i : row) {
      prv_node &n = s.nodes[static_cast<size_t>(i)];
      name = prv_node_name(s, n);
      PM_POINT at{x, y};
      if (look.centred) {
        PM_SIZE ext{};
        pm_gpiQueryTextExtent(ps, name.data(), static_cast<int32_t>(name.size()), &ext);
        at.x -= ext.cx / 2;
      }
      pm_gpiCharStringAt(ps, &at, name.data(), static_cast<int32_t>(name.size()));
      PM_POINT end{};
      pm_gpiQueryCurrentPosition(ps, &end);
      n.box = PM_RECT{at.x, end.y - look.descender, end.x, at.y + look.char_height};
      y -= step;
    }
    x += column;
  }
}

// Baseline start of a label.
PM_POINT baseline_of(const prv_node &n, const prv_look &look) {
  return PM_POINT{n.box.xLeft, n.box.yBottom + look.descender};
}

}  // namespace

void prv_draw_labels(prv_snapshot &s, PM_HPS ps, const PM_RECT &area, const prv_look &look) {
  if (s.level_count <= 0) return;
  pm_gpiCreateLogColorTable(ps, 0, LCOLF_RGB, 0, 0, nullptr);
  pm_gpiSetCharSet(ps, look.font_id);
  place_labels(s, ps, area, look);
}

void prv_draw_tree(prv_snapshot &s, PM_HPS ps, const PM_RECT &area, const prv_look &look) {
  if (s.level_count <= 0) return;
  prv_draw_labels(s, ps, area, look);
  pm_gpiSetColor(ps, look.line_colour);
  const PM_POINT origin{area.xLeft, area.yBottom + (area.yTop - area.yBottom) / 2};
  for (int32_t i : s.levels[0]) {
    const PM_POINT to = baseline_of(s.nodes[static_cast<size_t>(i)], look);
    pm_gpiMove(ps, &origin);
    pm_gpiLine(ps, &to);
  }
  // From each label's bottom-right corner to its children, level by level.
  for (int32_t level = 0; level < s.level_count; ++level)
    for (int32_t i : s.levels[static_cast<size_t>(level)]) {
      const prv_node &n = s.nodes[static_cast<size_t>(i)];
      const PM_POINT from{n.box.xRight, n.box.yBottom};
      for (int32_t c = n.first_child; c >= 0; c = s.nodes[static_cast<size_t>(c)].next) {
        const PM_POINT to = baseline_of(s.nodes[static_cast<size_t>(c)], look);
        pm_gpiMove(ps, &from);
        pm_gpiLine(ps, &to);
      }
    }
  place_labels(s, ps, area, look);  // the names over the lines
}

int32_t prv_node_at(const prv_snapshot &s, int32_t x, int32_t y) {
  for (int32_t level = 0; level < s.level_count; ++level)
    for (int32_t i : s.levels[static_cast<size_t>(level)]) {
      const PM_RECT &b = s.nodes[static_cast<size_t>(i)].box;
      if (b.xLeft <= x && x <= b.xRight && b.yBottom <= y && y <= b.yTop) return i;
    }
  return -1;
}

void prv_invert_node(const prv_snapshot &s, int32_t node, PM_HPS ps) {
  const prv_node *n = s.node(node);
  if (n == nullptr || node == 0) return;
  // The box's edges belong to it (the hit test counts them).
  const PM_RECT r{n->box.xLeft, n->box.yBottom, n->box.xRight + 1, n->box.yTop + 1};
  pm_gpiInvertRect(ps, &r);
}

}  // namespace prvw2
