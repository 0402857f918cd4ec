// The graph's layout (rows by level, tree lines, painting, measuring),
// scrolling through the scroll object, and collapsing and expanding.
#include "veq/ged.h"

void gedGraph::LevToPos(long *px, int level) const {
  if (level <= 0 || !stepDefs) {
    *px = originX;
    return;
  }
  long w = 0;
  if (useHeadWidth) {
    w = stepDefs->Head() ? stepDefs->Head()->Width() : 0;
  } else {
    for (int rc = stepDefs->start(); rc == 0; rc = stepDefs->fwd()) {
      const long dw = static_cast<gedStepDef *>(stepDefs->get())->Width();
      if (dw > w) w = dw;
    }
  }
  *px = originX + (w >> 1) + IndentSpace + static_cast<long>(level - 1) * levelStep;
}

int gedGraph::PosToLev(long px) const {
  if (!stepDefs) return 0;
  const long w = stepDefs->Head() ? stepDefs->Head()->Width() : 0;
  if (px < originX + (w >> 1)) return 1;
  if (levelStep <= 0) return 1;
  return static_cast<int>((px - originX - (w >> 1)) / levelStep + 1);
}

void gedGraph::recalcRecursive(std::vector<gedGraphStep *> &s, size_t &i, long &y, long &last, int level, bool hidden,
                               PM_HWND draw, oscPS *ps, const bclRect *rect, int &rc) {
  while (i < s.size()) {
    gedGraphStep *g = s[i];
    if (g->level < level) return;
    const long x = LevToPos(g->level);
    if (hidden) {
      g->hidden = 1;
      g->Draw(0, nullptr, x, y, IndentSpace, nullptr, areaLeft, graphSwitch);
    } else {
      g->hidden = 0;
      long cy = -1;
      const bool paint = draw && rect && y <= rect->y2() && y + g->Height() >= rect->y1();
      if (paint)
        rc = g->Draw(draw, ps, x, y, IndentSpace, &cy, areaLeft, graphSwitch);
      else
        g->Draw(0, nullptr, x, y, IndentSpace, &cy, areaLeft, graphSwitch);
      if (g->level == level) last = cy;
      y += g->Height() + LineSpace;
    }
    ++i;
    if (i >= s.size()) return;
    if (g->IsNode()) {
      long q = -1;
      recalcRecursive(s, i, y, q, g->level + 1, hidden || g->collapsed, draw, ps, rect, rc);
      if (!draw) {
        if (q == -1) {
          g->InvalidateVerConnection(hwnd());
          g->VerLineRemove();
        } else {
          g->VerLine(q - (g->step ? g->step->After() : g->y));
        }
      }
      if (i >= s.size()) return;
    }
  }
}

void gedGraph::RecalcPositions() {
  long y = originY - scroll.offset;
  if (headerStep) y += headerStep->Height() + LineSpace + headerGap;
  std::vector<gedGraphStep *> s = Steps();
  if (s.empty()) return;
  size_t i = 0;
  long last = -1;
  int rc = 0;
  recalcRecursive(s, i, y, last, 0, s[0]->collapsed != 0, 0, nullptr, nullptr, rc);
  if (s.back()->IsNode()) {
    s.back()->InvalidateVerConnection(hwnd());
    s.back()->VerLineRemove();
  }
}

int gedGraph::Paint(PM_HWND draw, oscPS &ps, long px, long py, const bclRect &area) {
  if (px != originX || py != originY) {
    originX = px;
    originY = py;
    RecalcPositions();
  }
  long y = py - scroll.offset;
  bclRect rect(area.x1(), area.y1(), area.x2(), area.y2());
  if (headerStep) {
    y += headerStep->Height() + headerGap + LineSpace;
    headerStep->Draw(draw, &ps, originX, py, IndentSpace, nullptr, areaLeft, graphSwitch);
    const long below = py + headerStep->Height() + LineSpace + headerGap;
    if (rect.y1() < below) rect.Rect(rect.x1(), below, rect.x2(), rect.y2() > below ? rect.y2() : below);
  }
  if (footerStep) {
    const long fy = areaTop + areaHeight;
    footerStep->Draw(draw, &ps, originX, fy, IndentSpace, nullptr, areaLeft, graphSwitch);
    if (rect.y2() > fy) rect.Rect(rect.x1(), rect.y1() < fy ? rect.y1() : fy, rect.x2(), fy);
  }
  std::vector<gedGraphStep *> s = Steps();
  if (s.empty()) return 0;
  long top = rect.y1(), bottom = rect.y2();
  if (!headerStep && !footerStep) {
    top = areaTop - 1 < 0 ? 0 : areaTop - 1;
    bottom = areaTop + areaHeight;
  }
  gedRect clip(rect.x1(), top, rect.x2(), bottom);
  clip.Clip(draw, ps);
  size_t i = 0;
  long last = -1;
  int rc = 0;
  bclRect rows(rect.x1(), top, rect.x2(), bottom);
  recalcRecursive(s, i, y, last, 0, s[0]->collapsed != 0, draw, &ps, &rows, rc);
  if (rc == 0) DrawConnections(draw, ps);
  // The bar follows the rows as painted: steps a host added or removed
  // without adjusting it show up in its range here.
  ScrollAdjust();
  clip.RestoreClip(ps);
  return rc;
}

void gedGraph::DrawConnections(PM_HWND draw, oscPS &ps) {
  std::vector<gedGraphStep *> s = Steps();
  for (size_t i = 0; i < s.size(); ++i) {
    gedGraphStep *g = s[i];
    g->DrawConnections(draw, ps, bins, treeLines, compressMarks, graphSwitch);
    if (g->IsNode() && g->collapsed)
      while (i + 1 < s.size() && s[i + 1]->level > g->level) ++i;
  }
}

void gedGraph::EraseConnections(PM_HWND draw) {
  std::vector<gedGraphStep *> s = Steps();
  for (size_t i = 0; i < s.size(); ++i) {
    gedGraphStep *g = s[i];
    g->EraseConnections(draw, treeLines, compressMarks, graphSwitch);
    if (g->IsNode() && g->collapsed)
      while (i + 1 < s.size() && s[i + 1]->level > g->level) ++i;
  }
}

void gedGraph::InvalidateConnections(int flag) {
  std::vector<gedGraphStep *> s = Steps();
  for (size_t i = 0; i < s.size(); ++i) {
    gedGraphStep *g = s[i];
    g->InvalidateConnections(window, treeLines, compressMarks, graphSwitch, 1, flag);
    if (g->IsNode() && g->collapsed)
      while (i + 1 < s.size() && s[i + 1]->level > g->level) ++i;
  }
}

void gedGraph::WindowResized(long px, long py, long cx, long cy) {
  areaLeft = px;
  areaWidth = cx;
  long header = 0;
  if (headerStep) header = headerStep->Height() + LineSpace + headerGap;
  areaTop = py + header;
  areaHeight = cy - header - (footerStep ? footerStep->Height() + LineSpace : 0);
  if (footerStep) footerStep->Position(footerStep->x, areaTop + areaHeight);
  const long lines = stepList.count() - (IsHeadDummy() ? 1 : 0);
  if (scroll.Scroll(px, areaTop, cx, areaHeight, lines, this) == 1) RecalcPositions();
}

// ---- Measuring --------------------------------------------------------------------

void gedGraph::nodeSize(std::vector<gedGraphStep *> &s, size_t &i, long *right, long *bottom, bool collapsed) {
  gedGraphStep *n = s[i];
  if (n->Right() > *right) *right = n->Right();
  if (n->Bottom() > *bottom) *bottom = n->Bottom();
  nodeEnd = n;
  while (i + 1 < s.size() && s[i + 1]->level > n->level) {
    ++i;
    gedGraphStep *c = s[i];
    if (c->IsNode()) {
      long r = c->Right(), b = c->Bottom();
      const size_t at = i;
      nodeSize(s, i, &r, &b, collapsed || c->collapsed);
      if (!collapsed) {
        if (r > *right) *right = r;
        if (!s[at]->hidden && b > *bottom) *bottom = b;
      }
    } else if (!collapsed) {
      if (c->Right() > *right) *right = c->Right();
      if (!c->hidden && c->Bottom() > *bottom) *bottom = c->Bottom();
    }
    nodeEnd = s[i];
  }
}

void gedGraph::NodeSize(long *right, long *bottom, BclBool collapsed) {
  std::vector<gedGraphStep *> s = Steps();
  gedGraphStep *n = currentOfList();
  long i = IndexOf(n);
  if (i < 0) return;
  size_t k = static_cast<size_t>(i);
  long r = n->Right(), b = n->Bottom();
  nodeSize(s, k, &r, &b, collapsed != 0);
  if (r > *right) *right = r;
  if (b > *bottom) *bottom = b;
  activeList->position(static_cast<long>(k + 1));
}

void gedGraph::BranchSize(long *width, long *height) {
  gedGraphStep *c = currentStep;
  *width = *height = 0;
  if (!c) return;
  if (!c->IsNode()) {
    *width = c->fullWidth;
    *height = c->Height();
    branchEnd = c;
    return;
  }
  const long keep = activeList->where();
  positionAt(c);
  long r = c->Right(), b = c->Bottom();
  NodeSize(&r, &b, c->collapsed);
  *width = r - c->x;
  *height = b - c->y;
  branchEnd = c;
  for (gedGraphStep *s : Steps())
    if (!s->hidden && s->y <= b && b <= s->Bottom()) branchEnd = s;
  activeList->position(keep);
}

void gedGraph::Size(long *width, long *height) {
  long r = originX, b = originY, y = originY;
  for (gedGraphStep *s : Steps()) {
    const long x = LevToPos(s->level);
    if (x + s->fullWidth > r) r = x + s->fullWidth;
    if (y + s->Height() > b) b = y + s->Height();
    y += s->Height() + LineSpace;
  }
  *width = r - originX;
  *height = b - originY;
}

long gedGraph::NodeHeight(gedGraphStep **last) {
  gedGraphStep *c = currentOfList();
  if (!c) return 0;
  if (!c->IsNode()) {
    if (last) *last = c;
    return c->Height();
  }
  long r = c->Right(), b = c->Bottom();
  NodeSize(&r, &b, c->collapsed);
  if (last) {
    *last = c;
    if (!c->collapsed)
      for (gedGraphStep *s : Steps())
        if (!s->hidden && s->y <= b && b <= s->Bottom()) *last = s;
  }
  positionAt(c);
  return b - c->y;
}

long gedGraph::GraphHeight() {
  if (activeList->count() == 0) return 0;
  const long keep = activeList->where();
  activeList->start();
  const long h = NodeHeight(nullptr);
  activeList->position(keep);
  return h;
}

void gedGraph::MouseMove(long px, long py) {
  const long keep = activeList->where();
  gedGraphStep *s = Find(py);
  if (s && !s->IsWithinExpandFrame(px, py, compressMarks, graphSwitch, BranchSpace)) s = nullptr;
  if (s != expandFrameStep) {
    if (expandFrameStep) expandFrameStep->InvalidateExpandFrame(window, compressMarks, graphSwitch, BranchSpace);
    if (s) s->DrawExpandFrame(window, compressMarks, graphSwitch, BranchSpace);
    expandFrameStep = s;
  }
  activeList->position(keep);
}

// ---- Scrolling ----------------------------------------------------------------------

int gedGraph::ScrollDown() {
  RemoveFocus();
  const int rc = scroll.ScrollDown(this);
  if (currentStep) SetFocus(focusField, focusStep);
  return rc;
}

int gedGraph::ScrollUp() {
  const int rc = scroll.ScrollUp(this);
  if (currentStep) SetFocus(focusField, focusStep);
  return rc;
}

int gedGraph::ScrollPageDown() { return scroll.ScrollPageDown(this); }
int gedGraph::ScrollPageUp() { return scroll.ScrollPageUp(this); }
int gedGraph::ScrollThumb(long position) { return scroll.ScrollThumb(position, this); }
int gedGraph::ScrollVisualize(long py) { return scroll.ScrollVisualize(py, this); }

int gedGraph::ScrollAdjust() {
  const long lines = stepList.count() - (IsHeadDummy() ? 1 : 0);
  return scroll.ScrollAdjust(lines, this);
}

long gedGraph::VisibleLines() {
  return scroll.unit > 0 ? (areaHeight + LineSpace + 4) / scroll.unit : 0;
}

void gedGraph::VisualizeCurrentStep() {
  if (!currentStep || currentStep->hidden) return;
  if (currentStep->y < areaTop)
    ScrollVisualize(currentStep->y);
  else if (currentStep->Bottom() + LineSpace > areaTop + areaHeight)
    ScrollVisualize(currentStep->y);
}

// ---- Collapsing and expanding ---------------------------------------------------------

BCLBOOL gedGraph::Collapse(gedGraphStep *step) {
  if (!step) step = currentStep;
  if (!step || !currentStep) return 0;
  if (step->collapsed) return step->collapsed;
  setHostLineFrom(step);
  gedGraphStep *oldCurrent = currentStep;
  RemoveFocus();
  currentStep->Deselect(window);
  invalidate(areaLeft, step->y - 1, areaLeft + areaWidth, step->Bottom() + 1);
  update();
  Notify(13);
  const long keep = activeList->where();
  positionAt(step);
  long r = step->Right(), b = step->Bottom();
  NodeSize(&r, &b, 0);
  const long branchBelow = b - step->Bottom();
  activeList->position(keep);
  step->collapsed = 1;
  ScrollAdjust();
  Reposition();
  // The rows below the node close the gap its branch leaves.
  scrollArea(step->Bottom() + LineSpace, -(branchBelow > 0 ? branchBelow : 0));
  invalidate(areaLeft, step->y - 1, areaLeft + areaWidth, areaTop + areaHeight);
  expandFrameStep = nullptr;
  step->InvalidateExpandFrame(window, compressMarks, graphSwitch, BranchSpace);
  update();
  Notify(14);
  if (currentStep->hidden) {
    currentStep->DeselectAll(window);
    currentStep = step;
  }
  positionAt(currentStep);
  currentStep->Select(window);
  SetFocus(nullptr, currentStep);
  if (currentStep != oldCurrent) {
    focusField = nullptr;
    Notify(1);
  }
  return 1;
}

BCLBOOL gedGraph::Expand(gedGraphStep *step) {
  if (!step) step = currentStep;
  if (!step || !currentStep) return 0;
  if (!step->collapsed) return step->collapsed;
  setHostLineFrom(step);
  Notify(11);
  step->collapsed = 0;
  ScrollAdjust();
  Reposition();
  const long keep = activeList->where();
  positionAt(step);
  long r = step->Right(), b = step->Bottom();
  NodeSize(&r, &b, 0);
  activeList->position(keep);
  scrollArea(step->Bottom() + LineSpace, b - step->Bottom());
  invalidate(areaLeft, step->y - 1, areaLeft + areaWidth, areaTop + areaHeight);
  expandFrameStep = nullptr;
  step->InvalidateExpandFrame(window, compressMarks, graphSwitch, BranchSpace);
  Notify(12);
  return 1;
}

BCLBOOL gedGraph::ToggleCollapsed(long px, long py, gedGraphStep *step) {
  if (!step || !step->IsWithinExpandFrame(px, py, compressMarks, graphSwitch, BranchSpace)) return 0;
  if (step->collapsed)
    Expand(step);
  else
    Collapse(step);
  return 1;
}

BCLBOOL gedGraph::LineExpand() {
  gedGraphStep *s = GetUserStep();
  long px, py;
  if (!s || !s->IsNode() || !s->collapsed || !s->ExpandFramePosition(&px, &py, compressMarks, graphSwitch, BranchSpace))
    return 0;
  SelectItem(s, 0, 0, 0, px, py);
  return 1;
}

BCLBOOL gedGraph::LineCompress() {
  gedGraphStep *s = GetUserStep();
  long px, py;
  if (!s || !s->IsNode() || s->collapsed || !s->ExpandFramePosition(&px, &py, compressMarks, graphSwitch, BranchSpace))
    return 0;
  SelectItem(s, 0, 0, 0, px, py);
  return 1;
}

long gedGraph::GetSubLinesCount(BclBool all) {
  gedGraphStep *s = GetUserStep();
  if (!s || !s->IsNode()) return 0;
  std::vector<gedGraphStep *> v = Steps();
  long i = IndexOf(s);
  if (i < 0) return 0;
  long n = 0;
  for (size_t k = static_cast<size_t>(i) + 1; k < v.size() && v[k]->level > s->level; ++k)
    if (all || v[k]->level == s->level + 1) ++n;
  return n;
}

int gedGraph::GetLineClass() {
  gedGraphStep *s = GetUserStep();
  if (!s) return -3;
  if (s == headerStep) return -1;
  if (s == footerStep) return -2;
  if (s->IsHead()) return 0;
  return s->IsNode() ? 1 : 2;
}

int gedGraph::GetLineType() {
  gedGraphStep *s = GetUserStep();
  return s && s->Def() ? s->Def()->nid : 0;
}

int gedGraph::GetLineLevel() {
  gedGraphStep *s = GetUserStep();
  return s ? s->level : -1;
}

BCLBOOL gedGraph::IsLineSelected() {
  gedGraphStep *s = GetUserStep();
  return s ? s->AnySelected() : 0;
}

long gedGraph::StepsVisible(gedGraphStep **first, gedGraphStep **last) {
  *first = *last = nullptr;
  long n = 0;
  for (gedGraphStep *s : Steps()) {
    if (s->hidden || s->y < 0) continue;
    if (s->y > areaHeight - LineSpace) break;
    if (!*first) *first = s;
    *last = s;
    ++n;
  }
  return n;
}

// ---- Drags ----------------------------------------------------------------------------

oscBitmapMove *gedGraph::CreateBitmapMove(long &px, long &py, BCLBOOL *branch) {
  gedGraphStep *c = currentStep;
  if (!c || c == headerStep || c == footerStep || !hwnd()) return nullptr;
  if (c->IsHead()) *branch = 1;
  long w = c->fullWidth, h = c->Height();
  if (*branch) BranchSize(&w, &h);
  // The picture is taken without the focus and selection marks.
  RemoveFocus();
  if (focusField)
    focusField->Deselect(window);
  else if (focusStep)
    focusStep->Deselect(window);
  update();
  auto *move = new oscBitmapMove(hwnd(), c->x, c->y - 1, w + 3, h + 3, px - c->x, py - c->y);
  if (focusField)
    focusField->Select(window);
  else if (focusStep)
    focusStep->Select(window);
  SetFocus(focusField, focusStep);
  update();
  return move;
}

void gedGraph::PaintMove(PM_HWND draw, oscPS &ps, oscBitmapMove **move, long px, long py, const void *packet) {
  if (move) *move = nullptr;
  const long ox = originX, oy = originY, pos = scroll.ScrollPos(), off = scroll.offset;
  UseStepMove();
  originX = originY = 0;
  scroll.offset = 0;
  if (packet) {
    SDP_ADM *r = sdp_oprd(nullptr, static_cast<const SDP_ITEM *>(packet));
    if (r) {
      moveList.end();
      UnpackBuffer(r);
      sdp_close(r);
    }
  }
  if (moveBitmap && moveBitmap->Handle()) {
    moveBitmap->Draw(draw, ps, px, py, ROP_SRCCOPY);
    update();
    if (move) *move = new oscBitmapMove(draw, px, py, moveBitmap->Width(), moveBitmap->Height(), 0, 0);
  }
  originX = ox;
  originY = oy;
  scroll.offset = off;
  (void)pos;
  UseStepList();
}

void gedGraph::DebugBitmaps(gedBitmap *breakpoint, gedBitmap *cursor) {
  for (gedGraphStep *s : Steps()) {
    s->breakpointBitmap = breakpoint;
    s->cursorBitmap = cursor;
  }
}

void gedGraph::ResetAllBreakpoints() {
  bclList *keep = activeList;
  activeList = &stepList;
  for (gedGraphStep *s : Steps())
    if (s->breakpoint) s->ResetBreakpoint(window);
  activeList = keep;
}
