// The graph model: its lists, step creation and removal, tree navigation,
// the host's addressing of lines and items, and packing and unpacking of
// the contents.
#include <climits>
#include <cstring>
#include <string>

#include "veq/ged.h"

BclBool gedGraph::headerFooterChanged_ = 0;

gedGraph::gedGraph(gedCallback *callback, gedStepDList *defs, gedStepFList *fieldDefs, gedBinList *bins,
                   oscWindow *window, oscFont *font)
    : callback(callback), activeList(&stepList), stepDefs(defs), window(window), font(font), bins(bins) {
  scroll.Window(window);
  setUnits(defs, fieldDefs);
  resourceDll = new oscDll("veqgedp2");
  if (resourceDll) moveBitmap = new oscBitmap(resourceDll, "move");
}

gedGraph::~gedGraph() {
  delete sgml;
  bclObject::operator delete[](sgmlText);
  UseStepList();
  RemoveAll();
  removeAllOf(moveList);
  if (headerStep) deleteStep(headerStep);
  headerStep = nullptr;
  headerGap = 0;
  if (footerStep) deleteStep(footerStep);
  footerStep = nullptr;
  delete moveBitmap;
  delete resourceDll;
  bclObject::operator delete[](packedContents);
}

void gedGraph::Notify(short code) {
  if (window) window->NotifyParent(code);
}

BCLBOOL gedGraph::SelfHeld() const { return window && window->Kind() == WinClassWrapped; }

void gedGraph::Customize(gedStepDList *defs, gedStepFList *fieldDefs, gedBinList *b, BclBool &graph,
                         BclBool &treelines, BclBool &compress, int indentSpace, int lineSpace, int fieldSpace,
                         int branchSpace) {
  stepDefs = defs;
  IndentSpace = indentSpace;
  LineSpace = lineSpace;
  FieldSpace = fieldSpace;
  BranchSpace = branchSpace;
  setUnits(defs, fieldDefs);
  bins = b;
  graphSwitch = graph;
  treeLines = treelines;
  compressMarks = compress;
}

void gedGraph::setUnits(gedStepDList *defs, gedStepFList *fieldDefs) {
  long w = 0, h = 0;
  if (defs) {
    for (int rc = defs->start(); rc == 0; rc = defs->fwd()) {
      auto *d = static_cast<gedStepDef *>(defs->get());
      if (d->Width() > w) w = d->Width();
      if (d->Height() > h) h = d->Height();
    }
    for (gedStepDef *d : {defs->Head(), defs->Header(), defs->Footer()}) {
      if (!d) continue;
      if (d->Width() > w) w = d->Width();
      if (d->Height() > h) h = d->Height();
    }
  }
  if (fieldDefs) {
    // Fields 3,000 or more high do not make a line taller.
    for (gedStepField *f = fieldDefs->First(); f; f = fieldDefs->Next())
      if (f->Height() < 3000 && f->Height() > h) h = f->Height();
  }
  const long b = (BranchSpace == -1 && defs) ? (w >> 1) : BranchSpace;
  levelStep = b + IndentSpace;
  scroll.unit = h + LineSpace > 0 ? h + LineSpace : 1;
}

void gedGraph::UseStepList() {
  activeList = &stepList;
  useHeadWidth = 1;
}

void gedGraph::UseStepMove() {
  activeList = &moveList;
  useHeadWidth = 0;
}

// ---- Helpers ------------------------------------------------------------------------

std::vector<gedGraphStep *> gedGraph::Steps() {
  std::vector<gedGraphStep *> out;
  out.reserve(static_cast<size_t>(activeList->count()));
  bclLCursor c(*activeList, 0);
  if (activeList->count() == 0) return out;
  do out.push_back(static_cast<gedGraphStep *>(c.get()));
  while (c.fwd() == 0);
  return out;
}

long gedGraph::IndexOf(gedGraphStep *step) {
  if (!step) return -1;
  bclLCursor c(*activeList, 0);
  if (activeList->count() == 0) return -1;
  long i = 0;
  do {
    if (c.get() == step) return i;
    ++i;
  } while (c.fwd() == 0);
  return -1;
}

gedGraphStep *gedGraph::At(long index) {
  if (index < 0 || index >= activeList->count()) return nullptr;
  bclLCursor c(*activeList, 0);
  for (long i = 0; i < index; ++i) c.fwd();
  return static_cast<gedGraphStep *>(c.get());
}

bool gedGraph::positionAt(gedGraphStep *step) { return step && activeList->position(static_cast<void *>(step)) == 0; }

gedGraphStep *gedGraph::currentOfList() {
  return activeList->count() && activeList->where() > 0 ? static_cast<gedGraphStep *>(activeList->get()) : nullptr;
}

void gedGraph::invalidate(long x1, long y1, long x2, long y2) {
  if (hwnd()) gedRect(x1, y1, x2, y2).Invalidate(hwnd(), 0);
}

void gedGraph::invalidateArea() {
  if (hwnd()) invalidate(areaLeft, areaTop, areaLeft + areaWidth, areaTop + areaHeight);
}

void gedGraph::update() {
  if (hwnd()) pm_updateWindow(hwnd());
}

void gedGraph::scrollArea(long top, long dy) {
  if (!hwnd()) return;
  if (top < areaTop) top = areaTop;
  gedRect r(areaLeft, top, areaLeft + areaWidth, areaTop + areaHeight);
  if (scrollSuspended || dy == 0)
    r.Invalidate(hwnd(), 0);
  else
    r.Scroll(hwnd(), 0, dy);
}

void gedGraph::deleteStep(gedGraphStep *step) {
  if (!step) return;
  if (callback) callback->Remove(step->userId);
  if (currentStep == step) currentStep = nullptr;
  if (focusStep == step) focusStep = nullptr;
  if (hostStep == step) hostStep = nullptr;
  if (expandFrameStep == step) expandFrameStep = nullptr;
  if (branchEnd == step) branchEnd = nullptr;
  if (nodeEnd == step) nodeEnd = nullptr;
  for (gedGraphField **f : {&focusField, &dclickField})
    if (*f) {
      for (int rc = step->fields.start(); rc == 0; rc = step->fields.fwd())
        if (step->fields.get() == *f) {
          *f = nullptr;
          break;
        }
    }
  delete step;
}

void gedGraph::removeAllOf(bclList &list) {
  while (list.start() == 0) deleteStep(static_cast<gedGraphStep *>(list.linkout()));
}

// ---- Creation and removal ---------------------------------------------------------------

gedGraphStep *gedGraph::CreateStep(const gedStepDef *def, int level) {
  if (!def) return nullptr;
  gedStep *st = def->MakeStep(def->Name());
  if (!st) return nullptr;
  const GTC_DATA uid = callback ? callback->CreateData(def->nid) : 0;
  auto *g = new gedGraphStep(window, font, callback, st, uid, FieldSpace, level, 0, bitmaps_, resourceDll,
                             fontCell());
  if (!g) {
    delete st;
    if (callback) callback->Remove(uid);
  }
  return g;
}

void gedGraph::Create() {
  if (!stepDefs || !stepDefs->Head()) {
    RemoveFocus();
    return;
  }
  if (!headerStep && stepDefs->Header() && (headerStep = CreateStep(stepDefs->Header(), 0))) headerGap = 3;
  if (!footerStep && stepDefs->Footer()) footerStep = CreateStep(stepDefs->Footer(), 0);
  gedGraphStep *head = CreateStep(stepDefs->Head(), 0);
  if (!head) return;
  activeList->end();
  if (activeList->linkin(head) != 0) {
    deleteStep(head);
    return;
  }
  currentStep = head;
  ScrollAdjust();
}

void gedGraph::RemoveAll() {
  modified = 1;
  removeAllOf(*activeList);
  bclObject::operator delete[](packedContents);
  packedContents = nullptr;
  packedSize = 0;
}

void gedGraph::RemoveAllMove() { removeAllOf(moveList); }

// ---- Navigation ---------------------------------------------------------------------------

gedGraphStep *gedGraph::PreviousSameLev(int level) {
  bclLCursor c(*activeList, 1);
  if (!activeList->count() || activeList->where() == 0) return nullptr;
  while (c.bkwd() == 0) {
    auto *s = static_cast<gedGraphStep *>(c.get());
    if (s->level > level) continue;
    if (s->level == level) return s;
    return (s->IsNode() && s->level == level - 1) ? s : nullptr;
  }
  return nullptr;
}

gedGraphStep *gedGraph::NextSameLev(int level) {
  gedGraphStep *s = NextSameLevOrLower(level);
  return s && s->level == level ? s : nullptr;
}

gedGraphStep *gedGraph::NextSameLevOrLower(int level) {
  bclLCursor c(*activeList, 1);
  if (!activeList->count() || activeList->where() == 0) return nullptr;
  while (c.fwd() == 0) {
    auto *s = static_cast<gedGraphStep *>(c.get());
    if (s->level <= level) return s;
  }
  return nullptr;
}

gedGraphStep *gedGraph::LastStepLev(int level) {
  bclLCursor c(*activeList, 1);
  if (!activeList->count() || activeList->where() == 0) return nullptr;
  gedGraphStep *last = nullptr;
  do {
    auto *s = static_cast<gedGraphStep *>(c.get());
    if (s->level < level) break;
    if (s->level == level) last = s;
  } while (c.fwd() == 0);
  return last;
}

gedGraphStep *gedGraph::NodeSkip(gedGraphStep *step) {
  if (!positionAt(step)) return nullptr;
  while (activeList->fwd() == 0) {
    auto *s = static_cast<gedGraphStep *>(activeList->get());
    if (s->level <= step->level) return s;
  }
  return nullptr;
}

gedGraphStep *gedGraph::branchLast(gedGraphStep *node) {
  std::vector<gedGraphStep *> s = Steps();
  long i = IndexOf(node);
  if (i < 0) return nullptr;
  size_t k = static_cast<size_t>(i);
  while (k + 1 < s.size() && s[k + 1]->level > node->level) ++k;
  return s[k];
}

// ---- Host addressing ------------------------------------------------------------------------

BCLBOOL gedGraph::UserStepIndex(long index) {
  if (index == -1 || index == -2 || index == 0 || (index > 0 && index < activeList->count())) {
    hostLine = index;
    return 1;
  }
  return 0;
}

long gedGraph::UserStepIndex(BclBool sync) {
  if (!sync || !currentStep) return hostLine;
  if (currentStep == headerStep)
    hostLine = -1;
  else if (currentStep == footerStep)
    hostLine = -2;
  else if (long i = IndexOf(currentStep); i >= 0)
    hostLine = i;
  hostStep = currentStep;
  return hostLine;
}

void gedGraph::setHostLineFrom(gedGraphStep *step) {
  if (step == headerStep && step)
    hostLine = -1;
  else if (step == footerStep && step)
    hostLine = -2;
  else if (long i = IndexOf(step); i >= 0)
    hostLine = i;
}

gedGraphStep *gedGraph::GetUserStep() {
  gedGraphStep *s = nullptr;
  if (hostLine == -1)
    s = headerStep;
  else if (hostLine == -2)
    s = footerStep;
  else
    s = At(hostLine);
  hostStep = s;
  return s;
}

BCLBOOL gedGraph::UserItemId(uint16_t id) {
  gedGraphStep *s = GetUserStep();
  if (!s) return 0;
  if (id != 0 && !s->GetUserItem(id)) return 0;
  hostItem = id;
  return 1;
}

BCLBOOL gedGraph::GetUserItem(gedGraphStep **step, gedGraphField **field) {
  *step = nullptr;
  *field = nullptr;
  gedGraphStep *s = GetUserStep();
  if (!s) return 0;
  if (hostItem == 0) {
    if (!graphSwitch) return 0;
    *step = s;
    return 1;
  }
  *field = s->GetUserItem(hostItem);
  return *field ? 1 : 0;
}

long gedGraph::GetCurrentIndex() {
  if (!currentStep) return -3;
  if (currentStep == headerStep) return -1;
  if (currentStep == footerStep) return -2;
  return IndexOf(currentStep);
}

uint16_t gedGraph::GetCurrentItem() const {
  if (focusField) return static_cast<uint16_t>(focusField->number);
  if (focusStep) return 0;
  return 0xFFFF;
}

BCLBOOL gedGraph::IsHeadDummy() {
  gedGraphStep *first = At(0);
  return first && first->IsHead() && first->dummy;
}

void *gedGraph::GetUserData() {
  gedGraphStep *s;
  gedGraphField *f;
  if (!GetUserItem(&s, &f)) return nullptr;
  return s ? static_cast<void *>(s->userData) : static_cast<void *>(f->userData);
}

BCLBOOL gedGraph::SetUserData(const void *data) {
  gedGraphStep *s;
  gedGraphField *f;
  if (!GetUserItem(&s, &f)) return 0;
  if (s) {
    s->UserProperty(data);
    modified = 1;
    return s->userLength <= 0 || s->userData;
  }
  f->UserProperty(data);
  modified = 1;
  return f->userLength <= 0 || f->userData;
}

int gedGraph::GetUserDataType() {
  gedGraphStep *s;
  gedGraphField *f;
  if (!GetUserItem(&s, &f)) return 0;
  return s ? s->userType : f->userType;
}

BCLBOOL gedGraph::SetUserDataType(int type) {
  gedGraphStep *s;
  gedGraphField *f;
  if (!GetUserItem(&s, &f)) return 0;
  (s ? s->userType : f->userType) = type;
  return 1;
}

long gedGraph::GetUserDataSize() {
  gedGraphStep *s;
  gedGraphField *f;
  if (!GetUserItem(&s, &f)) return 0;
  return s ? s->userLength : f->userLength;
}

BCLBOOL gedGraph::SetUserDataSize(long size) {
  gedGraphStep *s;
  gedGraphField *f;
  if (!GetUserItem(&s, &f) || size < 0 || size > 0x7FFFFFFF) return 0;
  // Data already there is kept as long as the new size, so that the size
  // never promises more bytes than the buffer holds.
  if (s)
    s->UserSize(static_cast<int32_t>(size));
  else
    f->UserSize(static_cast<int32_t>(size));
  return 1;
}

gedGraphStep *gedGraph::FindCurrent(uintptr_t id) {
  bclList &l = stepList;
  if (l.count() == 0) return nullptr;
  const long keep = l.where();
  for (int rc = l.start(); rc == 0; rc = l.fwd()) {
    auto *s = static_cast<gedGraphStep *>(l.get());
    if (s->packetItem == id) {
      currentStep = s;
      VisualizeCurrentStep();
      return s;
    }
  }
  l.position(keep);
  return nullptr;
}

BCLBOOL gedGraph::IsOnStepOver() {
  if (stepOverLevel == 0 || !currentStep || stepOverLevel < currentStep->level) return 0;
  stepOverLevel = 0;
  return 1;
}

// ---- Packing ------------------------------------------------------------------------

BCLBOOL gedGraph::DataFormat(int format) {
  if (format != 0 && format != 1 && format != 7 && format != 8) return 0;
  dataFormat = static_cast<uint8_t>(format);
  return 1;
}

namespace {

struct PackWalk {
  std::vector<gedGraphStep *> steps;
  size_t at = 0;
};

}  // namespace

static int packSteps(gedGraph &g, PackWalk &w, SDP_ADM *packet, int depth) {
  const int cls = depth == 0 ? 1 : 2;
  const BCLBOOL own = g.SelfHeld();
  for (;;) {
    if (w.at >= w.steps.size()) return 0;
    gedGraphStep *s = w.steps[w.at];
    if (s->level < depth) return 1;
    if (s->level > depth) {
      if (s->StartHidden(packet, cls) != 0) return -1;
      const int rc = packSteps(g, w, packet, depth + 1);
      sdp_eaplev(packet);
      if (rc != 1) return rc;
      continue;
    }
    if (s->StartPack(packet, cls, g.callback, own) != 0) return -1;
    if (s->IsHead() && depth == 0) {
      for (gedGraphStep *hf : {g.headerStep, g.footerStep}) {
        if (!hf) continue;
        if (hf->StartPack(packet, 2, g.callback, own) == 0) hf->EndPack(packet);
      }
    }
    ++w.at;
    if (w.at >= w.steps.size()) {
      s->EndPack(packet);
      return 0;
    }
    if (w.steps[w.at]->level > depth) {
      const int rc = packSteps(g, w, packet, depth + 1);
      s->EndPack(packet);
      if (rc != 1) return rc;
      continue;
    }
    s->EndPack(packet);
  }
}

int gedGraph::PackLevel(SDP_ADM *packet, int depth) {
  PackWalk w;
  w.steps = Steps();
  const long from = activeList->where();
  w.at = from > 0 ? static_cast<size_t>(from - 1) : 0;
  const int rc = packSteps(*this, w, packet, depth);
  activeList->position(static_cast<long>(w.at < w.steps.size() ? w.at + 1 : w.steps.size()));
  return rc;
}

int gedGraph::Pack(SDP_ADM *packet) {
  modified = 0;
  const long needed = SelfHeld() ? 1 : 2;
  if (!packet || activeList->count() < needed) return 0;
  activeList->start();
  return PackLevel(packet, 0) < 0 ? -1 : 0;
}

int gedGraph::StepPack(SDP_ADM *packet) {
  gedGraphStep *s = currentStep;
  if (!s || s->level == 0 || IndexOf(s) < 0) return 0;
  if (s->StartPack(packet, 2, callback, SelfHeld()) != 0) return -1;
  return s->EndPack(packet);
}

int gedGraph::BranchPack(SDP_ADM *packet) {
  gedGraphStep *s = currentStep;
  const long i = IndexOf(s);
  if (i < 0) return -1;
  PackWalk w;
  std::vector<gedGraphStep *> all = Steps();
  // The branch alone, its levels counted from the current step's.
  size_t k = static_cast<size_t>(i);
  do w.steps.push_back(all[k++]);
  while (k < all.size() && all[k]->level > s->level);
  const long keep = activeList->where();
  std::vector<int> levels;
  for (gedGraphStep *b : w.steps) {
    levels.push_back(b->level);
    b->level -= s->level;
  }
  int rc = 0;
  {
    // Class 1 only for a branch whose step lies at level 0.
    const int cls = levels[0] == 0 ? 1 : 2;
    gedGraphStep *head = w.steps[0];
    if (head->StartPack(packet, cls, callback, SelfHeld()) != 0) {
      rc = -1;
    } else {
      w.at = 1;
      if (w.at < w.steps.size()) rc = packSteps(*this, w, packet, 1) < 0 ? -1 : 0;
      head->EndPack(packet);
    }
  }
  for (size_t j = 0; j < w.steps.size(); ++j) w.steps[j]->level = levels[j];
  activeList->position(keep);
  return rc;
}

long gedGraph::GetAllSize() {
  bclObject::operator delete[](packedContents);
  packedContents = nullptr;
  packedSize = 0;
  SDP_ADM *packet = sdp_open(nullptr, 16384);
  if (!packet) return 0;
  if (Pack(packet) != 0) {
    sdp_close(packet);
    return 0;
  }
  long size = 0;
  const uint32_t used = sdp_bufused(packet);
  if (used && dataFormat == 1) {
    gedSgml text(sdp_buffer(packet));
    if (text.Text()) {
      size = text.Length();
      packedContents = static_cast<uint8_t *>(bclObject::operator new[](static_cast<size_t>(size) + 1));
      if (packedContents) {
        std::memcpy(packedContents, text.Text(), static_cast<size_t>(size));
        packedContents[size] = 0;
      } else {
        size = 0;
      }
    }
  } else if (used && dataFormat == 0) {
    size = static_cast<long>(used);
    packedContents = static_cast<uint8_t *>(bclObject::operator new[](static_cast<size_t>(size)));
    if (packedContents)
      std::memcpy(packedContents, sdp_buffer(packet), static_cast<size_t>(size));
    else
      size = 0;
  }
  sdp_close(packet);
  packedSize = size;
  return size;
}

BCLBOOL gedGraph::GetAll(void *destination) {
  if (!packedContents || !destination) return 0;
  std::memcpy(destination, packedContents, static_cast<size_t>(packedSize));
  bclObject::operator delete[](packedContents);
  packedContents = nullptr;
  packedSize = 0;
  return 1;
}

int gedGraph::UnpackLevel(SDP_ADM *packet, int level) {
  SDP_ITEM *item = sdp_current(packet);
  if (!item) return 0;
  const int n = sdp_nid(item);
  if (n != 0 && n != 0xFFFF) {
    const bool own = SelfHeld();
    // An unknown kind: the item and all it holds are skipped, and the host
    // is not asked for data of an item that makes no step.
    const gedStepDef *def = stepDefs ? stepDefs->StepDef(static_cast<uint16_t>(n)) : nullptr;
    gedStep *st = def ? def->MakeStep(def->Name()) : nullptr;
    if (!st) return 0;
    const GTC_DATA uid = (!own && callback) ? callback->Unpack(packet, item, 0) : 0;
    auto *g = new gedGraphStep(window, font, own ? nullptr : callback, st, uid, FieldSpace, level,
                               reinterpret_cast<uintptr_t>(item), bitmaps_, resourceDll, fontCell());
    if (!g) {
      delete st;
      return 0;
    }
    if (g->IsHeader() || g->IsFooter()) {
      gedGraphStep *&slot = g->IsHeader() ? headerStep : footerStep;
      if (slot) {
        invalidate(slot->x - 1, slot->y - 1, slot->Right() + 1, slot->Bottom() + 1);
        deleteStep(slot);
      }
      slot = g;
      if (g->IsHeader()) headerGap = 3;
      headerFooterChanged_ = 1;
    } else if (activeList->linkin(g) != 0) {
      deleteStep(g);
      return 0;
    }
    if (own) {
      if (sdp_constr(item) && sdp_dlength(item) > 0 && sdp_nrdlev(packet)) {
        g->Unpack(packet);
        sdp_erdlev(packet);
      }
    } else {
      g->UpdateFields(callback);
    }
    if (g->IsHead() && level == 0) useHeadWidth = 1;
    g->collapsed = sdp_expand(item) ? 0 : 1;
  }
  if (sdp_constr(item) && sdp_dlength(item) > 0 && sdp_nrdlev(packet)) {
    for (SDP_ITEM *it = sdp_current(packet); it; it = sdp_next(packet, SDP_ANY))
      if (sdp_nid(it) != 0) UnpackLevel(packet, n != 0 ? level + 1 : level);
    sdp_erdlev(packet);
  }
  return 1;
}

void gedGraph::UnpackBuffer(SDP_ADM *packet) {
  if (!packet) return;
  UnpackLevel(packet, 0);
  activeList->start();
  Reposition();
}

void gedGraph::UnpackBufferMove(SDP_ADM *packet) {
  UseStepMove();
  moveList.end();
  UnpackBuffer(packet);
  UseStepList();
}

void gedGraph::Unpack(SDP_ADM *packet) {
  UseStepList();
  RemoveAll();
  currentStep = nullptr;
  invalidateArea();
  if (packet) {
    stepList.position(0L);
    UnpackBuffer(packet);
  }
  if (packet && stepList.count() > 0) {
    if (!headerStep && stepDefs && stepDefs->Header() && (headerStep = CreateStep(stepDefs->Header(), 0)))
      headerGap = 3;
    if (!footerStep && stepDefs && stepDefs->Footer()) footerStep = CreateStep(stepDefs->Footer(), 0);
    currentStep = At(0);
    ScrollAdjust();
  } else {
    Create();
  }
  Reposition();
  modified = 0;
}

BCLBOOL gedGraph::Insert(const void *data, int level, BclBool host) {
  if (!data) return 0;
  hostInsert = host;
  BCLBOOL rc = 0;
  if (dataFormat == 0)
    rc = InsertSdp(static_cast<const SDP_ITEM *>(data), level);
  else if (dataFormat == 1)
    rc = InsertSgml(static_cast<const char *>(data), level);
  hostInsert = 0;
  return rc;
}

BCLBOOL gedGraph::InsertSgml(const char *text, int level) {
  if (!text) return 0;
  if (!sgml || !sgmlText || std::strcmp(sgmlText, text) != 0) {
    delete sgml;
    bclObject::operator delete[](sgmlText);
    sgml = new gedSgml(text);
    const size_t n = std::strlen(text);
    sgmlText = static_cast<char *>(bclObject::operator new[](n + 1));
    if (sgmlText) std::memcpy(sgmlText, text, n + 1);
  }
  if (!sgml || !sgml->Packet() || !sdp_bufused(sgml->Packet())) return 0;
  return InsertSdp(sdp_buffer(sgml->Packet()), level);
}

BCLBOOL gedGraph::InsertSdp(const SDP_ITEM *data, int level) {
  if (!data) return 0;
  long py = 0;
  if (stepList.count() > 0) {
    gedGraphStep *at = GetUserStep();
    if (!at) return 0;
    py = insertY_ != LONG_MIN ? insertY_ : at->y;
  } else {
    hostLine = 0;
  }
  const long px = LevToPos(level);
  SDP_ADM *packet = sdp_oprd(nullptr, data);
  if (!packet) return 0;
  UnpackBufferMove(packet);
  sdp_close(packet);
  InsertList(px, py);
  if (stepList.count() > 0) {
    long h = 0;
    bool from = false;
    for (gedGraphStep *s : Steps()) {
      from = from || s == currentStep;
      if (from && s->Height() > h) h = s->Height();
    }
    scroll.unit = h + LineSpace > 0 ? h + LineSpace : 1;
  }
  return 1;
}

int gedGraph::InsertList(long px, long py) {
  UseStepList();
  if (moveList.count() == 0) {
    if ((headerStep || footerStep) && headerFooterChanged_) {
      invalidateArea();
      update();
      headerFooterChanged_ = 0;
    }
    return 0;
  }
  modified = 1;
  if (stepList.count() == 0 && !hostInsert) {
    Create();
    invalidateArea();
  }
  bool headFromData = false;
  moveList.start();
  auto *firstMove = static_cast<gedGraphStep *>(moveList.get());
  if (stepList.count() == 0 && hostInsert) {
    gedGraphStep *head = nullptr;
    if (firstMove->IsHead()) {
      moveList.start();
      head = static_cast<gedGraphStep *>(moveList.linkout());
      headFromData = true;
    } else if (stepDefs && stepDefs->Head() && (head = CreateStep(stepDefs->Head(), 0))) {
      head->SetDummy(1);
      useHeadWidth = 1;
    }
    if (head) {
      stepList.position(0L);
      stepList.linkin(head);
      currentStep = head;
      ScrollAdjust();
      invalidateArea();
    }
  } else if (hostInsert && firstMove->IsHead()) {
    moveList.start();
    deleteStep(static_cast<gedGraphStep *>(moveList.linkout()));
    headFromData = true;
  }
  if (moveList.count() == 0) {
    Reposition();
    return 0;
  }
  int offset = PosToLev(px);
  if (offset < 1) offset = 1;
  gedGraphStep *at = hostInsert ? GetUserStep() : FindInsert(px, py);
  if (!at && stepList.count() > 0) at = static_cast<gedGraphStep *>((stepList.end(), stepList.get()));
  RemoveFocus();
  EraseConnections(hwnd());
  gedGraphStep *remembered = currentStep;
  moveList.start();
  currentStep = static_cast<gedGraphStep *>(moveList.get());
  if (currentStep->IsHead() && moveList.count() >= 2) {
    // A whole graph: it replaces the contents.
    RemoveAll();
    remembered = nullptr;
    at = nullptr;
    offset = 0;
    invalidateArea();
  }
  if (headFromData) offset = 0;
  if (at)
    stepList.position(static_cast<void *>(at));
  else
    stepList.position(0L);
  long summed = 0;
  while (moveList.start() == 0) {
    auto *s = static_cast<gedGraphStep *>(moveList.linkout());
    if (hostInsert && s->IsHead()) {
      if (currentStep == s) currentStep = nullptr;
      deleteStep(s);
      continue;
    }
    s->level += offset;
    if (stepList.linkin(s) != 0) {
      deleteStep(s);
      continue;
    }
    summed += s->Height() + LineSpace;
  }
  if (!currentStep) currentStep = At(0);
  Reposition();
  if (currentStep && !currentStep->IsHead()) {
    const long from = at ? at->Bottom() : currentStep->y;
    scrollArea(from, summed);
    InvalidateConnections(0);
  }
  invalidateArea();
  UserStepIndex(BclBool(1));
  if (remembered) currentStep = remembered;
  if (currentStep) SetStepFocusIndicate(currentStep);
  ScrollAdjust();
  return 0;
}

long gedGraph::GetItemTextLength() {
  gedGraphStep *s;
  gedGraphField *f;
  if (!GetUserItem(&s, &f) || !f) return 0;
  switch (dataFormat) {
    case 7: {
      const char *t = f->ShownText();
      return t ? static_cast<long>(std::strlen(t)) : 0;
    }
    case 1: return f->SgmlContentsLength();
    case 8: return f->BitmapName() ? static_cast<long>(std::strlen(f->BitmapName())) : 0;
    default: return 0;
  }
}

BCLBOOL gedGraph::GetItemText(char *destination) {
  gedGraphStep *s;
  gedGraphField *f;
  if (!destination || !GetUserItem(&s, &f) || !f) return 0;
  const char *t = nullptr;
  switch (dataFormat) {
    case 7: t = f->ShownText(); break;
    case 8: t = f->BitmapName(); break;
    case 1: t = f->SgmlContents(); break;
    default: return 0;
  }
  if (!t) t = "";
  std::memcpy(destination, t, std::strlen(t) + 1);
  return 1;
}

BCLBOOL gedGraph::SetItemText(const char *text) {
  gedGraphStep *s;
  gedGraphField *f;
  if (!GetUserItem(&s, &f) || !f) return 0;
  if (hostStep && hostStep->dummy) return 0;
  if (dataFormat != 7 && dataFormat != 1 && dataFormat != 8) return 0;
  f->Invalidate(hwnd());
  update();
  switch (dataFormat) {
    case 7: {
      // Kept as it stands, never read as tagged text.
      const char *t = text ? text : "";
      if (t[0] == '<' || t[0] == '"') {
        std::string quoted = std::string("\"") + t + "\"";
        f->Text(quoted.c_str());
      } else {
        f->Text(t);
      }
      break;
    }
    case 1: f->ParseString(text); break;
    case 8: f->SetBitmap(text && *text ? text : nullptr); break;
  }
  f->Invalidate(hwnd());
  update();
  modified = 1;
  return 1;
}

int gedGraph::SetItemText(const tagSETITEMCONTENTS *record) {
  if (!record) return 1;
  if (!UserStepIndex(static_cast<long>(record->line))) return 1;
  if (!UserItemId(static_cast<uint16_t>(record->item & 0xFFFF))) return 2;
  if (!DataFormat(record->format)) return 3;
  gedGraphStep *s;
  gedGraphField *f;
  if (!GetUserItem(&s, &f) || !f) return 4;
  if (dataFormat != 7 && dataFormat != 1 && dataFormat != 8) return 4;
  return SetItemText(record->text) ? 0 : 4;
}

BCLBOOL gedGraph::Syntax() {
  for (gedGraphStep *s : Steps())
    if (!s->Def() || s->Def()->nid == 0xFFFF) return 0;
  return 1;
}
