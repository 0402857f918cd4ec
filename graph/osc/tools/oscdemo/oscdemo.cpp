// oscdemo: one window of the class library showing pooled BMP and PCX
// pictures, a picture from a library's resource file, raised and pressed
// rectangles, text in the "System" font, a list box and a scroll bar. On
// the x11 back end a picture can be dragged with the mouse (it moves with
// oscBitmapMove while the button is down).
//
//   oscdemo [--data DIR] [--png FILE]
//
// --data names the folder of picture.bmp, picture.pcx and libdemo.res
// (default: samples/osc); it becomes VEQ_EXTPATH of the program's context.
// --png draws the window on the headless back end, writes it as PNG and
// ends. Closing the window ends the program.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "veq/bam.h"
#include "veq/bind.h"
#include "veq/bind_env.h"
#include "veq/osc.h"
#include "veq/usage.h"

namespace {

constexpr long kClientCx = 420, kClientCy = 300;

struct Picture {
  const char *name;
  const char *label;
  long x, y;
  std::unique_ptr<oscBitmap> bitmap;
};

class DemoWindow : public oscWindow {
 public:
  explicit DemoWindow(const oscWindowClass *cls) : oscWindow(cls) {}

  void load() {
    for (Picture &p : pictures_) p.bitmap.reset(new oscBitmap(p.name, comGetDllHandle()));
  }
  bool pictures() const {
    for (const Picture &p : pictures_)
      if (!p.bitmap || p.bitmap->Error()) return false;
    return true;
  }
  // The list box and the scroll bar, in the window manager's coordinates.
  void controls() {
    list_.Make(*this, "", 10, 10, 10, 180, 168);
    list_.Show(1);
    for (const char *t : {"Current account", "Savings account", "Deposit", "Loan", "Card limit",
                          "Standing order", "Foreign currency"})
      list_.appendItem(t);
    list_.selectItem(1);
    bar_.Make(*this, "", 11, 196, 10, 16, 168);
    bar_.Range(100, 0);
    bar_.ThumbPos(30);
  }

  void Paint(oscPS &ps, bclRect &) override {
    // Colours are RGB values here, so that darkened edges keep their shade.
    pm_gpiCreateLogColorTable(ps.Handle(), 0, LCOLF_RGB, 0, 0, nullptr);
    const long white = oscColor(ps, SystemColor(SYSCLR_WINDOW)).Index();
    const long paleGrey = 0xCCCCCC, darkGrey = 0x808080, darkBlue = 0x000080;
    oscColor(white).Background(ps);
    oscFont font("System", 8, 16, 0, 0);
    font.Select(ps);
    for (Picture &p : pictures_) {
      p.bitmap->Draw(Client(), ps, p.x, p.y, ROP_SRCCOPY);
      oscString(p.label).Draw(Client(), ps, p.x, p.y + p.bitmap->Height() + 4, white, CLR_BLACK);
    }
    oscLine(10, 112, kClientCx - 10, 112, 1, LINETYPE_SOLID, darkGrey).Draw(Client(), ps, FM_OVERPAINT);
    // A pale grey panel with a raised and a pressed rectangle.
    oscRect panel(230, 122, kClientCx - 10, kClientCy - 10);
    panel.InitRect(Client(), &ps);
    PM_RECT r{static_cast<int32_t>(panel.Rect().x1()), static_cast<int32_t>(ps.Height() - panel.Rect().y2()),
              static_cast<int32_t>(panel.Rect().x2()), static_cast<int32_t>(ps.Height() - panel.Rect().y1())};
    oscBrush(oscColor(paleGrey)).Fill(ps, &r);
    oscColor before = oscColor(paleGrey).Background(ps);
    oscRect(245, 140, 395, 172).DrawOutset(Client(), ps, FM_OVERPAINT);
    oscRect(245, 190, 395, 222).DrawInset(Client(), ps, FM_OVERPAINT);
    before.Background(ps);
    oscString("Raised").Draw(Client(), ps, 296, 148, white, CLR_BLACK);
    oscString("Pressed").Draw(Client(), ps, 292, 198, white, CLR_BLACK);
    oscString("System 8 x 16").Draw(Client(), ps, 262, 245, paleGrey, darkBlue);
    oscString("drag a picture").Draw(Client(), ps, 258, 265, paleGrey, darkGrey);
    font.Unselect(ps);
  }

  BCLBOOL Executing() const override { return 1; }

  BCLBOOL LeftButtonDown(PM_HWND, BCLBOOL, BCLBOOL, BCLBOOL, BclCoordX x, BclCoordY y) override {
    for (Picture &p : pictures_) {
      long cx = p.bitmap->Width(), cy = p.bitmap->Height();
      if (x < p.x || x >= p.x + cx || y <= p.y || y > p.y + cy) continue;
      dragged_ = &p;
      drag_.reset(new oscBitmapMove(Client(), p.x, p.y, cx, cy, x - p.x, y - p.y));
      pm_setCapture(Client());
      return 1;
    }
    return 0;
  }

  BCLBOOL MouseMove(PM_HWND, BCLBOOL button1Down, PM_MP, BclCoordX x, BclCoordY y) override {
    if (!drag_ || !button1Down) return 0;
    drag_->Move(Client(), x, y);
    return 1;
  }

  BCLBOOL LeftButtonUp(PM_HWND, BCLBOOL, BCLBOOL, BCLBOOL, BclCoordX x, BclCoordY y) override {
    if (!drag_) return 0;
    drag_->Restore(Client());
    long nx = x, ny = y;
    drag_->ConvertPos(&nx, &ny);
    drag_.reset();
    pm_setCapture(0);
    dragged_->x = nx;
    dragged_->y = ny;
    pm_invalidateRect(Client(), nullptr, 1);
    return 1;
  }

  void Close(PM_HWND) override { oscEngine::Event(0); }

 private:
  Picture pictures_[3] = {{"picture.bmp", "picture.bmp", 10, 10, nullptr},
                          {"picture.pcx", "picture.pcx", 116, 10, nullptr},
                          {"demo.LOGO", "demo.LOGO", 230, 18, nullptr}};
  Picture *dragged_ = nullptr;
  std::unique_ptr<oscBitmapMove> drag_;
  oscListboxSingle list_;
  oscVerScroll bar_;
};

const char *const kUsage[] = {
    "usage: oscdemo [--data DIR] [--png FILE]",
    "    shows a window of the class library (pictures, rectangles, text, a list box,",
    "    a scroll bar); --data names the folder of its pictures (default samples/osc),",
    "    --png draws it headless into FILE and ends. Closing the window ends it; on the",
    "    headless back end without --png, SIGTERM or Ctrl+C.",
    nullptr,
};

[[noreturn]] void usage() { std::exit(veq_usageFail(kUsage, 2)); }

}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "oscdemo")) return 0;
  std::string data = "samples/osc";
  const char *png = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--data") && i + 1 < argc)
      data = argv[++i];
    else if (!std::strcmp(argv[i], "--png") && i + 1 < argc)
      png = argv[++i];
    else
      usage();
  }
  if (png) setenv("VEQ_DISPLAY", "headless", 1);
  PM_HAB hab = pm_initialize();
  if (!hab || !pm_createMsgQueue(hab, 0) || !comOpenDll()) {
    std::fprintf(stderr, "oscdemo: no window manager\n");
    return 1;
  }
  com_penv("VEQ_EXTPATH", data.c_str());
  int rc = 0;
  {
    // The engine takes its anchor block from a window of this thread.
    pm_registerClass(hab, "OscDemoAnchor", pm_defWindowProc, 0, 0);
    PM_HWND any = pm_createWindow(PM_HWND_OBJECT, "OscDemoAnchor", "", 0, 0, 0, 0, 0, 0, PM_HWND_TOP, 0,
                                  nullptr, nullptr);
    oscEngine::Anchor(any);
    pm_destroyWindow(any);
    oscWindowClass cls;
    cls.Name("OscDemoWindow");
    cls.Register();
    DemoWindow w(&cls);
    w.load();
    if (!w.pictures()) {
      std::fprintf(stderr, "oscdemo: the pictures of %s cannot be read\n", data.c_str());
      return 1;
    }
    w.Make("oscdemo", 0, 40, 40, kClientCx, kClientCy);
    w.Rectangle(kClientCx, kClientCy);
    w.controls();
    w.Show(1);
    if (png) {
      pm_updateWindow(w.Frame());
      if (!pm_headlessWritePng(w.Frame(), png)) {
        std::fprintf(stderr, "oscdemo: cannot write %s\n", png);
        rc = 1;
      }
    } else {
      if (std::strcmp(pm_backendName(), "headless") == 0) veq_waitNotice("oscdemo");
      oscEngine::Dispatcher();
    }
  }
  bam_cleanUp();
  pm_destroyMsgQueue(hab);
  pm_terminate(hab);
  return rc;
}
