// The buffer and DDE step (type 21): removes or keeps named items of a
// buffer, empties, creates or releases buffers, declares buffers as DDE
// topics, or connects to a DDE server and starts hot links. It works at
// once and ends in the same call.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "veq/bas_ip.h"
#include "veq/bh.h"
#include "veq/bind.h"
#include "veq/bind_gdat.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/dci.h"
#include "veq/ddc_dde.h"
#include "veq/dmi_e21.h"
#include "veq/dmi_run.h"
#include "veq/hoi_item.h"
#include "veq/tlv_levl.h"
#include "veq/upi.h"

namespace {

constexpr size_t kMaxName = 30;

std::vector<std::string> splitAt(const std::string &s, char sep) {
  std::vector<std::string> out;
  size_t p = 0;
  for (;;) {
    size_t e = s.find(sep, p);
    out.push_back(s.substr(p, e == std::string::npos ? std::string::npos : e - p));
    if (e == std::string::npos) return out;
    p = e + 1;
  }
}

std::string trim(const std::string &s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

std::string lower(std::string s) {
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A trimmed name without blanks ('%' references resolved); false when it
// holds a blank.
bool name(const std::string &raw, const DMI_E21_RESOLVE &resolve, std::string &out) {
  out = trim(raw);
  if (out.find_first_of(" \t") != std::string::npos) return false;
  if (!out.empty() && out[0] == '%' && resolve) out = resolve(out);
  return true;
}

const char *param(TLV_ADM *attr, const char *n) { return dmi_egref(attr, n, nullptr, 0); }

// ---- Buffer operations ----

void removeItems(TLV_ADM *b, const char *fi) {
  for (const std::string &n : splitAt(fi, ','))
    if (!n.empty()) tlv_ditem(b, TLV_BYTES, n.c_str());
}

void keepItems(TLV_ADM *b, const char *fi) {
  TLV_ADM *tmp = tlv_open(nullptr, 256, 0, nullptr, 0, nullptr);
  if (!tmp) return;
  for (const std::string &n : splitAt(fi, ','))
    if (!n.empty()) tlv_cpitem(b, TLV_BYTES, n.c_str(), tmp);
  tlv_dall(b);  // the protected area stays
  tlv_cpnewd(tmp, b);
  tlv_close(tmp);
}

int scopeOf(const std::string &word) {
  if (word == "instance") return 2;
  if (word == "local") return 3;
  return 1;
}

// ---- DDE ----

// "a,\nb\nc" -> a, b, c: a line break next to a ',' goes, any other one
// becomes ','.
std::vector<std::string> topicList(const std::string &tp) {
  std::string s;
  for (size_t i = 0; i < tp.size(); ++i) {
    char c = tp[i];
    if (c == '\r') continue;
    if (c == '\n') {
      bool byComma = (!s.empty() && s.back() == ',') || (i + 1 < tp.size() && tp[i + 1] == ',');
      if (!byComma) s += ',';
      continue;
    }
    s += c;
  }
  return splitAt(s, ',');
}

int declare(TLV_ADM *attr) {
  const char *dn = param(attr, "dn"), *sc = param(attr, "sc"), *an = param(attr, "an"), *tp = param(attr, "tp");
  if (!dn || !sc || !an || !tp) return 95;
  if (!*an || !*tp) return 90;
  std::vector<std::string> names = topicList(tp);
  std::vector<const char *> list;
  for (const std::string &n : names) list.push_back(n.c_str());
  list.push_back(nullptr);
  UPI_PB *pb = nullptr;
  if (upi_pball(&pb) != 0) return 51;
  upi_init(pb);
  int rc = upi_topic(pb, list.data(), an, std::strcmp(dn, "de") == 0 ? "declare" : "undeclare",
                     std::strcmp(sc, "gl") == 0 ? "global" : "local");
  upi_pbfree(pb);
  return rc;
}

// The interpreter's declaration lookup, called through its own type and
// handed to the DDE client untyped.
void *findDecl(const char *n) {
  auto lookup = reinterpret_cast<DCI_STLOOKUP>(bas_ddeop_findDecl());
  return lookup ? lookup(n) : nullptr;
}

int connect(HOI_DD *dd, TLV_ADM *attr) {
  const char *an = param(attr, "an"), *tp = param(attr, "tp");
  if (!an || !tp) return 95;
  if (!*an || !*tp) return 90;
  char channel[50] = {};
  if (ddc_initiate(an, tp, channel) != 0) return 95;
  if (const char *ch = param(attr, "ch")) {
    TLV_ADM *b = dmi::dial(dd);
    std::string item = ch;
    if (const char *dot = std::strchr(ch, '.')) {
      if (TLV_ADM *named = tlv_gbid(std::string(ch, dot).c_str(), 0, 0)) {
        b = named;
        item = dot + 1;
      }
    }
    if (b) tlv_witem(b, TLV_TEXT, item.c_str(), static_cast<int32_t>(std::strlen(channel) + 1), channel);
  }
  // The list unresolved; a leading reference stands for the whole list.
  const char *raw = hoi_itext(attr, "it");
  std::string list = raw ? raw : "";
  if (!list.empty() && list[0] == '%') {
    std::string ref = list.substr(0, list.find('\n'));
    const char *r = com_gfid(ref.c_str(), attr, attr, dmi::dial(dd));
    list = r && ref != r ? r : "";
  }
  DMI_E21_RESOLVE resolve = [&](const std::string &n) {
    const char *r = com_gfid(n.c_str(), attr, attr, dmi::dial(dd));
    return std::string(r && n != r ? r : "");
  };
  for (const DMI_HOTLINK &l : dmi_e21_links(list, resolve)) {
    const char *fmt = l.format.empty() ? nullptr : l.format.c_str();
    int rc = l.structure
                 ? ddc_advise_struct(channel, l.field.c_str(), findDecl, l.decl.c_str(),
                                     l.buffer.empty() ? nullptr : l.buffer.c_str(), fmt)
                 : ddc_advise(channel, l.field.c_str(), l.item.empty() ? nullptr : l.item.c_str(), fmt);
    if (rc != 0) return 95;
  }
  return 0;
}

}  // namespace

std::vector<DMI_HOTLINK> dmi_e21_links(const std::string &list, const DMI_E21_RESOLVE &resolve) {
  std::vector<DMI_HOTLINK> out;
  std::string all;
  for (char c : list)
    if (c != '\r') all += c;
  for (const std::string &line : splitAt(all, '\n')) {
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    DMI_HOTLINK l;
    if (!name(line.substr(0, colon), resolve, l.field) || l.field.empty() || l.field.size() > kMaxName) continue;
    std::string target = line.substr(colon + 1);
    std::string low = lower(target);
    std::string rest;
    size_t s = low.find("struct");
    if (s != std::string::npos) {
      l.structure = true;
      size_t open = target.find('(', s);
      if (open == std::string::npos) continue;
      size_t b = low.find("buf_ref", open);
      size_t close;
      if (b != std::string::npos) {
        size_t comma = target.rfind(',', b);
        size_t bopen = target.find('(', b);
        size_t bclose = bopen == std::string::npos ? std::string::npos : target.find(')', bopen);
        close = bclose == std::string::npos ? std::string::npos : target.find(')', bclose + 1);
        if (close == std::string::npos || comma == std::string::npos || comma < open) continue;
        if (!name(target.substr(open + 1, comma - open - 1), resolve, l.decl) ||
            !name(target.substr(bopen + 1, bclose - bopen - 1), resolve, l.buffer))
          continue;
      } else {
        close = target.find(')', open);
        if (close == std::string::npos) continue;
        if (!name(target.substr(open + 1, close - open - 1), resolve, l.decl)) continue;
      }
      if (l.decl.empty()) continue;
      rest = target.substr(close + 1);
      size_t comma = rest.find(',');
      rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
    } else {
      size_t comma = target.find(',');
      if (!name(target.substr(0, comma), resolve, l.item)) continue;
      if (l.item.size() > kMaxName) continue;
      rest = comma == std::string::npos ? std::string() : target.substr(comma + 1);
    }
    if (!name(rest, resolve, l.format)) continue;
    if (l.format.size() > kMaxName) l.format.clear();
    out.push_back(l);
  }
  return out;
}

extern "C" {

int dmi_e21_ho(HOI_DD *dd, DMI_FRAME *f) {
  f->phase = DMI_PH_EXIT;
  DMI_STATE *st = dmi::state(dd);
  TLV_ADM *attr = st ? st->attr : nullptr;
  const char *ho = attr ? param(attr, "ho") : nullptr;
  if (!ho) return 0;
  std::string op = ho;
  const char *bu = param(attr, "bu");
  if (op == "rf" || op == "ro") {
    TLV_ADM *b = bu ? tlv_gbid(bu, 0, 0) : dmi::dial(dd);
    const char *fi = param(attr, "fi");
    if (b && fi) (op == "rf" ? removeItems : keepItems)(b, fi);
    return 0;
  }
  if (op == "eb" || op == "cb" || op == "rb") {
    if (!bu) return 0;
    for (const std::string &entry : splitAt(bu, ',')) {
      if (entry.empty()) continue;
      if (op == "cb") {
        size_t c = entry.find(':');
        std::string n = entry.substr(0, c);
        if (!n.empty()) tbh_obuf(n.c_str(), c == std::string::npos ? 1 : scopeOf(entry.substr(c + 1)), 256);
        continue;
      }
      TLV_ADM *b = tlv_gbid(entry.c_str(), 0, 0);
      if (!b) continue;
      if (op == "eb")
        tlv_dall(b);
      else if (tlv_admBufType(b, 0x0002) == 0)
        tbh_cbuf(b);
    }
    return 0;
  }
  if (op == "de" || op == "ud") return declare(attr);
  if (op == "dc") return connect(dd, attr);
  return 0;
}

}  // extern "C"
