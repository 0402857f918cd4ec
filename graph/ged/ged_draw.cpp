// Lookups, sizes and drawing of field definitions, step types and step
// definitions, and the palette of step kinds.
#include <cstring>

#include "veq/ged.h"

namespace {

template <class T>
T *item(bclList &list, int rc) {
  return rc == 0 ? static_cast<T *>(list.get()) : nullptr;
}

// Halving by an arithmetic shift (rounds toward minus infinity).
long halfOf(long v) { return v >> 1; }

}  // namespace

// ---- gedStepField geometry ---------------------------------------------------

long gedStepField::Xpos() const {
  return unitX && relXUnit ? static_cast<int32_t>(unitX * pos) / relXUnit : pos;
}
long gedStepField::Width() const {
  return unitX && relXUnit ? static_cast<int32_t>(unitX * width) / relXUnit : width;
}
long gedStepField::Height() const {
  return unitY && relYUnit ? static_cast<int32_t>(unitY * height) / relYUnit : height;
}

gedStepField *gedStepFList::First() { return item<gedStepField>(*this, start()); }
gedStepField *gedStepFList::Next() { return item<gedStepField>(*this, fwd()); }

void gedStepFList::UnitSize(int32_t x, int32_t y) {
  for (gedStepField *f = First(); f; f = Next()) {
    f->unitX = x;
    f->unitY = y;
  }
}

long gedStepFList::MaxHeight() {
  long h = 0;
  for (gedStepField *f = First(); f; f = Next())
    if (f->Height() > h) h = f->Height();
  return h;
}

gedStepTypeField *gedStepTFList::First() { return item<gedStepTypeField>(*this, start()); }
gedStepTypeField *gedStepTFList::Next() { return item<gedStepTypeField>(*this, fwd()); }
gedStepTypeField *gedStepTFList::Last() { return item<gedStepTypeField>(*this, end()); }
gedStepTypeField *gedStepTFList::Previous() { return item<gedStepTypeField>(*this, bkwd()); }

gedStepTypeField *gedStepTFList::StepField(const char *name) {
  if (!name) return nullptr;
  for (gedStepTypeField *l = First(); l; l = Next())
    if (l->field && l->field->Equal(name)) return l;
  return nullptr;
}

// ---- gedStepType ---------------------------------------------------------------

int gedStepType::InsertField(gedStepTypeField *link) { return link ? fields.Insert(link) : 60; }

int gedStepType::Draw(PM_HWND window, oscPS &ps, long x, long y, long rop) const {
  return bitmap ? bitmap->Draw(window, ps, x, y, rop) : 0;
}

void gedStepType::Size(long *width, long *height) const {
  *width = bitmap ? bitmap->Width() : 0;
  *height = bitmap ? bitmap->Height() : 0;
}

// ---- gedStepDef ------------------------------------------------------------------

long gedRasterForBackground(oscPS &ps, long *brush) {
  oscColor back(ps);
  long rop = 0x88;
  *brush = back.Index();
  if (back.GrayTone(ps)) {
    if (!back.White(ps)) {
      if (back.PaleGray(ps)) {
        rop = 0x8B0666;
      } else if (back.Gray(ps) || back.DarkGray(ps)) {
        rop = 0xB906E6;
        // Dark grey as this PS names it: the index in a colour table, the
        // RGB value in RGB mode (where index 8 would be nearly black).
        *brush = oscColor(ps, 0x80, 0x80, 0x80).Index();
      } else {
        rop = 0xBB;
      }
    }
  } else if (back.DarkColor(ps)) {
    rop = 0xF90845;
  } else if (back.LightColor(ps)) {
    rop = 0xFB;
  }
  return rop;
}

int gedStepDef::Draw(PM_HWND window, oscPS &ps, long px, long py) const {
  return DrawImpl(window, ps, px, py, 1);
}

int gedStepDef::DrawDef(PM_HWND window, oscPS &ps, long px, long py) {
  x = px;
  y = py;
  return DrawImpl(window, ps, px, py, 0);
}

int gedStepDef::DrawImpl(PM_HWND window, oscPS &ps, long px, long py, BCLBOOL useType) const {
  if (!type) return 0;
  long brushColour = 0;
  long rop = gedRasterForBackground(ps, &brushColour);
  oscBrush brush{oscColor(brushColour)};
  brush.Use(ps);
  int rc = useType == 1 ? type->Draw(window, ps, px, py, rop) : type->DrawDef(window, ps, px, py, rop);
  if (rc == 0) {
    const gedBitmap *b = nullptr;
    if (closed == 1 && bitmap) b = bitmap;
    else if (closed != 1 && open) b = open;
    else b = bitmap;
    rc = b ? b->Draw(window, ps, px, py, 0x88) : 0;
  }
  brush.Unuse(ps);
  return rc & 0xFF;
}

void gedStepDef::Size(long *width, long *height) const {
  *width = *height = 0;
  if (!type) return;
  long tw = 0, th = 0;
  type->Size(&tw, &th);
  long bw = bitmap ? bitmap->Width() : 0, bh = bitmap ? bitmap->Height() : 0;
  *width = tw > bw ? tw : bw;
  *height = th > bh ? th : bh;
}

long gedStepDef::Width() const {
  long w, h;
  Size(&w, &h);
  return w;
}

long gedStepDef::Height() const {
  long w, h;
  Size(&w, &h);
  return h;
}

void gedStepDef::SizeDef(long *width, long *height) const {
  if (!type || type->NumberOfDefs() == 0) {
    *width = *height = 0;
    return;
  }
  Size(width, height);
}

long gedStepDef::WidthDef() const {
  long w, h;
  SizeDef(&w, &h);
  return w;
}

long gedStepDef::HeightDef() const {
  long w, h;
  SizeDef(&w, &h);
  return h;
}

BCLBOOL gedStepDef::Within(long px, long py) const {
  long w, h;
  SizeDef(&w, &h);
  return x <= px && px <= x + w && y <= py && py <= y + h;
}

void gedStepDef::Location(long *px, long *py, long *width, long *height) const {
  *px = x;
  *py = y;
  Size(width, height);
}

// ---- gedStepDList lookups and palette -------------------------------------------

gedStepDef *gedStepDList::StepDef(const char *name) {
  if (!name) return nullptr;
  if (head_ && head_->Equal(name)) return head_;
  for (int rc = start(); rc == 0; rc = fwd()) {
    auto *d = static_cast<gedStepDef *>(get());
    if (d && d->Equal(name)) return d;
  }
  return nullptr;
}

gedStepDef *gedStepDList::StepDef(uint16_t nid) {
  for (gedStepDef *d : {head_, header_, footer_})
    if (d && d->nid == nid) return d;
  for (int rc = start(); rc == 0; rc = fwd()) {
    auto *d = static_cast<gedStepDef *>(get());
    if (d && d->nid == nid) return d;
  }
  return nullptr;
}

gedStepDef *gedStepDList::StepDef(long px, long py) {
  for (int rc = start(); rc == 0; rc = fwd()) {
    auto *d = static_cast<gedStepDef *>(get());
    if (d && d->Within(px, py)) return d;
  }
  return nullptr;
}

int gedStepDList::MakeCurrent(long px, long py) {
  current_ = StepDef(px, py);
  return current_ ? 1 : 0;
}

void gedStepDList::Draw(PM_HWND window, oscPS &ps, long x, long y, long *width, long *height) {
  long count = 0;
  for (int rc = start(); rc == 0; rc = fwd()) ++count;
  const long cw = cellW_ + 5, ch = cellH_ + 5;
  long rows = ch > 0 ? *height / ch : 1;
  if (rows < 1) rows = 1;
  if (count < rows) rows = count;
  if (rows < 1) rows = 1;
  long columns = (count + rows - 1) / rows;
  if (columns < 1) columns = 1;
  if (columns > 1) rows = (count + columns - 1) / columns;
  const long totalW = cw * columns, totalH = ch * rows;
  const long outW = totalW + 4, outH = totalH + 4;
  const long areaW = totalW >= *width ? outW : *width;
  const long areaH = totalH >= *height ? outH : *height;
  originX_ = x + halfOf(areaW - totalW);
  originY_ = y + halfOf(areaH - totalH);
  *width = outW;
  *height = outH;
  if (count == 0) return;

  long minX = 0xFFFFF, minY = 0xFFFFF, maxX = 0, maxY = 0;
  long cellX = originX_, cellY = originY_, inColumn = 0;
  for (int rc = start(); rc == 0; rc = fwd()) {
    auto *d = static_cast<gedStepDef *>(get());
    if (!d) continue;
    long pw = 0, ph = 0;
    d->SizeDef(&pw, &ph);
    long px = cellX + 2 + halfOf(cellW_ - pw) + 1;
    long py = cellY + 2 + halfOf(cellH_ - ph) + 1;
    if (d->DrawDef(window, ps, px, py) != 0) continue;  // no cell: the next takes this one
    oscRect frame(cellX, cellY, cellX + cw, cellY + ch, 1, LINETYPE_SOLID, CLR_BLACK);
    frame.Draw(window, ps, static_cast<DrawMode>(9));
    if (px < minX) minX = px;
    if (py < minY) minY = py;
    if (cellX + cw > maxX) maxX = cellX + cw;
    if (cellY + ch > maxY) maxY = cellY + ch;
    if (++inColumn < rows) {
      cellY += ch;
    } else {
      inColumn = 0;
      cellX += cw;
      cellY = originY_;
    }
  }
  covered_.Rect(minX, minY, maxX, maxY);
}
