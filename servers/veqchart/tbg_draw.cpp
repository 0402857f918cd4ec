// TbgDrawGraph: a chart drawn by the charting kit into the frame of its
// window's size.
#include <vector>

#include "veq/bgl.h"
#include "veq/bind_mbox.h"
#include "veq/pm.h"
#include "veq/pm_ctl.h"
#include "veq/pm_gpi.h"
#include "veq/tbg.h"

namespace {

// Series and segment colours, as colour indexes.
const int32_t alColors[BGL_COLOURS] = {CLR_RED,      CLR_YELLOW, CLR_GREEN,    CLR_BLUE,    CLR_PINK,
                                       CLR_CYAN,     CLR_BROWN,  CLR_PALEGRAY, CLR_DARKGREEN, CLR_DARKBLUE};

void failure(const char *text) { com_msgbox(text, "TBG Error", MB_OK | MB_ICONHAND); }

std::vector<const char *> texts(const std::vector<std::string> &v) {
  std::vector<const char *> out;
  for (const std::string &s : v) out.push_back(s.c_str());
  return out;
}

}  // namespace

int32_t TbgScreenHeight(void) { return pm_querySysValue(SV_CYSCREEN); }

int TbgDrawGraph(PM_HPS ps, const TBG_CHART &c, int32_t w, int32_t h) {
  if (w <= 0 || h <= 0) {
    failure("TbgCalcChartFrame failure");
    return 0;
  }
  pm_gpiSetColor(ps, CLR_BLACK);
  BglSelectFont(ps, "Helv", c.fheight, c.fwidth, 0, 0);
  const bool pie = c.kind >= TBG_PIE && c.kind <= TBG_X3DPIE;
  const int32_t x = pie ? w / 4 : w / 10, y = pie ? h / 4 : h / 10;
  const int32_t cx = pie ? w / 2 : w / 5 + w / 2, cy = pie ? h / 2 : h / 5 + h / 2;
  // No label set: no labels at all.
  const std::vector<const char *> labels = texts(c.labels);
  const char *const *lp = labels.empty() ? nullptr : labels.data();
  if (pie) {
    if (c.points == 0) return 0;
    const int32_t depth = c.kind == TBG_3DPIE || c.kind == TBG_X3DPIE ? 6 : 0;
    const int32_t flags = c.kind == TBG_XPIE || c.kind == TBG_X3DPIE ? 16 : 0;
    if (BglPieChart(ps, x, y, cx, cy, c.points, lp, c.values.data(), alColors, depth, flags) != 1) {
      failure("TgnPieChart failure");
      return 0;
    }
    return 1;
  }
  if (c.kind == TBG_BAR || c.kind == TBG_3DBAR) {
    if (c.points == 0) return 1;
    if (BglBarChart(ps, x, y, cx, cy, c.points, 0, 0, c.header.c_str(), lp, c.values.data(), alColors,
                    c.kind == TBG_BAR ? 1 : 3) != 1) {
      failure("TgnBarChart failure");
      return 0;
    }
    return 1;
  }
  if (c.points == 0) return 0;
  // Without legend names, three single blanks, and at most three series.
  std::vector<std::string> legends = c.legends;
  int32_t series = c.kind == TBG_LINE ? 1 : c.series;
  if (legends.empty()) {
    legends.assign(3, " ");
    series = std::min(series, 3);
  }
  while (static_cast<int32_t>(legends.size()) < series) legends.emplace_back(" ");
  const std::vector<const char *> lg = texts(legends);
  const int rc = BglLineGraph(ps, x, y, cx, cy, series, c.points, 0, 0, c.header.c_str(), lp, 0, c.values.data(),
                              alColors, lg.data(), 2, 0, -1, -1, 1);
  if (rc != 1) failure("VeqLineGraph failure");
  return rc;
}
