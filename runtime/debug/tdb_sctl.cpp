// The symbol and field viewer (veq/tdb.h): the named text items of a buffer
// as a sorted list of name, size and value, scrolled and edited in a tool
// window or printed into a file; the nine buffers viewed last are kept as
// quick-key items of "veqdeb".
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tdb_int.h"
#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/hoi_cust.h"
#include "veq/hoi_dd.h"
#include "veq/tdb.h"
#include "veq/tlv_bid.h"
#include "veq/vth.h"
#include "veq/vth_key.h"
#include "veq/vth_evme.h"
#include "veq/vth_pool.h"

extern char **environ;

namespace {

constexpr int kRightLimit = 254;
constexpr uint32_t kSctlNormal = 1;

const std::vector<uint8_t> &viewKeys() {
  static const std::vector<uint8_t> t =
      tdb::keyTable({{3, {0, 1, 2, 3, 8, 9, 24, 10, 26, 32, 38, 39, 40, 41, 50, 52}},
                     {8, {1, 2, 3, 4, 10, 11, 12, 13, 5, 9, 15, 17, 26}}});
  return t;
}
const std::vector<uint8_t> &editKeys() {
  static const std::vector<uint8_t> t =
      tdb::keyTable({{3, {0, 1, 2, 3, 4, 5, 6, 8, 9, 24, 10, 26, 32, 38, 39, 40, 41, 50, 52}},
                     {8, {3, 5, 7, 9, 15, 17, 26}}});
  return t;
}

// The nine remembered buffer names, newest first.
std::array<std::string, 9> &remembered() {
  static std::array<std::string, 9> r;
  return r;
}

bool printable(unsigned char c) { return (c >= 32 && c <= 126) || c >= 160; }

struct Row {
  std::string name;
  int32_t eff = 0, max = 0;
  std::string sizeText;
};

struct View {
  TLV_ADM *buffer = nullptr;
  std::vector<Row> rows;
  size_t n = 2, s = 6, v = 2;
  int32_t width = 0;
};

std::string valueOf(TLV_ADM *h, const std::string &name, bool *found) {
  TLV_ITEMREF *r = tlv_hsitem(h, TLV_BYTES, name.c_str(), 0);
  *found = r != nullptr;
  if (r == nullptr) return {};
  const uint16_t length = tlv_length(r->item);
  const uint8_t *v = r->value;
  const uint8_t *itemEnd = reinterpret_cast<const uint8_t *>(r->item) + length;
  size_t n = 0;
  while (v + n < itemEnd && v[n] != 0) ++n;
  return std::string(reinterpret_cast<const char *>(v), n);
}

void sizeRow(TLV_ADM *h, Row &row) {
  bool found = false;
  const std::string value = valueOf(h, row.name, &found);
  row.eff = static_cast<int32_t>(value.size());
  row.max = found ? tlv_admItemMaxSize(h) : 0;
  char t[24];
  std::snprintf(t, sizeof t, " %ld", static_cast<long>(row.eff));
  row.sizeText = t;
}

bool collect(View &view) {
  std::vector<Row> rows;
  size_t v = 0;
  for (TLV_ITEMREF *r = tlv_sstart(view.buffer); r != nullptr; r = tlv_snext(view.buffer)) {
    const int dataType = tlv_typeData(r->item);
    if ((dataType != 6 && dataType != 7) || tlv_typeFid(r->item) == 0) continue;
    const char *name = tlv_dataFid(r->item);
    if (name == nullptr || name[0] == '\0') continue;
    bool ok = true;
    for (const char *p = name; *p != '\0'; ++p) ok = ok && printable(static_cast<unsigned char>(*p));
    if (!ok) continue;
    Row row;
    row.name = name;
    rows.push_back(row);
  }
  for (Row &row : rows) {
    sizeRow(view.buffer, row);
    view.n = std::max(view.n, row.name.size());
    view.s = std::max(view.s, row.sizeText.size());
    v = std::max(v, static_cast<size_t>(row.eff));
  }
  if (!rows.empty()) {
    view.n = 0;
    view.s = 0;
    for (const Row &row : rows) {
      view.n = std::max(view.n, row.name.size());
      view.s = std::max(view.s, row.sizeText.size());
    }
    view.v = v;
  }
  std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.name < b.name; });
  view.rows = std::move(rows);
  return true;
}

// The value as the window shows it: control characters as '@', at most
// 252 - n characters.
std::string shownValue(const std::string &value, size_t n) {
  const size_t room = n < 252 ? 252 - n : 0;
  std::string out = value.substr(0, room);
  for (char &c : out)
    if (!printable(static_cast<unsigned char>(c))) c = '@';
  return out;
}

int redraw(int32_t first, int32_t last, int32_t, int32_t, TDB_WIN *w, intptr_t, intptr_t) {
  auto *view = static_cast<View *>(w->user);
  for (int32_t i = std::max(first, 0); i <= last && i < static_cast<int32_t>(view->rows.size()); ++i) {
    const Row &row = view->rows[static_cast<size_t>(i)];
    tdb_wdispl(w, i, 1, row.name.c_str(), 0);
    tdb_wdispl(w, i, static_cast<int32_t>(view->n) + 1, row.sizeText.c_str(), 0);
    tdb_wdispl(w, i, static_cast<int32_t>(view->n + view->s) + 2, "=", 0);
    bool found = false;
    const std::string value = shownValue(valueOf(view->buffer, row.name, &found), view->n);
    // Names reaching the value column's limit: the value from the window's
    // edge instead of past it.
    const int32_t col = std::min<int32_t>(static_cast<int32_t>(view->n + view->s) + 4, kRightLimit - 1);
    if (!value.empty()) tdb_wdispl(w, i, col, value.c_str(), static_cast<uint16_t>(value.size()));
  }
  return 0;
}

void rememberName(const std::string &name) {
  if (name.empty() || name.rfind("@", 0) == 0 || name.rfind("##", 0) == 0 || name == "dial" || name == "sect" ||
      name == "step" || name == "curr")
    return;
  auto &r = remembered();
  auto at = std::find(r.begin(), r.end(), name);
  if (at == r.end()) at = r.end() - 1;
  std::move_backward(r.begin(), at, at + 1);
  r[0] = name;
  TLV_ADM *deb = tdb_veqdeb();
  if (deb == nullptr) return;
  for (int i = 0; i < 9; ++i) {
    char item[8];
    std::snprintf(item, sizeof item, "_b%d", i + 1);
    if (r[static_cast<size_t>(i)].empty()) {
      tlv_ditem(deb, TLV_BYTES, item);
      continue;
    }
    const std::string value = "~" + std::to_string(i + 1) + " " + r[static_cast<size_t>(i)];
    tlv_witem(deb, TLV_TEXT, item, static_cast<int32_t>(value.size() + 1), value.c_str());
  }
}

// The process environment as a buffer sized to it: one text item per entry
// with '='. Null when an entry cannot be stored.
TLV_ADM *environmentBuffer() {
  size_t total = 1024;
  for (char **e = environ; e != nullptr && *e != nullptr; ++e) total += std::strlen(*e) + 16;
  TLV_ADM *h = tlv_open(nullptr, static_cast<int32_t>(std::min<size_t>(total, 0x7FFFFFF0)), 0, nullptr, 0, nullptr);
  if (h == nullptr) return nullptr;
  for (char **e = environ; e != nullptr && *e != nullptr; ++e) {
    const char *eq = std::strchr(*e, '=');
    if (eq == nullptr) continue;
    const std::string name(*e, static_cast<size_t>(eq - *e));
    if (name.empty()) continue;
    if (tlv_witem(h, TLV_TEXT, name.c_str(), static_cast<int32_t>(std::strlen(eq + 1) + 1), eq + 1) == nullptr) {
      tlv_close(h);
      return nullptr;
    }
  }
  return h;
}

// A text edited in a field of the window at (line, col): 0 accepted, -1
// cancelled; reset restores the old text.
int editField(TDB_WIN *w, int32_t line, int32_t col, int32_t maxLength, std::string &text, TLV_ADM *keyContext,
              bool nameBox) {
  std::vector<char> buf(static_cast<size_t>(maxLength) + 11, '\0');
  const std::string old = text;
  auto reset = [&] {
    std::fill(buf.begin(), buf.end(), '\0');
    std::memcpy(buf.data(), old.data(), std::min(old.size(), buf.size() - 1));
    tdb_wblcl(w, line, col, line, col + maxLength);
    const std::string dots(static_cast<size_t>(nameBox ? 30 : 255), '\xB7');
    tdb_wdispl(w, line, col, dots.c_str(), 0);
    if (!old.empty()) tdb_wdispl(w, line, col, old.c_str(), 0);
  };
  reset();
  VTH_FIELD f{};
  f.row = line;
  f.col = col;
  f.maxLength = static_cast<uint16_t>(maxLength);
  f.displayWidth = static_cast<uint16_t>(maxLength);
  f.bufSize = static_cast<uint16_t>(buf.size());
  f.text = buf.data();
  f.flags = 398;
  f.fill = 0xB7;
  f.length = static_cast<uint16_t>(std::strlen(buf.data()));
  for (;;) {
    tdb_wkadr(w, &f, TDB_KEYMASK, static_cast<int32_t>(editKeys().size()), editKeys().data(), keyContext);
    const int t = f.keyType, v = f.keyValue & 0x7F;
    if (t == 8 && (v == 3 || v == 5 || v == 17 || v == 26)) {
      text.assign(buf.data(), strnlen(buf.data(), buf.size()));
      tdb_wblcl(w, line, col + static_cast<int32_t>(text.size()), line, kRightLimit);
      return 0;
    }
    if (t == 8 && (v == 7 || v == 9)) {
      reset();
      f.length = static_cast<uint16_t>(old.size());
      f.cursorOffset = 0;
      f.displayOffset = 0;
      continue;
    }
    if (t == 3 && v == 6) {
      f.cursorOffset = 0;
      continue;
    }
    if (t == 3 && (v == 50 || v == 52)) {
      int32_t a = 0, b = 0;
      vth_fifo(0, &a);
      vth_fifo(0, &b);
      continue;
    }
    if ((t == 8 && v == 15) || (t == 3 && v == 24) || t != 3) {
      tdb_wblcl(w, line, col + static_cast<int32_t>(strnlen(buf.data(), buf.size())), line, kRightLimit);
      if (nameBox) text.clear();
      return -1;
    }
  }
}

int editValue(TDB_WIN *w, View &view, int32_t line, TLV_ADM *keyContext) {
  const Row &row = view.rows[static_cast<size_t>(line)];
  const int32_t a = static_cast<int32_t>(view.n + view.s) + 4;
  bool found = false;
  std::string value = valueOf(view.buffer, row.name, &found);
  // No room left for editing (a name reaching the limit, or a value too
  // long for the field): the alarm, nothing else.
  if (!found || kRightLimit - a - 20 <= 0 || static_cast<int32_t>(value.size()) >= kRightLimit - a - 20) {
    vth_bekb(1);
    return 0;
  }
  if (editField(w, line, a, kRightLimit - a, value, keyContext, false) != 0) return -1;
  if (tlv_witem(view.buffer, TLV_TEXT, row.name.c_str(), static_cast<int32_t>(value.size() + 1), value.c_str()) !=
      nullptr)
    sizeRow(view.buffer, view.rows[static_cast<size_t>(line)]);
  return static_cast<int>(value.size());
}

// Asks for a buffer name; empty on cancel.
std::string nameBox(TLV_ADM *keyContext) {
  const std::string prompt = hoi_custom("cu00");
  struct Box {
    std::string prompt;
  } box{prompt};
  TDB_WIN *w = tdb_wopen(
      nullptr, kSctlNormal, tdb_screenRows() - 4 - 3, 1, 4, 65, 0,
      [](int32_t first, int32_t, int32_t, int32_t, TDB_WIN *win, intptr_t, intptr_t) {
        if (first == 0) tdb_wdispl(win, 0, 1, static_cast<Box *>(win->user)->prompt.c_str(), 0);
        return 0;
      },
      &box, 2);
  if (w == nullptr) return {};
  std::string text;
  editField(w, 0, static_cast<int32_t>(prompt.size()) + 1, 30, text, keyContext, true);
  tdb_wclose(w);
  return text;
}

}  // namespace

extern "C" {

int tdb_sctlv(TLV_ADM *buffer, const char *name, const char *title, TLV_ADM *keyContext, int *keyType,
              int *keyValue, FILE *file) {
  const bool showing = keyType != nullptr && keyValue != nullptr;
  if (buffer != nullptr && tlv_admObjType(buffer) == 1) return 0;
  if (!showing && file == nullptr) return 0;
  tdb_tinh();
  struct Resume {
    ~Resume() { tdb_tenb(); }
  } resume;
  HOI_ROOT *root = hoi_cddr();
  if (showing && root != nullptr && root->curr != nullptr) com_mzttlv(root->curr);
  std::string bufName = name != nullptr ? name : "";
  if (buffer == nullptr && bufName.empty()) {
    if (!showing) return 0;
    bufName = nameBox(keyContext);
    if (bufName.empty()) return 0;
  }
  TLV_ADM *env = nullptr;
  if (buffer == nullptr) {
    if (bufName == "$") buffer = env = environmentBuffer();
    else buffer = com_gbid(bufName.c_str(), 0, nullptr);
    if (buffer == nullptr) return 0;
  } else if (bufName.empty()) {
    if (const char *n = tlv_admBufName(buffer)) bufName = n;
  }
  struct Env {
    TLV_ADM *&h;
    ~Env() {
      if (h != nullptr) tlv_close(h);
    }
  } envGuard{env};
  rememberName(bufName);
  View view;
  view.buffer = buffer;
  collect(view);
  const std::string shownTitle = title != nullptr ? title : bufName;
  char titleText[512];
  const long number = tlv_admBufNum(buffer);
  if (number != 0)
    std::snprintf(titleText, sizeof titleText, "%s [%ld] %d", shownTitle.c_str(), number,
                  static_cast<int>(view.rows.size()));
  else
    std::snprintf(titleText, sizeof titleText, "%s %d", shownTitle.c_str(), static_cast<int>(view.rows.size()));
  view.width = static_cast<int32_t>(
      std::min<size_t>(std::max(view.n + view.s + view.v + 5, std::strlen(titleText) + 2), kRightLimit));
  if (!showing) {
    for (const Row &row : view.rows) {
      std::string line(view.n + view.s + 2, ' ');
      line.replace(0, row.name.size(), row.name);
      line.replace(view.n, row.sizeText.size(), row.sizeText);
      line[view.n + view.s] = '=';
      bool found = false;
      const std::string value = valueOf(buffer, row.name, &found);
      if (found) std::fprintf(file, "  %s%s\n", line.c_str(), value.c_str());
      else std::fprintf(file, "  %s \"Not found in buffer\"\n", line.c_str());
    }
    return 0;
  }
  const int32_t count = static_cast<int32_t>(view.rows.size());
  const int32_t height = std::min(count + 2, tdb_screenRows() - 3);
  TDB_WIN *w = tdb_wopen(titleText, kSctlNormal, -1, -1, height, view.width + 2, 0, redraw, &view, count);
  if (w == nullptr) return 28;
  int result = 0;
  int32_t line = 0, col = 0;
  int lastType = 0, lastValue = 0;
  for (bool stay = true; stay;) {
    uint8_t kt = 0, kv = 0;
    tdb_wkack(w, line, col, 1, static_cast<int32_t>(viewKeys().size()), viewKeys().data(), &kt, &kv);
    const int t = kt, v = kv & 0x7F;
    lastType = t;
    lastValue = v;
    const int32_t last = std::max(count - 1, 0);
    bool edit = false;
    if (t == 8) {
      switch (v) {
        case 1: line = std::max(line - 1, 0); break;
        case 2: line = std::min(line + 1, last); break;
        case 3: col = std::min(col + 10, view.width); break;
        case 4: col = std::max(col - 10, 0); break;
        case 10: line = std::min(line + (height - 3), last); break;
        case 11: line = std::max(line - (height - 3), 0); break;
        case 12: line = 0; break;
        case 13: line = last; break;
        case 15:
          result = 3;
          stay = false;
          break;
        default: stay = false; break;
      }
    } else if (t == 3) {
      switch (v) {
        case 0:
          if (vth_gsig() != 0 && (root == nullptr || root->background == 0)) {
            vth_keybuf(nullptr, 3, 0);
            vth_ssig(0);
          } else {
            stay = false;
          }
          break;
        case 1: col = std::min(col + 1, view.width - 1); break;
        case 2: col = std::max(col - 1, 0); break;
        case 3: edit = true; break;
        case 9: col = 0; break;
        case 8: col = std::max(view.width - 1, 0); break;
        case 24: stay = false; break;
        case 50:
        case 52: {
          int32_t pl = 0, pc = 0;
          vth_fifo(0, &pl);
          vth_fifo(0, &pc);
          line = std::clamp(pl, 0, last);
          col = std::clamp(pc, 0, std::max(view.width - 1, 0));
          edit = v == 52;
          break;
        }
        default: stay = false; break;
      }
    } else {
      stay = false;
    }
    if (edit && count > 0) {
      const int length = editValue(w, view, line, keyContext);
      col = 0;
      if (length < 0) {
        stay = false;
      } else if (length > 0 && length + static_cast<int>(view.n + view.s) + 5 > view.width) {
        // A longer value: the window opens again, wide enough for it.
        view.width = std::min(length + static_cast<int>(view.n + view.s) + 5, kRightLimit);
        tdb_wclose(w);
        w = tdb_wopen(titleText, kSctlNormal, -1, -1, height, view.width + 2, 0, redraw, &view, count);
        if (w == nullptr) {
          *keyType = lastType;
          *keyValue = lastValue;
          return 28;  // the viewer cannot go on without its window
        }
      }
    }
  }
  tdb_wclose(w);
  *keyType = lastType;
  *keyValue = lastValue;
  return result;
}

int tdb_sctl_fast(TLV_ADM *keyContext, int *keyType, int *keyValue) {
  TLV_ADM *deb = tdb_veqdeb();
  if (deb == nullptr || keyValue == nullptr) return 0;
  char item[16];
  std::snprintf(item, sizeof item, "_b%d", *keyValue - 100);
  char value[300] = {};
  if (tlv_ritem(deb, TLV_BYTES, item, sizeof value - 1, value) <= 0 || std::strlen(value) < 4) return 0;
  int kt = 0, kv = 0;
  const int rc = tdb_sctlv(nullptr, value + 3, nullptr, keyContext, &kt, &kv, nullptr);
  if (keyType != nullptr) *keyType = kt;
  *keyValue = kv;
  return rc;
}

const char *tdb_remembered(int i) {
  return i >= 0 && i < 9 ? remembered()[static_cast<size_t>(i)].c_str() : "";
}

void tdb_forget(void) {
  for (std::string &s : remembered()) s.clear();
}

}  // extern "C"
