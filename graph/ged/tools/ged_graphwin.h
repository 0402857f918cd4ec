// A window of its own for a graph, used by geddemo and the tests until the
// graph window proper exists: it owns a parsed description's lists, the
// font and the host callbacks, paints the graph area and passes input on
// to the graph (keys, the scroll bar, button 1, mouse moves).
//
// Made from a window class it leaves the step data to the host's callback
// block; wrapping an existing window it holds the data in the packet.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "ged_default.h"
#include "veq/ged.h"
#include "veq/osc.h"

// The graph of such a window: notifications are recorded (and printed
// when asked) instead of going to a parent window.
class gedShownGraph : public gedGraph {
 public:
  using gedGraph::gedGraph;
  void Notify(short code) override {
    notes.push_back(code);
    if (print) {
      std::printf("notify %d\n", code);
      std::fflush(stdout);
    }
  }
  std::vector<int> notes;
  bool print = false;
};

class gedGraphWin : public oscWindow {
 public:
  // Keypad plus and minus by their scan codes.
  static constexpr uint8_t kScanPlus = 0x4E, kScanMinus = 0x4A;

  gedGraphWin(const oscWindowClass *cls, const std::string &description = gedDefaultDescription(),
              GTC_HOST host = 0, const GTC_CB *block = nullptr)
      : oscWindow(cls), callback_(host, block) {
    init(description);
  }
  gedGraphWin(PM_HWND existing, const std::string &description = gedDefaultDescription(), GTC_HOST host = 0,
              const GTC_CB *block = nullptr)
      : oscWindow(existing), callback_(host, block) {
    init(description);
  }
  ~gedGraphWin() override { delete graph; }

  // Lays the graph out in the client area (origin and area as the window
  // sets them) and adjusts the scroll bar.
  void Layout(long cx, long cy) {
    cx_ = cx;
    cy_ = cy;
    graph->originX = originX;
    graph->originY = originY;
    graph->WindowResized(0, 0, cx, cy);
    graph->RecalcPositions();
  }

  void Paint(oscPS &ps, bclRect &rect) override {
    PM_RECT all{0, 0, static_cast<int32_t>(cx_ + 100), static_cast<int32_t>(ps.Height())};
    pm_gpiFillRect(ps.Handle(), &all, CLR_BACKGROUND);
    font_.Select(ps);
    bclRect r(rect.x1(), rect.y1(), rect.x2(), rect.y2());
    if (r.x1() == r.x2() || r.y1() == r.y2()) r.Rect(0, 0, cx_, cy_);
    graph->Paint(Client(), ps, originX, originY, r);
    font_.Unselect(ps);
  }

  void Resize(PM_HWND, BclUnitX cx, BclUnitY cy) override {
    if (graph && cx > 0 && cy > 0) Layout(cx, cy);
  }

  BCLBOOL Executing() const override { return 1; }

  void KeyState(BCLBOOL *alt, BCLBOOL *ctrl, BCLBOOL *shift) override {
    oscWindow::KeyState(alt, ctrl, shift);
    if (forceCtrl) *ctrl = 1;
  }

  // The keys the graph takes; 1 when the key was one of them.
  int GraphKey(uint16_t vk, uint8_t scan, BCLBOOL ctrl, BCLBOOL shift) {
    switch (vk) {
      case VK_UP: graph->MakePrevCurrent(); return 1;
      case VK_DOWN: graph->MakeNextCurrent(); return 1;
      case VK_HOME: graph->MakeFirstCurrent(); return 1;
      case VK_END: graph->MakeLastCurrent(); return 1;
      case VK_PAGEDOWN: graph->ScrollPageDown(); return 1;
      case VK_PAGEUP: graph->ScrollPageUp(); return 1;
      case VK_TAB:
      case VK_BACKTAB:
        if (!ctrl) return 0;
        if (shift || vk == VK_BACKTAB)
          graph->MakePrevFieldCurrent();
        else
          graph->MakeNextFieldCurrent();
        return 1;
      default: break;
    }
    if (scan == kScanPlus) {
      graph->Expand();
      return 1;
    }
    if (scan == kScanMinus) {
      graph->Collapse();
      return 1;
    }
    return 0;
  }

  void KeyDown(PM_HWND, uint16_t vk, int, uint8_t scan, BCLBOOL, BCLBOOL ctrl, BCLBOOL shift) override {
    GraphKey(vk, scan, ctrl, shift);
    pm_updateWindow(Client());
  }

  void VerticalScroll(PM_HWND, uint16_t command, short position) override {
    switch (command) {
      case SB_LINEDOWN: graph->ScrollDown(); break;
      case SB_LINEUP: graph->ScrollUp(); break;
      case SB_PAGEDOWN: graph->ScrollPageDown(); break;
      case SB_PAGEUP: graph->ScrollPageUp(); break;
      case SB_SLIDERPOSITION: graph->ScrollThumb(position); break;
      default: break;
    }
    pm_updateWindow(Client());
  }

  BCLBOOL LeftButtonDown(PM_HWND, BCLBOOL alt, BCLBOOL ctrl, BCLBOOL shift, BclCoordX x, BclCoordY y) override {
    graph->LeftClick(alt, ctrl, shift, x, y);
    pm_updateWindow(Client());
    return 1;
  }

  BCLBOOL MouseMove(PM_HWND, BCLBOOL, PM_MP, BclCoordX x, BclCoordY y) override {
    graph->MouseMove(x, y);
    return 0;
  }

  void Close(PM_HWND) override { oscEngine::Event(3); }

  gedBMList bitmaps;
  gedStepTList types;
  gedStepFList fields{1};
  gedStepDList defs;
  gedBinList store, drop, expand;
  BclBool editor = 0, graphOn = 1, pushbuttons = 0, treelines = 1, compress = 1;
  long indent = 6, line = 6, field = 0, branch = 8;
  gedShownGraph *graph = nullptr;
  long originX = 40, originY = 8;
  bool forceCtrl = false;

 private:
  void init(const std::string &description) {
    {
      gedCustom parse(description.c_str(), bitmaps, types, fields, defs, store, drop, expand, editor, graphOn,
                      pushbuttons, treelines, compress, indent, line, field, branch);
    }
    graph = new gedShownGraph(&callback_, &defs, &fields, &expand, this, &font_);
    graph->Bitmaps(&bitmaps);
    graph->Customize(&defs, &fields, &expand, graphOn, treelines, compress, static_cast<int>(indent),
                     static_cast<int>(line), static_cast<int>(field), static_cast<int>(branch));
  }
  gedCallback callback_;
  oscFont font_{"System", 8, 16, 0, 0};
  long cx_ = 0, cy_ = 0;
};
