// Message boxes: the stack of messages, the line split, drawing, writing
// and removing, guidance and clearing the line (veq/mlh.h).
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "mlh_box.h"
#include "veq/mlh.h"
#include "veq/bind_tbid.h"
#include "veq/tlv.h"
#include "veq/vth.h"
#include "veq/vth_tbar.h"

namespace mlh {

std::vector<std::unique_ptr<MLH_BOX>> &boxes() {
  static std::vector<std::unique_ptr<MLH_BOX>> list;
  return list;
}

namespace {

constexpr const char kNoWindow[] = "VEQ cannot create window, ENTER will retry, EXIT will EXIT application";

bool g_drawing = false;  // stops a nested redisplay from the box's callback
int g_writes = 0;
std::string g_lastWritten;
std::string g_guid;
int g_clears = 0;

// Writes text as item "guidance" of the tool bar's buffer named name.
void toolBarItem(const char *name, const char *text) {
  if (name == nullptr) return;
  TLV_ADM *buf = tlv_gbid(name, 0, 0);
  if (buf == nullptr) return;
  tlv_witem(buf, TLV_TEXT, "guidance", static_cast<int32_t>(std::strlen(text) + 1), text);
}

// The box's list window asks for rows event..value to be drawn again.
int boxCallback(VTH_LS *, int32_t event, int32_t value, int32_t, int32_t, intptr_t box, intptr_t, intptr_t) {
  if (event < 32 && value > 0) {
    for (const auto &b : boxes()) {
      if (reinterpret_cast<intptr_t>(b.get()) == box) mlh_displ(b.get());
    }
  }
  return 0;
}

}  // namespace

void format(MLH_BOX &box) {
  box.lines.clear();
  const std::string &t = box.text;
  if (t.empty()) {
    box.lineCount = 1;
    return;
  }
  size_t p = 0;
  while (p < t.size() && box.lines.size() < static_cast<size_t>(MLH_MAXLINES)) {
    const size_t rest = t.size() - p;
    const size_t look = std::min<size_t>(rest, MLH_LINEWIDTH);
    const size_t nl = t.find('\n', p);
    if (nl != std::string::npos && nl - p <= look) {
      box.lines.push_back(t.substr(p, nl - p));
      p = nl + 1;
      continue;
    }
    if (rest <= MLH_LINEWIDTH) {
      box.lines.push_back(t.substr(p));
      p = t.size();
      break;
    }
    // The line reaches its width: break at its last blank, or after the
    // width when it has none.
    const size_t blank = t.rfind(' ', p + MLH_LINEWIDTH);
    if (blank != std::string::npos && blank >= p) {
      box.lines.push_back(t.substr(p, blank - p));
      p = blank + 1;
    } else {
      box.lines.push_back(t.substr(p, MLH_LINEWIDTH));
      p += MLH_LINEWIDTH;
    }
  }
  if (p < t.size()) box.lines.emplace_back("...");
  box.lineCount = static_cast<int16_t>(box.lines.size());
}

MLH_BOX *newest() { return boxes().empty() ? nullptr : boxes().front().get(); }

}  // namespace mlh

using mlh::boxes;

extern "C" {

MLH_BOX *mlh_box(MLH_BOX *box, const char *title, uint32_t attr, const char *text, uint32_t icon, int32_t col,
                 int32_t row, int32_t width, int32_t height) {
  std::string copy;
  try {
    copy = text != nullptr ? text : "";
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
  bool known = false;
  for (const auto &b : boxes()) known = known || b.get() == box;
  if (box == nullptr || !known) {
    auto made = std::unique_ptr<MLH_BOX>(new (std::nothrow) MLH_BOX{});
    if (made == nullptr) return nullptr;
    box = made.get();
    try {
      boxes().insert(boxes().begin(), std::move(made));
    } catch (const std::bad_alloc &) {
      return nullptr;
    }
  }
  box->attr = attr;
  box->icon = icon;
  box->text = std::move(copy);
  mlh::format(*box);
  if (width < 0 || height < 0) {
    col = row = width = height = -1;
  }
  if (col < 0) col = 26;
  if (row < 0) row = 8;
  if (width <= 0) width = 43;
  if (height <= 0) height = box->lineCount + 8;
  if (box->ls == nullptr) {
    box->col = static_cast<int16_t>(std::min<int32_t>(col, 0x7FFF));
    box->row = static_cast<int16_t>(std::min<int32_t>(row, 0x7FFF));
    box->width = static_cast<int16_t>(std::min<int32_t>(width, 0x7FFF));
    box->height = static_cast<int16_t>(std::min<int32_t>(height, 0x7FFF));
    box->ls = vth_opls(title != nullptr ? title : "", box->height, box->width, 1, 0, 4, mlh::boxCallback,
                       reinterpret_cast<intptr_t>(box), 0, 0);
  }
  vth_peek();
  return box;
}

MLH_BOX *mlh_displ(MLH_BOX *box) {
  if (box == nullptr || box->ls == nullptr || mlh::g_drawing) return box;
  mlh::g_drawing = true;
  vth_puat(box->ls, 0, box->attr);
  if (box->window != nullptr) {
    vth_blcl(box->ls, -1, -1, -1, -1);
  } else {
    box->window = vth_opwi(box->ls, 0, 0, 0, box->row, box->col, box->height, box->width);
  }
  vth_sptr(box->ls, box->icon, 1, 2);
  vth_puat(box->ls, 0, box->attr);
  for (size_t i = 0; i < box->lines.size(); ++i) {
    const std::string &line = box->lines[i];
    vth_geds(box->ls, 0, static_cast<int32_t>(i) + 1, 6, line.c_str(), static_cast<int32_t>(line.size()));
  }
  mlh::g_drawing = false;
  return box;
}

int mlh_redsp(void) {
  mlh_displ(mlh::newest());
  return 0;
}

int mlh_write(uint32_t attr, const char *text, uint32_t icon) {
  ++mlh::g_writes;
  try {
    mlh::g_lastWritten = text != nullptr ? text : "";
  } catch (const std::bad_alloc &) {
    mlh::g_lastWritten.clear();
  }
  MLH_BOX *box = mlh_box(mlh::newest(), nullptr, attr, text, icon, -1, -1, -1, -1);
  if (box == nullptr) return -1;
  if (box->ls == nullptr) {
    mlh_guid(mlh::kNoWindow);
    vth_wait(0);
  }
  if (vth_tbar_ismessage() != 0) {
    mlh::toolBarItem(vth_tbar_getmessagename(), box->text.c_str());
  } else {
    mlh_displ(box);
  }
  return 1;
}

int mlh_erase(void) {
  ++mlh::g_clears;
  MLH_BOX *box = mlh::newest();
  if (box == nullptr) return 1;
  if (box->ackCount != 0) return 0;
  std::unique_ptr<MLH_BOX> gone = std::move(boxes().front());
  boxes().erase(boxes().begin());
  if (gone->ls != nullptr) {
    vth_clls(gone->ls);
    vth_peek();
  }
  gone.reset();
  if (vth_tbar_ismessage() != 0) mlh::toolBarItem(vth_tbar_getmessagename(), "");
  return 0;
}

int mlh_umera(void) { return mlh_erase(); }

int mlh_guid(const char *text) {
  const bool any = text != nullptr && text[0] != '\0';
  try {
    mlh::g_guid = any ? text : "";
  } catch (const std::bad_alloc &) {
    mlh::g_guid.clear();
  }
  if (vth_tbar_isguidance() != 0) {
    const char *name = vth_tbar_getguidancename();
    mlh::toolBarItem(name, "");
    if (any) mlh::toolBarItem(name, text);
    return 0;
  }
  vth_guid("", 0);
  return any ? vth_guid(text, 0) : 0;
}

int mlh_clline(void) {
  ++mlh::g_clears;
  VTH_LS *ls = vth_prls();
  if (ls == nullptr) return 0;
  vth_puat(ls, 0, 1);
  vth_blcl(ls, -1, -1, -1, -1);
  return 1;
}

const char *mlh_text(void) {
  const MLH_BOX *box = mlh::newest();
  return box != nullptr ? box->text.c_str() : "";
}
const char *mlh_guidText(void) { return mlh::g_guid.c_str(); }
const char *mlh_lastWritten(void) { return mlh::g_lastWritten.c_str(); }
int mlh_count(void) { return static_cast<int>(boxes().size()); }
MLH_BOX *mlh_boxAt(int n) {
  return n >= 0 && static_cast<size_t>(n) < boxes().size() ? boxes()[static_cast<size_t>(n)].get() : nullptr;
}
int mlh_lineCount(const MLH_BOX *box) { return box != nullptr ? box->lineCount : 0; }
const char *mlh_line(const MLH_BOX *box, int n) {
  if (box == nullptr || n < 0 || static_cast<size_t>(n) >= box->lines.size()) return nullptr;
  return box->lines[static_cast<size_t>(n)].c_str();
}
const char *mlh_boxText(const MLH_BOX *box) { return box != nullptr ? box->text.c_str() : nullptr; }
VTH_LS *mlh_boxWindow(const MLH_BOX *box) { return box != nullptr ? box->ls : nullptr; }
SKH_BAR *mlh_boxBar(const MLH_BOX *box) { return box != nullptr ? box->bar : nullptr; }
void mlh_boxPlace(const MLH_BOX *box, int32_t *col, int32_t *row, int32_t *width, int32_t *height) {
  if (box == nullptr) return;
  if (col != nullptr) *col = box->col;
  if (row != nullptr) *row = box->row;
  if (width != nullptr) *width = box->width;
  if (height != nullptr) *height = box->height;
}
int mlh_writeCount(void) { return mlh::g_writes; }
int mlh_clearCount(void) { return mlh::g_clears; }

}  // extern "C"
