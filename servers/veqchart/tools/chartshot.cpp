// chartshot: draws a chart of the chart server into a PNG and a PDF file.
//
//   chartshot [-size WIDTHxHEIGHT] [-png FILE] [-pdf FILE] REQUEST
//
// REQUEST holds the items of a chart request's buffer as name=value lines
// (empty lines and lines starting with '#' are skipped). The items are read
// by the server's own TbgReadData and the chart is drawn as the server
// draws it into a window's client area of that size (default 640x480):
// white, then the chart. Exit status: 0 drawn; 1 the request has an error
// (its code and text on standard error); 2 usage, an unreadable request or
// a file that cannot be written.
#include <cairo-pdf.h>
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "veq/bind.h"
#include "veq/bind_mbox.h"
#include "veq/bind_tlv.h"
#include "veq/pm.h"
#include "veq/pm_gpi.h"
#include "veq/tbg.h"
#include "veq/tlv_levl.h"
#include "veq/usage.h"

namespace {

const char *const kUsage[] = {
    "usage: chartshot [-size WIDTHxHEIGHT] [-png FILE] [-pdf FILE] REQUEST",
    "    draws the chart request REQUEST (a file of name=value lines, as in",
    "    servers/veqchart/sample/) the way veqchart draws it, as PNG and PDF",
    nullptr,
};

int usage() { return veq_usageFail(kUsage, 2); }

// Draws the chart on a surface of w x h: white, then the chart.
int draw(cairo_surface_t *s, const TBG_CHART &chart, int w, int h) {
  PM_HPS ps = pm_gpiCreatePS(s, 0, 0, w, h);
  if (!ps) return 0;
  const PM_RECT all{0, 0, w, h};
  pm_gpiFillRect(ps, &all, CLR_WHITE);
  const int rc = TbgDrawGraph(ps, chart, w, h);
  pm_gpiDestroyPS(ps);
  return rc;
}

}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "chartshot")) return 0;
  int w = 640, h = 480;
  std::string png, pdf, request;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if ((a == "-size" || a == "-png" || a == "-pdf") && i + 1 < argc) {
      const char *v = argv[++i];
      if (a == "-png") png = v;
      else if (a == "-pdf") pdf = v;
      else if (std::sscanf(v, "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0 || w > 10000 || h > 10000) return usage();
    } else if (request.empty() && a[0] != '-') {
      request = a;
    } else {
      return usage();
    }
  }
  if (request.empty()) return usage();
  std::ifstream in(request);
  if (!in) {
    std::fprintf(stderr, "chartshot: cannot read %s\n", request.c_str());
    return 2;
  }
  setenv("VEQ_DISPLAY", "headless", 1);
  comOpenDll();
  pm_initialize();
  com_boxtext(1);

  // The request buffer: a TLV image of the named texts.
  TLV_ADM *img = tlv_open(nullptr, 0, 0, nullptr, 0, nullptr);
  TLV_ADM *lvl = img ? tlvloa(img->ctx, img, 0xB456, nullptr, nullptr) : nullptr;
  if (!lvl) return 2;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string::npos || eq == 0) continue;
    if (!tlv_witem(lvl, TLV_TEXT, line.substr(0, eq).c_str(), 0, line.c_str() + eq + 1)) {
      std::fprintf(stderr, "chartshot: the request does not fit one buffer\n");
      return 2;
    }
  }
  tlv_lcl(lvl);
  TBG_CHART chart;
  if (int code = TbgReadData(reinterpret_cast<const char *>(img->start), chart)) {
    const char *text = TbgErrorText(code);
    std::fprintf(stderr, "chartshot: tbgError %d %s\n", code, text ? text : "");
    return 1;
  }
  tlv_close(img);

  int rc = 0;
  if (!png.empty()) {
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    draw(s, chart, w, h);
    if (cairo_surface_write_to_png(s, png.c_str()) != CAIRO_STATUS_SUCCESS) {
      std::fprintf(stderr, "chartshot: cannot write %s\n", png.c_str());
      rc = 2;
    }
    cairo_surface_destroy(s);
  }
  if (!pdf.empty()) {
    cairo_surface_t *s = cairo_pdf_surface_create(pdf.c_str(), w, h);
    draw(s, chart, w, h);
    cairo_surface_finish(s);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
      std::fprintf(stderr, "chartshot: cannot write %s\n", pdf.c_str());
      rc = 2;
    }
    cairo_surface_destroy(s);
  }
  return rc;
}
