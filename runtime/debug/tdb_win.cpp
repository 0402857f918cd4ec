// Tool windows of the debuggers and the input box (veq/tdb.h).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "tdb_int.h"
#include "veq/hoi_dd.h"
#include "veq/tdb.h"
#include "veq/vth.h"
#include "veq/vth_key.h"

namespace {

// The window line of a document line.
int32_t windowLine(const TDB_WIN *w, int32_t line) { return line < w->fixed ? line : line + w->fixed - w->top; }

// The list window's redisplay: window lines back to document lines for the
// caller's routine (header lines stay, body lines follow `top`).
int redisplay(VTH_LS *, int32_t first, int32_t last, int32_t col, int32_t lastCol, intptr_t u1, intptr_t,
              intptr_t) {
  auto *w = reinterpret_cast<TDB_WIN *>(u1);
  if (w == nullptr || w->redraw == nullptr) return 0;
  for (int32_t r = first; r <= last; ++r) {
    const int32_t doc = r < w->fixed ? r : r - w->fixed + w->top;
    w->redraw(doc, doc, col, lastCol - col + 1, w, 0, 0);
  }
  return 0;
}

// Key table of the input box: function keys 1 to 6, 8, 9, 24; every key
// of the other types ends the edit.
const std::vector<uint8_t> &inputKeys() {
  static const std::vector<uint8_t> t = tdb::keyTable({{3, {1, 2, 3, 4, 5, 6, 8, 9, 24}}, {8, {}}, {13, {}}});
  return t;
}
constexpr int32_t kInputMax = 99;

}  // namespace

namespace tdb {

std::vector<uint8_t> keyTable(std::initializer_list<std::pair<int, std::initializer_list<int>>> types) {
  std::vector<uint8_t> t;
  for (const auto &[type, values] : types) {
    const size_t length = 4 + values.size();
    t.push_back(0xC4);
    t.push_back(static_cast<uint8_t>(type));
    t.push_back(static_cast<uint8_t>(length >> 8));
    t.push_back(static_cast<uint8_t>(length & 0xFF));
    for (int v : values) t.push_back(static_cast<uint8_t>(v));
    if ((length & 1) != 0) t.push_back(0);
  }
  return t;
}

}  // namespace tdb

extern "C" {

int32_t tdb_screenRows(void) {
  HOI_ROOT *root = hoi_cddr();
  if (root != nullptr && root->psHeight > 0) return root->psHeight;
  VTH_GLOB *g = vth_glob();
  if (g != nullptr && g->primary != nullptr && g->primary->visLines > 0) return g->primary->visLines;
  return 25;
}

int32_t tdb_screenCols(void) {
  HOI_ROOT *root = hoi_cddr();
  if (root != nullptr && root->psWidth > 0) return root->psWidth;
  VTH_GLOB *g = vth_glob();
  if (g != nullptr && g->primary != nullptr && g->primary->visCols > 0) return g->primary->visCols;
  return 80;
}

TDB_WIN *tdb_wopen(const char *title, uint32_t attr, int32_t row, int32_t col, int32_t height, int32_t width,
                   int32_t fixed, TDB_REDRAW redraw, void *user, int32_t lines) {
  auto *w = new (std::nothrow) TDB_WIN{};
  if (w == nullptr) return nullptr;
  w->lines = lines;
  w->fixed = std::max(fixed, 0);
  w->redraw = redraw;
  w->user = user;
  w->rows = static_cast<uint16_t>(std::clamp(lines, 0, 0xFFFF));
  w->top = w->fixed;
  w->window = vth_opls(title != nullptr ? title : "", std::max(lines, 1), std::max(width, 256), 0, 0,
                       VTH_KIND_DEBUG, redisplay, reinterpret_cast<intptr_t>(w), 0, 0);
  if (w->window == nullptr) {
    delete w;
    return nullptr;
  }
  if (attr != 0) vth_puat(w->window, 0, attr);
  vth_opwi(w->window, 0, 0, 0, row, col, height, width);
  if (w->fixed > 0) vth_bowi(w->window, w->fixed, 0, 0, 0);
  if (redraw != nullptr) redraw(0, std::max(lines - 1, 0), 0, std::max(width, 256), w, 0, 0);
  return w;
}

void tdb_wclose(TDB_WIN *win) {
  if (win == nullptr) return;
  if (win->window != nullptr) {
    vth_clwi(win->window);
    vth_clls(win->window);
  }
  delete win;
}

void *tdb_wdispl(TDB_WIN *win, int32_t line, int32_t col, const char *text, uint16_t length) {
  if (win == nullptr || text == nullptr || line < 0) return nullptr;
  const int32_t wl = windowLine(win, line);
  if (wl >= 0 && wl < win->rows && (line < win->fixed || wl >= win->fixed))
    vth_geds(win->window, 0, wl, col, text, length != 0 ? length : static_cast<int32_t>(std::strlen(text)));
  if (line < win->rows && line >= win->fixed + win->used) win->used = line - win->fixed + 1;
  return nullptr;
}

int tdb_wblcl(TDB_WIN *win, int32_t line0, int32_t col0, int32_t line1, int32_t col1) {
  if (win == nullptr) return 0;
  if (line0 >= win->fixed) {
    const int32_t off = win->fixed - win->top;
    line0 += off;
    line1 += off;
  }
  return vth_blcl(win->window, line0, col0, line1, col1);
}

int tdb_wvis(TDB_WIN *win, int32_t line, int32_t col) {
  if (win == nullptr) return 0;
  const int32_t wl = windowLine(win, line);
  vth_viwi(win->window, wl, col, wl, col, -1, -1, -1);
  return 0;
}

int tdb_wshow(TDB_WIN *win, int32_t line, int32_t) {
  if (win == nullptr || win->used <= 0) return 0;
  if (line < win->fixed) {
    tdb_wshow(win, win->fixed, 0);
    tdb_wvis(win, win->fixed, 0);
    return 0;
  }
  const int32_t body = win->rows - win->fixed;
  const int32_t lastBody = win->rows - 1;
  if (body <= 0) return 0;
  const int32_t top = win->top, used = win->used;
  // Scrolling moves the visible cells of the first 100 columns.
  const int32_t lastCol = std::min<int32_t>(99, win->window->firstCol + std::max(win->window->visCols, 1) - 1);
  auto draw = [&](int32_t first, int32_t last, int32_t width) {
    if (win->redraw != nullptr) win->redraw(first, last, 0, width, win, 0, 0);
  };
  if (line >= top && line <= top + used - 1) return 0;
  if (line < top) {
    const int32_t d = top - line;
    if (d >= body) {
      vth_blcl(win->window, win->fixed, 0, lastBody, 99);
      win->top = line;
      draw(line, line + used, 100);
    } else {
      vth_blsc(win->window, 1, d, win->fixed, 0, lastBody, lastCol);
      win->top = line;
      draw(line, line + d, 100);
    }
    return 0;
  }
  const int32_t g = line - (top + used - 1);
  if (g >= body) {
    vth_blcl(win->window, win->fixed, 0, lastBody, 99);
    win->top = line - used + 1;
    draw(win->top, win->top + used, 99);
  } else if (used < body) {
    draw(top + used - g, top + used, 99);
  } else {
    vth_blsc(win->window, 0, g, win->fixed, 0, lastBody, lastCol);
    win->top = top + g;
    draw(top + used, top + used + g, 99);
  }
  return 0;
}

int tdb_wkack(TDB_WIN *win, int32_t line, int32_t col, uint16_t flags, int32_t tableLength, const uint8_t *table,
              uint8_t *keyType, uint8_t *keyValue) {
  if (win == nullptr) return 0;
  vth_buinh();
  tdb_wshow(win, line, col);
  tdb_wvis(win, line, col);
  tdb_waitBegin();
  vth_tkack(win->window, windowLine(win, line), col, flags != 0 ? TDB_KEYMASK : 0, tableLength, table, keyType, keyValue, nullptr);
  tdb_waitEnd();
  vth_buenb();
  return 0;
}

VTH_FIELD *tdb_wkadr(TDB_WIN *win, VTH_FIELD *field, int32_t flags, int32_t tableLength, const uint8_t *table,
                     TLV_ADM *keyContext) {
  if (win == nullptr || field == nullptr) return field;
  tdb_wshow(win, field->row, field->col);
  tdb_wvis(win, field->row, field->col);
  const int32_t docLine = field->row;
  field->row = windowLine(win, docLine);
  tdb_waitBegin();
  vth_tkadr(win->window, field, flags, tableLength, table, keyContext);
  tdb_waitEnd();
  field->row = docLine;
  return field;
}

int tdb_input(const char *title, const char *prompt, char *text) {
  if (prompt == nullptr) prompt = "";
  struct Box {
    const char *prompt;
  } box{prompt};
  VTH_REDISP draw = [](VTH_LS *ls, int32_t, int32_t, int32_t, int32_t, intptr_t u1, intptr_t, intptr_t) {
    vth_geds(ls, 1, 1, 1, reinterpret_cast<Box *>(u1)->prompt, 0);
    return 0;
  };
  VTH_LS *ls = vth_opls(title != nullptr ? title : "VEQ tool box", 3, 48, 0, 0, VTH_KIND_DEBUG, draw,
                        reinterpret_cast<intptr_t>(&box), 0, 0);
  if (ls == nullptr) return 28;
  vth_opwi(ls, 0, 0, 0, std::max(tdb_screenRows() - 3 - 5, 0), 0, 5, 50);
  vth_geds(ls, 1, 1, 1, prompt, 0);
  const int32_t fieldCol = static_cast<int32_t>(std::strlen(prompt)) + 1;
  const std::string dots(kInputMax, '\xB7');
  std::string initial = text != nullptr ? std::string(text, strnlen(text, kInputMax)) : std::string();
  char buf[110] = {};
  auto reset = [&] {
    vth_blcl(ls, 0, fieldCol, 0, fieldCol + kInputMax);
    vth_geds(ls, 1, 0, fieldCol, dots.c_str(), kInputMax);
    std::memset(buf, 0, sizeof buf);
    std::memcpy(buf, initial.data(), initial.size());
    if (!initial.empty()) vth_geds(ls, 1, 0, fieldCol, buf, static_cast<int32_t>(initial.size()));
  };
  reset();
  VTH_FIELD f{};
  f.row = 0;
  f.col = fieldCol;
  f.maxLength = kInputMax;
  f.displayWidth = kInputMax;
  f.bufSize = sizeof buf;
  f.text = buf;
  f.flags = 398;
  f.fill = 0xB7;
  f.length = static_cast<uint16_t>(initial.size());
  int rc = -1;
  while (rc < 0) {
    tdb_waitBegin();
    const int read = vth_tkadr(ls, &f, TDB_KEYMASK, static_cast<int32_t>(inputKeys().size()), inputKeys().data(), nullptr);
    tdb_waitEnd();
    if (read == 0) {
      rc = 3;
      break;
    }
    const int type = f.keyType, value = f.keyValue & 0x7F;
    if (type == 8 && (value == 3 || value == 5 || value == 17 || value == 26)) {
      rc = 0;
    } else if (type == 8 && (value == 7 || value == 9)) {
      reset();
      f.length = static_cast<uint16_t>(initial.size());
      f.cursorOffset = 0;
      f.displayOffset = 0;
    } else if (type == 3 && value == 6) {
      f.cursorOffset = 0;
      f.displayOffset = 0;
    } else {
      rc = 3;
    }
  }
  vth_clwi(ls);
  vth_clls(ls);
  if (rc == 0 && text != nullptr) {
    const size_t n = strnlen(buf, kInputMax);
    std::memcpy(text, buf, n);
    text[n] = '\0';
  }
  return rc;
}

}  // extern "C"
