// Editing the step tree: a new step dropped at a window position, a step
// or a branch moved or copied there, a step, a branch or a node's sub-lines
// removed, and a host line deleted or replaced by packed data.
//
// The head step is never moved, branch-copied or removed here: every graph
// keeps its one head. Changed rows are repainted by invalidating the graph
// area from the first changed row down (it covers every changed row and
// connection).
#include <climits>

#include "veq/ged.h"

namespace {

int atLeastOne(int level) { return level < 1 ? 1 : level; }

}  // namespace

gedGraphStep *gedGraph::makeCopy(const gedGraphStep &source, int level) {
  const gedStepDef *def = source.Def();
  if (!def) return nullptr;
  gedStep *st = def->MakeStep(def->Name());
  if (!st) return nullptr;
  const bool self = SelfHeld() != 0;
  // Held by the host, the copy's data is the host's copy of the source's;
  // held in the packet, the fields and the user data are copied here.
  const GTC_DATA uid = (!self && callback) ? callback->Copy(source.userId) : 0;
  auto *g = new gedGraphStep(window, font, self ? nullptr : callback, st, uid, FieldSpace, level, 0, bitmaps_,
                             resourceDll, fontCell());
  if (!g) {
    delete st;
    if (!self && callback) callback->Remove(uid);
    return nullptr;
  }
  if (self) {
    g->CopyFields(source);
    g->userType = source.userType;
    g->userLength = source.userLength;
    g->UserProperty(source.userData);
  }
  return g;
}

const int32_t *gedGraph::fontCell() {
  // Kept for the font and window it was measured with.
  if (fontCell_[0] > 0 && cellFont_ == font && cellWindow_ == window) return fontCell_;
  fontCell_[0] = fontCell_[1] = 0;
  if (!gedFontCell(window, font, &fontCell_[0], &fontCell_[1])) return nullptr;
  cellFont_ = font;
  cellWindow_ = window;
  return fontCell_;
}

void gedGraph::invalidateFrom(long top) {
  if (top < areaTop) top = areaTop;
  invalidate(areaLeft, top - 1, areaLeft + areaWidth, areaTop + areaHeight);
}

void gedGraph::lineUnitFromCurrent() {
  if (activeList->count() == 0) return;
  long h = 0;
  bool from = currentStep == nullptr;
  for (gedGraphStep *s : Steps()) {
    from = from || s == currentStep;
    if (from && s->Height() > h) h = s->Height();
  }
  if (h + LineSpace > 0) scroll.unit = h + LineSpace;
}

// ---- Inserting ------------------------------------------------------------------

int gedGraph::Insert(const gedStepDef *def, long px, long py) {
  modified = 1;
  gedGraphStep *s = CreateStep(def, PosToLev(px));
  if (!s) return 1;
  const int rc = Insert(s, px, py);
  if (rc != 0) deleteStep(s);
  return rc;
}

int gedGraph::Insert(gedGraphStep *step, long px, long py) {
  if (!step) return 1;
  if (activeList->count() == 0) {
    Create();
    invalidateArea();
    update();
    if (activeList->count() == 0) return 1;
  }
  modified = 1;
  activeList->end();
  auto *last = static_cast<gedGraphStep *>(activeList->get());
  const int rel = last->Relation(px, py, levelStep, LineSpace);
  RemoveFocus();
  if (rel == -1 || rel == -3) {
    gedGraphStep *at = FindInsert(px, py);
    if (!at) at = last;
    positionAt(at);
    if (activeList->linkin(step) != 0) {
      SetFocus(focusField, focusStep);
      return 1;
    }
    currentStep = step;
    Reposition();
    SetFocus(nullptr, step);
    scrollArea(at->IsHead() ? step->y : step->y - 1, step->Height() + LineSpace);
    invalidateFrom(step->y);
    ScrollAdjust();
  } else {
    step->Position(LevToPos(step->level), last->y + LineSpace + last->Height());
    activeList->end();
    if (activeList->linkin(step) != 0) {
      SetFocus(focusField, focusStep);
      return 1;
    }
    currentStep = step;
    Reposition();
    SetFocus(nullptr, step);
    invalidateFrom(step->y);
    update();
    ScrollAdjust();
    if (step->Bottom() > areaTop + areaHeight) ScrollDown();
  }
  focusField = nullptr;
  return 0;
}

// ---- Taking out and removing ---------------------------------------------------------

gedGraphStep *gedGraph::Unlink() {
  if (activeList->count() == 0) {
    currentStep = nullptr;
    return nullptr;
  }
  if (!currentStep || !positionAt(currentStep)) return nullptr;
  modified = 1;
  auto *s = static_cast<gedGraphStep *>(activeList->linkout());
  const long top = s->y;
  RecalcPositions();
  invalidate(areaLeft, top - 1, areaLeft + areaWidth, areaTop + areaHeight + 30);
  update();
  ScrollAdjust();
  Reposition();
  return s;
}

void gedGraph::StepRemove() {
  RemoveFocus();
  if (!currentStep || currentStep->IsHead()) {
    if (currentStep) SetFocus(focusField, focusStep);
    return;
  }
  gedGraphStep *s = Unlink();
  if (s) {
    modified = 1;
    // The step that takes its place: the list's position after taking out.
    gedGraphStep *next = currentOfList();
    deleteStep(s);
    Reposition();
    currentStep = next;
    focusField = nullptr;
    if (next) SetFocus(nullptr, next);
  } else if (currentStep) {
    SetFocus(focusField, focusStep);
  }
  if (activeList->count() > 0) lineUnitFromCurrent();
  ScrollAdjust();
}

void gedGraph::BranchRemove() {
  if (!currentStep || currentStep->IsHead() || !positionAt(currentStep)) return;
  RemoveFocus();
  gedGraphStep *end = branchLast(currentStep);
  const long top = currentStep->y;
  long removed = 0;
  positionAt(currentStep);
  for (;;) {
    auto *s = static_cast<gedGraphStep *>(activeList->linkout());
    if (!s) break;
    if (!s->hidden) removed += s->Height() + LineSpace;
    const bool last = s == end;
    deleteStep(s);
    if (last) break;
  }
  // The list's position is the step after the branch (the one before it
  // when the branch was last).
  gedGraphStep *next = currentOfList();
  Reposition();
  modified = 1;
  scrollArea(top, -removed);
  invalidateFrom(top);
  currentStep = next;
  focusField = nullptr;
  if (activeList->count() > 0) lineUnitFromCurrent();
  ScrollAdjust();
  if (next)
    SetFocus(nullptr, next);
  else
    invalidateArea();
}

// ---- Moving ---------------------------------------------------------------------------

int gedGraph::StepMove(long px, long py) {
  if (activeList->count() == 0 || !currentStep || currentStep->IsHead()) return 0;
  std::vector<gedGraphStep *> s = Steps();
  const long i = IndexOf(currentStep);
  if (i < 0) return 0;
  gedGraphStep *before = i > 0 ? s[static_cast<size_t>(i - 1)] : currentStep;
  gedGraphStep *after = static_cast<size_t>(i + 1) < s.size() ? s[static_cast<size_t>(i + 1)] : currentStep;
  const int level = atLeastOne(PosToLev(px));
  if (before->y <= py && py <= after->y) {
    // Between its neighbours: only the level changes.
    if (level == currentStep->level) return 0;
    RemoveFocus();
    modified = 1;
    currentStep->level = level;
    currentStep->Position(LevToPos(level), currentStep->y);
    Reposition();
    invalidate(areaLeft, currentStep->y - LineSpace, areaLeft + areaWidth, areaTop + areaHeight);
    SetFocus(nullptr, currentStep);
    return 0;
  }
  RemoveFocus();
  gedGraphStep *last = s.back();
  gedGraphStep *at = py < last->y ? FindInsert(px, py) : last;
  if (!at) at = last;
  if (at == currentStep) {
    SetFocus(nullptr, currentStep);
    return 0;
  }
  gedGraphStep *moved = Unlink();
  if (!moved) return 0;
  positionAt(at);
  if (activeList->linkin(moved) != 0) {
    // Without memory for the link the step goes back where it was.
    activeList->position(i);
    activeList->linkin(moved);
  }
  moved->level = level;
  currentStep = moved;
  Reposition();
  SetFocus(nullptr, moved);
  invalidateArea();
  return 0;
}

int gedGraph::BranchMove(long px, long py) {
  if (activeList->count() == 0 || !currentStep || currentStep->IsHead()) return 0;
  std::vector<gedGraphStep *> s = Steps();
  const long i = IndexOf(currentStep);
  if (i < 0) return 0;
  gedGraphStep *end = branchLast(currentStep);
  const long e = IndexOf(end);
  gedGraphStep *before = i > 0 ? s[static_cast<size_t>(i - 1)] : currentStep;
  gedGraphStep *after = static_cast<size_t>(e + 1) < s.size() ? s[static_cast<size_t>(e + 1)] : nullptr;
  const int delta = atLeastOne(PosToLev(px)) - currentStep->level;
  if (!currentStep->collapsed) {
    const long bottom = originY + GraphHeight() - scroll.offset;
    if (py > bottom) py = bottom;
  }
  const bool moves = py < before->y || (after && py > after->y);
  gedGraphStep *at = nullptr;
  if (moves) {
    gedGraphStep *last = s.back();
    at = (py < last->y || currentStep->collapsed) ? FindInsert(px, py) : last;
    if (!at) at = last;
    // A place inside the branch itself is no move.
    const long a = IndexOf(at);
    if (a >= i && a <= e) at = nullptr;
  }
  RemoveFocus();
  if (at) {
    modified = 1;
    std::vector<gedGraphStep *> branch;
    positionAt(currentStep);
    for (long k = i; k <= e; ++k) branch.push_back(static_cast<gedGraphStep *>(activeList->linkout()));
    positionAt(at);
    for (gedGraphStep *b : branch) {
      b->level = atLeastOne(b->level + delta);
      activeList->linkin(b);
    }
    Reposition();
    SetFocus(nullptr, currentStep);
    invalidateArea();
    return 0;
  }
  if (delta == 0) {
    SetFocus(nullptr, currentStep);
    return 0;
  }
  modified = 1;
  for (long k = i; k <= e; ++k) {
    gedGraphStep *b = s[static_cast<size_t>(k)];
    b->level = atLeastOne(b->level + delta);
    b->Position(LevToPos(b->level), b->y);
  }
  Reposition();
  SetFocus(nullptr, currentStep);
  invalidateArea();
  return 0;
}

// ---- Copying ----------------------------------------------------------------------------

int gedGraph::StepCopy(long px, long py) {
  if (!currentStep || !currentStep->Def()) return 1;
  gedGraphStep *copy = makeCopy(*currentStep, PosToLev(px));
  if (!copy) return 1;
  const int rc = Insert(copy, px, py);
  if (rc != 0) {
    deleteStep(copy);
    return rc;
  }
  invalidate(copy->x - 1, copy->y - 1, copy->Right() + 1, copy->Bottom() + 1);
  lineUnitFromCurrent();
  ScrollAdjust();
  return 0;
}

BCLBOOL gedGraph::BranchCopy(long px, long py) {
  if (activeList->count() == 0 || !currentStep || currentStep->IsHead()) return 0;
  std::vector<gedGraphStep *> s = Steps();
  const long i = IndexOf(currentStep);
  if (i < 0) return 0;
  const long e = IndexOf(branchLast(currentStep));
  const int delta = PosToLev(px) - currentStep->level;
  RemoveFocus();
  std::vector<gedGraphStep *> copies;
  long height = 0;
  for (long k = i; k <= e; ++k) {
    gedGraphStep *src = s[static_cast<size_t>(k)];
    if (!src->Def()) continue;
    gedGraphStep *c = makeCopy(*src, atLeastOne(src->level + delta));
    if (!c) continue;
    c->collapsed = src->collapsed;
    if (copies.empty() || !currentStep->collapsed) height += c->Height() + LineSpace;
    copies.push_back(c);
  }
  if (copies.empty()) {
    SetFocus(focusField, focusStep);
    return 0;
  }
  gedGraphStep *last = s.back();
  gedGraphStep *at = (py < last->y || currentStep->collapsed) ? FindInsert(px, py) : last;
  if (!at) at = last;
  positionAt(at);
  for (gedGraphStep *c : copies)
    if (activeList->linkin(c) != 0) deleteStep(c);
  currentStep = copies.front();
  focusField = nullptr;
  modified = 1;
  Reposition();
  scrollArea(at->y + at->Height() + LineSpace - LineSpace / 2 - 1, height);
  lineUnitFromCurrent();
  ScrollAdjust();
  invalidateArea();
  SetFocus(nullptr, currentStep);
  return 1;
}

// ---- The host's line ----------------------------------------------------------------------

int gedGraph::Delete(int type) {
  gedGraphStep *s = GetUserStep();
  if (!s || type < 0 || type > 2) return 0;
  if (s == headerStep || s == footerStep) {
    // The header or footer step alone: its row goes to the graph area.
    if (type != 0) return type == 1 ? 1 : 0;
    const long top = areaTop - (headerStep ? headerStep->Height() + LineSpace + headerGap : 0);
    const long height = areaHeight + (areaTop - top) + (footerStep ? footerStep->Height() + LineSpace : 0);
    if (currentStep == s) currentStep = At(0);
    if (s == headerStep) {
      headerStep = nullptr;
      headerGap = 0;
    } else {
      footerStep = nullptr;
    }
    deleteStep(s);
    modified = 1;
    WindowResized(areaLeft, top, areaWidth, height);
    RecalcPositions();
    if (hwnd()) pm_invalidateRect(hwnd(), nullptr, 1);
    hostLine = 0;
    return 1;
  }
  if (currentStep != s) {
    RemoveFocus();
    if (currentStep) currentStep->Deselect(window);
    currentStep = s;
    focusField = nullptr;
  }
  focusStep = s;
  focusField = nullptr;
  if (type == 0) {
    if (s->IsHead()) return 0;
    StepRemove();
    return 1;
  }
  if (type == 2) {
    if (s->IsHead()) return 0;
    BranchRemove();
    return 1;
  }
  // Type 1: the steps of higher level that follow the line's step.
  std::vector<gedGraphStep *> steps = Steps();
  const long i = IndexOf(s);
  size_t k = static_cast<size_t>(i) + 1;
  long count = 0;
  while (k + static_cast<size_t>(count) < steps.size() && steps[k + static_cast<size_t>(count)]->level > s->level)
    ++count;
  if (count == 0) return 1;
  const long top = steps[k]->y;
  const BclBool suspended = scrollSuspended;
  scrollSuspended = 1;
  RemoveFocus();
  for (long n = 0; n < count; ++n) {
    if (activeList->position(i + 2) != 0) break;
    deleteStep(static_cast<gedGraphStep *>(activeList->linkout()));
  }
  modified = 1;
  invalidateFrom(top);
  RecalcPositions();
  scrollSuspended = suspended;
  gedGraphStep *next = At(i + 1);
  currentStep = next ? next : s;
  focusField = nullptr;
  SetFocus(nullptr, currentStep);
  ScrollAdjust();
  return 1;
}

BCLBOOL gedGraph::Replace(const void *data, int type) {
  gedGraphStep *s = GetUserStep();
  if (!s || !data || s == headerStep || s == footerStep) return 0;
  const int level = s->level;
  const long line = hostLine;
  const long top = s->y;
  if (Delete(type) != 1) return 0;
  // The data goes where the line was: after the step before it. A line
  // that was the last has no step after it any more; the data then goes
  // after the new last step, at the row the deleted line had.
  hostLine = line < activeList->count() ? line : activeList->count() - 1;
  if (hostLine < 0) hostLine = 0;
  gedGraphStep *now = At(hostLine);
  insertY_ = now && line < activeList->count() ? now->y : top;
  const BCLBOOL rc = Insert(data, level, 0);
  insertY_ = LONG_MIN;
  return rc;
}
