// The tool box and its menu window (veq/tdb.h): the developer's list of
// runtime inspection tools, and the general menu that the font list uses
// too.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tdb_int.h"
#include "veq/bind.h"
#include "veq/bind_pool.h"
#include "veq/hoi_dd.h"
#include "veq/skh.h"
#include "veq/tdb.h"
#include "veq/vth.h"
#include "veq/vth_key.h"

namespace {

constexpr uint32_t kMenuNormal = 1;
constexpr uint32_t kMenuHighlight = 0x10000000u;  // only bit 28
constexpr size_t kTextLimit = 100;

const std::vector<uint8_t> &menuKeys() {
  static const std::vector<uint8_t> t =
      tdb::keyTable({{3, {24, 50, 52}}, {8, {1, 2, 5, 12, 13, 15, 17, 26}}});
  return t;
}

struct MenuState {
  const tdb_MenuItem *items = nullptr;
  int count = 0;
  int width = 0;
  int highlighted = -1;
};

bool separator(const tdb_MenuItem &item) { return item.text != nullptr && std::strncmp(item.text, "--", 2) == 0; }

int menuRedraw(VTH_LS *ls, int32_t first, int32_t last, int32_t, int32_t, intptr_t u1, intptr_t, intptr_t) {
  auto *m = reinterpret_cast<MenuState *>(u1);
  for (int32_t i = std::max(first, 0); i <= last && i < m->count; ++i) {
    std::string line(static_cast<size_t>(std::max(m->width, 0)), ' ');
    const char *text = m->items[i].text != nullptr ? m->items[i].text : "";
    const size_t n = std::min({std::strlen(text), kTextLimit, line.size()});
    line.replace(0, n, text, n);
    vth_puat(ls, 0, i == m->highlighted ? kMenuHighlight : kMenuNormal);
    vth_geds(ls, 1, i, 1, line.c_str(), static_cast<int32_t>(line.size()));
    vth_puat(ls, 0, kMenuNormal);
  }
  return 0;
}



}  // namespace

extern "C" {

int tdb_menu(const char *title, const tdb_MenuItem *items, int count, const char *softKeys, int *selection,
             const char *font) {
  if (items == nullptr || count <= 0) return 0;
  const std::string t = title != nullptr ? title : "";
  size_t textWidth = 0;
  for (int i = 0; i < count; ++i)
    textWidth = std::max(textWidth, std::min(kTextLimit, std::strlen(items[i].text != nullptr ? items[i].text : "")));
  const int32_t width = std::min<int32_t>(static_cast<int32_t>(std::max(textWidth, t.size())) + 4, tdb_screenCols());
  const int32_t lines = std::min(count + 5, tdb_screenRows() - 3);
  MenuState m;
  m.items = items;
  m.count = count;
  m.width = width - 4;
  VTH_LS *ls = vth_opls(t.c_str(), count, std::max(width - 2, 1), 0, 0, VTH_KIND_DEBUG, menuRedraw,
                        reinterpret_cast<intptr_t>(&m), 0, 0);
  if (ls == nullptr) return -1;
  vth_puat(ls, 0, kMenuNormal);
  if (font != nullptr) {
    vth_font(1, ls, font, nullptr, 0);
    vth_opwi(ls, 0, 0, 0, 0, 0, lines, width);
  } else {
    vth_opwi(ls, 0, 0, 0, -1, -1, lines, width);
  }
  menuRedraw(ls, 0, count - 1, 0, 0, reinterpret_cast<intptr_t>(&m), 0, 0);
  SKH_BAR *bar = nullptr;
  if (softKeys != nullptr) {
    if (skh_gact(ls, -1, 0, 0, tdb::systemDirectory(), softKeys, &bar) != 0) bar = nullptr;
  }
  int sel = selection != nullptr ? std::clamp(*selection, 0, count - 1) : 0;
  auto skipSeparators = [&](bool up) {
    for (int guard = 0; guard < 2 * count + 2 && separator(items[sel]); ++guard) {
      sel += up ? -1 : 1;
      if (sel >= count) {
        up = true;
        sel = count - 2;
      } else if (sel < 0) {
        up = false;
        sel = 1;
      }
      sel = std::clamp(sel, 0, count - 1);
    }
  };
  skipSeparators(false);
  int result = 0;
  for (bool stay = true; stay;) {
    m.highlighted = sel;
    vth_blat(ls, 0, sel, 1, sel, static_cast<int32_t>(textWidth), kMenuHighlight);
    uint8_t type = 0, value = 0;
    tdb_waitBegin();
    const int c = vth_tkgchar(ls, TDB_KEYMASK, static_cast<int32_t>(menuKeys().size()), menuKeys().data(), nullptr,
                              &type, &value);
    tdb_waitEnd();
    m.highlighted = -1;
    vth_blat(ls, 0, sel, 1, sel, static_cast<int32_t>(textWidth), kMenuNormal);
    if (c != 0) continue;  // characters choose nothing
    const int v = value & 0x7F;
    bool up = false;
    auto run = [&] {
      const int r = items[sel].run != nullptr ? items[sel].run(sel) : 0;
      if (r != 0) {
        result = r;
        stay = false;
      }
    };
    if (type == 3) {
      if (v == 50 || v == 52) {
        int32_t line = 0, col = 0;
        vth_fifo(0, &line);
        vth_fifo(0, &col);
        sel = std::clamp<int32_t>(line, 0, count - 1);
        skipSeparators(false);
        if (v == 52) run();
      } else if (v == 24 || v == 0) {
        stay = false;
      }
    } else if (type == 8) {
      switch (v) {
        case 1:
          sel = std::max(sel - 1, 0);
          up = true;
          break;
        case 2: sel = std::min(sel + 1, count - 1); break;
        case 12:
          sel = 0;
          up = true;
          break;
        case 13: sel = count - 1; break;
        case 17:
        case 26: run(); break;
        case 15:
          result = 1;
          stay = false;
          break;
        default: stay = false; break;
      }
      if (stay) skipSeparators(up);
    } else {
      stay = false;
    }
  }
  if (selection != nullptr) *selection = sel;
  if (bar != nullptr) skh_qdel(bar);
  if (softKeys != nullptr) skh_qfree();
  vth_clwi(ls);
  vth_clls(ls);
  return result;
}

int tdb_menuRedraw(int first, int last, void *state) {
  (void)first;
  (void)last;
  (void)state;
  return 0;
}

}  // extern "C"

namespace {

int beep() {
  vth_bekb(1);
  return 0;
}

std::string g_separator(61, '-');
int g_toolsSelection = 0;
std::vector<tdb_MenuItem> g_entries;

std::vector<tdb_MenuItem> buildEntries() {
  const bool b = com_fwopt("B") != 0;
  std::vector<tdb_MenuItem> e;
  auto add = [&](const char *text, int (*run)(int)) { e.push_back(tdb_MenuItem{text, run}); };
  const char *sep = "--";  // replaced by the cut separator below
  add("list buffers", [](int) { return tdb_lbids(0, 1); });
  add("VEQ stack", [](int) { return tdb_stack(); });
  add("object pool", [](int) { return tdb_pool(); });
  add("clear object pool", [](int) {
    com_pool(9, nullptr);
    return 0;
  });
  add("keyboard test", [](int) {
    vth_kblay("Keyboard test (exit with spacebar)", nullptr);
    return 0;
  });
  add("installed fonts", [](int) { return tdb_font(); });
  add(sep, nullptr);
  add("section sequence table", [](int) { return tdb_sst(); });
  if (b) {
    add(sep, nullptr);
    add("timer on", [](int) { return tdb_timerWindow() != nullptr ? beep() : tdb_otwin(); });
    add("timer off", [](int) { return tdb_timerWindow() != nullptr ? tdb_ctwin() : beep(); });
    add("timer reset", [](int) { return tdb_rtwin(); });
    add("visualize timer window", [](int) { return tdb_timerWindow() != nullptr ? tdb_vtwin() : beep(); });
  }
  add(sep, nullptr);
  add("object trace on", [](int) { return tdb_pActive() != 0 ? beep() : tdb_pcmd(1, nullptr); });
  add("object trace off", [](int) { return tdb_pActive() != 0 ? tdb_pcmd(0, nullptr) : beep(); });
  add("object pool access statistics", [](int) { return tdb_pstatCount() > 0 ? tdb_pstat() : beep(); });
  add("object execution statistics", [](int) { return tdb_pstatCount() > 0 ? tdb_xstat() : beep(); });
  add(sep, nullptr);
  add("I/O trace on", [](int) { return tdb_ioActive() != 0 ? beep() : tdb_iocmd(1, nullptr); });
  add("I/O trace off", [](int) { return tdb_ioActive() != 0 ? tdb_iocmd(0, nullptr) : beep(); });
  add("view trace file", [](int) { return tdb_fview(); });
  if (b) {
    add(sep, nullptr);
    add("BASIC expression debugger on", [](int) { return tdb_bpush(1); });
    add("BASIC expression debugger off", [](int) { return tdb_bpush(0); });
    add(sep, nullptr);
  }
  size_t longest = 0;
  for (const tdb_MenuItem &i : e)
    if (i.text != sep) longest = std::max(longest, std::strlen(i.text));
  g_separator.assign(std::min<size_t>(longest, 61), '-');
  for (tdb_MenuItem &i : e)
    if (i.text == sep) i.text = g_separator.c_str();
  return e;
}

}  // namespace

extern "C" {

int tdb_toolsEntries(const char **texts, int max) {
  g_entries = buildEntries();
  const int n = static_cast<int>(g_entries.size());
  for (int i = 0; i < n && i < max; ++i) texts[i] = g_entries[static_cast<size_t>(i)].text;
  return n;
}

int tdb_tools(void) {
  tdb_tinh();
  g_entries = buildEntries();
  tdb_menu("VEQ tool box", g_entries.data(), static_cast<int>(g_entries.size()), "DEB_SK.9>pb", &g_toolsSelection,
           nullptr);
  tdb_tenb();
  return 0;
}

int tdb_font(void) {
  std::vector<char> text(10000, '\0');
  vth_font(4, nullptr, nullptr, text.data(), static_cast<int32_t>(text.size()));
  std::vector<std::string> fonts;
  const std::string all(text.data());
  for (size_t at = all.find("<li>"); at != std::string::npos && fonts.size() < 500;) {
    const size_t next = all.find("<li>", at + 4);
    fonts.push_back(all.substr(at + 4, next == std::string::npos ? std::string::npos : next - at - 4));
    at = next;
  }
  if (fonts.empty()) return 0;
  static std::string current;
  static int chosen = -1;
  current = "System Monospaced,8@12,#";
  std::vector<tdb_MenuItem> items;
  static std::vector<std::string> *list = nullptr;
  list = &fonts;
  for (size_t i = 0; i < fonts.size(); ++i)
    items.push_back(tdb_MenuItem{fonts[i].c_str(), [](int index) {
                                   chosen = index;
                                   return -1;
                                 }});
  int selection = 0, result = 0;
  for (;;) {
    chosen = -1;
    result = tdb_menu("Installed fonts", items.data(), static_cast<int>(items.size()), nullptr, &selection,
                      current.c_str());
    if (chosen < 0) break;
    current = (*list)[static_cast<size_t>(chosen)];
  }
  list = nullptr;
  return result;
}

}  // extern "C"
