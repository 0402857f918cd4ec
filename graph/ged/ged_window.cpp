// gedWindow: building the window (from a window class or on an existing
// window), customizing it from an element description, its layout of
// toolbar and graph area, painting with suspension, buttons, modes and the
// edit operations of keys and graph-content functions.
#include <cstring>

#include "ged_window.h"
#include "veq/osd_win.h"

namespace {

constexpr long kButtonW = 60, kButtonH = 24;
constexpr long kDefaultW = 600, kDefaultH = 400;

PM_RECT pmRect(PM_HWND window, long x1, long y1, long x2, long y2) { return gedPmRect(window, x1, y1, x2, y2); }

}  // namespace

PM_RECT gedPmRect(PM_HWND window, long x1, long y1, long x2, long y2) {
  PM_RECT client{};
  pm_queryWindowRect(window, &client);
  const long h = client.yTop - client.yBottom;
  return PM_RECT{static_cast<int32_t>(x1), static_cast<int32_t>(h - y2), static_cast<int32_t>(x2),
                 static_cast<int32_t>(h - y1)};
}

void gedInvalidate(PM_HWND window, long x1, long y1, long x2, long y2) {
  if (!window) return;
  PM_RECT r = gedPmRect(window, x1, y1, x2, y2);
  pm_invalidateRect(window, &r, 1);
}

gedWindow::gedWindow(const oscWindowClass *cls, const char *description, GTC_HOST host, const GTC_CB *block)
    : oscWindow(cls) {
  classWindow_ = 0;
  pushbuttons_ = 1;
  marginX_ = 8;
  marginY_ = 8;
  callback_ = new gedCallback(host, block);
  init(description);
  MakeFont();
}

gedWindow::gedWindow(const char *description, PM_HWND window) : oscWindow(window) {
  classWindow_ = 1;
  pushbuttons_ = 0;
  marginX_ = 8;
  marginY_ = 0;
  osd_win_setWindowStyle(window, osd_win_getWindowStyle(window) | WS_CLIPCHILDREN);
  BclUnitX cx;
  BclUnitY cy;
  Rectangle(&cx, &cy);
  winW_ = graphW_ = cx;
  winH_ = graphH_ = cy;
  callback_ = new gedCallback(0, nullptr);
  init(description);
  // The host's own description comes later (GEDM_CUSTOMIZE).
  customized_ = 0;
  MakeButtons();
  MakeFont();
  if (graph_ && lists_) graph_->setUnits(&lists_->defs, &lists_->fields);
  layoutGraph();
}

void gedWindow::init(const char *description) {
  newLists();
  if (callback_ && lists_)
    graph_ = new gedGraph(callback_, &lists_->defs, &lists_->fields, &lists_->expand, this, &font_);
  if (graph_ && lists_) graph_->Bitmaps(&lists_->bitmaps);
  Customize(description);
}

gedWindow::~gedWindow() {
  delete move_;
  move_ = nullptr;
  // The graph's steps hand their host data back before the lists go.
  delete graph_;
  graph_ = nullptr;
  delete lists_;
  lists_ = nullptr;
  delete callback_;
  callback_ = nullptr;
}

void gedWindow::newLists() {
  delete lists_;
  lists_ = new gedWinLists;
}

void gedWindow::SetCallback(GTC_HOST host, const GTC_CB *block) {
  if (callback_) *callback_ = gedCallback(host, block);
}

// ---- Customizing ----------------------------------------------------------------

void gedWindow::Customize(const char *description) {
  if (classWindow_) {
    if (!description) return;
    if (graph_ && graph_->Count() > 0 && (customized_ || !*description)) return;
    customized_ = 1;
  }
  BclBool graphOn = 1, treelines = 1, compress = 1;
  long indent = 7, line = 6, field = 0, branch = 8;
  // The graph's steps point at the old definitions: the graph is emptied
  // before they go.
  if (graph_ && lists_ && graph_->Count() > 0) graph_->RemoveAll();
  newLists();
  if (!lists_) return;
  if (description) {
    lists_->editor = editor_;
    lists_->pushbuttons = pushbuttons_;
    gedCustom parse(description, lists_->bitmaps, lists_->types, lists_->fields, lists_->defs, lists_->store,
                    lists_->drop, lists_->expand, lists_->editor, graphOn, lists_->pushbuttons, treelines, compress,
                    indent, line, field, branch, bitmapContext_);
    editor_ = lists_->editor;
    pushbuttons_ = lists_->pushbuttons;
  }
  lists_->graph = graphOn;
  lists_->treelines = treelines;
  lists_->compress = compress;
  if (graph_) {
    graph_->Bitmaps(&lists_->bitmaps);
    graph_->Customize(&lists_->defs, &lists_->fields, &lists_->expand, lists_->graph, lists_->treelines,
                      lists_->compress, static_cast<int>(indent), static_cast<int>(line), static_cast<int>(field),
                      static_cast<int>(branch));
    graph_->RecalcPositions();
  }
}

// ---- Making -----------------------------------------------------------------------

int gedWindow::Make(const char *title, PM_HWND parent, BclCoordX x, BclCoordY y, BclUnitX cx, BclUnitY cy,
                    const char *binFile) {
  if (long(cx) <= 0) cx = kDefaultW;
  if (long(cy) <= 0) cy = kDefaultH;
  if (!oscWindow::Make(title, parent, x, y, cx, cy)) return 0;
  // The frame has that size; the window's own is its client's.
  BclUnitX w;
  BclUnitY h;
  Rectangle(&w, &h);
  winW_ = graphW_ = w;
  winH_ = graphH_ = h;
  binFile_ = binFile;
  MakeButtons();
  MakeFont();
  layoutGraph();
  return 1;
}

void gedWindow::MakeButtons() {
  if (!editor_ || !pushbuttons_) {
    buttonLine_ = winH_ - 2;
    return;
  }
  buttonLine_ = winH_ - 2 * (kButtonH + 2);
  if (client_) {
    if (!cancel_.Client() && cancel_.Make(*this, "Cancel", kCancel, 2, 2, kButtonW, kButtonH)) cancel_.Show(1);
    if (!ok_.Client() && ok_.Make(*this, "OK", kOk, 2, 2 + kButtonH + 2, kButtonW, kButtonH)) ok_.Show(1);
    if (executing_) {
      ok_.Enable();
      cancel_.Enable();
    } else {
      ok_.Disable();
      cancel_.Disable();
    }
  }
  PaintButtons();
}

void gedWindow::PaintButtons() {
  if (!editor_ || !pushbuttons_) {
    buttonLine_ = winH_ - 2;
    return;
  }
  buttonLine_ = winH_ - 2 * (kButtonH + 2);
  if (cancel_.Client()) {
    cancel_.Locate(2, winH_ - (kButtonH + 2), kButtonW, kButtonH);
    pm_invalidateRect(cancel_.Client(), nullptr, 1);
    pm_updateWindow(cancel_.Client());
  }
  if (ok_.Client()) {
    ok_.Locate(2, winH_ - 2 * (kButtonH + 2), kButtonW, kButtonH);
    pm_invalidateRect(ok_.Client(), nullptr, 1);
    pm_updateWindow(ok_.Client());
  }
  if (toolbar_ < kButtonW + 4) toolbar_ = kButtonW + 4;
}

void gedWindow::MakeFont() {
  int32_t w = 0, h = 0;
  if (cellW_ <= 0 && gedFontCell(this, &font_, &w, &h)) {
    cellW_ = w;
    cellH_ = h;
  }
  if (lists_ && cellW_ > 0) lists_->fields.UnitSize(cellW_, cellH_);
  if (graph_ && lists_) graph_->setUnits(&lists_->defs, &lists_->fields);
}

void gedWindow::layoutGraph() {
  if (!graph_) return;
  const long t = toolbar_ < 0 ? paintedToolbar_ : toolbar_;
  graphW_ = winW_ - t;
  graphH_ = winH_ - topOffset_;
  graph_->WindowResized(t + 2, marginY_ + topOffset_, graphW_ - 2, graphH_ - marginY_);
  graph_->originX = marginX_ + t;
  graph_->originY = marginY_ + topOffset_;
  graph_->RecalcPositions();
}

// ---- Contents ------------------------------------------------------------------------

void gedWindow::CreateGraph() {
  if (graph_) graph_->Create();
}

void gedWindow::UnpackGraph(SDP_ADM *packet) {
  if (!graph_) return;
  graph_->Unpack(packet);
  layoutGraph();
  if (client_) pm_invalidateRect(client_, nullptr, 1);
}

int gedWindow::PackGraph(SDP_ADM *packet) { return graph_ ? graph_->Pack(packet) & 0xFF : 0xFF; }

// ---- Modes -----------------------------------------------------------------------------

void gedWindow::ExecutingOn() {
  executing_ = 1;
  if (ok_.Client()) ok_.Enable();
  if (cancel_.Client()) cancel_.Enable();
}

void gedWindow::ExecutingOff() {
  executing_ = 0;
  if (ok_.Client()) ok_.Disable();
  if (cancel_.Client()) cancel_.Disable();
}

void gedWindow::AsEditorOn() {
  editor_ = 1;
  if (graph_) {
    graph_->graphSwitch = 1;
    graph_->treeLines = 1;
    graph_->compressMarks = 1;
  }
  if (client_) pm_invalidateRect(client_, nullptr, 1);
}

void gedWindow::AsEditorOff() {
  editor_ = 0;
  if (client_) pm_invalidateRect(client_, nullptr, 1);
}

void gedWindow::PushbuttonsOn() {
  pushbuttons_ = 1;
  if (client_) pm_invalidateRect(client_, nullptr, 1);
}

void gedWindow::PushbuttonsOff() {
  pushbuttons_ = 0;
  if (client_) pm_invalidateRect(client_, nullptr, 1);
}

// ---- Painting ---------------------------------------------------------------------------

void gedWindow::SuspendPaint(BCLBOOL on, BCLBOOL flush) {
  suspended_ = on ? 1 : 0;
  if (suspended_ || !flush || (!collected_ && !allDue_) || !client_) return;
  if (allDue_) {
    pm_invalidateRect(client_, nullptr, 1);
  } else {
    for (int i = collected_ - 1; i >= 0; --i) {
      PM_RECT r = pmRect(client_, rects_[i].x1(), rects_[i].y1(), rects_[i].x2(), rects_[i].y2());
      pm_invalidateRect(client_, &r, 1);
    }
  }
  collected_ = 0;
  allDue_ = 0;
  pm_updateWindow(client_);
}

void gedWindow::Paint(oscPS &ps, bclRect &update) {
  if (suspended_) {
    // Past the table's end the whole window is due when painting resumes.
    if (collected_ < kRectangles)
      rects_[collected_++] = update;
    else
      allDue_ = 1;
    return;
  }
  if (collected_ || allDue_) {
    if (allDue_) {
      pm_invalidateRect(client_, nullptr, 1);
    } else {
      for (int i = collected_ - 1; i >= 0; --i) {
        PM_RECT r = pmRect(client_, rects_[i].x1(), rects_[i].y1(), rects_[i].x2(), rects_[i].y2());
        pm_invalidateRect(client_, &r, 1);
      }
    }
    collected_ = 0;
    allDue_ = 0;
    return;
  }
  PM_RECT r = pmRect(client_, update.x1(), update.y1(), update.x2(), update.y2());
  pm_gpiFillRect(ps.Handle(), &r, oscColor(ps, SystemColor(SYSCLR_WINDOW)).Index());
  font_.Select(ps);
  if (lists_ && cellW_ > 0) lists_->fields.UnitSize(cellW_, cellH_);
  PaintToolbar(ps, update);
  PaintGraph(ps, update);
  font_.Unselect(ps);
}

void gedWindow::PaintToolbar(oscPS &ps, const bclRect &update) {
  if (!editor_ || !lists_) return;
  if (toolbar_ >= 0 && update.x1() > toolbar_) return;
  PaintButtons();
  long t = 0;
  long sw = 0, sh = 0, dw = 0, dh = 0;
  lists_->store.Size(&sw, &sh);
  const long storeTop = buttonLine_ - sh - 4;
  lists_->store.Draw(client_, ps, 3, storeTop);
  t = 3 + sw + 4;
  lists_->drop.Size(&dw, &dh);
  const long dropTop = storeTop - dh - 4;
  lists_->drop.Draw(client_, ps, 3, dropTop);
  if (3 + dw + 4 > t) t = 3 + dw + 4;
  if (pushbuttons_ && t < kButtonW + 4) t = kButtonW + 4;
  // The palette above the drop bin, or in a second column when it does
  // not fit there.
  long pw = t - 2, ph = dropTop;
  long right = 0;
  // Its own height: one column of cells.
  long cells = 0;
  for (int rc = lists_->defs.start(); rc == 0; rc = lists_->defs.fwd()) ++cells;
  const long needW = pw, needH = cells * (lists_->defs.CellHeight() + 5) + 4;
  if (needH + 4 <= dropTop) {
    lists_->defs.Draw(client_, ps, 0, 0, &pw, &ph);
    right = pw;
    paletteColumn_ = 0;
  } else {
    pw = needW;
    ph = graphH_;
    lists_->defs.Draw(client_, ps, t, 0, &pw, &ph);
    right = t + pw;
    paletteColumn_ = 1;
  }
  if (right + 2 > t) t = right + 2;
  toolbar_ = t;
  PaintBorder(client_, ps);
}

void gedWindow::PaintBorder(PM_HWND window, oscPS &ps) {
  if (!editor_) return;
  gedLine(toolbar_, 0, toolbar_, winH_, 2, PenStyle(7), -1).Draw(window, ps, DrawMode(9));
}

void gedWindow::PaintGraph(oscPS &ps, const bclRect &update) {
  if (!graph_) return;
  const long t = editor_ ? toolbar_ : 0;
  graphW_ = winW_ - t;
  graphH_ = winH_ - topOffset_;
  graph_->WindowResized(t + 2, marginY_ + topOffset_, graphW_ - 2, graphH_ - marginY_);
  bclRect r(update.x1(), update.y1(), update.x2(), update.y2());
  graph_->Paint(client_, ps, marginX_ + t, marginY_ + topOffset_, r);
  paintedToolbar_ = t;
}

BCLBOOL gedWindow::EraseBackground(oscPS &, PM_RECT *) { return suspended_ ? 1 : 0; }

void gedWindow::Resize(PM_HWND, BclUnitX cx, BclUnitY cy) {
  graphW_ += long(cx) - winW_;
  graphH_ += long(cy) - winH_;
  winW_ = cx;
  winH_ = cy;
  if (graph_) {
    const long t = toolbar_ < 0 ? paintedToolbar_ : toolbar_;
    graph_->WindowResized(t + 2, marginY_ + topOffset_, graphW_ - 2, graphH_ - marginY_);
  }
  PaintButtons();
  if (client_) pm_invalidateRect(client_, nullptr, 1);
  if (toolbar_ != 0) {
    paintedToolbar_ = toolbar_;
    toolbar_ = -1;
  } else {
    paintedToolbar_ = 0;
  }
}

void gedWindow::AdjustHeight(BclUnitY limit) {
  if (!graph_) return;
  long w = 0, h = 0;
  graph_->Size(&w, &h);
  long height = graph_->originY + h + winH_ - graph_->areaHeight + marginY_;
  if (height > long(limit)) height = limit;
  Rectangle(winW_, height);
}

void gedWindow::AdjustWidth(BclUnitX limit) {
  if (!graph_) return;
  long w = 0, h = 0;
  graph_->Size(&w, &h);
  long width = graph_->originX + w + winW_ - graph_->areaWidth + marginX_;
  if (width > long(limit)) width = limit;
  Rectangle(width, winH_);
}

// ---- Commands and closing ------------------------------------------------------------

void gedWindow::Close(PM_HWND) {
  queue(hostCancel());
}

void gedWindow::Command(PM_HWND window, PM_MP mp1, PM_MP) {
  switch (mp1 & 0xFFFF) {
    case kOk: runEvent(0); break;
    case kCancel: pm_postMsg(window, WM_CLOSE, 0, 0); break;
    case kQuit: pm_postMsg(window, WM_QUIT, 0, 0); break;
    default: break;
  }
}

BCLBOOL gedWindow::FrameDeactivate(PM_HWND window) {
  return window && window == pm_queryWindow(outer(), QW_OWNER) ? 1 : 0;
}

// ---- Edit operations -------------------------------------------------------------------

void gedWindow::drawBin(gedBinList &list, bool open) {
  if (!client_ || !editor_) return;
  oscStandardPS ps(client_);
  if (open)
    list.DrawOpen(client_, ps);
  else
    list.DrawClosed(client_, ps);
  (&list == &lists_->store ? storeOpen_ : dropOpen_) = open ? 1 : 0;
}

void gedWindow::StepRemove() {
  if (!graph_ || !lists_) return;
  drawBin(lists_->drop, true);
  graph_->StepRemove();
  drawBin(lists_->drop, false);
}

void gedWindow::BranchRemove() {
  if (!graph_ || !lists_) return;
  drawBin(lists_->drop, true);
  graph_->BranchRemove();
  drawBin(lists_->drop, false);
}

void gedWindow::StepCopy() {
  if (!graph_ || !lists_) return;
  drawBin(lists_->store, true);
  if (SDP_ADM *p = lists_->store.StartPack()) {
    graph_->StepPack(p);
    lists_->store.EndPack(binFile_);
  }
  drawBin(lists_->store, false);
}

void gedWindow::BranchCopy() {
  if (!graph_ || !lists_) return;
  drawBin(lists_->store, true);
  if (SDP_ADM *p = lists_->store.StartPack()) {
    graph_->BranchPack(p);
    lists_->store.EndPack(binFile_);
  }
  drawBin(lists_->store, false);
}

void gedWindow::StepCut() {
  StepCopy();
  if (graph_) graph_->StepRemove();
}

void gedWindow::BranchCut() {
  BranchCopy();
  if (graph_) graph_->BranchRemove();
}

void gedWindow::Paste() {
  if (!graph_ || !lists_ || !graph_->currentStep) return;
  SDP_ADM *p = lists_->store.StartUnpack(binFile_);
  if (!p) return;
  drawBin(lists_->store, true);
  const long x = graph_->currentStep->x + 1, y = graph_->currentStep->y + 1;
  graph_->UnpackBufferMove(p);
  graph_->InsertList(x, y);
  lists_->store.EndUnpack();
  graph_->RemoveAllMove();
  drawBin(lists_->store, false);
}

// ---- Host procedures and notifications --------------------------------------------------

intptr_t gedWindow::hostCancel() const { return callback_ ? callback_->Cancel() : 0; }
intptr_t gedWindow::hostClick() const { return callback_ ? callback_->Click() : 0; }
intptr_t gedWindow::hostDclick() const { return callback_ ? callback_->Dclick() : 0; }
intptr_t gedWindow::hostHelp() const { return callback_ ? callback_->Help() : 0; }

void gedWindow::notify(short code, PM_MP mp2) {
  if (!client_) return;
  PM_HWND parent = pm_queryWindow(client_, QW_PARENT);
  if (!parent) return;
  const PM_MP mp1 = (pm_queryWindowId(client_) & 0xFFFF) | static_cast<PM_MP>(static_cast<uint16_t>(code)) << 16;
  pm_sendMsg(parent, WM_COMMAND, mp1, mp2);
}
