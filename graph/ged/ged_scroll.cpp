// Vertical scrolling of the graph area: the position in lines lives in the
// scroll bar, which exists only while the graph has more lines than fit.
#include "veq/ged.h"

namespace {
constexpr uint16_t kScrollBarId = 2000;
constexpr long kBarWidth = 16;
}  // namespace

int gedGraphScroll::Scroll(long ax, long ay, long w, long h, long lines, gedGraph *graph) {
  x = ax;
  y = ay;
  width = w;
  height = h;
  barHeight = h;
  return ScrollAdjust(lines, graph);
}

long gedGraphScroll::Page() const {
  long page = (unit ? height / unit : 0) - 1;
  return page < 1 ? 1 : page;
}

void gedGraphScroll::place() {
  bar.Locate(x + width - kBarWidth, y, kBarWidth, barHeight);
  pm_updateWindow(bar.Client());
}

int gedGraphScroll::ScrollAdjust(long lines, gedGraph *graph) {
  if (unit <= 0) unit = 1;
  const long visible = graph ? (height + graph->LineSpace + 4) / unit : height / unit;
  if (visible >= lines) {
    const bool was = ScrollPos() != 0;
    ScrollRemove(graph);
    return was ? 1 : 0;
  }
  const long r = lines - visible;
  if (!HasBar()) {
    if (!window_ || bar.Make(*window_, "", kScrollBarId, x + width - kBarWidth, y, kBarWidth, barHeight) == 0 ||
        !bar.Client())
      return 0;
    top_ = r;
    place();
    bar.Show(1);
    bar.Range(0, static_cast<int>(r));
    return 0;
  }
  int rc = 0;
  if (r < ScrollPos()) {
    ScrollPos(r);
    if (graph) {
      graph->Reposition();
      if (window_) pm_invalidateRect(window_->Client(), nullptr, 1);
    }
    rc = 1;
  }
  top_ = r;
  bar.Range(0, static_cast<int>(r));
  place();
  return rc;
}

int gedGraphScroll::ScrollDown(gedGraph *graph) {
  if (!HasBar()) return 0;
  const long p = ScrollPos();
  if (p >= top_) return 0;
  ScrollWithPos(1, p + 1, graph);
  return 1;
}

int gedGraphScroll::ScrollUp(gedGraph *graph) {
  if (!HasBar()) return 0;
  const long p = ScrollPos();
  if (p <= 0) return 0;
  ScrollWithPos(-1, p - 1, graph);
  return 1;
}

int gedGraphScroll::ScrollPageDown(gedGraph *graph) {
  if (!HasBar()) return 0;
  const long p = ScrollPos();
  if (p >= top_) return 0;
  long d = Page();
  if (top_ - p < d) d = top_ - p;
  ScrollWithPos(d, p + d, graph);
  return 1;
}

int gedGraphScroll::ScrollPageUp(gedGraph *graph) {
  if (!HasBar()) return 0;
  const long p = ScrollPos();
  if (p <= 0) return 0;
  long d = Page();
  if (p < d) d = p;
  ScrollWithPos(-d, p - d, graph);
  return 1;
}

int gedGraphScroll::ScrollThumb(long position, gedGraph *graph) {
  if (!HasBar()) return 0;
  if (position < 0) position = 0;
  if (position > top_) position = top_;
  ScrollWithPos(position - PixelsToUnits(offset), position, graph);
  return 1;
}

int gedGraphScroll::ScrollVisualize(long ly, gedGraph *graph) {
  const long t = y, h = height, u = unit > 0 ? unit : 1, p = ScrollPos();
  if (ly < t) {
    const long d = (ly - t) / u;
    if (d) ScrollWithPos(d, p + d, graph);
  } else if (ly - t + u > h) {
    const long d = (ly - t + u - h + 1) / u;
    if (d) ScrollWithPos(d, p + d, graph);
  }
  return 1;
}

void gedGraphScroll::ScrollRemove(gedGraph *graph) {
  // Only a bar that goes or a position that changes alters the picture:
  // a graph that already fits is not repainted (every Paint ends here when
  // the rows fit, and invalidating then would paint again without end).
  const bool changed = HasBar() || ScrollPos() != 0 || offset != 0;
  if (ScrollPos() != 0) {
    ScrollPos(0);
    if (graph) graph->Reposition();
  }
  offset = 0;
  top_ = 0;
  if (HasBar()) bar.Destroy();
  if (changed && window_ && window_->Client())
    gedRect(x, y, x + width, y + height).Invalidate(window_->Client(), 0);
}

void gedGraphScroll::ScrollWithPos(long delta, long position, gedGraph *graph) {
  ScrollPos(position);
  if (graph) graph->Reposition();
  Scroll(delta);
}

void gedGraphScroll::Scroll(long delta) {
  if (!window_ || !window_->Client() || !delta) return;
  gedRect area(x, y, x + width - (HasBar() ? kBarWidth : 0), y + height);
  // A positive delta moves the picture up; what it uncovers is repainted.
  area.Scroll(window_->Client(), 0, -delta * unit);
}

long gedGraphScroll::ScrollPos() const {
  if (!HasBar()) return 0;
  return bar.ThumbPos();
}

void gedGraphScroll::ScrollPos(long position) {
  if (!HasBar()) {
    offset = 0;
    return;
  }
  bar.ThumbPos(static_cast<int>(position));
  offset = position * unit;
}
