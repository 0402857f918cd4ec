// Writer of the tagged text of TLV buffers and objects (asc_t2a).
//
// Every item gets a line: one TAB per level, its start tag, then
//   - a constructor: a line end, its items one level deeper, the TABs and
//     its end tag;
//   - a code item (data type 1, or data type 4 under a code name of the
//     object type): its code (asc_wcode), the TABs and its end tag; a code
//     item without data is left out, unless it is the object's only item
//     (then its start tag, a line end and its end tag);
//   - a value item without a value: its end tag on the tag's line (or "[]"
//     when its name holds a line end);
//   - any other value item: its value (asc_pbuf), and no end tag.
// Start tag: '<', the name part, a blank and the letters when there are
// any, '>'. Name part: a named item's name (quoted as below) and, when its
// Nid is not 0, a blank and the Nid; an unnamed item's Nid; a frame item
// (type 0xB456) the frame name given to the writer, else its Nid. A name is
// bracketed when it is all digits, is "-", begins with '[' or '/', or holds
// a blank, '>' or a byte below 0x20: '[', the name with a backslash before
// every backslash and ']', and ']'; the empty name is "-". Letters: 'F' for a frame item, else
// the class ('U' 0, 'A' 1, 'P' 3, none for 2) and, for an item that is no
// constructor, the data type ('e' 0, 'g' 1 and every code item, 'i' 2, 't'
// 3, 'o' 4, 'z' 5, 'n' 6, none for 7). End tag: "</", the name part without
// the Nid, ">" and a line end.
//
// The walk keeps its own stack of levels, so the depth of an object is
// bounded by its size alone.
#include <new>

#include "asc_int.h"
#include "veq/bind.h"

namespace {
namespace asc_t2a_local {

uint16_t be16(const uint8_t *p) { return uint16_t(p[0] << 8 | p[1]); }

bool knownType(int type) { return type == 0 || (type && std::strchr("CFIKMSUV", type)); }

bool isFrame(const AscItem &it) { return (it.type & 0x7FFF) == 0x3456; }

bool isCode(const AscItem &it, int type) {
  if (it.dtype == 1) return true;
  return it.dtype == 4 && it.named && !it.constr && asc_isCodeName(type, it.name);
}

// The quoted form of a name.
std::string quote(const char *name) {
  const size_t n = std::strlen(name);
  if (n == 0) return "-";
  bool digits = true, bracket = name[0] == '[' || name[0] == '/' || std::strcmp(name, "-") == 0;
  for (size_t i = 0; i < n; ++i) {
    if (name[i] < '0' || name[i] > '9') digits = false;
    // A line end or TAB written as it is could put a '<' of the name at a
    // line start, where it would read as a tag.
    if (name[i] == ' ' || name[i] == '>' || static_cast<unsigned char>(name[i]) < 0x20) bracket = true;
  }
  if (!digits && !bracket) return name;
  std::string q = "[";
  for (size_t i = 0; i < n; ++i) {
    if (name[i] == '\\' || name[i] == ']') q += '\\';
    q += name[i];
  }
  return q + ']';
}

class Writer {
 public:
  // The code of a data section names its fields through the field-name
  // table of the section being converted.
  Writer(AscOut &out, const char *frameName, int type)
      : out_(out), frame_(frameName), type_(type), unparser_(type == 'S' ? bun_open(nullptr, asc_windfname) : nullptr) {}
  ~Writer() {
    if (unparser_) bun_close(unparser_);
  }
  Writer(const Writer &) = delete;
  Writer &operator=(const Writer &) = delete;

  // Writes the item at p (checked by asc_tlvSound) and all it holds.
  int run(const uint8_t *p, uint32_t size) {
    struct Level {
      const uint8_t *next, *end;
      AscItem cons;  // the constructor whose items these are
    };
    std::vector<Level> levels;
    levels.push_back(Level{p, p + size, AscItem{}});
    while (!levels.empty()) {
      Level &l = levels.back();
      const int depth = int(levels.size()) - 1;
      if (l.next >= l.end) {
        const AscItem cons = l.cons;
        levels.pop_back();
        if (levels.empty()) break;
        if (int rc = endTag(cons, depth - 1)) return rc;
        continue;
      }
      AscItem it;
      asc_tlvItem(l.next, size_t(l.end - l.next), &it);
      l.next += it.step();
      if (levels.size() == 1) l.next = l.end;  // the first item alone
      if (it.deleted()) continue;
      const bool code = isCode(it, type_);
      // A code item without data is left out, but when it is the object's
      // only item the text would be empty, which reads back as nothing: it
      // is written as an empty code item instead.
      const bool alone = levels.size() == 1;
      if (code && it.vlen == 0 && !alone) continue;
      int rc;
      if ((rc = startTag(it, depth, code))) return rc;
      if (code && it.vlen == 0) {
        if ((rc = out_.ch('\n')) || (rc = endTag(it, depth))) return rc;
        continue;
      }
      if (it.constr) {
        if ((rc = out_.ch('\n'))) return rc;
        if (it.vlen) {
          levels.push_back(Level{it.value, it.value + it.vlen, it});
          continue;
        }
        if ((rc = endTag(it, depth))) return rc;
        continue;
      }
      if (code) {
        if ((rc = asc_wcode(out_, it, type_, depth, unparser_)) > 3) return rc;
        if ((rc = endTag(it, depth))) return rc;
        continue;
      }
      if (it.dtype == 0 || it.dtype == 2 || it.dtype == 3 || it.dtype == 5)
        return asc_conv_err(out_.cv, 90, nullptr);
      size_t n = it.vlen;
      if (it.dtype != 4)  // a text: up to its NUL
        if (const void *nul = std::memchr(it.value, 0, n)) n = size_t(static_cast<const uint8_t *>(nul) - it.value);
      if (n == 0) {
        if ((rc = emptyValue(it))) return rc;
        continue;
      }
      const bool sf = type_ == 'S' && it.dtype == 4 && it.named && std::strcmp(it.name, "sf") == 0;
      if ((rc = asc_pbuf(out_, it.value, n, it.dtype == 4, sf))) return rc;
    }
    return 0;
  }

 private:
  // The name part of a tag, without the Nid.
  int namePart(const AscItem &it, std::string *part) {
    if (isFrame(it) && frame_)
      *part = quote(frame_);
    else if (it.named)
      *part = quote(it.name);
    else
      *part = std::to_string(it.nid);
    if (part->size() > ASC_QNAME_MAX) return asc_conv_err(out_.cv, 90, ASC_M_NAMELEN);
    return 0;
  }

  int startTag(const AscItem &it, int depth, bool code) {
    std::string part;
    int rc;
    if ((rc = namePart(it, &part)) || (rc = out_.tabs(depth))) return rc;
    std::string tag = "<" + part;
    if (it.named && it.nid && !(isFrame(it) && frame_)) tag += " " + std::to_string(it.nid);
    std::string letters;
    if (isFrame(it)) {
      letters = "F";
    } else {
      static const char kClass[] = {'U', 'A', 0, 'P'};
      static const char kType[] = {'e', 'g', 'i', 't', 'o', 'z', 'n', 0};
      if (kClass[it.cls]) letters += kClass[it.cls];
      const char t = code ? 'g' : kType[it.dtype];
      if (!it.constr && t) letters += t;
    }
    if (!letters.empty()) tag += " " + letters;
    tag += '>';
    return out_.put(tag);
  }

  // An empty value: the end tag on the start tag's line; for a name that
  // holds a line end, which would end the value's line inside the end tag,
  // an empty bracketed value.
  int emptyValue(const AscItem &it) {
    std::string part;
    if (int rc = namePart(it, &part)) return rc;
    for (const char c : part)
      if (static_cast<unsigned char>(c) < 0x20) return out_.put("[]\n", 3);
    return endTag(it, 0, true);
  }

  // The end tag at depth (inline: on the start tag's line, no TABs).
  int endTag(const AscItem &it, int depth, bool inline_ = false) {
    std::string part;
    int rc;
    if ((rc = namePart(it, &part))) return rc;
    if (!inline_ && (rc = out_.tabs(depth))) return rc;
    return out_.put("</" + part + ">\n");
  }

  AscOut &out_;
  const char *frame_;
  int type_;
  BUN_CTX *unparser_;
};

}  // namespace asc_t2a_local
}  // namespace

bool asc_tlvItem(const uint8_t *p, size_t room, AscItem *it) {
  if (room < 4) return false;
  it->p = p;
  it->type = asc_t2a_local::be16(p);
  it->len = asc_t2a_local::be16(p + 2);
  if (it->len < 4 || it->len > room) return false;
  it->named = p[0] & 0x08;
  it->constr = p[0] & 0x10;
  it->dtype = p[0] & 7;
  it->cls = (p[0] >> 5) & 3;
  it->nid = p[1];
  uint32_t off = 4;
  it->name = nullptr;
  if (it->named) {
    const void *nul = std::memchr(p + 4, 0, it->len - 4);
    if (!nul) return false;
    it->name = reinterpret_cast<const char *>(p + 4);
    const uint32_t n = uint32_t(static_cast<const uint8_t *>(nul) - (p + 4));
    off = 4 + n + 1 + ((it->constr && !(n & 1)) ? 1 : 0);
    if (off > it->len) return false;
  }
  it->value = p + off;
  it->vlen = it->len - off;
  return true;
}

bool asc_tlvSound(const uint8_t *p, uint32_t size) {
  AscItem first;
  if (!p || !asc_tlvItem(p, size, &first)) return false;
  struct Span {
    const uint8_t *a, *b;
  };
  std::vector<Span> todo;
  if (first.constr && first.vlen) todo.push_back(Span{first.value, first.value + first.vlen});
  while (!todo.empty()) {
    Span s = todo.back();
    todo.pop_back();
    while (s.a < s.b) {
      AscItem it;
      if (!asc_tlvItem(s.a, size_t(s.b - s.a), &it)) return false;
      if (it.constr && it.vlen && !it.deleted()) todo.push_back(Span{it.value, it.value + it.vlen});
      s.a += it.step();  // the last item's pad byte may lie behind its level
    }
  }
  return true;
}

int asc_t2a(const uint8_t *area, uint32_t size, const char *frameName, int type, char **text,
            uint32_t *length, ASC_CONV *cv) {
  *text = nullptr;
  *length = 0;
  try {
    AscOut out;
    if (int rc = asc_begin(cv, "memory alloc error")) return rc;
    if (!asc_t2a_local::knownType(type)) return asc_conv_err(cv, 90, "objecttype unknown");
    if (int rc = out.open(cv)) return rc;
    if (!asc_tlvSound(area, size)) return asc_conv_err(cv, 51, "tlv_open error");
    int rc;
    if ((rc = out.header())) return rc;
    if ((rc = asc_t2a_local::Writer(out, frameName, type).run(area, asc_t2a_local::be16(area + 2)))) return rc;
    return out.take(text, length);
  } catch (const std::bad_alloc &) {
    return asc_conv_err(cv, 51, "memory alloc error");
  }
}
