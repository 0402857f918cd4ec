// Chart server veqchart: bar, pie and line charts in windows, each window
// on a thread of its own, drawn by the charting kit (veq/bgl.h).
//
// A request: p1 the order ("CREATE", "UPDATE", "CLOSE_WINDOW", "PRINT",
// "PRINT_TO_FILE", matched on their first six characters in upper case),
// optionally followed by ":RETURN"; p2 the window name; p3 a buffer with
// the chart's configuration and data:
//   "header" title (also the window's title and class), "type" the chart
//   kind word, "owner" and "control_handle" window handles (decimal),
//   "wx", "wy" (from the top of the screen), "wwidth", "wheight" pixels,
//   "fwidth", "fheight" the font;
//   "indexstart" (default 1), "indexend", "identities" = legend set, label
//   set, value series (comma-separated names), then items "<set>[<n>]".
// CREATE and UPDATE answer after the chart's first paint (":RETURN", or a
// chart drawn into a control) or once its window is closed, at most after
// 5 seconds, with the drawing's result; errors answer 100 with "tbgError"
// and "tbgErrorText" in "stat".
//
// Windows belong to their process: an owner or control of another process
// counts as none (the chart is a free window) and is logged on standard
// error. A window's thread is ended (quit, joined) before its chart goes.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "veq/kernel/clock.h"
#include "veq/pm_types.h"
#include "veq/usk.h"

// Chart kinds.
enum : int {
  TBG_BAR = 1, TBG_3DBAR, TBG_PIE, TBG_3DPIE, TBG_XPIE, TBG_X3DPIE, TBG_LINE, TBG_LINES, TBG_STACKED,
};

// Error codes of TbgError; requests that fail answer 100.
enum : int {
  TBG_E_BUFFER = 101, TBG_E_NAME = 102, TBG_E_ORDER = 103, TBG_E_IDENT = 104, TBG_E_INDEXEND = 105,
  TBG_E_VALUES = 108, TBG_E_MAX = 109, TBG_E_SUM = 110, TBG_E_MIN = 111, TBG_E_STACKED = 112, TBG_E_SPAN = 113,
  TBG_E_ZERO = 114, TBG_FAILED = 100,
};

// The largest index range of a chart: a point per index.
inline constexpr int32_t TBG_MAXPOINTS = 32767;

struct TBG_CHART {
  std::string name;         // upper case
  std::string header = " ";
  int kind = TBG_BAR;
  int32_t series = 0;       // value series
  int32_t points = 0;       // indexes from indexstart to indexend
  int32_t fheight = 12, fwidth = 8;
  std::vector<std::string> legends, labels;
  std::vector<int32_t> values;  // series after series, `points` each; missing ones 0
  int32_t istart = 1, iend = 0;
  int64_t hi = 0, lo = 0, sum = 0;
  int32_t x = -1, y = -1, cx = -1, cy = -1;  // -1: the default
  PM_HWND owner = 0, control = 0;

  // The chart's window, set by its thread.
  std::atomic<PM_HWND> frame{0}, client{0};
  std::atomic<PM_HAB> hab{0};
  std::atomic<bool> ended{false};  // the window's thread has left its loop
  std::atomic<bool> quit{false};   // the window is to end
  std::atomic<int> paints{0};      // paints done
  veq::kernel::thread thread;
};

extern "C" {

// Appends "tbgError" = code and, for a code of the table, "tbgErrorText" to
// "stat".
void TbgError(int code);
// The text of an error code; null for another code.
const char *TbgErrorText(int code);

}  // extern "C"

// Reads the chart's configuration and data from a request buffer (a TLV
// image): 0, or the error code (TbgError has been called).
int TbgReadData(const char *image, TBG_CHART &chart);
// Draws the chart into a PS of w x h pixels: the drawing's result (1 for a
// chart drawn; 0 for nothing drawn or a failing kit call).
int TbgDrawGraph(PM_HPS ps, const TBG_CHART &chart, int32_t w, int32_t h);
// The screen's height (window positions count "wy" from the top).
int32_t TbgScreenHeight(void);

// One request: order, window name, buffer (null when p3 is missing or is
// no buffer); the request's code.
int tbg_request(const char *order, const char *name, const char *image);
// The chart of that window name (any case) while its window is open.
std::shared_ptr<TBG_CHART> tbg_find(const std::string &name);
// Ends every chart window and forgets the charts.
void tbg_closeAll(void);
// The code of the last TbgError of this process (0 before any).
int tbg_lastError(void);

extern "C" {

void tbg_init(int argc, char **argv);
void tbg_close(UPS_CLNT *client);
int16_t tbg_func(int argc, char **argv, int pargc, char **pargv);

}  // extern "C"
