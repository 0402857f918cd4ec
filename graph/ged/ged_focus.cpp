// The graph's focus and selection: finding the item under a point, clicks,
// keyboard moves, selection scopes and the host's item queries.
#include "veq/ged.h"

namespace {

// The first listed step `hit` takes, the list positioned on it; none, and
// the list where it was.
template <class Hit>
gedGraphStep *findListed(bclList &list, Hit hit) {
  const long keep = list.where();
  for (int rc = list.start(); rc == 0; rc = list.fwd()) {
    auto *s = static_cast<gedGraphStep *>(list.get());
    if (hit(s)) return s;
  }
  list.position(keep);
  return nullptr;
}

// The focused item (its field, else its step) loses its selection mark.
void deselectFocused(gedGraph &g) {
  if (g.focusField)
    g.focusField->Deselect(g.window);
  else if (g.focusStep)
    g.focusStep->Deselect(g.window);
}

// Single selection: the field, else the step, becomes the one selected.
void selectOnly(gedGraph &g, gedGraphField *field, gedGraphStep *step) {
  deselectFocused(g);
  if (field)
    field->Select(g.window);
  else
    step->Select(g.window);
}

// Line selection: the step with all its fields becomes the selection.
void selectLine(gedGraph &g, gedGraphStep *step) {
  if (g.focusStep) g.focusStep->DeselectAll(g.window);
  step->SelectAll(g.window);
}

// The field, else the step, takes the focus; the step becomes the focus
// step. Answers 1 (the click took).
BCLBOOL takeFocus(gedGraph &g, gedGraphField *field, gedGraphStep *step) {
  if (field)
    g.SetFocus(field, nullptr);
  else
    g.SetFocus(nullptr, step);
  g.focusStep = step;
  return 1;
}

// The step becomes current, focused and selected alone, its marks repainted
// on `w` (none: only marked); false, with no focus left, without a step.
bool focusOnStep(gedGraph &g, gedGraphStep *step, oscWindow *w) {
  g.currentStep = step;
  g.RemoveCurrentStepFocus();
  if (!step) return false;
  step->InFocus(w);
  step->Select(w);
  g.focusStep = step;
  return true;
}

}  // namespace

gedGraphStep *gedGraph::Find(long py) {
  for (gedGraphStep *hf : {headerStep, footerStep})
    if (hf && hf->Within(hf->x, py)) return hf;
  if (py < areaTop || activeList->count() == 0) return nullptr;
  return findListed(*activeList, [py](gedGraphStep *s) { return s->Within(s->x, py); });
}

gedGraphStep *gedGraph::Find(long px, long py) {
  if (activeList->count() == 0) return nullptr;
  return findListed(*activeList, [px, py](gedGraphStep *s) { return s->Within(px, py); });
}

gedGraphStep *gedGraph::FindInsert(long px, long py) {
  std::vector<gedGraphStep *> s = Steps();
  for (size_t i = 0; i < s.size(); ++i) {
    gedGraphStep *g = s[i];
    if (g->hidden) continue;
    if (g->Relation(px, py, levelStep, LineSpace) == 1) continue;
    if (g->IsNode() && g->collapsed && !hostInsert)
      while (i + 1 < s.size() && s[i + 1]->level > g->level) g = s[++i];
    positionAt(g);
    return g;
  }
  return nullptr;
}

BCLBOOL gedGraph::WithinStep(long px, long py) {
  dclickField = nullptr;
  for (gedGraphStep *s : Steps())
    if (!s->dummy && s->Within(px, py)) return 1;
  return 0;
}

BCLBOOL gedGraph::WithinField(long px, long py) {
  if (currentStep && !currentStep->dummy) {
    gedGraphField *f = currentStep->WithinField(px);
    if (f && py >= f->y && py <= f->y + f->Height()) {
      dclickField = f;
      return 1;
    }
  }
  dclickField = nullptr;
  return 0;
}

void gedGraph::DclickEvent(const char **action, const char **field) const {
  if (dclickField) {
    *action = "field";
    *field = dclickField->def() ? dclickField->def()->Name() : nullptr;
  } else {
    *action = "step";
    *field = nullptr;
  }
}

void gedGraph::UpdateFields() {
  if (!currentStep) return;
  currentStep->UpdateFields(callback);
  currentStep->DrawFields(window, areaLeft);
}

// ---- Focus marks -----------------------------------------------------------------

void gedGraph::SetFocus(gedGraphField *field, gedGraphStep *step) {
  focusField = field;
  focusStep = step;
  if (field)
    field->InFocus(window);
  else if (step)
    step->InFocus(window);
}

void gedGraph::RemoveFocus() {
  if (focusField)
    focusField->NotInFocus(window);
  else if (focusStep)
    focusStep->NotInFocus(window);
}

void gedGraph::RemoveCurrentStepFocus() {
  if (focusField) {
    focusField->NotInFocus(window);
    focusField = nullptr;
  } else if (focusStep) {
    focusStep->NotInFocus(window);
    focusStep = nullptr;
  }
  DeselectAll();
}

void gedGraph::ResetStepFocus() {
  RemoveCurrentStepFocus();
  update();
}

void gedGraph::SetStepFocusIndicate(gedGraphStep *step) { focusOnStep(*this, step, nullptr); }

void gedGraph::SetStepFocus(gedGraphStep *step) {
  if (focusOnStep(*this, step, window)) update();
}

void gedGraph::StepSelect() {
  if (!currentStep) return;
  currentStep->Select(nullptr);
  SetFocus(nullptr, currentStep);
}

void gedGraph::StepDeselect() {
  if (!currentStep) return;
  currentStep->NotInFocus(window);
  currentStep->Deselect(window);
}

// ---- Clicks ------------------------------------------------------------------------

BCLBOOL gedGraph::FocusItem(gedGraphStep *step, BclBool, BclBool, BclBool, long px, long py) {
  if (!step) return 0;
  gedGraphField *field = step->WithinField(px + 1);
  if (!field) {
    if (!step->Within(px, py) || !step->step || !step->step->Selectable()) return 0;
  } else if (!field->Selectable()) {
    return 0;
  }
  if (selScope > 3) return 0;
  currentStep = step;
  positionAt(step);
  RemoveFocus();
  switch (selScope) {
    case 0: selectOnly(*this, field, step); break;
    case 2:
      selectLine(*this, step);
      field = nullptr;
      break;
    case 3: field = nullptr; break;
    default: break;
  }
  return takeFocus(*this, field, step);
}

BCLBOOL gedGraph::SelectItem(gedGraphStep *step, BclBool, BclBool extend, BclBool, long px, long py) {
  if (!step) return 0;
  if (ToggleCollapsed(px, py, step)) return 0;
  gedGraphField *field = nullptr;
  const bool onSymbol = step->step && step->step->Within(px, py);
  const bool selectable = step->step && step->step->Selectable();
  if (!onSymbol || !selectable || step->hidden || !graphSwitch) field = step->WithinField(px);
  if (!field) {
    if (!graphSwitch || !step->Within(px, py) || !selectable) return 0;
  } else if (!field->Selectable()) {
    // Not selectable, but it still takes the focus.
    if (selScope > 3) return 0;
    currentStep = step;
    positionAt(step);
    setHostLineFrom(step);
    Notify(1);
    RemoveFocus();
    return takeFocus(*this, field, step);
  }
  if (selScope > 3) return 0;
  currentStep = step;
  positionAt(step);
  setHostLineFrom(step);
  Notify(1);
  RemoveFocus();
  switch (selScope) {
    case 0: selectOnly(*this, field, step); break;
    case 1: {
      if (!extend) DeselectAll();
      if (field) {
        if (field->selected)
          field->Deselect(window);
        else
          field->Select(window);
      } else if (step->step->selected) {
        step->Deselect(window);
      } else {
        step->Select(window);
      }
      break;
    }
    case 2:
      selectLine(*this, step);
      field = nullptr;
      break;
    case 3: {
      field = nullptr;
      const bool was = step->step->selected;
      if (!extend) DeselectAll();
      if (was)
        step->DeselectAll(window);
      else
        step->SelectAll(window);
      break;
    }
  }
  return takeFocus(*this, field, step);
}

BCLBOOL gedGraph::LeftClick(BclBool alt, BclBool extend, BclBool shift, long px, long py) {
  gedGraphStep *s = Find(py);
  const BCLBOOL rc = SelectItem(s, alt, extend, shift, px, py);
  if (rc && focusField) return 0;
  return rc;
}

// ---- Keyboard moves ---------------------------------------------------------------

BCLBOOL gedGraph::MakeFirstCurrent() {
  if (activeList->count() == 0) return 0;
  gedGraphStep *old = currentStep;
  RemoveFocus();
  gedGraphStep *first = At(0);
  currentStep = first;
  positionAt(first);
  if (first->hidden || first->dummy) {
    if (!MakeNextCurrent()) {
      currentStep = old;
      return 0;
    }
    return 1;
  }
  if (graphSwitch) {
    if (first->y < areaTop) ScrollVisualize(first->y);
    SetStepFocus(first);
    return 1;
  }
  focusField = nullptr;
  const BCLBOOL rc = MakeNextFieldCurrent();
  if (first->y < areaTop) ScrollVisualize(first->y);
  return rc;
}

BCLBOOL gedGraph::MakeLastCurrent() {
  if (activeList->count() == 0) return 0;
  gedGraphStep *old = currentStep;
  gedGraphStep *last = At(activeList->count() - 1);
  if (last->IsHead()) return MakeFirstCurrent();
  RemoveFocus();
  currentStep = last;
  positionAt(last);
  if (last->hidden) {
    if (!MakePrevCurrent()) {
      currentStep = old;
      return 0;
    }
    return 1;
  }
  if (last->Bottom() + LineSpace > areaTop + areaHeight) ScrollVisualize(last->y);
  if (graphSwitch) {
    SetStepFocus(last);
    return 1;
  }
  focusField = nullptr;
  return MakeNextFieldCurrent();
}

BCLBOOL gedGraph::MakeNextCurrent() {
  std::vector<gedGraphStep *> s = Steps();
  long i = IndexOf(currentStep);
  if (i < 0) return 0;
  gedGraphStep *old = currentStep;
  size_t k = static_cast<size_t>(i) + 1;
  while (k < s.size() && s[k]->hidden) ++k;
  if (k >= s.size()) {
    currentStep = old;
    return 0;
  }
  if (k + 1 == s.size()) return MakeLastCurrent();
  gedGraphStep *n = s[k];
  return enterStep(n, old, true);
}

BCLBOOL gedGraph::MakePrevCurrent() {
  std::vector<gedGraphStep *> s = Steps();
  long i = IndexOf(currentStep);
  if (i <= 0) return 0;
  gedGraphStep *old = currentStep;
  long k = i - 1;
  while (k >= 0 && s[static_cast<size_t>(k)]->hidden) --k;
  if (k < 0) {
    currentStep = old;
    return 0;
  }
  gedGraphStep *n = s[static_cast<size_t>(k)];
  if (n->IsHead() && n->dummy) {
    if (s.size() < 2) return 0;
    currentStep = n;
    if (!MakeNextCurrent()) {
      currentStep = old;
      return 0;
    }
    return 1;
  }
  return enterStep(n, old, false);
}

BCLBOOL gedGraph::enterStep(gedGraphStep *n, gedGraphStep *old, bool down) {
  RemoveFocus();
  if (graphSwitch) {
    if (down ? n->Bottom() + LineSpace > areaTop + areaHeight : n->y < areaTop) ScrollVisualize(n->y);
    SetStepFocus(n);
    positionAt(n);
    return 1;
  }
  gedGraphField *f = n->FirstField();
  if (!f) {
    // The previous field keeps the focus.
    currentStep = old;
    if (focusField) {
      focusField->Select(window);
      focusField->InFocus(window);
    }
    return 1;
  }
  currentStep = n;
  positionAt(n);
  focusField = nullptr;
  return MakeNextFieldCurrent();
}

static BCLBOOL moveField(gedGraph &g, bool forward) {
  gedGraphStep *c = g.currentStep;
  if (!c) return 0;
  gedGraphField *from = g.focusField && c->GetUserItem(static_cast<uint16_t>(g.focusField->number)) == g.focusField
                            ? g.focusField
                            : nullptr;
  gedGraphField *next = forward ? c->GetNextField(from) : c->GetPrevField(from);
  if (g.selScope == 1) {
    const long fx = next ? next->x + next->xShift : c->x;
    const BCLBOOL rc = g.FocusItem(c, 0, 0, 0, next ? fx : c->x + 1, c->y + 1);
    if (next && rc) {
      g.RemoveFocus();
      g.SetFocus(next, nullptr);
      g.focusStep = c;
    }
    return rc;
  }
  g.RemoveFocus();
  deselectFocused(g);
  if (next) next->Select(g.window);
  g.SetFocus(next, c);
  if (!next) c->Select(g.window);
  g.activeList->position(static_cast<void *>(c));
  return 1;
}

BCLBOOL gedGraph::MakeNextFieldCurrent() { return moveField(*this, true); }
BCLBOOL gedGraph::MakePrevFieldCurrent() { return moveField(*this, false); }

// ---- Selection ------------------------------------------------------------------------

BCLBOOL gedGraph::SelScope(int scope) {
  if (scope < 0 || scope > 4) return 0;
  selScope = static_cast<uint8_t>(scope);
  return 1;
}

void gedGraph::SelectAll() {
  if (headerStep) headerStep->SelectAll(window);
  if (footerStep) footerStep->SelectAll(window);
  for (gedGraphStep *s : Steps()) s->SelectAll(window);
}

void gedGraph::DeselectAll() {
  if (headerStep) headerStep->DeselectAll(window);
  if (footerStep) footerStep->DeselectAll(window);
  for (gedGraphStep *s : Steps()) s->DeselectAll(window);
}

long gedGraph::GetSelectCount() {
  long n = 0;
  if (headerStep && headerStep->AnySelected()) ++n;
  if (footerStep && footerStep->AnySelected()) ++n;
  for (gedGraphStep *s : Steps())
    if (s->AnySelected()) ++n;
  return selScope == 2 && n > 0 ? 1 : n;
}

int gedGraph::GetSelectArray(int32_t *out, int n) {
  if (!out || n <= 0) return 0;
  if (selScope == 2) {
    const long i = IndexOf(focusStep);
    if (i >= 0 && focusStep->AnySelected()) {
      out[0] = static_cast<int32_t>(i);
      return 1;
    }
    if (headerStep && headerStep->AnySelected()) {
      out[0] = -1;
      return 1;
    }
    if (footerStep && footerStep->AnySelected()) {
      out[0] = -2;
      return 1;
    }
    return 0;
  }
  int k = 0;
  if (headerStep && headerStep->AnySelected() && k < n) out[k++] = -1;
  if (footerStep && footerStep->AnySelected() && k < n) out[k++] = -2;
  int32_t i = 0;
  for (gedGraphStep *s : Steps()) {
    if (k >= n) break;
    if (s->AnySelected()) out[k++] = i;
    ++i;
  }
  return k;
}

BCLBOOL gedGraph::IsItemSelected() {
  gedGraphStep *s;
  gedGraphField *f;
  if (!GetUserItem(&s, &f)) return 0;
  return s ? (s->step && s->step->selected) : f->selected;
}

int gedGraph::GetItemClass() {
  gedGraphStep *s;
  gedGraphField *f;
  if (!GetUserItem(&s, &f)) return -1;
  if (s) return 0;
  return f->bitmap ? 2 : 1;
}

long gedGraph::GetItemSelectCount() {
  gedGraphStep *s = GetUserStep();
  return s ? s->GetSelectCount() : -1;
}

long gedGraph::GetItemSelectArray(int32_t *out, int n) {
  gedGraphStep *s = GetUserStep();
  return s ? s->GetSelectArray(out, n) : -1;
}

BCLBOOL gedGraph::SetItemFocus() {
  gedGraphStep *s;
  gedGraphField *f;
  if (!GetUserItem(&s, &f)) return 0;
  if (s) return FocusItem(s, 0, 0, 0, s->step ? s->step->X() : s->x, s->step ? s->step->Y() : s->y);
  gedGraphStep *owner = hostStep;
  return FocusItem(owner, 0, 0, 0, f->x + f->xShift, f->y);
}

BCLBOOL gedGraph::SetItemSelected() {
  gedGraphStep *s;
  gedGraphField *f;
  if (!GetUserItem(&s, &f)) return 0;
  if (s) return SelectItem(s, 0, 0, 0, s->step ? s->step->X() : s->x, s->step ? s->step->Y() : s->y);
  gedGraphStep *owner = hostStep;
  return SelectItem(owner, 0, 1, 0, f->x + f->xShift, f->y);
}
