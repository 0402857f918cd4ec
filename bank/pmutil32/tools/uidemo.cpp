// uidemo: one window with an entry field, a multi-line entry field, two
// push buttons, a static that runs a banner and a picture of UIBITMAP,
// worked by the libraries PMUTIL32, DELAYTMR and UIBITMAP loaded by module
// name as a VEQ-Basic program loads them:
//   SelectAll        selects the entry field's text (it has the focus)
//   MLELongMax       limits the multi-line field to 20 characters
//   SetColor         paints the banner's static dark blue on yellow
//   PUSHDefault      makes "Aceptar" the default button
//   RotarTexto       runs a banner for five seconds, then stops it
//   Activar          asks for message 4214 after two seconds; its arrival
//                    is printed ("4214 mp1=77 mp2=0")
//   bitmap 520 of UIBITMAP, drawn through veqbamp2
//
//   uidemo [--png FILE] [--sheet FILE]
//
// --png writes the window when message 4214 has come (the banner is then
// running); the program ends when the banner has stopped. --sheet writes a
// contact sheet of the 89 pictures of UIBITMAP, each with its id, and ends.
// Without --png the window stays until it is closed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "veq/bam.h"
#include "veq/osd.h"
#include "veq/pm.h"
#include "veq/pm_ctl.h"
#include "veq/pm_gpi.h"
#include "veq/usage.h"

namespace {

constexpr uint32_t kBannerTimer = 1;
constexpr int32_t kIds[] = {5,    10,   15,   20,   25,   98,   99,   100,  105,  110,  115,  120,  150,  155,  157,
                            160,  170,  175,  180,  185,  190,  200,  210,  215,  220,  222,  223,  224,  225,  230,
                            235,  245,  250,  300,  305,  310,  311,  312,  315,  325,  330,  350,  355,  360,  365,
                            370,  375,  400,  405,  410,  415,  420,  430,  435,  440,  450,  455,  460,  475,  478,
                            481,  500,  505,  510,  515,  520,  525,  526,  527,  550,  555,  560,  600,  605,  650,
                            655,  700,  710,  1551, 1552, 1553, 1554, 1555, 1556, 1571, 1572, 1573, 1574, 1575};

struct demo {
  PM_HAB hab = 0;
  PM_HWND frame = 0, client = 0, entry = 0, mle = 0, ok = 0, cancel = 0, banner = 0, picture = 0;
  OSD_HMODULE pmutil = nullptr, delaytmr = nullptr;
  int32_t (*rotar)(int32_t, const char *, int32_t, int32_t, int32_t, int32_t *) = nullptr;
  int32_t banner_handle = 0;
  const char *png = nullptr;
  bool arrived = false, stopped = false;
};
demo g;

template <class F>
F fn(OSD_HMODULE m, const char *name) {
  void *p = m ? osd_lib_getFunc(m, name) : nullptr;
  if (!p) std::fprintf(stderr, "uidemo: no %s\n", name);
  return reinterpret_cast<F>(p);
}

void maybe_end() {
  if (g.png && g.arrived && g.stopped) pm_postMsg(g.client, WM_QUIT, 0, 0);
}

PM_MR client_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  switch (msg) {
    case 4214:
      std::printf("4214 mp1=%lu mp2=%lu\n", static_cast<unsigned long>(mp1), static_cast<unsigned long>(mp2));
      std::fflush(stdout);
      g.arrived = true;
      if (g.png) {
        pm_updateWindow(g.frame);
        if (pm_headlessWritePng(g.frame, g.png))
          std::printf("png %s\n", g.png);
        else
          std::fprintf(stderr, "uidemo: cannot write %s\n", g.png);
      }
      maybe_end();
      return 0;
    case WM_TIMER:
      if (mp1 == kBannerTimer) {
        pm_stopTimer(g.hab, hwnd, kBannerTimer);
        if (g.rotar) g.rotar(0, nullptr, 0, 0, 0, &g.banner_handle);
        std::printf("banner stopped\n");
        std::fflush(stdout);
        g.stopped = true;
        maybe_end();
      }
      return 0;
    case WM_PAINT: {
      PM_HPS ps = pm_beginPaint(hwnd, nullptr);
      PM_RECT r{};
      pm_queryWindowRect(hwnd, &r);
      pm_gpiFillRect(ps, &r, CLR_PALEGRAY);
      pm_endPaint(hwnd, ps);
      return 0;
    }
    default:
      return pm_defWindowProc(hwnd, msg, mp1, mp2);
  }
}

PM_HWND child(const char *cls, const char *text, uint32_t style, int32_t x, int32_t y, int32_t cx, int32_t cy,
              uint32_t id) {
  return pm_createWindow(g.client, cls, text, style | WS_VISIBLE, x, y, cx, cy, g.client, PM_HWND_BOTTOM, id, nullptr,
                         nullptr);
}

// The contact sheet: ten pictures a row, each over its id.
int sheet(const char *path) {
  const int32_t cols = 10, cell_cx = 56, cell_cy = 56;
  const auto count = static_cast<int32_t>(sizeof kIds / sizeof kIds[0]);
  const int32_t rows = (count + cols - 1) / cols;
  PM_HWND w = pm_createWindow(PM_HWND_DESKTOP, "UIDEMO", "", WS_VISIBLE, 0, 0, cols * cell_cx, rows * cell_cy, 0,
                              PM_HWND_TOP, 1, nullptr, nullptr);
  PM_HPS ps = pm_getPS(w);
  PM_RECT all{0, 0, cols * cell_cx, rows * cell_cy};
  pm_gpiFillRect(ps, &all, CLR_WHITE);
  int missing = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t x = (i % cols) * cell_cx, top = (rows - i / cols) * cell_cy;
    const std::string name = "uibitmap." + std::to_string(kIds[i]);
    PM_HBM bmp = bam_getBitmapHandle(name.c_str(), w, nullptr);
    PM_SIZE sz{};
    int32_t bits = 0;
    if (bmp == 0 || !pm_gpiQueryBitmapSize(bmp, &sz, &bits)) {
      ++missing;
      continue;
    }
    PM_RECT t{x + 12, top - 4 - sz.cy, x + 12 + sz.cx, top - 4};
    pm_gpiDrawBitmap(ps, bmp, &t, ROP_SRCCOPY);
    const std::string id = std::to_string(kIds[i]);
    PM_RECT tr{x, top - cell_cy, x + cell_cx, top - 38};
    pm_gpiDrawText(ps, id.c_str(), static_cast<int32_t>(id.size()), &tr, CLR_BLACK, CLR_WHITE, DT_CENTER | DT_VCENTER);
    bam_freeBitmapHandle(name.c_str(), bmp, w, nullptr);
  }
  pm_releasePS(w, ps);
  const bool ok = pm_headlessWritePng(w, path) != 0;
  pm_destroyWindow(w);
  if (missing) std::fprintf(stderr, "uidemo: %d pictures missing\n", missing);
  if (ok) std::printf("sheet %s (%d pictures)\n", path, count - missing);
  return ok && missing == 0 ? 0 : 1;
}

}  // namespace

const char *const kUsage[] = {"usage: uidemo [--png FILE] [--sheet FILE]",
                              "  --png FILE    write the window when message 4214 has come; end after the banner",
                              "  --sheet FILE  write the 89 pictures of UIBITMAP with their ids and end", nullptr};

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "uidemo")) return 0;
  const char *sheet_path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc) {
      g.png = argv[++i];
    } else if (std::strcmp(argv[i], "--sheet") == 0 && i + 1 < argc) {
      sheet_path = argv[++i];
    } else {
      return veq_usageFail(kUsage, 2);
    }
  }
  // The libraries' resource files lie beside them in the build's stage.
  setenv("VEQ_LIBPATH", UIDEMO_LIBDIR, 0);
  g.hab = pm_initialize();
  if (!g.hab || !pm_createMsgQueue(g.hab, 0)) {
    std::fprintf(stderr, "uidemo: the window system cannot start\n");
    return 1;
  }
  pm_registerClass(g.hab, "UIDEMO", client_proc, 0, 0);
  if (sheet_path) return sheet(sheet_path);

  uint32_t flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_BORDER | FCF_TASKLIST;
  g.frame = pm_createStdWindow(PM_HWND_DESKTOP, 0, &flags, "UIDEMO", "uidemo", 0, 1, &g.client);
  pm_setWindowPos(g.frame, 0, 60, 60, 420, 250, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ACTIVATE);
  g.entry = child(WC_ENTRYFIELD, "Seleccionado", ES_MARGIN | WS_TABSTOP, 10, 180, 200, 24, 10);
  g.mle = child(WC_MLE, "Texto de varias\nlineas", MLS_BORDER | WS_TABSTOP, 10, 70, 200, 100, 11);
  g.ok = child(WC_BUTTON, "Aceptar", BS_PUSHBUTTON | WS_TABSTOP, 10, 20, 90, 30, DID_OK);
  g.cancel = child(WC_BUTTON, "Cancelar", BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP, 120, 20, 90, 30, DID_CANCEL);
  g.banner = child(WC_STATIC, "", SS_TEXT | DT_CENTER | DT_VCENTER, 230, 180, 170, 24, 12);
  g.picture = child(WC_STATIC, "", SS_BITMAP, 290, 100, 32, 32, 13);
  PM_HBM bmp = bam_getBitmapHandle("uibitmap.520", g.client, nullptr);
  if (bmp == 0) std::fprintf(stderr, "uidemo: bitmap 520 of UIBITMAP not found\n");
  pm_sendMsg(g.picture, SM_SETHANDLE, bmp, 0);

  g.pmutil = osd_lib_load("PMUTIL32");
  g.delaytmr = osd_lib_load("DELAYTMR");
  if (!g.pmutil || !g.delaytmr) {
    std::fprintf(stderr, "uidemo: PMUTIL32 or DELAYTMR cannot be loaded\n");
    return 1;
  }
  auto select_all = fn<int32_t (*)()>(g.pmutil, "SelectAll");
  auto mle_max = fn<int32_t (*)(int32_t, int16_t)>(g.pmutil, "MLELongMax");
  auto set_color = fn<int32_t (*)(int32_t, int32_t, int32_t, int32_t, int32_t)>(g.pmutil, "SetColor");
  auto push_default = fn<int32_t (*)(int32_t)>(g.pmutil, "PUSHDefault");
  g.rotar = fn<int32_t (*)(int32_t, const char *, int32_t, int32_t, int32_t, int32_t *)>(g.pmutil, "RotarTexto");
  auto activar = fn<int32_t (*)(int32_t, int32_t, int32_t)>(g.delaytmr, "Activar");
  if (!select_all || !mle_max || !set_color || !push_default || !g.rotar || !activar) return 1;

  pm_setFocus(g.entry);
  std::printf("SelectAll %d\n", select_all());
  std::printf("MLELongMax %d\n", mle_max(static_cast<int32_t>(g.mle), 20));
  std::printf("SetColor %d %d\n", set_color(static_cast<int32_t>(g.banner), PP_BACKGROUNDCOLOR, 255, 255, 0),
              set_color(static_cast<int32_t>(g.banner), PP_FOREGROUNDCOLOR, 0, 0, 160));
  std::printf("PUSHDefault %d\n", push_default(static_cast<int32_t>(g.ok)));
  std::printf("RotarTexto %d\n", g.rotar(static_cast<int32_t>(g.banner), "VEQ Banca en linea ", 120, 14, 1,
                                         &g.banner_handle));
  std::printf("Activar %d\n", activar(static_cast<int32_t>(g.client), 77, 2));
  std::fflush(stdout);
  pm_startTimer(g.hab, g.client, kBannerTimer, 5000);

  PM_QMSG m{};
  while (pm_getMsg(g.hab, &m, 0, 0, 0)) pm_dispatchMsg(g.hab, &m);
  if (!g.stopped && g.rotar) g.rotar(0, nullptr, 0, 0, 0, &g.banner_handle);
  pm_destroyWindow(g.frame);
  osd_lib_free(g.pmutil);
  osd_lib_free(g.delaytmr);
  pm_destroyMsgQueue(g.hab);
  return 0;
}
