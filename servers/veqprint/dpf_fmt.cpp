// The document formatter: the request's resources, reading a document (its
// data, rulers and page-layout reference), attaching its model, the form
// and the rulers with their fonts, and the removal of the document's
// temporary directory.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "dpf.h"
#include "tdp_int.h"
#include "tdp_prt.h"
#include "veq/bind_env.h"
#include "veq/bind_fih.h"
#include "veq/env.h"
#include "veq/osd.h"
#include "veq/pm_gpi.h"

namespace veq::tdp {
namespace {

DpfState state;
bool fihOpened = false;

constexpr const char *kDefaultModel = "TPF_PL";
constexpr std::size_t kNameMax = 30;

std::string env(const char *name, const char *fallback) {
  const char *v = com_genv(name);
  return v && *v ? v : fallback;
}

// The top-level items of the document: [begin, end) of its bytes.
const uint8_t *docBegin() { return state.doc.data(); }
const uint8_t *docEnd() { return state.doc.data() + state.doc.size(); }

bool docItem(const char *name, DpfItem &out) { return dpf_find(docBegin(), docEnd(), name, out); }

// Reads the document file whole (104 when missing, unreadable, short or
// longer than a 16-bit item can wrap).
int dpf_idoc(const std::string &path) {
  std::string clean = path;
  com_clpath(clean.data());
  char local[1024];
  if (clean.empty() || !osd_path_map(clean.c_str(), local, sizeof local)) return kDpfNoDoc;
  struct stat st{};
  if (::stat(local, &st) != 0 || !S_ISREG(st.st_mode)) return kDpfNoDoc;
  if (static_cast<std::size_t>(st.st_size) > kDpfDocMax) return kDpfNoDoc;
  std::ifstream in(local, std::ios::binary);
  if (!in) return kDpfNoDoc;
  state.doc.assign(static_cast<std::size_t>(st.st_size), 0);
  in.read(reinterpret_cast<char *>(state.doc.data()), st.st_size);
  if (in.gcount() != st.st_size) return kDpfNoDoc;
  return kOk;
}

std::string cut(const std::string &s) { return s.substr(0, kNameMax); }

// Attaches the model of "pl"/"dd", else "TPF_PL" of the system directory.
int dpf_plat() {
  std::vector<uint8_t> model;
  int rc = 20;
  if (!state.object.empty() && !state.directory.empty()) {
    rc = dpf_rfih(model, state.directory, state.object, 'I');
    if (rc == kOk) rc = gip_atta(state.root, model);
  }
  if (rc != kOk) {
    const std::string dir = env("VEQ_DIR", "veq");
    rc = dpf_rfih(model, dir, kDefaultModel, 'I');
    if (rc == kOk) rc = gip_atta({}, model);
    if (rc != kOk) return rc;
    state.object = kDefaultModel;
    state.directory = dir;
    DpfItem el, d;
    if (gip_root(el, d) && el.name) state.root = el.name;
  }
  state.root = cut(state.root);
  state.object = cut(state.object);
  state.directory = cut(state.directory);
  return kOk;
}

// One value of the form object in 1/1200 inch as whole mm; 205 when missing.
int formValue(const DpfItem &cons, const char *name, int16_t &mm) {
  DpfItem v;
  if (!dpf_find(cons.value, cons.end, name, v)) return kDpfFormItem;
  const long n = std::strtol(v.text().c_str(), nullptr, 10);
  mm = static_cast<int16_t>(std::clamp<long>(n * 254 / 12000, 0, 10000));
  return kOk;
}

// Reads the form object of "veqform" (12 mm margins when it cannot be read).
int dpf_gfrm() {
  std::vector<uint8_t> obj;
  state.form.top = state.form.left = state.form.bottom = state.form.right = 12;
  if (state.form.name.empty() || dpf_rfih(obj, "veqform", state.form.name, 'F') != kOk) return kOk;
  DpfItem outer, first;
  const uint8_t *b = obj.data(), *e = obj.data() + obj.size();
  if (!dpf_item(b, e, outer) || !outer.constr()) return kOk;
  // The object's first item is the constructor of the form.
  const DpfItem *cons = &outer;
  if (dpf_item(outer.value, outer.end, first) && first.constr()) cons = &first;
  if (!TdpPrintPS()) return kOk;
  DpfForm f = state.form;
  for (auto [name, field] : {std::pair{"formheight", &f.height}, {"formwidth", &f.width}, {"topmarg", &f.top},
                             {"leftmarg", &f.left}, {"rightmarg", &f.right}, {"bottmarg", &f.bottom}})
    if (const int rc = formValue(*cons, name, *field)) return rc;
  state.form = f;
  return kOk;
}

// The document rulers: every Nid-5 item of "de".
int dpf_idru() {
  DpfItem de;
  if (!docItem("de", de) || !de.constr()) return kOk;
  DpfItem it;
  for (const uint8_t *p = de.value; p < de.end; p = it.next) {
    if (!dpf_item(p, de.end, it)) return kDpfBadItem;
    if (it.nid() != 5 || it.deleted()) continue;
    DpfRuler r;
    if (const int rc = dpf_irul(it, {}, 4, r)) return rc;
    state.rulers.push_back(std::move(r));
  }
  return kOk;
}

// The layout rulers: level-1 elements of type 11 behind a level-0 element of
// type 15.
int dpf_iplr() {
  const std::vector<uint8_t> *model = gip_model();
  if (!model) return kOk;
  DpfItem outer;
  const uint8_t *b = model->data(), *e = b + model->size();
  if (!dpf_item(b, e, outer) || !outer.constr()) return kOk;
  bool inList = false;
  DpfItem it;
  for (const uint8_t *p = outer.value; p < outer.end; p = it.next) {
    if (!dpf_item(p, outer.end, it)) return kOk;
    if (!it.name || !it.constr()) continue;
    DpfItem d;
    const bool hasD = dpf_find(it.value, it.end, "d", d);
    if (it.nid() == 0) {
      if (!hasD) break;
      inList = d.nid() == 15;
    } else if (inList && it.nid() == 1 && hasD && d.nid() == 11) {
      DpfRuler r;
      if (const int rc = dpf_irul(it, it.name, 3, r)) return rc;
      state.rulers.push_back(std::move(r));
    }
  }
  return kOk;
}

// The document's temporary directory: "...\_D\<x>\rus" leaves "...\_D\<x>".
void removeTemporary(const std::string &path) {
  std::string clean = path;
  com_clpath(clean.data());
  const std::string tail = "\\rus";
  if (clean.find("\\_D\\") == std::string::npos || clean.size() <= tail.size() ||
      clean.compare(clean.size() - tail.size(), tail.size(), tail) != 0)
    return;
  clean.resize(clean.size() - tail.size());
  // The folded path may not climb out of the "_D" tree.
  if (clean.find("\\..") != std::string::npos || clean.find("\\.\\") != std::string::npos) return;
  char local[1024];
  if (!osd_path_map(clean.c_str(), local, sizeof local)) return;
  struct stat st{};
  if (::lstat(local, &st) != 0 || !S_ISDIR(st.st_mode)) return;  // a link is never followed
  std::error_code ec;
  std::filesystem::remove_all(local, ec);  // removes links inside, never their targets
}

}  // namespace

DpfState &dpf_state() { return state; }

std::string DpfItem::text() const {
  if (!value || value >= end) return {};
  const void *nul = std::memchr(value, 0, static_cast<std::size_t>(end - value));
  const uint8_t *stop = nul ? static_cast<const uint8_t *>(nul) : end;
  return std::string(reinterpret_cast<const char *>(value), static_cast<std::size_t>(stop - value));
}

bool dpf_item(const uint8_t *p, const uint8_t *limit, DpfItem &out) {
  if (!p || !limit || p >= limit || limit - p < 4) return false;
  const uint32_t len = static_cast<uint32_t>(p[2] << 8 | p[3]);
  if (len < 4 || len > static_cast<uint32_t>(limit - p)) return false;
  DpfItem it;
  it.at = p;
  it.type = static_cast<uint16_t>(p[0] << 8 | p[1]);
  it.end = p + len;
  const uint32_t span = (len + 1) & ~1u;
  it.next = span > static_cast<uint32_t>(limit - p) ? limit : p + span;
  const uint8_t *v = p + 4;
  if (it.type & 0x0800) {
    const void *nul = std::memchr(v, 0, static_cast<std::size_t>(it.end - v));
    if (!nul) return false;
    it.name = reinterpret_cast<const char *>(v);
    const std::size_t n = static_cast<std::size_t>(static_cast<const uint8_t *>(nul) - v);
    v += n + 1;
    if (it.constr() && n % 2 == 0) ++v;
    if (v > it.end) return false;
  }
  it.value = v;
  out = it;
  return true;
}

bool dpf_find(const uint8_t *from, const uint8_t *to, const char *name, DpfItem &out) {
  DpfItem it;
  for (const uint8_t *p = from; p && p < to; p = it.next) {
    if (!dpf_item(p, to, it)) return false;
    if (it.name && !it.deleted() && std::strcmp(it.name, name) == 0) {
      out = it;
      return true;
    }
  }
  return false;
}

std::string dpf_ftext(const DpfItem &cons, const char *name) {
  DpfItem v;
  if (!cons.constr() || !dpf_find(cons.value, cons.end, name, v) || v.constr()) return {};
  return v.text();
}

int dpf_rfih(std::vector<uint8_t> &out, const std::string &dir, const std::string &name, int letter) {
  out.clear();
  if (name.empty() || dir.empty()) return 20;
  int32_t *status = nullptr;
  uint8_t *buf = nullptr;
  if (fih_BufAlloc(0, &buf) != 0 || !buf) return kNoMemory;
  int rc = fih_Read(&status, letter, name.c_str(), dir.c_str(), &buf);
  if (rc == 0) {
    int16_t size = 0;
    fih_BufSize(&buf, &size);
    const uint16_t room = static_cast<uint16_t>(size);
    // A data section gives its length at offset 6 in processor order, any
    // other object in the header of its first item.
    const uint16_t len = room < 8 ? 0
                         : letter == 'S' ? static_cast<uint16_t>(buf[6] | buf[7] << 8)
                                         : static_cast<uint16_t>(buf[2] << 8 | buf[3]);
    out.assign(buf, buf + std::min(room, len));
  }
  fih_BufFree(&buf);
  return rc;
}

// Pels per metre of the device / 1,000, to the nearest whole number.
int GetHPixPerMm() { return TdpPrintPS() ? (PRN_PELS_PER_INCH * 10000 / 254 + 500) / 1000 : 0; }
int GetVPixPerMm() { return GetHPixPerMm(); }

void dpf_setData(const std::string &name, const std::string &value, int nid) {
  for (auto &d : state.data)
    if (d.name == name) {
      d.value = value;
      d.nid = nid;
      return;
    }
  state.data.push_back({name, value, nid});
}

int dpf_dnid(const std::string &name) {
  for (const auto &d : state.data)
    if (d.name == name) return d.nid;
  return 0;
}

int dpf_idia(const std::string &pageItem) {
  state.pageItem = pageItem.substr(0, kNameMax);
  state.data.clear();
  dpf_setData(state.pageItem, "+0    ");
  return kOk;
}

std::string dpf_gfid(const std::string &text) {
  if (text.empty() || text[0] != '%') return text;
  // A reference names an item of the document data; up to five in a row.
  std::string cur = text;
  for (int hop = 0; hop < 5 && !cur.empty() && cur[0] == '%'; ++hop) {
    const std::string name = cur.substr(1);
    auto it = std::find_if(state.data.begin(), state.data.end(), [&](const auto &d) { return d.name == name; });
    if (it == state.data.end()) return {};
    cur = it->value;
  }
  return cur;
}

const DpfRuler *dpf_frul(const std::string &name, int kind) {
  if (!name.empty())
    for (const DpfRuler &r : state.rulers)
      if (r.name == name && r.kind == kind) return &r;
  return &state.defaultRuler;
}

void dpf_fontSubstitute(DpfFont &font) {
  if (!state.fontsubRead) {
    state.fontsubRead = true;
    dpf_rfih(state.fontsub, "veqsymb", "fontsub", 'F');
  }
  DpfItem outer, first;
  const uint8_t *b = state.fontsub.data(), *e = b + state.fontsub.size();
  if (!dpf_item(b, e, outer) || !outer.constr()) return;
  const DpfItem *cons = &outer;
  if (dpf_item(outer.value, outer.end, first) && first.constr()) cons = &first;
  std::string key = font.face + "_" + font.lpi + "_" + std::to_string(static_cast<long>(font.size));
  for (char &c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string value = dpf_ftext(*cons, key.c_str());
  const std::size_t c1 = value.find(','), c2 = c1 == std::string::npos ? c1 : value.find(',', c1 + 1);
  if (value.empty() || c2 == std::string::npos) return;  // without two commas nothing changes
  const std::string face = value.substr(0, c1), lpi = value.substr(c1 + 1, c2 - c1 - 1);
  char *endp = nullptr;
  const long size = std::strtol(value.c_str() + c2 + 1, &endp, 10);
  if (face.empty() || size <= 0 || endp == value.c_str() + c2 + 1) return;
  font.face = face.substr(0, 31);
  font.lpi = lpi.substr(0, 29);
  font.size = static_cast<double>(size);
}

void dpf_isru() {
  DpfRuler r;
  r.kind = 0;
  dpf_fontSubstitute(r.font);
  DpfGetLineSpacing(r.font);
  state.defaultRuler = r;
}

int dpf_irul(const DpfItem &ruler, const std::string &name, int kind, DpfRuler &out) {
  if (!ruler.constr()) return kBadArg;
  DpfItem d;
  if (!dpf_find(ruler.value, ruler.end, "d", d) || !d.constr()) return kDpfBadItem;
  out = DpfRuler{};
  out.kind = kind;
  out.font = state.defaultRuler.font;
  out.font.face = "Courier";
  out.font.lpi = "6";
  out.font.size = 10;
  out.font.margin = 0;
  if (name.empty()) {
    DpfItem rx;
    if (!dpf_find(d.value, d.end, "rx", rx)) return kDpfBadRuler;
    out.name = cut(rx.text());
  } else {
    out.name = cut(name);
  }
  const std::string ls = dpf_ftext(d, "ls");
  if (!ls.empty()) {
    const long v = std::strtol(ls.c_str(), nullptr, 10);
    out.font.lpi = v == 30 ? "8" : v == 47 ? "5" : v == 60 ? "4" : v == 80 ? "3" : "6";
  }
  // The size is 240 / "cs" points; a pitch of 0, a negative one or no number
  // keeps 10 points.
  const std::string cs = dpf_ftext(d, "cs");
  if (!cs.empty()) {
    char *endp = nullptr;
    const long v = std::strtol(cs.c_str(), &endp, 10);
    if (endp != cs.c_str() && v > 0) out.font.size = static_cast<double>(240 / v);
    if (out.font.size <= 0) out.font.size = 10;
  }
  const std::string fo = dpf_ftext(d, "fo");
  if (!fo.empty()) out.font.face = fo.substr(0, 31);
  dpf_fontSubstitute(out.font);
  const std::string ma = dpf_ftext(d, "ma");
  if (!ma.empty()) {
    const long col = std::clamp<long>(std::strtol(ma.c_str(), nullptr, 10), 1, 1000);
    out.font.margin = static_cast<int16_t>(static_cast<long>((col - 1) * 2.54) * GetHPixPerMm());
  }
  const std::string tp = dpf_ftext(d, "tp");
  if (!tp.empty()) out.font.tabs = tp;
  DpfGetLineSpacing(out.font);
  const std::string gr = dpf_ftext(d, "gr");
  if (!gr.empty())
    out.font.style = gr == "nm" ? "normal" : gr == "bl" ? "bold" : gr == "it" ? "italic" : gr == "bi" ? "bolditalic" : gr;
  return kOk;
}

int DpfInitFmt(const std::string &docPath) {
  state = DpfState{};
  state.docPath = docPath;
  int32_t *status = nullptr;
  if (!fihOpened) fihOpened = fih_Open(&status) == 0;
  dpf_idia(env("DPF_PAGE", "page"));
  dpf_isru();
  return kOk;
}

int dpf_init() {
  state.doc.clear();
  if (const int rc = dpf_idoc(state.docPath)) return rc;
  return dpf_prep();
}

int dpf_prep() {
  state.pages.clear();
  state.rulers.clear();
  state.current = 0;
  state.finished = false;
  state.pageBreak = false;
  if (state.doc.size() > kDpfDocMax) return kDpfNoDoc;
  DpfItem it;
  for (const uint8_t *p = docBegin(); p < docEnd(); p = it.next)
    if (!dpf_item(p, docEnd(), it)) return kDpfBadDoc;
  DpfItem dd;
  if (!docItem("dd", dd) || !dd.constr()) return kDpfBadDoc;
  state.ddObject = dpf_ftext(dd, "ob");
  state.ddDirectory = dpf_ftext(dd, "fn");
  if (state.formFlag) {
    DpfItem pl;
    if (!docItem("pl", pl) || !pl.constr()) return kDpfBadItem;
    state.root = dpf_ftext(pl, "oi");
    state.object = dpf_ftext(pl, "ob");
    state.directory = dpf_ftext(pl, "fn");
    if (state.object.empty()) state.object = state.ddObject;
    if (state.directory.empty()) state.directory = state.ddDirectory;
  }
  DpfItem db;
  if (docItem("db", db) && db.constr()) {
    DpfItem it;
    for (const uint8_t *p = db.value; p < db.end; p = it.next) {
      if (!dpf_item(p, db.end, it)) return kDpfBadDoc;
      if (it.name && !it.constr() && !it.deleted()) dpf_setData(it.name, it.text(), it.nid());
    }
  }
  gip_kill();
  gip_init();
  gip_open();
  if (const int rc = dpf_plat()) return rc;
  if (state.formFlag) {
    DpfItem el, d;
    if (!gip_root(el, d)) return kGipNoRoot;
    DpfItem fi;
    if (!dpf_find(d.value, d.end, "fi", fi) && !dpf_find(el.value, el.end, "fi", fi)) return kGipNoRoot;
    state.form.name = cut(dpf_gfid(fi.text()));
  }
  if (TdpPrintPS()) {
    // The default ruler's spacing needs the device.
    DpfGetLineSpacing(state.defaultRuler.font);
    if (const int rc = dpf_idru()) return rc;
  }
  DpfItem de, dox;
  if (docItem("de", de)) {
    if (!docItem("do", dox)) return kDpfNoFirst;
    DpfItem first;
    if (!dpf_item(dox.next, docEnd(), first) || first.nid() == 0) return kDpfNoFirst;
    state.current = static_cast<std::size_t>(dox.next - docBegin());
  }
  if (TdpPrintPS())
    if (const int rc = dpf_iplr()) return rc;
  if (state.formFlag) {
    if (const int rc = dpf_gfrm()) return rc;
    if (TdpPrintPS()) state.formFlag = false;
  }
  return kOk;
}

int dpf_exit() {
  gip_clos();
  gip_kill();
  state.rulers.clear();
  state.pages.clear();
  removeTemporary(state.docPath);
  return kOk;
}

int DpfFormatDoc(const std::string &docPath) {
  state.docPath = docPath;
  int rc = dpf_init();
  if (rc == kOk) {
    rc = dpf_mkdo();
    if (rc >= 1 && rc <= 4) rc = kOk;
  }
  const int exitRc = dpf_exit();
  return rc != kOk ? rc : exitRc;
}

int dpf_close() {
  gip_kill();
  state.pages.clear();
  state.rulers.clear();
  state.data.clear();
  state.doc.clear();
  if (fihOpened) fih_Close();
  fihOpened = false;
  return kOk;
}

}  // namespace veq::tdp
