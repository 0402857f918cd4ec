// Fonts of the character grid: choosing a window's monospaced font from a
// font description ("face,width@height[,#]"), the fallback list, the
// items "!deffont" and "!sysfont" of buffer "curr", and the font lists of
// the debugger's font viewer. Interface: veq/vth.h.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "veq/bind_env.h"
#include "veq/hoi_dd.h"
#include "veq/pm_gpi.h"
#include "veq/slh.h"
#include "veq/vth.h"

namespace {

struct Fonts {
  bool read = false;
  std::vector<PM_FONTINFO> list;  // every font the window manager offers
  std::string deffont;            // from VEQ_DEFFONT
  std::string stored;             // description the fallback tried last
  bool systemMark = false;        // system font 8 by 16 (4 to 10 wide)
  int32_t sysWidth = 8, sysHeight = 16;
};
Fonts &fonts() {
  static Fonts f;
  return f;
}

struct Spec {
  std::string face = "System Monospaced";
  long width = 8, height = 12;
};

Spec parse(const char *text) {
  Spec s;
  if (text == nullptr) return s;
  const std::string t(text, strnlen(text, 99));
  const size_t comma = t.find(',');
  if (comma != 0) s.face = t.substr(0, comma);
  if (comma == std::string::npos) return s;
  const std::string size = t.substr(comma + 1);
  const size_t at = size.find('@');
  if (!size.empty() && at != 0) s.width = std::strtol(size.c_str(), nullptr, 10);
  if (at != std::string::npos) s.height = std::strtol(size.c_str() + at + 1, nullptr, 10);
  return s;
}

void writeCurr(const char *name, const std::string &text) {
  HOI_ROOT *root = hoi_cddr();
  if (root == nullptr || root->curr == nullptr) return;
  tlv_witem(root->curr, TLV_TEXT, name, static_cast<int32_t>(text.size() + 1), text.c_str());
}

std::string readCurr(const char *name) {
  HOI_ROOT *root = hoi_cddr();
  if (root == nullptr || root->curr == nullptr) return {};
  char text[128] = {};
  if (tlv_ritem(root->curr, TLV_BYTES, name, sizeof text - 1, text) <= 0) return {};
  return text;
}

void firstCall() {
  Fonts &f = fonts();
  if (f.read) return;
  f.read = true;
  const int32_t n = pm_gpiQueryFonts(nullptr, nullptr, 0);
  if (n > 0) {
    f.list.resize(static_cast<size_t>(n));
    f.list.resize(static_cast<size_t>(pm_gpiQueryFonts(nullptr, f.list.data(), n)));
  }
  const char *env = com_genv("VEQ_DEFFONT");
  if (env != nullptr && env[0] != '\0') {
    f.deffont.assign(env, strnlen(env, 50));
    writeCurr("!deffont", f.deffont);
  }
  // A presentation space over a one-pixel bitmap answers the system font.
  PM_HPS ps = pm_gpiCreateMemoryPS();
  const PM_HBM bmp = pm_gpiCreateBitmapSized(1, 1);
  if (ps != 0 && bmp != 0) pm_gpiSetBitmap(ps, bmp);
  PM_FONTMETRICS m{};
  if (ps != 0 && pm_gpiQueryFontMetrics(ps, &m) != 0) {
    f.sysWidth = m.avgCharWidth;
    f.sysHeight = m.maxBaselineExt;
    char text[64];
    std::snprintf(text, sizeof text, "%s,%ld@%ld", m.face, static_cast<long>(m.avgCharWidth),
                  static_cast<long>(m.maxBaselineExt));
    writeCurr("!sysfont", std::string(text, strnlen(text, 49)));
  }
  if (ps != 0) pm_gpiDestroyPS(ps);
  if (bmp != 0) pm_gpiDeleteBitmap(bmp);
  f.systemMark = f.sysHeight == 16 && f.sysWidth >= 4 && f.sysWidth <= 10;
}

// Selects a font description for the window: true when a listed font matched.
bool select(VTH_LS *ls, const Spec &s) {
  const PM_FONTINFO *best = nullptr;
  for (const PM_FONTINFO &fi : fonts().list) {
    if (s.face != fi.face || std::labs(fi.avgCharWidth - s.width) >= 1000) continue;
    if (best == nullptr || std::labs(fi.maxBaselineExt - s.height) <= std::labs(best->maxBaselineExt - s.height))
      best = &fi;
  }
  if (best == nullptr) return false;
  std::snprintf(ls->face, sizeof ls->face, "%s", best->face);
  ls->fontHeight = best->maxBaselineExt;
  ls->fontWidth = best->avgCharWidth;
  PM_HPS ps = pm_gpiCreateMemoryPS();
  if (ps == 0) return false;
  PM_FONTMETRICS m{};
  const bool ok = pm_gpiCreateLogFontSized(ps, 1, ls->face, ls->fontHeight, ls->fontWidth, 0) == FONT_MATCH &&
                  pm_gpiSetCharSet(ps, 1) != 0 && pm_gpiQueryFontMetrics(ps, &m) != 0;
  pm_gpiDestroyPS(ps);
  if (!ok) return false;
  const bool frames = slh_switch(SLH_QUERY, SLH_FRAME) == 1 && ls->kind == VTH_KIND_TEXT;
  ls->frameOn = frames ? 1 : 0;
  ls->frameWidth = frames ? 3 : 0;
  ls->cellCx = m.avgCharWidth;
  ls->cellCy = m.maxBaselineExt + ls->frameWidth;
  ls->descender = m.maxDescender;
  return true;
}

std::string specText(const Spec &s, bool hash) {
  char text[128];
  std::snprintf(text, sizeof text, "%s,%ld@%ld%s", s.face.c_str(), s.width, s.height, hash ? ",#" : "");
  return text;
}

// Appends an entry when it fits; false when the buffer is full.
bool append(char *result, int32_t size, int32_t *used, const std::string &entry) {
  if (*used + static_cast<int32_t>(entry.size()) + 1 > size) return false;
  std::memcpy(result + *used, entry.c_str(), entry.size() + 1);
  *used += static_cast<int32_t>(entry.size());
  return true;
}

}  // namespace

extern "C" {

int vth_font(int op, VTH_LS *ls, const char *spec, char *result, int32_t size) {
  firstCall();
  Fonts &f = fonts();
  switch (op) {
    case 0: {
      if (ls == nullptr) return 0;
      const std::string def = readCurr("!deffont");
      if (!def.empty() && (ls->kind != VTH_KIND_LISTBOX || !f.deffont.empty()) && select(ls, parse(def.c_str())))
        return 1;
      if (ls->kind == VTH_KIND_LISTBOX) return 0;
      std::vector<Spec> tries;
      if (!f.stored.empty()) tries.push_back(parse(f.stored.c_str()));
      tries.push_back(Spec{"System Monospaced", f.sysWidth, f.sysHeight});
      tries.push_back(Spec{"System Monospaced", 8, 12});
      tries.push_back(Spec{"System Monospaced", 8, 8});
      tries.push_back(Spec{"Courier", 8, 8});
      for (const Spec &s : tries) {
        f.stored = specText(s, true);
        if (!select(ls, s)) continue;
        const Spec shown = f.systemMark ? Spec{s.face, 8, 12} : Spec{s.face, ls->fontWidth, ls->fontHeight};
        writeCurr("!deffont", specText(shown, true));
        return 1;
      }
      return 0;
    }
    case 1:
      return ls != nullptr && select(ls, parse(spec)) ? 1 : 0;
    case 2:
    case 3:
    case 4: {
      if (result == nullptr || size <= 0) return 0;
      int32_t used = 0;
      result[0] = '\0';
      std::vector<std::string> faces;
      for (const PM_FONTINFO &fi : f.list) {
        const bool hash = (fi.type & 0x0002) != 0;
        std::string entry;
        if (op == 2) {
          bool seen = false;
          for (const std::string &s : faces) seen = seen || s == fi.face;
          if (seen) continue;
          faces.emplace_back(fi.face);
          entry = std::string("<li>") + fi.face;
        } else if (op == 3) {
          if (spec == nullptr || std::strcmp(spec, fi.face) != 0) continue;
          char text[64];
          std::snprintf(text, sizeof text, hash ? "<li>%ld @ %ld #" : "<li>%ld @ %ld",
                        static_cast<long>(fi.avgCharWidth), static_cast<long>(fi.maxBaselineExt));
          entry = text;
        } else {
          char text[96];
          std::snprintf(text, sizeof text, hash ? "%s%s,%ld@%ld,#" : "%s%s,%ld@%ld", "<li>", fi.face,
                        static_cast<long>(fi.avgCharWidth), static_cast<long>(fi.maxBaselineExt));
          entry = text;
        }
        if (!append(result, size, &used, entry)) return 0;
      }
      return 1;
    }
    default:
      return 0;
  }
}

}  // extern "C"
