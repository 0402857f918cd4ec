// Code analysis (udl_analyze_proc): every piece of VEQ-Basic code of an
// object is run through the unparser and the compiler with hooks that add
// the objects, variables, buffers, servers, files and programs it refers
// to as relations of the loader object that owns the code. Also the
// analyses of dialogue model sets and Basic subroutine sets.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "udl_tlvr.h"
#include "veq/asc_conv.h"
#include "veq/bpa.h"
#include "veq/bun.h"
#include "veq/pcconv.h"
#include "veq/sdp.h"
#include "veq/udl.h"

namespace veq::udl {

namespace {
namespace udl_prog_local {

UdlObject *g_owner = nullptr;
std::string g_file;

int dots(const std::string &s) {
  int n = 0;
  for (char c : s) n += c == '.';
  return n;
}

// The name in a hook's operand: a quoted literal's text up to the next
// quote or blank, else the operand text; *quoted tells which.
std::string operandName(const char *text, bool *quoted) {
  std::string t = text ? text : "";
  *quoted = !t.empty() && (t[0] == '"' || t[0] == '\'');
  if (!*quoted) return t;
  const std::size_t end = t.find_first_of("\"' ", 1);
  return t.substr(1, end == std::string::npos ? std::string::npos : end - 1);
}

// Server, text-file and program hooks.
void namedOperand(int type, const char *text) {
  bool quoted = false;
  std::string n = operandName(text, &quoted);
  if (n.empty()) return;
  if (!quoted && n[0] != '%') n = "%" + n;
  udl_add_relation(g_owner, type, n);
}

int serverHook(BPA_HOOKREC *r, BPA_CTX *) { return namedOperand(UDL_UPS, r->text), 0; }
int textFileHook(BPA_HOOKREC *r, BPA_CTX *) { return namedOperand(UDL_TEXT_FILE, r->text), 0; }
int programHook(BPA_HOOKREC *r, BPA_CTX *) { return namedOperand(UDL_EXECUTABLE, r->text), 0; }
int variableHook(BPA_HOOKREC *r, BPA_CTX *) { return udl_add_relation(g_owner, UDL_VARIABLE, r->text ? r->text : ""); }

int objectHook(BPA_HOOKREC *r, BPA_CTX *) {
  static const int kTypes[9] = {-1, UDL_DIALOG_MODEL, UDL_DIALOG_BOX, UDL_DATA_SECT, UDL_SUBROUTINE,
                                UDL_MENU_LINE, UDL_KEY_TABLE, UDL_KEY_TABLE, UDL_BUFFER_FILE};
  if (r->code < 1 || r->code > 8) return 0;
  const int type = kTypes[r->code];
  bool quoted = false;
  std::string n = operandName(r->text, &quoted);
  if (n.empty()) return 0;
  if (n[0] == '%') return udl_add_relation(g_owner, type, n);
  if (type == UDL_SUBROUTINE) {
    n = udl_lower(n);
    const int d = dots(n);
    if (d == 1) n = udl_lower(g_file) + "." + n;
    else if (d == 0) n = udl_lower(g_file + "." + udl_state().currentObject) + "." + n;
  } else if (type == UDL_MENU_LINE) {
    n = udl_lower(n);
    const int d = dots(n);
    if (d == 1) {
      const std::size_t dot = n.find('.');
      n = dot + 1 < n.size() && std::isdigit(static_cast<unsigned char>(n[dot + 1])) ? udl_lower(g_file) + "." + n
                                                                                     : n + ".1";
    } else if (d == 0) {
      n = udl_lower(g_file) + "." + n + ".1";
    }
  } else if (n[0] == '#') {
    n = "!indirect." + n;
  } else if (n.find('.') != std::string::npos || (type == UDL_BUFFER_FILE && quoted)) {
    n = udl_lower(n);
  } else {
    n = udl_lower(g_file + "." + n);
  }
  return udl_add_relation(g_owner, type, n);
}

int operandHook(BUN_HOOKMSG *m, BUN_CTX *ctx) {
  const int kind = m->code;
  const std::string t = m->text ? m->text : "";
  if (kind == '\'' || kind == '(' || kind == '>' || kind == 0 || t.empty()) return 0;
  const int stm = bun_stmtype(ctx);
  if (t[0] == '%') {
    const int type = stm == 21 ? UDL_SUBROUTINE : stm == '\'' ? UDL_DIALOG_MODEL : UDL_VARIABLE;
    return udl_add_relation(g_owner, type, t);
  }
  if (kind == '<') return 0;
  if ((stm == 12 && kind == 3) || kind == 'E') return udl_add_relation(g_owner, UDL_DLL_ROUTINE, t);
  if (kind == '?') return udl_add_relation(g_owner, UDL_STRUCTURE, t);
  if (kind == 'H' || kind == 'I') {
    const int type = kind == 'H' ? UDL_DLL_ROUTINE : UDL_STRUCTURE;
    UdlObject *owner = g_owner;
    udl_add_relation(owner, type, t);
    UdlObject *o = udl_new(type, t);
    udl_add_relation(o, owner->type, owner->name);
    return 0;
  }
  if (std::isdigit(static_cast<unsigned char>(t[0]))) return 0;
  return udl_add_relation(g_owner, UDL_VARIABLE, t);
}

int bufferHook(BUN_HOOKMSG *m, BUN_CTX *) { return udl_add_relation(g_owner, UDL_BUFFER, m->text ? m->text : ""); }

const BUN_HOOKS kBunHooks = {nullptr, nullptr, operandHook, nullptr, bufferHook};
const BPA_HOOKS kBpaHooks = {nullptr, serverHook, textFileHook, objectHook, variableHook, programHook};

struct BunCloser {
  void operator()(BUN_CTX *c) const { bun_close(c); }
};
struct BpaCloser {
  void operator()(BPA_CTX *c) const { bpa_close(c); }
};

constexpr int kFormatError = 27;

}  // namespace udl_prog_local
}  // namespace

const BPA_HOOKS *udl_bpa_hooks() { return &udl_prog_local::kBpaHooks; }
void udl_hook_owner(UdlObject *owner, const std::string &file) {
  udl_prog_local::g_owner = owner;
  udl_prog_local::g_file = file;
}

int udl_analyze_proc(UdlObject *owner, char letter, const uint8_t *code, uint32_t size, const std::string &file,
                     int kind, int, int, int, std::string *text) {
  udl_prog_local::g_owner = owner;
  udl_prog_local::g_file = file;
  if (!code || size == 0) return 0;
  std::unique_ptr<BUN_CTX, udl_prog_local::BunCloser> un(bun_open(&udl_prog_local::kBunHooks, nullptr));
  std::unique_ptr<BPA_CTX, udl_prog_local::BpaCloser> cc(bpa_open(&udl_prog_local::kBpaHooks, kind, nullptr, nullptr, -1));
  if (!un || !cc) return 51;
  ASC_CONV cv;
  if (size >= 8 && std::memcmp(code, "<1024 A>", 8) == 0) {
    uint8_t *sdp = nullptr;
    uint32_t sdpLen = 0;
    int rc = asc_a2s(reinterpret_cast<const char *>(code), size, 'X', 0, cc.get(), &sdp, &sdpLen, &cv);
    if (rc) return rc;
    char *out = nullptr;
    uint32_t outLen = 0;
    rc = sdp ? asc_s2a(sdp, sdpLen, 'X', un.get(), &out, &outLen, &cv) : 0;
    std::free(sdp);
    if (out && text) text->assign(out, outLen);
    std::free(out);
    return rc;
  }
  if (size >= 4 && sdp_gbasic(code)) {
    char *out = nullptr;
    uint32_t outLen = 0;
    int rc = asc_s2a(code, size, 'X', un.get(), &out, &outLen, &cv);
    if (rc) return rc;
    uint8_t *sdp = nullptr;
    uint32_t sdpLen = 0;
    rc = asc_a2s(out, outLen, 'X', 0, cc.get(), &sdp, &sdpLen, &cv);
    std::free(sdp);
    if (text && out) text->assign(out, outLen);
    std::free(out);
    return rc;
  }
  // Packed lines up to the end of the item.
  int last = 0;
  uint32_t at = 0;
  std::vector<uint8_t> line;
  while (at < size) {
    const uint32_t len = code[at];
    if (len < 4 || len > size - at) return udl_prog_local::kFormatError;
    line.assign(code + at, code + at + len);
    line.resize(std::max<std::size_t>(len, 256), 0);
    if (letter == 'I') com_bali(line.data(), len);
    char buf[512] = {};
    uint16_t rc = bun_line(line.data(), buf, 301, un.get());
    last = rc;
    if (rc > 3) return rc;
    const char *cursor = buf;
    // Skip the printed line number of numbered form.
    while (*cursor == ' ') ++cursor;
    uint8_t outLine[512];
    rc = bpa_line(&cursor, outLine, cc.get());
    last = rc;
    if (rc > 3) return rc;
    at += len + (len & 1);
  }
  return last;
}

namespace {

std::string cutBlank(const std::string &s) { return s.substr(0, s.find(' ')); }

const TlvItem *skipHeader(const std::vector<TlvItem> &items, std::size_t &from) {
  from = 0;
  if (!items.empty() && items[0].type == 0xD4FF) from = 1;
  return from < items.size() ? &items[from] : nullptr;
}

struct Field {
  const char *name;
  int type;
};

// The step field table.
std::vector<Field> stepFields(int step) {
  switch (step) {
    case 0: return {{"sr", UDL_MENU_LINE}, {"oi", UDL_PRINT_LAYOUT}, {"ob", UDL_PRINT_LAYOUT}, {"fn", UDL_PRINT_LAYOUT},
                    {"db", UDL_BUFFER}, {"rs", UDL_RULERS}, {"rn", UDL_RULERS}, {"rf", UDL_RULERS}, {"ir", UDL_ICON},
                    {"fa", UDL_VARIABLE}, {"ti", UDL_VARIABLE}, {"pw", UDL_VARIABLE}, {"tm", UDL_VARIABLE}};
    case 2: return {{"si", UDL_VARIABLE}, {"lb", UDL_BUFFER}, {"sr", UDL_MENU_LINE}, {"fa", UDL_VARIABLE}, {"ti", UDL_VARIABLE}};
    case 3: return {{"ii", UDL_VARIABLE}, {"sr", UDL_MENU_LINE}};
    case 4: return {{"ob", UDL_BITMAP}, {"af", UDL_VARIABLE}, {"sr", UDL_MENU_LINE}, {"hw", UDL_VARIABLE}};
    case 5: return {{"sr", UDL_MENU_LINE}};
    case 6: return {{"oi", UDL_DIALOG_MODEL}, {"ob", UDL_DIALOG_MODEL}, {"fn", UDL_DIALOG_MODEL}};
    case 7: return {{"ob", UDL_DATA_SECT}, {"fn", UDL_DATA_SECT}, {"sr", UDL_MENU_LINE}, {"li", UDL_VARIABLE},
                    {"ti", UDL_VARIABLE}, {"fa", UDL_VARIABLE}, {"se", UDL_BUFFER}};
    case 8: case 9: return {{"li", UDL_VARIABLE}, {"sr", UDL_MENU_LINE}, {"ti", UDL_VARIABLE}, {"fa", UDL_VARIABLE}, {"se", UDL_BUFFER}};
    case 10: return {{"pn", UDL_EXECUTABLE}, {"fi", UDL_VARIABLE}, {"hn", UDL_VARIABLE}, {"pr", UDL_VARIABLE}, {"ti", UDL_VARIABLE}};
    case 13: return {{"pb", UDL_EFORM}};
    case 14: return {{"ob", UDL_DATA_SECT}, {"fn", UDL_DATA_SECT}};
    case 18: return {{"sf", UDL_EFORM}, {"db", UDL_BUFFER}, {"fn", UDL_TEXT_FILE}, {"fi", UDL_VARIABLE}};
    case 21: return {{"bu", UDL_BUFFER}, {"fi", UDL_VARIABLE}, {"ch", UDL_VARIABLE}};
    case 22: return {{"li", UDL_VARIABLE}, {"rf", UDL_VARIABLE}, {"sr", UDL_MENU_LINE}};
    case 24: return {{"ob", UDL_DIALOG_BOX}, {"fn", UDL_DIALOG_BOX}, {"sr", UDL_MENU_LINE}, {"db", UDL_BUFFER},
                     {"ti", UDL_VARIABLE}, {"se", UDL_BUFFER}};
    case 25: return {{"ti", UDL_VARIABLE}, {"bu", UDL_BUFFER}, {"ac", UDL_SUBROUTINE}, {"cu", UDL_VARIABLE},
                     {"rf", UDL_VARIABLE}, {"pp", UDL_EXECUTABLE}, {"fp", UDL_EXECUTABLE}, {"rn", UDL_EXECUTABLE}};
    default: return {};
  }
}

// A part of a reference: "!indirect." and the name for a '%' value (with a
// variable relation to the name), else the value.
std::string refPart(UdlObject *o, const std::string &v) {
  if (!v.empty() && v[0] == '%') {
    udl_add_relation(o, UDL_VARIABLE, v.substr(1));
    return "!indirect." + v.substr(1);
  }
  return v;
}

// file "." object [ "." part ], each part '%'-aware, lower-cased.
std::string reference(UdlObject *o, std::string file, const std::string &object, const std::string *part) {
  const std::size_t dot = file.find('.');
  if (dot != std::string::npos && file.compare(dot, 4, ".koz") == 0) file.resize(dot);
  auto low = [](const std::string &s) { return s.rfind("!indirect.", 0) == 0 ? s : udl_lower(s); };
  std::string r = low(refPart(o, file)) + "." + low(refPart(o, object));
  if (part) r += "." + refPart(o, *part);  // the part keeps its case
  return r;
}

int analyzeStep(UdlObject *o, const TlvItem &item, const std::string &file, const std::string &object) {
  if (const TlvItem *d = item.child("d")) {
    const int step = d->nid();
    const std::string *oi = nullptr, *ob = nullptr, *fn = nullptr, *rs = nullptr, *rn = nullptr, *rf = nullptr;
    std::vector<std::string> keep;
    keep.reserve(32);
    for (const Field &f : stepFields(step)) {
      const TlvItem *v = d->child(f.name);
      if (!v || v->constructor()) continue;
      keep.push_back(v->text());
      const std::string &value = keep.back();
      const std::string n = f.name;
      if (value.empty()) continue;
      if ((n == "oi" || n == "ob" || n == "fn") && !(n == "ob" && step == 4) && !(n == "fn" && step == 18)) {
        (n == "oi" ? oi : n == "ob" ? ob : fn) = &value;
      } else if (n == "ob" && step == 4) {
        udl_add_relation(o, UDL_BITMAP, value);
      } else if (n == "fn" && step == 18) {
        udl_add_relation(o, UDL_TEXT_FILE, value);
      } else if (n == "sr") {
        if (value[0] == '%') udl_add_relation(o, UDL_MENU_LINE, value);
        else udl_par_list(o, UDL_MENU_LINE, value, file);
      } else if ((n == "rs" || n == "rn" || n == "rf") && step != 25) {
        (n == "rs" ? rs : n == "rn" ? rn : rf) = &value;
      } else if (f.type == UDL_VARIABLE) {
        if (value[0] == '%') udl_add_relation(o, UDL_VARIABLE, value);
        else if (n != "fa" && n != "ti" && n != "pw" && n != "tm") udl_par_list(o, UDL_VARIABLE, value, file);
      } else if (f.type == UDL_BUFFER || f.type == UDL_EFORM) {
        if (value[0] == '%') udl_add_relation(o, f.type, value);
        else udl_par_list(o, f.type, value, file);
      } else {
        udl_add_relation(o, f.type, value);
      }
    }
    if (step == 8 || step == 17 || step == 18) {
      for (int k = 1; k < 1000; ++k) {
        const std::string ks = std::to_string(k);
        const TlvItem *dc = d->child("dc" + ks);
        if (!dc) break;
        std::string ref = refPart(o, dc->text());
        for (const char *p : {"dd", "df", "dn"}) {
          const TlvItem *v = d->child(p + ks);
          ref += "/" + (v ? refPart(o, v->text()) : std::string());
        }
        udl_add_relation(o, UDL_VEQDOC, udl_tolower(ref));
      }
    }
    if (oi || ob || fn) {
      const int type = step == 0 ? UDL_PRINT_LAYOUT : (step == 7 || step == 14) ? UDL_DATA_SECT
                                                     : step == 24                ? UDL_DIALOG_BOX
                                                                                 : UDL_DIALOG_MODEL;
      udl_add_relation(o, type, reference(o, fn ? *fn : file, ob ? *ob : object, oi));
    }
    if (rs || rn || rf) udl_add_relation(o, UDL_RULERS, reference(o, rf ? *rf : file, rn ? *rn : object, rs));
  }
  static const struct {
    const char *name;
    int kind;
  } kCode[] = {{"g", 6}, {"p", 2}, {"s", 3}, {"q", 4}};
  for (const auto &c : kCode)
    if (const TlvItem *ci = item.child(c.name)) {
      std::string text;
      if (int rc = udl_analyze_proc(o, 'I', ci->data, ci->size, file, c.kind, 8, 0, -1, &text)) return rc;
    }
  return 0;
}

void setAttrs(UdlObject *o, const std::string &name, const char *ext) {
  const UdlState &s = udl_state();
  udl_add_attribute(o, UDL_A_LOCATION, udl_lower(s.subPath + "\\" + s.object + "." + ext));
  udl_add_attribute(o, UDL_A_NAME, udl_lower(name));
  udl_add_attribute(o, UDL_A_COMPONENT, s.comp);
}

}  // namespace

int udl_analyze_dm(const std::vector<TlvItem> &items, const std::string &file, const std::string &object) {
  const UdlState &s = udl_state();
  udl_state().currentObject = object;
  const std::string setName = udl_lower(cutBlank(s.comp + "::" + file + "." + object));
  UdlObject *set = udl_new(UDL_MODEL_SET, setName);
  setAttrs(set, file + "." + object, "dm");
  std::size_t from = 0;
  if (!skipHeader(items, from)) {
    udl_delete();
    return 51;
  }
  UdlObject *part = set;
  int kindType = UDL_DIALOG_MODEL;
  bool first = true;
  for (std::size_t i = from; i < items.size(); ++i) {
    const TlvItem &it = items[i];
    if (it.type == 0xDC00) {
      if (const TlvItem *d = it.child("d")) {
        const int n = d->nid();
        kindType = n == 0 ? UDL_DIALOG_MODEL : n == 12 ? UDL_PRINT_LAYOUT : n == 15 ? UDL_RULERS : kindType;
        if (n != 0 && n != 12 && n != 15 && first) kindType = UDL_DIALOG_MODEL;
      }
      const bool main = it.name.empty() || (first && kindType == UDL_DIALOG_MODEL);
      const std::string name = udl_lower(cutBlank(main ? setName : setName + "." + it.name));
      part = udl_new(kindType, name);
      udl_add_relation(set, kindType, name);
      setAttrs(part, main ? file + "." + object : file + "." + object + "." + it.name, "dm");
      first = false;
    }
    analyzeStep(part, it, file, object);
  }
  udl_load();
  udl_delete();
  return 0;
}

int udl_analyze_bs(const std::vector<TlvItem> &items, const std::string &file, const std::string &object) {
  const UdlState &s = udl_state();
  udl_state().currentObject = object;
  const std::string setName = cutBlank(s.comp + "::" + file + "." + object);
  UdlObject *set = udl_new(UDL_SUBROUTINE_SET, setName);
  setAttrs(set, file + "." + object, "bs");
  std::size_t from = 0;
  if (!skipHeader(items, from)) {
    udl_delete();
    return 51;
  }
  for (std::size_t i = from + 1; i < items.size(); ++i) {
    const TlvItem &it = items[i];
    const std::string name = cutBlank(setName + "." + it.name);
    UdlObject *sub = udl_new(UDL_SUBROUTINE, name);
    udl_add_relation(set, UDL_SUBROUTINE, name);
    setAttrs(sub, file + "." + object + "." + it.name, "bs");
    if (const TlvItem *r = it.child("r")) {
      std::string text;
      if (int rc = udl_analyze_proc(sub, 'V', r->data, r->size, file, 5, 8, 0, -1, &text)) {
        udl_delete();
        return rc;
      }
    }
  }
  udl_load();
  udl_delete();
  return 0;
}

}  // namespace veq::udl
