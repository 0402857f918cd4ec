// Tagged list texts and list arrays: coma2li writes a list array as text,
// comli2ax (and comli2a) parse a text into a new list array. The parse is
// shared with the TLV-list conversions (com_plst.cpp).
//
// A list array is one block of context memory, laid out as
//   COM_LIST | count x COM_LISTENT | the entries' texts | the separator
// with every pointer aimed into the block, so one comfree releases it.
#include <algorithm>
#include <cstring>
#include <string>

#include "lstx_int.h"
#include "veq/com_lstx.h"
#include "veq/mem.h"

namespace {

constexpr std::string_view kDeclHead = "<!ENTITY";
constexpr std::string_view kStartTag = "STARTTAG";

// The attribute word of a tag's inside (after the kind letter, before '>').
int tagAttr(std::string_view in) {
  size_t i = 0;
  while (i < in.size() && in[i] == ' ') ++i;
  std::string_view w = in.substr(i, 2);
  if (w == "se") return COM_LI_SEL;
  if (w == "ac") return COM_LI_AC;
  if (w == "sa") return COM_LI_SEL | COM_LI_AC;
  return 0;
}

// Splits an entry's body into at most three fields; further fields are
// dropped.
void splitFields(LSTX_ENTRY &e, std::string_view sep) {
  std::string_view rest = e.body;
  for (;;) {
    size_t at = rest.find(sep);
    if (e.field.size() == 2 || at == std::string_view::npos) {
      e.field.push_back(rest.substr(0, at));
      return;
    }
    e.field.push_back(rest.substr(0, at));
    rest.remove_prefix(at + sep.size());
  }
}

std::string_view attrWord(int sel, int ac) {
  if (sel && ac) return " sa";
  if (sel) return " se";
  if (ac) return " ac";
  return "";
}

}  // namespace

std::string lstx_decl(std::string_view sep) {
  std::string d = "<!ENTITY STARTTAG \"";
  d += sep;
  d += "\" >";
  return d;
}

int lstx_parse(const char *text, LSTX_TEXT *out) {
  std::string_view t(text);
  size_t p = 0;
  if (t.starts_with(kDeclHead)) {
    size_t gt = t.find('>');
    size_t tag = t.find(kStartTag);
    if (tag != std::string_view::npos && tag < gt) {
      size_t q = tag + kStartTag.size();
      while (q < t.size() && t[q] == ' ') ++q;
      if (q < t.size() && t[q] == '"') {
        size_t close = t.find('"', q + 1);
        if (close != std::string_view::npos && close > q + 1) {
          out->sep = std::string(t.substr(q + 1, std::min(close - q - 1, LSTX_MAXSEP)));
          gt = t.find('>', close + 1);  // the separator itself may hold a '>'
        }
      }
    }
    p = gt == std::string_view::npos ? t.size() : gt + 1;
  }
  const size_t lt = t.find('<', p);
  if (lt == std::string_view::npos) {
    // No tag at all: nothing (or blanks) is an empty list, other text no list.
    for (; p < t.size(); ++p)
      if (static_cast<unsigned char>(t[p]) > ' ') return 95;
    return 1;
  }
  p = lt;
  if (t.compare(p, 2, "<l") != 0) return 95;
  while (p < t.size()) {  // p is at "<l"
    LSTX_ENTRY e;
    size_t q = p + 2;
    if (q < t.size() && t[q] != '>') e.kind = t[q++];
    size_t gt = t.find('>', q);
    size_t body = gt == std::string_view::npos ? t.size() : gt + 1;
    if (e.kind == 'i') e.attr = tagAttr(t.substr(q, body - q));
    size_t next = t.find("<l", body);
    if (next == std::string_view::npos) next = t.size();
    e.body = t.substr(body, next - body);
    splitFields(e, out->sep);
    out->entry.push_back(std::move(e));
    p = next;
  }
  return 0;
}

extern "C" {

int coma2li(COM_DLL *ctx, const COM_LIST *list, int mode, char **text) {
  if (!text) return 90;
  *text = nullptr;
  std::string s;
  if (list) {
    std::string_view sep = list->sep && *list->sep ? list->sep : ",";
    if (sep != ",") s = lstx_decl(sep);
    for (int32_t i = 0; i < list->count && list->entry; ++i) {
      const COM_LISTENT &e = list->entry[i];
      if (mode == 1 && !e.selected) continue;
      s += "<li";
      s += attrWord(e.selected, e.ac);
      s += '>';
      if (e.first) s += e.first;
      if (e.second || e.third) s += sep;
      if (e.second) s += e.second;
      if (e.third) {
        s += sep;
        s += e.third;
      }
    }
  }
  auto *out = static_cast<char *>(commem(ctx, s.size() + 1));
  if (!out) return 51;
  std::memcpy(out, s.c_str(), s.size() + 1);
  *text = out;
  return 0;
}

int comli2ax(COM_DLL *ctx, const char *text, COM_LIST **list, char *firstLine, int size) {
  if (!list) return 90;
  *list = nullptr;
  if (firstLine && size > 0) *firstLine = 0;
  if (!text) return 90;
  LSTX_TEXT parsed;
  if (int rc = lstx_parse(text, &parsed)) return rc;

  size_t items = 0, texts = parsed.sep.size() + 1;
  bool haveFirst = false;
  for (const LSTX_ENTRY &e : parsed.entry) {
    if (e.kind != 'i') {
      if (!haveFirst && firstLine && size > 0) {
        std::string_view f = e.field[0].substr(0, static_cast<size_t>(size - 1));
        std::memcpy(firstLine, f.data(), f.size());
        firstLine[f.size()] = 0;
      }
      haveFirst = true;
      continue;
    }
    ++items;
    for (std::string_view f : e.field) texts += f.size() + 1;
  }
  if (items == 0) return 1;

  const size_t head = sizeof(COM_LIST) + items * sizeof(COM_LISTENT);
  if (head + texts > COM_MEM_MAX) return 51;
  auto *block = static_cast<char *>(commem(ctx, head + texts));
  if (!block) return 51;
  auto *l = reinterpret_cast<COM_LIST *>(block);
  l->entry = reinterpret_cast<COM_LISTENT *>(block + sizeof(COM_LIST));
  l->count = static_cast<int32_t>(items);
  char *t = block + head;
  auto put = [&t](std::string_view f) {
    char *at = t;
    std::memcpy(t, f.data(), f.size());
    t[f.size()] = 0;
    t += f.size() + 1;
    return at;
  };
  COM_LISTENT *out = l->entry;
  for (const LSTX_ENTRY &e : parsed.entry) {
    if (e.kind != 'i') continue;
    out->first = put(e.field[0]);
    out->second = e.field.size() > 1 ? put(e.field[1]) : nullptr;
    out->third = e.field.size() > 2 ? put(e.field[2]) : nullptr;
    out->selected = (e.attr & COM_LI_SEL) ? 1 : 0;
    out->ac = (e.attr & COM_LI_AC) ? 1 : 0;
    ++out;
  }
  l->sep = put(parsed.sep);
  *list = l;
  return 0;
}

int comli2a(COM_DLL *ctx, const char *text, COM_LIST **list) { return comli2ax(ctx, text, list, nullptr, 0); }

}  // extern "C"
