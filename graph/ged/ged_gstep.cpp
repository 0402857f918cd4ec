// Graph steps: the model step's picture, focus and selection, and the step
// as shown with its fields, connection lines, open/close frame, debugger
// marks, hit tests and packing.
#include <cstring>

#include "ged_mark.h"
#include "ged_user.h"
#include "veq/ged.h"

namespace {

constexpr size_t kStepExchangeBuffer = 256;

void fill(oscPS &ps, long x1, long y1, long x2, long y2, long colour) {
  PM_RECT rc{static_cast<int32_t>(x1), static_cast<int32_t>(ps.Height() - y2), static_cast<int32_t>(x2),
             static_cast<int32_t>(ps.Height() - y1)};
  pm_gpiFillRect(ps.Handle(), &rc, static_cast<int32_t>(colour));
}

}  // namespace

// ---- gedStep ----------------------------------------------------------------------

int gedStep::Draw(PM_HWND window, oscPS &ps, long px, long py) {
  SetPosition(px, py);
  int rc = def ? def->Draw(window, ps, px, py) : 0;
  if (selected) DrawSelected(window, ps);
  if (focus) DrawFocus(window, ps);
  return rc;
}

void gedStep::DrawFocus(PM_HWND window, oscPS &ps) {
  if (!ps.Handle()) return;
  gedRect(x - 1, y - 1, x + Width(), y + Height(), 1, LINETYPE_DOT, CLR_BLACK).Draw(window, ps, FM_OVERPAINT);
}

void gedStep::Invalidate(PM_HWND window) {
  if (!window) return;
  gedRect(x - 1, y - 1, x + Width() + 1, y + Height() + 1).Invalidate(window, 0);
}

void gedStep::InFocus(oscWindow *w) { gedMark(*this, focus, true, w); }

void gedStep::NotInFocus(oscWindow *w) { gedMark(*this, focus, false, w); }

void gedStep::Select(oscWindow *w) {
  if (Selectable()) gedMark(*this, selected, true, w);
}

void gedStep::Deselect(oscWindow *w) { gedMark(*this, selected, false, w); }

// ---- gedGraphStep -----------------------------------------------------------------

gedGraphStep::gedGraphStep(oscWindow *window, oscFont *font, const gedCallback *callback, gedStep *step,
                           GTC_DATA userId, long fieldSpace, int level, uintptr_t packetItem, gedBMList *bitmaps,
                           const oscDll *module, const int32_t *fontCell)
    : window(window), level(level), step(step), userId(userId), packetItem(packetItem), fieldSpace(fieldSpace) {
  lineHeight = step ? step->Height() : 0;
  const gedStepDef *def = Def();
  if (def && def->type) {
    gedStepTFList &links = def->type->fields;
    // Built with a font, the step gives every field definition of its kind
    // the font's cell as unit size (measured once: it is the same font).
    int32_t cellX = 0, cellY = 0;
    bool cell = false;
    if (font && fontCell) {
      cellX = fontCell[0];
      cellY = fontCell[1];
      cell = true;
    } else if (font) {
      cell = gedFontCell(window, font, &cellX, &cellY);
    }
    const int32_t measured[2] = {cellX, cellY};
    for (gedStepTypeField *l = links.First(); l; l = links.Next()) {
      if (!l->field) continue;
      if (cell) {
        l->field->unitX = cellX;
        l->field->unitY = cellY;
      }
      long fx = l->field->Xpos();
      int number = l->field->nid;
      for (int k = 0; k < l->count; ++k) {
        auto *f = new gedGraphField(window, font, l, bitmaps, module, cell ? measured : nullptr);
        if (!f) break;
        f->number = static_cast<int16_t>(number);
        f->x = fx;
        if (k > 0) f->placement = 1;
        fields.end();
        if (fields.linkin(f) != 0) {
          delete f;
          break;
        }
        ++number;
        fx += f->Width() + l->gap;
      }
      // Fields 3,000 or more high do not make the line taller.
      const long h = l->field->Height();
      if (h < 3000 && h > lineHeight) lineHeight = h;
    }
  }
  fullWidth = pictureWidth = step ? step->Width() : 0;
  picXOff = 0;
  picYOff = (lineHeight - (step ? step->Height() : 0)) >> 1;
  UpdateFields(callback);
  dummy = 0;
}

gedGraphStep::~gedGraphStep() {
  delete step;
  delete verLine;
  delete horLine;
  while (fields.start() == 0) delete static_cast<gedGraphField *>(fields.linkout());
  bclObject::operator delete[](userData);
}

gedGraphField *gedGraphStep::FieldAt(int index) const {
  if (fields.position(static_cast<long>(index) + 1) != 0 || index < 0) return nullptr;
  return static_cast<gedGraphField *>(fields.get());
}

void gedGraphStep::SetDummy(BCLBOOL on) {
  if ((on != 0) == (dummy != 0)) return;
  if (on) {
    savedHeight = lineHeight;
    lineHeight = 0;
  } else {
    lineHeight = savedHeight;
    savedHeight = 0;
  }
  dummy = on ? 1 : 0;
}

void gedGraphStep::Position(long px, long py) {
  x = px;
  y = py;
  if (step) step->SetPosition(px + picXOff, py + picYOff);
  PositionFields();
  VerLineReposition();
  HorLineReposition();
}

long gedGraphStep::HorLineY() const { return y + picYOff + ((step ? step->Height() : 0) >> 1); }

int gedGraphStep::Draw(PM_HWND hwnd, oscPS *ps, long px, long py, long horLength, long *horY, long fieldColumn,
                       BCLBOOL graph) {
  Position(px, py);
  if (hidden || dummy || !hwnd || !ps || !ps->Handle()) {
    if (horY) *horY = level != 0 ? HorLineY() : -1;
    return 0;
  }
  const long pictureRight = px + pictureWidth + 3;
  long running = (graph ? pictureRight : fieldColumn) + fieldSpace;
  const long n = fields.count();
  for (long i = 1; i <= n; ++i) {
    fields.position(i);
    auto *f = static_cast<gedGraphField *>(fields.get());
    gedStepField *d = f->def();
    if (d && d->condition) {
      fullWidth = pictureWidth + f->Width() + 3;
      if (!graph) continue;
      const long fy = py + ((lineHeight - d->Height()) >> 1);
      f->Draw(hwnd, *ps, f->placement == 1 ? running : pictureRight, fy, 0);
    } else {
      if (f->placement == 1)
        f->Draw(hwnd, *ps, running, py, 0);
      else
        f->Draw(hwnd, *ps, f->x, py, fieldColumn);
    }
    running = f->x + f->xShift + fieldSpace + f->Width();
  }
  int rc = 0;
  if (graph && step) {
    auto *def = const_cast<gedStepDef *>(Def());
    const BCLBOOL was = def ? def->closed : 1;
    if (step->selected && def) def->closed = 0;
    rc = step->Draw(hwnd, *ps, px + picXOff, py + picYOff);
    if (def) def->closed = was;
  }
  if (level != 0) {
    if (horY) *horY = HorLineY();
    HorLine(horLength);
  } else if (horY) {
    *horY = -1;
  }
  if (graph) {
    if (cursor)
      DrawCursor(hwnd, *ps);
    else
      EraseCursor(hwnd, *ps);
    if (breakpoint)
      DrawBreakpoint(hwnd, *ps);
    else
      EraseBreakpoint(hwnd, *ps);
  }
  return rc;
}

// ---- Connection lines --------------------------------------------------------------

int gedGraphStep::VerLine(long length) {
  const long cx = (step ? step->X() : x) + (pictureWidth >> 1);
  const long b = step ? step->After() : y;
  delete verLine;
  verLine = new gedLine(cx, b, cx, b + length + 1);
  return 1;
}

int gedGraphStep::VerLineReposition() {
  if (!verLine) return 1;
  const long len = verLine->y2 > verLine->y1 ? verLine->y2 - verLine->y1 : verLine->y1 - verLine->y2;
  const long cx = (step ? step->X() : x) + (pictureWidth >> 1);
  const long b = step ? step->After() : y;
  delete verLine;
  verLine = new gedLine(cx, b, cx, b + len);
  return 1;
}

int gedGraphStep::VerLineRemove() {
  delete verLine;
  verLine = nullptr;
  return 1;
}

int gedGraphStep::HorLine(long length) {
  const long yc = HorLineY();
  delete horLine;
  horLine = new gedLine(x - length + 1, yc, x, yc);
  return 1;
}

int gedGraphStep::HorLineReposition() {
  if (!horLine) return 1;
  const long len = horLine->x2 > horLine->x1 ? horLine->x2 - horLine->x1 : horLine->x1 - horLine->x2;
  const long yc = HorLineY();
  delete horLine;
  horLine = new gedLine(x - len, yc, x, yc);
  return 1;
}

int gedGraphStep::HorLineRemove() {
  delete horLine;
  horLine = nullptr;
  return 1;
}

void gedGraphStep::InvalidateVerConnection(PM_HWND hwnd) {
  if (verLine && !hidden && hwnd) verLine->Invalidate(hwnd, 0);
}

void gedGraphStep::InvalidateHorConnection(PM_HWND hwnd) {
  if (horLine && !hidden && hwnd) horLine->Invalidate(hwnd, 0);
}

void gedGraphStep::DrawConnections(PM_HWND hwnd, oscPS &ps, gedBinList *expand, BCLBOOL treelines,
                                   BCLBOOL compressMarks, BCLBOOL graph) {
  if (hidden || dummy) return;
  if (treelines && graph) {
    if (verLine && !collapsed) verLine->Draw(hwnd, ps, FM_OVERPAINT);
    if (horLine) {
      HorLineReposition();
      horLine->Draw(hwnd, ps, FM_OVERPAINT);
    }
  }
  if (IsNode() && !IsHead() && compressMarks && graph && expand) {
    gedBin *bin = collapsed ? expand->ClosedBin() : expand->OpenBin();
    if (!bin || !bin->bitmap || !bin->bitmap->Handle()) return;
    const long mw = bin->bitmap->Width(), mh = bin->bitmap->Height();
    const long sh = step ? step->Height() : 0;
    const long px = (step ? step->X() : x) - mw - 2;
    const long py = (step ? step->Y() : y) + ((sh - mh) >> 1);
    bin->bitmap->Draw(hwnd, ps, px, py, ROP_SRCCOPY);
  }
}

void gedGraphStep::EraseConnections(PM_HWND hwnd, BCLBOOL treelines, BCLBOOL, BCLBOOL graph) {
  if (hidden || !hwnd || !treelines || !graph) return;
  if (verLine) verLine->Erase(hwnd);
  if (horLine) horLine->Erase(hwnd);
}

void gedGraphStep::InvalidateConnections(oscWindow *w, BCLBOOL treelines, BCLBOOL compressMarks, BCLBOOL graph,
                                         long branchSpace, int flag) {
  if (hidden || !w) return;
  if (treelines && graph) {
    if (verLine) verLine->Invalidate(w->Client(), flag);
    if (horLine) horLine->Invalidate(w->Client(), flag);
  }
  InvalidateExpandFrame(w, compressMarks, graph, branchSpace);
}

// ---- The open/close frame ----------------------------------------------------------

BCLBOOL gedGraphStep::HasExpandFrame(BCLBOOL compressMarks, BCLBOOL graph) const {
  return IsNode() && !IsHead() && !hidden && compressMarks && graph;
}

void gedGraphStep::ExpandRect(bclRect &rect, long a, long b, long branchSpace) const {
  long s = step ? step->Width() : 0;
  if (s < 7) s = 7;
  if (s > 15) s = 15;
  const long px = step ? step->X() : x, py = step ? step->Y() : y;
  const long right = px + (s >> 1) - branchSpace;
  const long top = py + (((step ? step->Height() : 0) - s) >> 1);
  rect.Rect(right - s - b, top - b, right + a, top + s + b);
}

BCLBOOL gedGraphStep::IsWithinExpandFrame(long px, long py, BCLBOOL compressMarks, BCLBOOL graph,
                                          long branchSpace) const {
  if (!HasExpandFrame(compressMarks, graph)) return 0;
  bclRect r;
  ExpandRect(r, 0, 0, branchSpace);
  return r.Within(px, py);
}

BCLBOOL gedGraphStep::ExpandFramePosition(long *px, long *py, BCLBOOL compressMarks, BCLBOOL graph,
                                          long branchSpace) const {
  *px = *py = 0;
  if (!HasExpandFrame(compressMarks, graph)) return 0;
  bclRect r;
  ExpandRect(r, 0, 0, branchSpace);
  *px = r.x1();
  *py = r.y1();
  return 1;
}

void gedGraphStep::DrawExpandFrame(oscWindow *w, BCLBOOL compressMarks, BCLBOOL graph, long branchSpace) const {
  if (!w || !HasExpandFrame(compressMarks, graph)) return;
  bclRect r;
  ExpandRect(r, 0, 0, branchSpace);
  oscStandardPS ps(w->Client());
  if (!ps.Handle()) return;
  gedRect(r.x1(), r.y1(), r.x2(), r.y2(), 1, LINETYPE_SOLID, CLR_BLACK).Draw(w->Client(), ps, FM_OVERPAINT);
}

void gedGraphStep::InvalidateExpandFrame(oscWindow *w, BCLBOOL compressMarks, BCLBOOL graph,
                                         long branchSpace) const {
  if (!w || !HasExpandFrame(compressMarks, graph)) return;
  bclRect r;
  ExpandRect(r, 1, 1, branchSpace);
  gedRect(r.x1(), r.y1(), r.x2(), r.y2()).Invalidate(w->Client(), 0);
}

// ---- Debugger marks ---------------------------------------------------------------

void gedGraphStep::CursorPos(long *px, long *py) const {
  if (cursorBitmap) {
    *px = 1;
    *py = y + ((lineHeight - cursorBitmap->Height()) >> 1);
  } else {
    *px = 0;
    *py = y;
  }
}

void gedGraphStep::BreakpointPos(long *px, long *py) const {
  CursorPos(px, py);
  if (cursorBitmap) *px += cursorBitmap->Width();
}

void gedGraphStep::DrawCursor(PM_HWND hwnd, oscPS &ps) {
  cursor = 1;
  if (!cursorBitmap) return;
  long px, py;
  CursorPos(&px, &py);
  cursorBitmap->Draw(hwnd, ps, px, py, ROP_SRCCOPY);
}

void gedGraphStep::EraseCursor(PM_HWND, oscPS &ps) {
  cursor = 0;
  if (!cursorBitmap) return;
  long px, py;
  CursorPos(&px, &py);
  fill(ps, px, py, px + cursorBitmap->Width(), py + cursorBitmap->Height(), CLR_BACKGROUND);
}

void gedGraphStep::DrawBreakpoint(PM_HWND hwnd, oscPS &ps) {
  if (!breakpointBitmap) return;
  long px, py;
  BreakpointPos(&px, &py);
  breakpointBitmap->Draw(hwnd, ps, px, py, ROP_SRCCOPY);
}

void gedGraphStep::EraseBreakpoint(PM_HWND, oscPS &ps) {
  if (!breakpointBitmap) return;
  long px, py;
  BreakpointPos(&px, &py);
  fill(ps, px, py, px + breakpointBitmap->Width(), py + breakpointBitmap->Height(), CLR_BACKGROUND);
}

void gedGraphStep::SetBreakpoint(oscWindow *w) {
  if (w && w->Client()) {
    oscStandardPS ps(w->Client());
    if (ps.Handle()) DrawBreakpoint(w->Client(), ps);
  }
  breakpoint = 1;
}

void gedGraphStep::ResetBreakpoint(oscWindow *w) {
  breakpoint = 0;
  if (w && w->Client()) {
    oscStandardPS ps(w->Client());
    if (ps.Handle()) EraseBreakpoint(w->Client(), ps);
  }
}

// ---- Focus and selection ---------------------------------------------------------

void gedGraphStep::InFocus(oscWindow *w) {
  if (!hidden && step && step->Selectable()) step->InFocus(w);
}

void gedGraphStep::NotInFocus(oscWindow *w) {
  if (!hidden && step) step->NotInFocus(w);
}

void gedGraphStep::Select(oscWindow *w) {
  if (!hidden && step && step->Selectable()) step->Select(w);
}

void gedGraphStep::Deselect(oscWindow *w) {
  if (!hidden && step) step->Deselect(w);
}

void gedGraphStep::SelectAll(oscWindow *w) {
  if (hidden) return;
  Select(w);
  for (int rc = fields.start(); rc == 0; rc = fields.fwd()) static_cast<gedGraphField *>(fields.get())->Select(w);
}

void gedGraphStep::DeselectAll(oscWindow *w) {
  if (hidden) return;
  Deselect(w);
  for (int rc = fields.start(); rc == 0; rc = fields.fwd())
    static_cast<gedGraphField *>(fields.get())->Deselect(w);
}

BCLBOOL gedGraphStep::AnySelected() const {
  if (step && step->selected) return 1;
  for (int rc = fields.start(); rc == 0; rc = fields.fwd())
    if (static_cast<gedGraphField *>(fields.get())->selected) return 1;
  return 0;
}

int gedGraphStep::GetSelectCount() const {
  int n = step && step->selected ? 1 : 0;
  for (int rc = fields.start(); rc == 0; rc = fields.fwd())
    if (static_cast<gedGraphField *>(fields.get())->selected) ++n;
  return n;
}

int gedGraphStep::GetSelectArray(int32_t *out, int capacity) const {
  int n = 0;
  if (!out || capacity <= 0) return 0;
  if (step && step->selected) out[n++] = 0;
  for (int rc = fields.start(); rc == 0 && n < capacity; rc = fields.fwd()) {
    auto *f = static_cast<gedGraphField *>(fields.get());
    if (f->selected) out[n++] = f->number;
  }
  return n;
}

// ---- Hit tests ----------------------------------------------------------------------

int gedGraphStep::Relation(long px, long py, long width, long extra) const {
  if (hidden) return -3;
  const long top = step ? step->Y() : y, left = step ? step->X() : x;
  const long h = step ? step->Height() : 0;
  if (py < top) return -1;
  if (py > top + h + extra) return 1;
  if (px < left) return -2;
  if (px > left + width) return 2;
  return 0;
}

BCLBOOL gedGraphStep::Within(long px, long py) const {
  if (hidden) return 0;
  return x <= px && px <= x + pictureWidth && y <= py && py <= y + lineHeight;
}

gedGraphField *gedGraphStep::WithinField(long px) const {
  if (hidden) return nullptr;
  const long pictureRight = x + pictureWidth + 3;
  for (int rc = fields.start(); rc == 0; rc = fields.fwd()) {
    auto *f = static_cast<gedGraphField *>(fields.get());
    if (f->Within(px, pictureRight)) return f;
  }
  return nullptr;
}

// ---- Fields --------------------------------------------------------------------------

void gedGraphStep::PositionFields() {
  for (int rc = fields.start(); rc == 0; rc = fields.fwd()) static_cast<gedGraphField *>(fields.get())->y = y;
}

void gedGraphStep::UpdateFields(const gedCallback *callback) {
  if (!callback) return;
  char buffer[kStepExchangeBuffer];
  BFH_EXCHANGE xr{};
  xr.mode = 0;
  xr.form = reinterpret_cast<BFH_FORM *>(userId);
  xr.result = 0;
  xr.size = kStepExchangeBuffer;
  xr.output = buffer;
  for (int rc = fields.start(); rc == 0; rc = fields.fwd()) {
    auto *f = static_cast<gedGraphField *>(fields.get());
    xr.field = f->def() ? f->def()->Name() : nullptr;
    buffer[0] = 0;
    callback->Exchange(&xr);
    if (xr.result != 0 || IsHead()) continue;
    buffer[kStepExchangeBuffer - 1] = 0;
    buffer[std::strcspn(buffer, "\n")] = 0;
    f->Text(buffer);
  }
}

void gedGraphStep::DrawFields(oscWindow *w, long fieldColumn) {
  if (hidden || IsHead() || !w) return;
  for (long i = 1; i <= fields.count(); ++i) {
    fields.position(i);
    auto *f = static_cast<gedGraphField *>(fields.get());
    oscStandardPS ps(w->Client());
    if (!ps.Handle()) continue;
    f->Draw(w->Client(), ps, f->x, f->y, f->xShift);
  }
  (void)fieldColumn;
}

void gedGraphStep::InvalidateFields(oscWindow *w) const {
  if (hidden || !w) return;
  for (int rc = fields.start(); rc == 0; rc = fields.fwd())
    static_cast<gedGraphField *>(fields.get())->Invalidate(w->Client());
}

void gedGraphStep::CopyFields(const gedGraphStep &other) {
  for (long i = 1; i <= other.fields.count(); ++i) {
    other.fields.position(i);
    auto *src = static_cast<gedGraphField *>(other.fields.get());
    gedGraphField *dst = GetUserItem(static_cast<uint16_t>(src->number));
    if (!dst) continue;
    const char *t = src->ShownText();
    if (t && t[0] == '<' && t[1] != '<') {
      // Kept as it stands, not read as tagged text again.
      std::string quoted = std::string("\"") + t + "\"";
      dst->Text(quoted.c_str());
    } else {
      dst->Text(t);
    }
    dst->userType = src->userType;
    dst->userLength = src->userLength;
    dst->UserProperty(src->userData);
    dst->bitmap = src->bitmap;
  }
}

gedGraphField *gedGraphStep::GetUserItem(uint16_t number) const {
  for (int rc = fields.start(); rc == 0; rc = fields.fwd()) {
    auto *f = static_cast<gedGraphField *>(fields.get());
    if (static_cast<uint16_t>(f->number) == number) return f;
  }
  return nullptr;
}

gedGraphField *gedGraphStep::GetNextField(gedGraphField *field) const {
  if (!field) return fields.start() == 0 ? static_cast<gedGraphField *>(fields.get()) : nullptr;
  if (fields.position(static_cast<void *>(field)) != 0 || fields.fwd() != 0) return nullptr;
  return static_cast<gedGraphField *>(fields.get());
}

gedGraphField *gedGraphStep::GetPrevField(gedGraphField *field) const {
  if (!field) return fields.end() == 0 ? static_cast<gedGraphField *>(fields.get()) : nullptr;
  if (fields.position(static_cast<void *>(field)) != 0 || fields.bkwd() != 0) return nullptr;
  return static_cast<gedGraphField *>(fields.get());
}

// ---- Packing ----------------------------------------------------------------------

int gedGraphStep::StartHidden(SDP_ADM *packet, int cls) {
  return sdp_naplev(packet, collapsed ? 0 : 1, cls, 4, 0xFFFF) ? 0 : -1;
}

int gedGraphStep::StartPack(SDP_ADM *packet, int cls, const gedCallback *callback, BCLBOOL own) {
  const gedStepDef *def = Def();
  if (!sdp_naplev(packet, collapsed ? 0 : 1, cls, 4, def ? def->nid : 0xFFFF)) return -1;
  if (own) {
    // The field container goes out when the step has fields or user data,
    // so that user data a host set on a step without fields is kept.
    if (fields.count() > 0 || (userLength > 0 && userData)) {
      if (!sdp_naplev(packet, 0, 2, 4, 0)) {
        sdp_eaplev(packet);
        return -1;
      }
      PackUserProperty(packet);
      for (long i = 1; i <= fields.count(); ++i) {
        fields.position(i);
        static_cast<gedGraphField *>(fields.get())->Pack(packet);
      }
      sdp_eaplev(packet);
    }
    return 0;
  }
  const intptr_t rc = callback ? callback->Pack(userId, packet) : 0;
  if (rc != 0) {
    sdp_eaplev(packet);
    return static_cast<int>(rc);
  }
  return 0;
}

int gedGraphStep::EndPack(SDP_ADM *packet) { return sdp_eaplev(packet) ? 0 : -1; }

int gedGraphStep::PackUserProperty(SDP_ADM *packet) const {
  if (userLength <= 0 || !userData) return 0;
  if (!sdp_naplev(packet, 0, 2, 4, 0)) return -1;
  sdp_append(packet, 1, 0, 2, userType & 0x0F, 3, static_cast<uint32_t>(userLength), userData);
  sdp_eaplev(packet);
  return 0;
}

int gedGraphStep::Unpack(SDP_ADM *packet) {
  SDP_ITEM *container = sdp_search(packet, SDP_ANY, 0);
  if (!container || !sdp_constr(container) || !sdp_nrdlev(packet)) return 0;
  for (SDP_ITEM *it = sdp_first(packet); it; it = sdp_next(packet, SDP_ANY)) {
    const int nid = sdp_nid(it);
    if (nid == 0) {
      if (sdp_constr(it)) UnpackUserProperty(packet);
      continue;
    }
    if (!sdp_constr(it)) continue;
    if (gedGraphField *f = GetUserItem(static_cast<uint16_t>(nid))) f->Unpack(packet);
  }
  sdp_erdlev(packet);
  return 1;
}

int gedGraphStep::UnpackUserProperty(SDP_ADM *packet) {
  bclObject::operator delete[](userData);
  userData = nullptr;
  userLength = 0;
  if (!sdp_nrdlev(packet)) return 0;
  SDP_ITEM *it = sdp_search(packet, SDP_ANY, 3);
  if (it && !sdp_constr(it)) {
    userType = sdp_type(it);
    userLength = static_cast<int32_t>(sdp_dlength(it));
    UserProperty(sdp_data(it));
  }
  sdp_erdlev(packet);
  return 1;
}

void gedGraphStep::UserProperty(const void *data) { gedUserCopy(userData, userLength, data); }

void gedGraphStep::UserSize(int32_t size) { gedUserResize(userData, userLength, size); }
