// Printouts of the smaller object types: subroutine sets, soft-key sets
// (menu sets), dialog boxes and field data buffers, and the "list" answers
// of soft-key sets and subroutine sets.
#include <cstring>

#include "prt_int.h"
#include "veq/bind_tlv.h"
#include "veq/sdp.h"

namespace {
namespace prt_bs_local {

using prt::fmt;

constexpr uint16_t kSubSet = 0xB455;
constexpr uint16_t kKeySet = 0xB462;
constexpr uint16_t kHeader = 0x54FF;
constexpr int kMaxDepth = 39;

bool typeIs(const AscItem &it, uint16_t t) { return (it.type & 0x7FFF) == (t & 0x7FFF); }

const AscItem *byType(const std::vector<AscItem> &v, uint16_t t) {
  for (const AscItem &it : v)
    if (typeIs(it, t)) return &it;
  return nullptr;
}

std::string textOf(const std::vector<AscItem> &v, uint16_t t) {
  const AscItem *it = byType(v, t);
  return it ? prt::text(*it) : std::string();
}

std::string namedText(const std::vector<AscItem> &v, const char *name) {
  const AscItem *it = prt::named(v, name);
  return it ? prt::text(*it) : std::string();
}

// The items of a subroutine set after its header: the set's own item first.
int subroutineItems(const std::vector<uint8_t> &obj, std::vector<AscItem> &all, size_t &first, std::string *updates,
                    bool *hasUpdates) {
  AscItem top;
  if (!prt::topItem(obj, kSubSet, top) || !prt::items(top, all)) return 103;
  first = 0;
  if (!all.empty() && typeIs(all[0], kHeader)) {
    std::vector<AscItem> h;
    prt::items(all[0], h);
    if (const AscItem *vn = prt::named(h, "vn")) *updates = prt::text(*vn), *hasUpdates = true;
    first = 1;
  } else if (!all.empty() && all[0].constr) {
    std::vector<AscItem> k, dk;
    prt::items(all[0], k);
    if (const AscItem *d = prt::named(k, "d"); d && prt::items(*d, dk))
      if (const AscItem *vn = prt::named(dk, "vn")) *updates = prt::text(*vn), *hasUpdates = true;
  }
  return 0;
}

// Header of a soft-key set: the constructor's items and the header's data
// (at least six bytes: version at 3, update count at 4-5).
int keySetItems(const std::vector<uint8_t> &obj, std::vector<AscItem> &all, int &version, int &updates) {
  AscItem top;
  if (!prt::topItem(obj, kKeySet, top) || !prt::items(top, all) || all.empty()) return 103;
  const AscItem &h = all[0];
  if (h.constr || h.vlen < 6) return 103;
  version = h.value[3];
  updates = h.value[4] << 8 | h.value[5];
  return 0;
}

const char *actionText(int letter) {
  switch (letter) {
    case 'f': case 'F': return "copy field";
    case 't': case 'T': return "copy text";
    case 's': return "submenu";
    case 'k': return "function key";
    case 'g': case 'b': return "subroutine";
    case 'm': return "event dialog";
    case 'M': return "event dialog w validation";
    case 'p': return "parallel dialog";
    case 'P': return "parallel dialog w validation";
    case 'x': return "toggle";
    default: return "?";
  }
}

int keyDetails(const std::vector<AscItem> &level) {
  int rc;
  for (int j = 1; j <= 23; ++j) {
    const AscItem *key = byType(level, uint16_t(0xD400 + j));
    if (!key) continue;
    std::vector<AscItem> k;
    if (!prt::items(*key, k)) return 103;
    if ((rc = prt_print(fmt("%s   %d", "Item", j).c_str(), 3)) || (rc = prt_print(textOf(k, 0xC700).c_str(), 1)))
      return rc;
    if (const AscItem *a = byType(k, 0xC703)) {
      const int letter = a->vlen ? a->value[0] : 0;
      if ((rc = prt_print("Action", 3)) || (rc = prt_print(actionText(letter), 0)) ||
          (rc = prt_print(textOf(k, 0xC705).c_str(), 1)))
        return rc;
    }
    if (const AscItem *a = byType(k, 0xC702)) {
      const int letter = a->vlen ? a->value[0] : 0;
      if ((rc = prt_print("Shift", 3)) || (rc = prt_print(actionText(letter), 0)) ||
          (rc = prt_print(textOf(k, 0xC704).c_str(), 1)))
        return rc;
    }
    const std::string type = textOf(k, 0xC701);
    if ((rc = prt_print("Type", 3)) || (rc = prt_print(!type.empty() && type[0] == 'g' ? "start group" : "normal", 1)) ||
        (rc = prt_print("", 1)))
      return rc;
  }
  return 0;
}

int newLines(const std::vector<AscItem> &all) {
  int rc;
  for (int i = 1; i <= 99; ++i) {
    const AscItem *lv = byType(all, uint16_t(0xD400 + i));
    if (!lv) continue;
    std::vector<AscItem> level;
    if (!prt::items(*lv, level)) return 103;
    if ((rc = prt_print("Numeric id.", 4)) || (rc = prt_print(fmt("%d", i).c_str(), 5)) ||
        (rc = prt_print("Label", 4)) || (rc = prt_print(textOf(level, 0xC700).c_str(), 1)) || (rc = prt_print("", 1)))
      return rc;
    if ((rc = prt_print("Item", 5)) || (rc = prt_print("Item text", 1))) return rc;
    for (int j = 1; j <= 23; ++j) {
      std::string label;
      if (const AscItem *key = byType(level, uint16_t(0xD400 + j))) {
        std::vector<AscItem> k;
        prt::items(*key, k);
        label = textOf(k, 0xC700);
      }
      if ((rc = prt_print(fmt("%d", j).c_str(), 5)) || (rc = prt_print(label.c_str(), 1))) return rc;
    }
    if ((rc = prt_print("", 1))) return rc;
    if (!prt::st().shortFlag && (rc = keyDetails(level))) return rc;
  }
  return 0;
}

// The eight labels of an older level: three bytes and a NUL-ended text each.
std::vector<std::string> oldLabels(const AscItem &it) {
  std::vector<std::string> labels;
  size_t pos = 0;
  for (int k = 0; k < 8; ++k) {
    std::string l;
    if (pos + 3 < it.vlen) {
      const char *t = reinterpret_cast<const char *>(it.value + pos + 3);
      l.assign(t, strnlen(t, it.vlen - pos - 3));
      pos += 3 + l.size() + 1;
    } else {
      pos = it.vlen;
    }
    labels.push_back(l);
  }
  return labels;
}

int oldLevel(const AscItem &lv) {
  int rc;
  std::vector<AscItem> items;
  prt::items(lv, items);
  std::vector<std::string> labels(8);
  size_t first = 0;
  if (!items.empty() && items[0].nid == 0) {
    labels = oldLabels(items[0]);
    first = 1;
  }
  if ((rc = prt_print("", 1)) || (rc = prt_print("Numeric id.", 4)) || (rc = prt_print(fmt("%d", lv.nid).c_str(), 1)) ||
      (rc = prt_print("Item", 5)) || (rc = prt_print("Item text", 1)))
    return rc;
  for (int k = 1; k <= 8; ++k)
    if ((rc = prt_print(fmt("%d", k).c_str(), 5)) || (rc = prt_print(labels[size_t(k - 1)].c_str(), 1))) return rc;
  if ((rc = prt_print("", 1))) return rc;
  if (prt::st().shortFlag) return 0;
  int counter = 1;
  for (size_t i = first; i < items.size(); ++i) {
    const AscItem &key = items[i];
    if (key.vlen < 1) {
      ++counter;
      continue;
    }
    const int code = key.value[0];
    const char *desc = nullptr;
    std::string arg;
    const char *t = reinterpret_cast<const char *>(key.value + 1);
    const size_t room = key.vlen - 1;
    switch (code) {
      case 21: desc = "subroutine"; arg.assign(t, strnlen(t, room)); break;
      case 37: desc = "copy field"; arg.assign(t, strnlen(t, room)); break;
      case 39: desc = "copy text"; arg.assign(t, strnlen(t, room)); break;
      case 52: desc = "submenu"; arg = room >= 1 ? fmt("%d", key.value[1]) : ""; break;
      case 53: desc = "function key"; arg = room >= 2 ? fmt("%d/%d", key.value[1], key.value[2]) : ""; break;
      case 60: desc = "event dialog"; arg.assign(t, strnlen(t, room)); break;
      default: break;
    }
    if (!desc) {
      ++counter;
      continue;
    }
    if (key.nid & 0x20) {
      const std::string label = counter >= 1 && counter <= 8 ? labels[size_t(counter - 1)] : "";
      if ((rc = prt_print("", 1)) || (rc = prt_print(fmt("%s   %d", "Item", counter).c_str(), 3)) ||
          (rc = prt_print(label.c_str(), 1)) || (rc = prt_print("Normal", 3)))
        return rc;
      ++counter;
    } else if ((rc = prt_print("Shift", 3))) {
      return rc;
    }
    if ((rc = prt_print(desc, 5)) || (rc = prt_print(arg.c_str(), 1))) return rc;
  }
  return 0;
}

// --- dialog boxes --------------------------------------------------------------

const char *controlLabel(int n) {
  static const char *const labels[] = {nullptr,        "Push button", "Radio button", "Check box",
                                       "Edit box",     "List box",    "Combo box",    "Group box",
                                       "Static",       "Icon",        "Bitmap",       "VEQ list box",
                                       "Multi line edit field", "Spin button", "Slider", "Value set",
                                       nullptr,        nullptr,       "Graph",        "Tab"};
  return n >= 1 && n <= 19 ? labels[n] : nullptr;
}

const char *attrLabel(int n) {
  static const char *const labels[] = {
      "Box preprocessing", "Box postprocessing", "Got focus processing", "Lost focus processing",
      "Selection processing", "Double click processing", "Action", "Name", "List reference", "Frame",
      "Help info", "Pre action", "Origin", "Change protection", "Picture", "Reference", "Type", "Stretch",
      "Echoed as", "Column width", "Tab stop", "Owner drawn button, normal", "Owner drawn button, focus",
      "Owner drawn button, selected", "Owner drawn button, dimmed", "Spin set option", "Min value", "Max value",
      "Tickmarks list fid", "Detent list fid", "Tick size", "Number of increments", "Number of rows",
      "Number of columns", "Auto end of item", "Template", nullptr, "Decimal enter", "Font name", "Font size",
      "Font style", "Font strikeout", "Font underline", nullptr, "Font color", "Background color",
      "Mouse enter processing", "Mouse enter action", "Mouse leave processing", "Mouse right click processing",
      "Mouse right click action", "Expand processing", "Collapse processing", "Drag start processing",
      "Drag drop processing", "Selection scope", "Graph description fid", "Activation processing",
      "Deactivation processing", "Dialog box list"};
  return n >= 100 && n <= 159 ? labels[n - 100] : nullptr;
}

struct Pk {
  const uint8_t *p;
  uint32_t len;
  bool constr;
  int type, nid;
  const uint8_t *data;
  uint32_t dlen;
};

const uint8_t *boxBase = nullptr;

bool pkItem(const uint8_t *p, size_t room, Pk &k) {
  if (room < 4) return false;
  const int l = p[3];
  const size_t hdr = l <= 252 ? 4 : size_t(4 + (l - 251));
  if (room < hdr) return false;
  uint32_t total = 0;
  if (l <= 252) total = uint32_t(l);
  else
    for (size_t i = 4; i < hdr; ++i) total = total << 8 | p[i];
  if (total < hdr || total > room) return false;
  k = Pk{p, total, (p[0] & 0x80) != 0, p[0] & 0x0F, p[1] << 8 | p[2], p + hdr, uint32_t(total - hdr)};
  if (k.type == 2 && !k.constr && k.dlen > 0) {
    if ((k.data - boxBase) & 1) ++k.data;
    --k.dlen;
  }
  return true;
}

bool pkChildren(const uint8_t *p, size_t n, std::vector<Pk> &out) {
  for (size_t pos = 0; pos < n;) {
    Pk k;
    if (!pkItem(p + pos, n - pos, k) || k.len == 0) return false;
    out.push_back(k);
    pos += k.len;
  }
  return true;
}

int dxLevel(const uint8_t *p, size_t n, int depth) {
  if (depth > kMaxDepth) return 100;
  std::vector<Pk> nodes;
  if (!pkChildren(p, n, nodes)) return 100;
  int rc;
  for (const Pk &k : nodes) {
    if (k.nid == 143 || k.nid >= 200) {
      if (k.nid != 1024 && k.nid != 1025) continue;
    }
    if (k.nid >= 1 && k.nid <= 99) {
      const char *l = controlLabel(k.nid);
      if ((rc = prt_print("", 1)) ||
          (rc = prt_print(l ? l : fmt("Control Id %d", k.nid).c_str(), 2)))
        return rc;
    } else if (k.nid >= 100 && k.nid <= 199) {
      const char *l = attrLabel(k.nid);
      if (k.nid == 107 && (rc = prt_print("", 1))) return rc;
      if ((rc = prt_print(l ? l : fmt("Attribute Id %d", k.nid).c_str(), 2))) return rc;
    }
    if (k.dlen >= 4 && sdp_gbasic(k.data)) {
      if ((rc = prt_print("", 1))) return rc;
      prt::setCodeBase(boxBase);
      prt_pr_one_attr_basic('X', 0, 0, const_cast<uint8_t *>(k.data), k.dlen, 0);
      prt::setCodeBase(nullptr);
      if (prt::st().werr) return 40;
    } else if (k.constr) {
      const int r = dxLevel(k.data, k.dlen, depth + 1);
      // A level nested past the reader's depth ends the walk; the results of
      // code printouts below do not.
      if (r == 40 || r == 100) return r;
    } else if (k.type != 4) {
      const char *t = reinterpret_cast<const char *>(k.data);
      if ((rc = prt_print(std::string(t, strnlen(t, k.dlen)).c_str(), 1))) return rc;
    } else if ((rc = prt_print("", 1))) {
      return rc;
    }
  }
  return 0;
}

}  // namespace prt_bs_local
}  // namespace

extern "C" {

int prt_bs_main(const char *name) {
  std::vector<uint8_t> obj;
  if (int rc = prt::readObject('V', name, obj)) return rc;
  std::vector<AscItem> all;
  size_t first = 0;
  std::string updates;
  bool has = false;
  if (int rc = prt_bs_local::subroutineItems(obj, all, first, &updates, &has)) return rc;
  int rc;
  if ((rc = prt_header("Subroutine set", name, prt::st().dir.c_str(), has ? updates.c_str() : nullptr)) ||
      (rc = prt_print("Step id", 5)) || (rc = prt_print("Comment", 1)) || (rc = prt_print("", 1)))
    return rc;
  for (size_t i = first; i < all.size(); ++i) {
    std::vector<AscItem> k;
    if (all[i].constr) prt::items(all[i], k);
    const std::string own = all[i].name ? all[i].name : "";
    if ((rc = prt_print(own.c_str(), 5)) || (rc = prt_print(prt_bs_local::namedText(k, "c").c_str(), 1))) return rc;
    if (i > first && !prt::st().shortFlag)
      if (const AscItem *r = prt::named(k, "r"); r && !r->constr)
        if ((rc = prt_pr_one_attr_basic('V', 8, 0, const_cast<uint8_t *>(r->value), r->vlen, 0))) return rc;
    if ((rc = prt_print("", 1))) return rc;
  }
  return 0;
}

int prt_ms_main(const char *name) {
  std::vector<uint8_t> obj;
  if (int rc = prt::readObject('K', name, obj, 105)) return rc;
  std::vector<AscItem> all;
  int version = 0, updates = 0;
  if (int rc = prt_bs_local::keySetItems(obj, all, version, updates)) return rc;
  int rc;
  if ((rc = prt_header("Menu set", name, prt::st().dir.c_str(), prt_bs_local::fmt("%d", updates).c_str()))) return rc;
  if (version >= 3) return prt_bs_local::newLines(all);
  for (size_t i = 1; i < all.size(); ++i)
    if ((rc = prt_bs_local::oldLevel(all[i]))) return rc;
  return 0;
}

int prt_dx_main(const char *name) {
  std::vector<uint8_t> obj;
  if (int rc = prt::readObject('X', name, obj)) return rc;
  prt_bs_local::boxBase = obj.data();
  prt_bs_local::Pk root;
  if (!prt_bs_local::pkItem(obj.data(), obj.size(), root) || root.nid != 1025) return 107;
  int rc;
  if ((rc = prt_header("Dialog box", name, prt::st().dir.c_str(), nullptr))) return rc;
  rc = prt_bs_local::dxLevel(obj.data(), root.len, 0);
  return rc == 40 ? 40 : rc == 100 ? 100 : 0;
}

int prt_fd_main(const char *name) {
  std::vector<uint8_t> obj;
  if (int rc = prt::readObject('F', name, obj)) return rc;
  AscItem top;
  if (obj.size() < 4 || !asc_tlvItem(obj.data(), obj.size(), &top)) return 103;
  if (int rc = prt_header("Field data buffer", name, prt::st().dir.c_str(), nullptr)) return rc;
  FILE *out = prt::st().out ? prt::st().out : stdout;
  std::fflush(out);
  tlv_fprint(out, obj.data(), int32_t(top.len));
  if (std::ferror(out) && !prt::st().console) {
    prt::st().werr = 1;
    return 40;
  }
  prt::st().column = 0;
  return 0;
}

int prt_ms_list(const char *name, std::string &text, const char *separator);
int prt_bs_list(const char *name, std::string &text, const char *separator);

// Appends an entry when the list stays within its 20,480 bytes: whole
// entries only.
static bool append(std::string &text, const std::string &entry) {
  if (text.size() + entry.size() >= 20480) return false;
  text += entry;
  return true;
}

int prt_ms_list(const char *name, std::string &text, const char *separator) {
  std::vector<uint8_t> obj;
  if (int rc = prt::readObject('K', name, obj, 105)) return rc;
  std::vector<AscItem> all;
  int version = 0, updates = 0;
  if (int rc = prt_bs_local::keySetItems(obj, all, version, updates)) return rc;
  for (int i = 1; i <= 99; ++i) {
    const AscItem *lv = prt_bs_local::byType(all, uint16_t(0xD400 + i));
    if (!lv) continue;
    std::vector<AscItem> level;
    prt::items(*lv, level);
    const AscItem *label = prt_bs_local::byType(level, 0xC700);
    const std::string e = label ? prt_bs_local::fmt("<li>%d%s%s", i, separator, prt::text(*label).c_str()) : prt_bs_local::fmt("<li>%d", i);
    if (!append(text, e)) break;
  }
  return 0;
}

int prt_bs_list(const char *name, std::string &text, const char *separator) {
  std::vector<uint8_t> obj;
  if (int rc = prt::readObject('V', name, obj)) return rc;
  std::vector<AscItem> all;
  size_t first = 0;
  std::string updates;
  bool has = false;
  if (int rc = prt_bs_local::subroutineItems(obj, all, first, &updates, &has)) return rc;
  for (size_t i = first + 1; i < all.size(); ++i) {
    std::vector<AscItem> k;
    if (all[i].constr) prt::items(all[i], k);
    const std::string nm = all[i].name ? all[i].name : "";
    const AscItem *c = prt::named(k, "c");
    const std::string e = c ? "<li>" + nm + separator + prt::text(*c) : "<li>" + nm;
    if (!append(text, e)) break;
  }
  return 0;
}

}  // extern "C"
