// Field options of data sections, templates and field definitions: the
// option dispatcher (udl_opt) and the analyses built on it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "udl_tlvr.h"
#include "veq/udl.h"
#include "veq/upx.h"

namespace veq::udl {

namespace {

struct OptState {
  bool dict = false, numeric = false, defSection = false, param = false;
  std::string refDef;
  std::vector<std::string> fields;  // field name table, from 1
};
OptState g;

bool isTemplate(const UdlObject *o) { return o->type == UDL_TEMPLATE; }
bool isSect(const UdlObject *o) { return o->type == UDL_DATA_SECT; }

std::string bytes(const uint8_t *v, uint32_t n) { return v ? std::string(reinterpret_cast<const char *>(v), n) : ""; }
std::string cstr(const uint8_t *v, uint32_t n) {
  std::string s = bytes(v, n);
  return s.substr(0, s.find('\0'));
}

std::string decoration(const uint8_t *v, uint32_t n) {
  if (n < 5) return {};
  const uint32_t V = uint32_t(v[1]) << 24 | uint32_t(v[2]) << 16 | uint32_t(v[3]) << 8 | v[4];
  const uint32_t T = V >> 24;
  std::string r;
  if (T & 0x80) r += "sb,";
  else if (T & 0x40) r += "sp,";
  if (T & 0x04) r += "pa,";
  if (T & 0x20) r += "ul,";
  if (T & 0x02) r += "bl,";
  if (T & 0x10) r += "ri,";
  if (T & 0x08) r += "em,";
  static const struct { uint32_t v; const char *t; } kBg[] = {
      {0x200, "bgwhite,"}, {0x80200, "bgcyan,"}, {0x100200, "bgmagenta,"}, {0x180200, "bgblue,"},
      {0x200200, "bgyellow,"}, {0x280200, "bggreen,"}, {0x300200, "bgred,"}, {0x380200, "bgblack,"}};
  for (const auto &b : kBg)
    if ((V & 0x380200) == b.v) r += b.t;
  static const struct { uint32_t v; const char *t; } kFg[] = {
      {0x70100, "fgwhite,"}, {0x60100, "fgcyan,"}, {0x50100, "fgmagenta,"}, {0x40100, "fgblue,"},
      {0x30100, "fgyellow,"}, {0x20100, "fggreen,"}, {0x10100, "fgred,"}, {0x100, "fgblack,"},
      {0x70500, "fglgrey,"}, {0x60500, "fglcyan,"}, {0x50500, "fglmagenta,"}, {0x40500, "fglblue,"},
      {0x30500, "fgbrown,"}, {0x20500, "fglgreen,"}, {0x10500, "fglred,"}, {0x500, "fgdgrey,"}};
  for (const auto &f : kFg)
    if ((V & 0x70500) == f.v) r += f.t;
  return r;
}

void operand(UdlObject *o, const uint8_t *v, uint32_t n, int typeAttr, int valueAttr) {
  if (n < 8) return;
  const uint8_t kind = v[7];
  if (kind == '\'' || kind == '(') {
    udl_add_attribute(o, typeAttr, "1");
    udl_add_attribute(o, valueAttr, cstr(v + 8, n - 8));
    return;
  }
  udl_add_attribute(o, typeAttr, "2");
  std::string name;
  if (kind == '#') {
    if (n < 9) return;
    const unsigned f = v[8];
    if (f < 1 || f > g.fields.size()) return;
    name = g.fields[f - 1];
  } else {
    name = cstr(v + 8, n - 8);
  }
  udl_add_attribute(o, valueAttr, name);
  udl_add_relation(o, UDL_VARIABLE, name);
}

void helpRef(UdlObject *o, const std::string &v) {
  if (v.empty()) return;
  std::string ref;
  bool has = true;
  if (g.param) {
    if (!isSect(o)) udl_add_attribute(o, UDL_A_HELP_TYPE, std::to_string(static_cast<unsigned char>(v[0])));
    if (v[0] == '1') ref = v.substr(1);
    else has = false;
  } else {
    ref = v;
  }
  if (!has || ref.empty()) {
    if (!isSect(o)) udl_add_attribute(o, UDL_A_HELP_VALUE, v.substr(1));
    return;
  }
  if (!isSect(o)) udl_add_attribute(o, UDL_A_HELP_VALUE, ref);
  if (ref[0] == '%') udl_add_relation(o, UDL_VARIABLE, ref);
  else udl_par_list(o, UDL_DATA_SECT, ref, udl_state().file);
}

void menuRef(UdlObject *o, const uint8_t *v, uint32_t n) {
  if (n == 0) return;
  const std::string file = udl_state().file;
  auto plain = [&](const std::string &r) {
    if (r.empty()) return;
    if (!isSect(o)) udl_add_attribute(o, UDL_A_MENU_REF, r);
    if (r[0] == '%') udl_add_relation(o, UDL_MENU_LINE, r);
    else udl_par_list(o, UDL_MENU_LINE, r, file);
  };
  if (!g.param) return plain(cstr(v, n));
  if (v[0] != '1') return plain(cstr(v + 1, n - 1));
  // Three NUL-separated texts; a missing NUL ends the value.
  std::string parts[3];
  uint32_t at = 1;
  for (auto &p : parts) {
    if (at >= n) break;
    const void *nul = std::memchr(v + at, 0, n - at);
    const uint32_t end = nul ? uint32_t(static_cast<const uint8_t *>(nul) - v) : n;
    p.assign(reinterpret_cast<const char *>(v + at), end - at);
    at = end + 1;
  }
  std::string f = parts[2].substr(0, parts[2].find('.'));
  auto ind = [&](const std::string &s) {
    if (!s.empty() && s[0] == '%') {
      udl_add_relation(o, UDL_VARIABLE, s.substr(1));
      return "!indirect." + s.substr(1);
    }
    return s;
  };
  const std::string target = ind(f.empty() ? file : f) + "." + ind(parts[0]) + "." + ind(parts[1].empty() ? "1" : parts[1]);
  udl_add_relation(o, UDL_MENU_LINE, udl_lower(target));
  if (!isSect(o))
    udl_add_attribute(o, UDL_A_MENU_REF,
                      (f.empty() ? "" : f + ".") + parts[0] + (parts[1].empty() ? "" : "." + parts[1]));
}

bool isProc(const std::string &n) {
  static const char *const kProcs[] = {"gf_proc", "lf_proc", "sel__proc", "dblclk_proc", "pre__proc", "post_proc",
                                       "me_proc", "ml_proc", "rc_proc", "p", "q", "expand_proc", "collapse_proc",
                                       "drag_start_proc", "drag_drop__proc", "activation_proc", "deactivation_proc"};
  for (const char *p : kProcs)
    if (n == p) return true;
  return false;
}

// Runs the dispatcher on every option of items (constructors recursively).
int options(UdlObject *o, const std::vector<TlvItem> &items) {
  int last = 0;
  for (const TlvItem &it : items) {
    if (it.constructor()) {
      last = options(o, it.kids);
      if (last) return last;
      continue;
    }
    if (!it.named()) continue;
    const int dt = it.dataType();
    if (dt == 6 || dt == 7) {
      const std::string t = it.text();
      last = udl_opt(o, it.name, reinterpret_cast<const uint8_t *>(t.c_str()), uint32_t(t.size()), false);
    } else if (dt == 4) {
      last = udl_opt(o, it.name, it.data, it.size, true);
    } else if (dt == 1) {
      // Code the converter's data-section form keeps as data type 1: its
      // bytes are the procedure; other options of this type carry no value.
      last = isProc(it.name) ? udl_opt(o, it.name, it.data, it.size, true) : udl_opt(o, it.name, nullptr, 0, false);
    }
    if (last) return last;
  }
  return last;
}

void defaults(UdlObject *o, const std::string &field) {
  udl_add_attribute(o, UDL_A_SHORT_NAME, field);
  for (int a : {UDL_A_CLASS, UDL_A_COMMENT, UDL_A_DEF_VALUE, UDL_A_DUP_VALUE, UDL_A_EV_DIAL_STR, UDL_A_GUID_MESS,
                UDL_A_HELP_VALUE, UDL_A_MENU_REF, UDL_A_PROMPT})
    udl_add_attribute(o, a, "");
  udl_add_attribute(o, UDL_A_DEF_TYPE, "0");
  udl_add_attribute(o, UDL_A_DUP_TYPE, "0");
  udl_add_attribute(o, UDL_A_HELP_TYPE, "0");
  udl_add_attribute(o, UDL_A_ORIGIN, "1");
}

}  // namespace

int udl_opt(UdlObject *o, const std::string &n, const uint8_t *v, uint32_t len, bool isBytes) {
  // Text values are given NUL-free with their length; byte values as read.
  const std::string value = isBytes ? bytes(v, len) : bytes(v, len);
  const std::string rest = value.empty() ? "" : value.substr(1);
  const std::string file = udl_state().file;
  if (isProc(n)) {
    if (isTemplate(o) && !isBytes) return 0;
    std::string text;
    const int rc = udl_analyze_proc(o, 'S', v, len, file, 5, 8, 0, -1, &text);
    if (rc) return rc;
    if (!text.empty() && !isTemplate(o)) {
      if (n == "p") udl_add_attribute(o, UDL_A_BAS_FLD_PRE, text);
      if (n == "q") udl_add_attribute(o, UDL_A_BAS_FLD_POST, text);
    }
    return 0;
  }
  if (n == "ref" || n == "od_normal" || n == "od_focus" || n == "od_select" || n == "od_dimmed") {
    const std::string t = udl_lower(cstr(v, len));
    if (!t.empty()) udl_add_relation(o, t.find(".ico") != std::string::npos ? UDL_ICON : UDL_BITMAP, t);
  } else if (n == "me_action" || n == "rc_action" || n == "select") {
    udl_add_action(o, cstr(v, len), file);
  } else if (n == "list_fid" || n == "graph_descr" || n == "detent_fid" || n == "tickmark_fid") {
    udl_add_relation(o, UDL_VARIABLE, cstr(v, len));
  } else if (n == "boxlist") {
    const std::string t = cstr(v, len);
    if (!t.empty() && t[0] == '%') udl_add_relation(o, UDL_VARIABLE, t.substr(1));
  } else if (n == "type") {
    if (!value.empty()) udl_add_attribute(o, UDL_A_TYPE, cstr(v, len));
  } else if (n == "name") {
    if (!value.empty()) udl_add_attribute(o, UDL_A_NAME, cstr(v, len));
  } else if (n == "o22") {
    g.refDef = cstr(v, len).empty() ? "" : cstr(v, len).substr(1);
  } else if (n == "el") {
    if (!g.dict) {
      const long c = std::strtol(cstr(v, len).c_str(), nullptr, 10);
      if (g.numeric) udl_add_attribute(o, UDL_A_PICTURE, std::string(std::size_t(c > 0 && c < 4096 ? c : 0), '*'));
      else udl_add_attribute(o, UDL_A_PICTURE, "X(" + cstr(v, len) + ")");
    }
  } else if (n == "fa") {
    const unsigned long F = std::strtoul(cstr(v, len).c_str(), nullptr, 16);
    udl_add_attribute(o, UDL_A_MUST_ENTER, F & 0x0200 ? "1" : "0");
    udl_add_attribute(o, UDL_A_POST_BASIC_EXEC, F & 0x0400 ? "1" : "0");
    udl_add_attribute(o, UDL_A_AUTO_EOI, F & 0x1000 ? "0" : "1");
    udl_add_attribute(o, UDL_A_LR_ADJUST, F & 0x0100 ? "1" : "0");
    udl_add_attribute(o, UDL_A_PROTECTION, F & 0x4000 ? "1" : "0");
    udl_add_attribute(o, UDL_A_HIDDEN, F & 0x0020 ? "1" : "0");
    udl_add_attribute(o, UDL_A_DECIMAL_ENTER, F & 0x300000 ? "3" : "1");
    udl_add_attribute(o, UDL_A_AUTO_SDB, F & 0x0040 ? "1" : F & 0x0080 ? "2" : F & 0x2000 ? "3" : "0");
    udl_add_attribute(o, UDL_A_SCOPE, F & 0x8000 ? "1" : "0");
    g.numeric = (F & 0x30) == 0x30;
  } else if (n == "il") {
    const long c = std::strtol(cstr(v, len).c_str(), nullptr, 10);
    udl_add_attribute(o, UDL_A_MIN_IN_LEN, g.dict && c > 0 ? std::to_string(c - 1) : cstr(v, len));
  } else if (n == "o15") {
    helpRef(o, cstr(v, len));
  } else if (n == "o17") {
    udl_add_attribute(o, UDL_A_PROMPT, cstr(v, len).empty() ? "" : cstr(v, len).substr(1));
    g.dict = true;
  } else if (n == "o18" || n == "o8") {
    udl_add_attribute(o, n == "o18" ? UDL_A_PRO_DECO : UDL_A_PIC_DECO, decoration(v, len));
  } else if (n == "o19") {
    udl_add_attribute(o, UDL_A_COMMENT, cstr(v, len).empty() ? "" : cstr(v, len).substr(1));
    g.dict = true;
  } else if (n == "o20") {
    udl_add_attribute(o, UDL_A_CLASS, cstr(v, len).empty() ? "" : cstr(v, len).substr(1));
    g.dict = true;
  } else if (n == "o3") {
    operand(o, v, len, UDL_A_DUP_TYPE, UDL_A_DUP_VALUE);
  } else if (n == "o6") {
    operand(o, v, len, UDL_A_DEF_TYPE, UDL_A_DEF_VALUE);
  } else if (n == "o4") {
    udl_add_attribute(o, UDL_A_GUID_MESS, cstr(v, len).empty() ? "" : cstr(v, len).substr(1));
  } else if (n == "o5") {
    if (len < 2) return 0;
    const int kind = v[1];
    udl_add_attribute(o, UDL_A_ORIGIN, std::to_string(kind));
    if (kind >= 4 && kind <= 7 && len > 3) {
      std::string joined;
      uint32_t at = 3;
      while (at < len) {
        const void *nul = std::memchr(v + at, 0, len - at);
        const uint32_t end = nul ? uint32_t(static_cast<const uint8_t *>(nul) - v) : len;
        const std::string name(reinterpret_cast<const char *>(v + at), end - at);
        if (!name.empty()) {
          udl_add_relation(o, UDL_VARIABLE, name);
          joined += (joined.empty() ? "" : ",") + name;
        }
        at = end + 1;
      }
      udl_add_attribute(o, UDL_A_BCR_FIDS, joined);
    } else if (kind == 3 && len > 3) {
      udl_add_attribute(o, UDL_A_EV_DIAL_STR, cstr(v + 3, len - 3));
    }
  } else if (n == "o7") {
    if (len < 3) return 0;
    udl_add_attribute(o, UDL_A_PRINT_ROW, std::to_string(v[1]));
    udl_add_attribute(o, UDL_A_PRINT_COLUMN, std::to_string(v[2]));
  } else if (n == "o9") {
    menuRef(o, v, len);
  } else if (n == "pi") {
    udl_add_attribute(o, UDL_A_PICTURE, cstr(v, len));
    g.dict = true;
  } else if (n == "pl") {
    g.defSection = len >= 1 && (isBytes ? v[0] == 255 || (len > 1 && v[len - 1] == 255) : cstr(v, len) == "255");
  } else if (n == "sd") {
    const unsigned long A = std::strtoul(cstr(v, len).c_str(), nullptr, 16);
    if (!(A & 0xFFF0)) {
      std::string r;
      if (A & 8) r += "to,";
      if (A & 4) r += "ul,";
      if (A & 2) r += "ri,";
      if (A & 1) r += "bl,";
      udl_add_attribute(o, UDL_A_PIC_DECO, r);
    }
  }
  return 0;
}

int udl_analyze_ds(UdlObject *ds, const std::vector<TlvItem> &items) {
  veq_schedule(0);
  g = OptState{};
  int last = 0;
  const TlvItem *df = nullptr;
  for (const TlvItem &it : items) {
    if (it.named() && it.name == "df") {
      df = &it;
      continue;
    }
    if ((last = options(ds, std::vector<TlvItem>{it}))) return last;
  }
  if (!df) return last;
  for (const TlvItem &f : df->kids) g.fields.push_back(f.name);
  const UdlState &s = udl_state();
  for (const TlvItem &f : df->kids) {
    if (!f.named()) continue;
    g.dict = g.numeric = false;
    g.refDef.clear();
    UdlObject *def = udl_new(UDL_FIELD_DEF, f.name);
    defaults(def, f.name);
    if ((last = options(def, f.kids))) return last;
    if (g.defSection) {
      udl_add_relation(ds, UDL_FIELD_DEF, f.name);
    } else {
      const std::string dn = s.comp + "::" + s.file + "." + s.object + "." + f.name;
      UdlObject *dyn = udl_new(UDL_DYN_FIELD, dn);
      udl_add_relation(ds, UDL_DYN_FIELD, dn);
      udl_copy(def, dyn);
      udl_add_relation(dyn, UDL_FIELD_DEF, g.refDef.empty() ? f.name : g.refDef);
    }
  }
  return last;
}

int udl_analyze_template(const std::vector<TlvItem> &items) {
  g = OptState{};
  const TlvItem *nameItem = nullptr;
  std::vector<const TlvItem *> stack;
  for (const TlvItem &it : items)
    if (it.named() && it.name == "name" && (it.dataType() == 6 || it.dataType() == 7) && !it.text().empty()) {
      nameItem = &it;
      break;
    }
  if (!nameItem) return 0;
  UdlState &s = udl_state();
  const std::string requested = s.object;
  const std::string object = nameItem->text();
  UdlObject *t = udl_new(UDL_TEMPLATE, s.comp + "::" + s.file + "." + object);
  udl_add_attribute(t, UDL_A_LOCATION, udl_lower(s.subPath + "\\" + requested + ".fd"));
  udl_add_attribute(t, UDL_A_COMPONENT, s.comp);
  if (int rc = options(t, items)) return rc;
  udl_load();
  return 0;
}

int udl_analyze_fielddef(const std::vector<TlvItem> &items) {
  g = OptState{};
  g.param = true;
  auto item = [&](const char *n) -> std::string {
    for (const TlvItem &it : items)
      if (it.named() && it.name == n && !it.constructor()) return it.text();
    return {};
  };
  const std::string fid = item("fid");
  if (fid.empty()) return udl_error(3, 111);  // no field to enter
  UdlObject *o = udl_new(UDL_FIELD_DEF, fid);
  udl_add_attribute(o, UDL_A_SHORT_NAME, fid);
  long defType = 0, dupType = 0, helpType = 0;
  for (int a = 0; a < UDL_ATTRS; ++a) {
    const std::string v = item(udl_attr_name(a));
    switch (a) {
      case UDL_A_BAS_FLD_PRE: case UDL_A_BAS_FLD_POST: {
        if (v.empty()) break;
        const std::string text = v;
        if (int rc = udl_opt(o, a == UDL_A_BAS_FLD_PRE ? "p" : "q", reinterpret_cast<const uint8_t *>(text.c_str()),
                             uint32_t(text.size()), false)) {
          udl_delete();
          return rc;
        }
        break;
      }
      case 0: case 1: case 4: case 5: case 6: case 11: case 12: case 15: case 17: case 18: case 19: case 21:
      case 23: case 25: case 26: case 28: case 29: case 30: case 31: case 34: case 35: case 36: case 37:
        udl_add_attribute(o, a, v);
        if (a == UDL_A_DEF_TYPE) defType = std::strtol(v.c_str(), nullptr, 10);
        if (a == UDL_A_DUP_TYPE) dupType = std::strtol(v.c_str(), nullptr, 10);
        if (a == UDL_A_HELP_TYPE) helpType = std::strtol(v.c_str(), nullptr, 10);
        if (a == UDL_A_ORIGIN && std::strtol(v.c_str(), nullptr, 10) >= 4) {
          const std::string b = item("bcr_fids");
          if (!b.empty()) udl_par_list(o, UDL_VARIABLE, b, udl_state().file);
        }
        break;
      case UDL_A_DEF_VALUE: case UDL_A_DUP_VALUE:
        udl_add_attribute(o, a, v);
        if ((a == UDL_A_DEF_VALUE ? defType : dupType) == 2) udl_add_relation(o, UDL_VARIABLE, v);
        break;
      case UDL_A_HELP_VALUE:
        if (helpType == 49) {
          const std::string h = "1" + v;
          helpRef(o, h);
        } else {
          udl_add_attribute(o, a, v);
        }
        break;
      case UDL_A_MENU_REF:
        menuRef(o, reinterpret_cast<const uint8_t *>(v.data()), uint32_t(v.size()));
        break;
      default:
        break;
    }
  }
  udl_load();
  return 0;
}

}  // namespace veq::udl
