// Declarations of external functions and structures, their reading from
// graph-program nodes, and the call of a declared function (veq/dci.h).
//
// A call object owns everything made for one call (descriptors, buffers of
// values passed by reference, structure images, the result text); deleting
// it frees them all.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <deque>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "veq/bas_scope.h"
#include "veq/bind_tbid.h"
#include "veq/dci.h"
#include "veq/dco.h"

namespace {

enum : int { kVoid = 0, kChar, kShort, kInt, kLong, kFloat, kDouble, kString, kStruct };
constexpr int kReady = 10, kNoMem = 0, kMissing = 2, kMismatch = 3, kCannot = 4, kBad = 5;
constexpr int kPack = 4;  // structures of calls are laid out with 4-byte alignment
constexpr size_t kMaxText = 65535;

int stateOfBuilder(int status) {
  switch (status) {
    case 7: return kReady;
    case 3: return 6;
    case 4: return 7;
    case 1: return 1;
    case 0: return 0;
    default: return kCannot;
  }
}

}  // namespace

struct DCI_PARAM {
  int type = 0, access = 0;
  bool in = true, out = false;
  int strLength = 0;  // room with terminator; 0 for "-"
  std::string structName;
};

struct DCI_FUDECL {
  int state = kReady;
  std::string name, dll, entry;
  int convention = 0, retType = 0, retAccess = 0;
  std::vector<DCI_PARAM> params;
};

struct DCI_MEMBER {
  int type = 0, access = 0, strLength = 0;
  std::string item, nested, nestedBuffer;
};

struct DCI_STDECL {
  int state = kReady;
  std::string name, defBuffer;
  std::vector<DCI_MEMBER> members;
};

// Memory of one call or structure object.
struct Arena {
  std::deque<DCO_DESC> descs;
  std::deque<std::vector<char>> blocks;
  std::vector<DCI_STCALL *> structs;
  std::map<const char *, size_t> rooms;  // the room of each text buffer
  DCO_DESC *desc() {
    descs.emplace_back();
    DCO_DESC *d = &descs.back();
    std::memset(d, 0, sizeof *d);
    return d;
  }
  char *block(size_t n) {
    blocks.emplace_back(n < 8 ? 8 : n, '\0');
    return blocks.back().data();
  }
  ~Arena();
};

struct DCI_STCALL {
  int state = kReady;
  DCI_STDECL *decl = nullptr;
  DCI_NMSPACE ns{};
  Arena arena;
  DCO_DESC *root = nullptr;  // kind 7, the members behind it
  char *mem = nullptr;
  uint32_t size = 0;
  struct Member {
    const DCI_MEMBER *decl;
    DCO_DESC *desc;      // the member's descriptor (first of a text chain)
    char *buffer;        // a text by reference
    DCI_STCALL *nested;  // a structure member
  };
  std::vector<Member> members;
};

Arena::~Arena() {
  for (DCI_STCALL *s : structs) delete s;
}

struct Arg {
  int form = 0;  // 0 item, 1 constant, 2 structure
  std::string text;
  std::string item;
  DCI_STCALL *st = nullptr;
};

struct DCI_FUCALL {
  int state = kReady;
  DCI_FUDECL *decl = nullptr;
  DCI_STLOOKUP lookup = nullptr;
  DCI_NMSPACE ns{};
  Arena arena;
  std::vector<Arg> args;
  std::string result;
  bool hasResult = false;
};

namespace {

std::string itemValue(TLV_ADM *h, const char *name, bool *found) {
  *found = false;
  if (h == nullptr || name == nullptr) return {};
  TLV_ITEMREF *r = tlv_hsitem(h, TLV_BYTES, name, 0);
  if (r == nullptr) return {};
  *found = true;
  const ptrdiff_t room = r->item + tlv_length(r->item) - r->value;
  if (room <= 0) return {};
  const auto *v = reinterpret_cast<const char *>(r->value);
  return std::string(v, strnlen(v, static_cast<size_t>(room)));
}

thread_local std::string g_got;

// The text a numeric value takes back: float 6, double 15 significant
// digits in fixed-point notation without trailing zeros.
std::string floatText(double value, int digits) {
  int size = 0, decimals = 0;
  dci_serv_calcFloatString(&size, &decimals, value, digits);
  char buf[400];
  std::snprintf(buf, sizeof buf, "%+.*f", decimals, value);
  dci_serv_rmFloatTail(buf);
  return buf;
}

// Puts value text into a simple descriptor (kind 0 to 5) or an 8-byte
// buffer of that type.
void putSimple(int type, const std::string &text, unsigned char *field) {
  switch (type) {
    case kChar: field[0] = static_cast<unsigned char>(text.empty() ? 0 : text[0]); break;
    case kShort: {
      const auto v = static_cast<int16_t>(std::strtol(text.c_str(), nullptr, 10));
      std::memcpy(field, &v, sizeof v);
      break;
    }
    case kInt:
    case kLong: {
      const auto v = static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
      std::memcpy(field, &v, sizeof v);
      break;
    }
    case kFloat: {
      const auto v = static_cast<float>(std::strtod(text.c_str(), nullptr));
      std::memcpy(field, &v, sizeof v);
      break;
    }
    case kDouble: {
      const double v = std::strtod(text.c_str(), nullptr);
      std::memcpy(field, &v, sizeof v);
      break;
    }
    default: break;
  }
}

std::string getSimple(int type, const unsigned char *field) {
  char buf[64];
  switch (type) {
    case kChar: {
      const char c = static_cast<char>(field[0]);
      return c != '\0' ? std::string(1, c) : std::string();
    }
    case kShort: {
      int16_t v;
      std::memcpy(&v, field, sizeof v);
      std::snprintf(buf, sizeof buf, "%+hd", v);
      return buf;
    }
    case kInt:
    case kLong: {
      int32_t v;
      std::memcpy(&v, field, sizeof v);
      std::snprintf(buf, sizeof buf, "%+d", v);
      return buf;
    }
    case kFloat: {
      float v;
      std::memcpy(&v, field, sizeof v);
      return floatText(v, 6);
    }
    case kDouble: {
      double v;
      std::memcpy(&v, field, sizeof v);
      return floatText(v, 15);
    }
    default: return {};
  }
}

int16_t kindOf(int type) {
  switch (type) {
    case kChar: return DCO_CHAR;
    case kShort: return DCO_SHORT;
    case kInt: return DCO_INT;
    case kLong: return DCO_LONG;
    case kFloat: return DCO_FLOAT;
    case kDouble: return DCO_DOUBLE;
    default: return DCO_POINTER;
  }
}

// A representation of a simple or text value: the first descriptor (and,
// for a text by value, the last of its chain in *last), the buffer of a
// value by reference in *buffer.
DCO_DESC *prepare(Arena &a, int type, int access, int strLength, const std::string *value, bool in,
                  DCO_DESC **last, char **buffer) {
  *buffer = nullptr;
  if (type == kString) {
    if (access == 1) {
      // A char array laid out in place: one descriptor per character.
      DCO_DESC *first = nullptr, *prev = nullptr;
      const size_t n = static_cast<size_t>(strLength);
      for (size_t i = 0; i < n; ++i) {
        DCO_DESC *d = a.desc();
        d->kind = DCO_CHAR;
        if (in && value != nullptr && i + 1 < n && i < value->size()) d->value.c = (*value)[i];
        if (prev != nullptr) prev->next = d;
        if (first == nullptr) first = d;
        prev = d;
      }
      *last = prev;
      return first;
    }
    const size_t room = strLength > 0 ? static_cast<size_t>(strLength)
                                      : (value != nullptr ? std::min(value->size(), kMaxText) + 1 : 1);
    char *b = a.block(room);
    a.rooms[b] = room;
    if (in && value != nullptr) std::memcpy(b, value->c_str(), std::min(value->size(), room - 1));
    b[room - 1] = '\0';
    DCO_DESC *d = a.desc();
    d->kind = DCO_POINTER;
    d->value.p = b;
    *buffer = b;
    *last = d;
    return d;
  }
  DCO_DESC *d = a.desc();
  *last = d;
  if (access == 1) {
    d->kind = kindOf(type);
    if (in && value != nullptr) putSimple(type, *value, d->value.bytes);
    return d;
  }
  char *b = a.block(8);
  if (in && value != nullptr) putSimple(type, *value, reinterpret_cast<unsigned char *>(b));
  d->kind = DCO_POINTER;
  d->value.p = b;
  *buffer = b;
  return d;
}

// The text of a representation after the call.
std::string convertOut(const Arena &arena, int type, int access, int strLength, const DCO_DESC *first,
                       const char *buffer) {
  if (type == kString) {
    if (access == 1) {
      std::string s;
      const DCO_DESC *d = first;
      for (int i = 0; d != nullptr && i + 1 < strLength && d->value.c != '\0'; ++i, d = d->next) s += d->value.c;
      return s;
    }
    const char *p = static_cast<const char *>(first->value.p);
    if (p == nullptr) return {};
    // Our own buffer: read only up to its room; a text the function
    // returns: up to its terminator.
    if (buffer != nullptr && p == buffer) {
      const auto it = arena.rooms.find(buffer);
      const size_t room = it != arena.rooms.end() ? it->second : 1;
      return std::string(p, strnlen(p, room - 1));
    }
    // A text the function returns: up to its terminator, but never past a
    // text buffer of the call that it points into.
    if (!arena.rooms.empty()) {
      auto it = arena.rooms.upper_bound(p);
      if (it != arena.rooms.begin()) {
        --it;
        const char *base = it->first;
        if (p >= base && p < base + it->second) {
          const size_t left = static_cast<size_t>(base + it->second - 1 - p);
          return std::string(p, strnlen(p, left));
        }
      }
    }
    return std::string(p, strnlen(p, kMaxText));
  }
  if (access == 1) return getSimple(type, first->value.bytes);
  const auto *p = static_cast<const unsigned char *>(first->value.p);
  return p != nullptr ? getSimple(type, p) : std::string();
}

DCI_STCALL *newStruct(DCI_STDECL *decl, DCI_STLOOKUP lookup, TLV_ADM *buffer, const DCI_NMSPACE &outer, int depth);

// Builds the member representations of a structure object.
void buildStruct(DCI_STCALL *s, DCI_STLOOKUP lookup, TLV_ADM *buffer, int depth) {
  DCO_DESC *prev = nullptr;
  s->root = s->arena.desc();
  s->root->kind = DCO_STRUCT;
  for (const DCI_MEMBER &m : s->decl->members) {
    DCI_STCALL::Member mem{&m, nullptr, nullptr, nullptr};
    DCO_DESC *first = nullptr, *last = nullptr;
    if (m.type == kStruct) {
      DCI_STDECL *nd = lookup != nullptr ? lookup(m.nested.c_str()) : nullptr;
      if (nd == nullptr || depth > 16) {
        s->state = kMissing;
        return;
      }
      TLV_ADM *nb = m.nestedBuffer.empty() ? buffer : com_gbid(m.nestedBuffer.c_str(), 0, nullptr);
      DCI_STCALL *n = newStruct(nd, lookup, nb, s->ns, depth + 1);
      if (n == nullptr) {
        s->state = kNoMem;
        return;
      }
      s->arena.structs.push_back(n);
      if (n->state != kReady) {
        s->state = n->state;
        return;
      }
      mem.nested = n;
      first = last = s->arena.desc();
      if (m.access == 1) {
        first->kind = DCO_STRUCT;
        first->value.members = n->root->value.members;
      } else {
        first->kind = DCO_POINTER;
        first->value.p = n->mem;
      }
    } else {
      const std::string v = dci_data_get(m.item.c_str(), &s->ns);
      first = prepare(s->arena, m.type, m.access, m.strLength, &v, true, &last, &mem.buffer);
    }
    mem.desc = first;
    if (prev == nullptr)
      s->root->value.members = first;
    else
      prev->next = first;
    prev = last;
    s->members.push_back(mem);
  }
  s->size = dco_repr_size(s->root, kPack, 1);
  if (s->size == 0) {
    s->state = kCannot;
    return;
  }
  s->mem = s->arena.block(s->size);
  dco_repr_fillMem(s->mem, s->root, kPack, 1);
}

DCI_STCALL *newStruct(DCI_STDECL *decl, DCI_STLOOKUP lookup, TLV_ADM *buffer, const DCI_NMSPACE &outer, int depth) {
  auto *s = new (std::nothrow) DCI_STCALL;
  if (s == nullptr) return nullptr;
  s->decl = decl;
  if (decl == nullptr) {
    s->state = kMissing;
    return s;
  }
  if (buffer == nullptr && !decl->defBuffer.empty()) buffer = com_gbid(decl->defBuffer.c_str(), 0, nullptr);
  dci_data_setDefBuf(&s->ns, outer.local, outer.deflt, outer.dial, buffer);
  buildStruct(s, lookup, buffer, depth);
  return s;
}

// Writes the members back into their items (from the descriptors).
void structOut(DCI_STCALL *s) {
  for (const DCI_STCALL::Member &m : s->members) {
    if (m.nested != nullptr) {
      if (m.decl->access == 1) structOut(m.nested);
      continue;
    }
    const std::string v = convertOut(s->arena, m.decl->type, m.decl->access, m.decl->strLength, m.desc, m.buffer);
    dci_data_put(m.decl->item.c_str(), &s->ns, v.c_str());
  }
}

// Reads an image back into the members (nested images by reference
// included) and their items.
void structFromMem(DCI_STCALL *s, const void *mem) {
  dco_repr_fillParam(s->root, mem, kPack, 1);
  for (const DCI_STCALL::Member &m : s->members)
    if (m.nested != nullptr && m.decl->access != 1) structFromMem(m.nested, m.nested->mem);
  structOut(s);
}

// Reading declaration nodes.
struct Reader {
  SDP_ADM *h;
  bool ok = true;
  // The text of record id of the current level; required: missing fails.
  std::string text(int id, bool required, bool *present = nullptr) {
    SDP_ITEM *r = sdp_search(h, SDP_ANY, id);
    if (present != nullptr) *present = r != nullptr;
    if (r == nullptr || sdp_constr(r) != 0) {
      if (required) ok = false;
      if (present != nullptr) *present = false;
      return {};
    }
    const auto *t = reinterpret_cast<const char *>(sdp_data(r));
    return std::string(t, strnlen(t, sdp_dlength(r)));
  }
  // Enters the sub-level of record id; false when it is missing.
  bool enter(int id) {
    SDP_ITEM *r = sdp_search(h, SDP_ANY, id);
    return r != nullptr && sdp_constr(r) != 0 && sdp_nrdlev(h) != nullptr;
  }
};

bool sameWord(const std::string &a, const char *b) { return strcasecmp(a.c_str(), b) == 0; }

int accessOf(Reader &r, int type);

// A text length: a number, or "-" (0). False for anything else.
bool lengthOf(const std::string &t, int *room) {
  if (t == "-") {
    *room = 0;
    return true;
  }
  if (t.empty() || t.size() > 5) return false;
  for (char c : t)
    if (c < '0' || c > '9') return false;
  const int n = std::atoi(t.c_str());
  if (n <= 0 || n >= 65535) return false;
  *room = n + 1;
  return true;
}

// The access of a parameter or member: its word, else by reference for
// texts and structures and by value for the others.
int accessOf(Reader &r, int type) {
  bool present = false;
  const std::string w = r.text(301, false, &present);
  if (present) return dci_fuObj_conv_access(w.c_str());
  return type == kString || type == kStruct ? 0 : 1;
}

int directionOf(const std::string &w) {
  if (sameWord(w, "out")) return 1;
  if (sameWord(w, "inout")) return 2;
  return 0;
}

}  // namespace

extern "C" {

void dci_data_nmSpace(DCI_NMSPACE *ns, TLV_ADM *local, TLV_ADM *deflt, TLV_ADM *dial) {
  ns->local = local;
  ns->deflt = deflt;
  ns->dial = dial;
}

void dci_data_setDefBuf(DCI_NMSPACE *ns, TLV_ADM *local, TLV_ADM *deflt, TLV_ADM *dial, TLV_ADM *buf) {
  dci_data_nmSpace(ns, local, buf != nullptr ? buf : deflt, buf != nullptr ? buf : dial);
}

const char *dci_data_get(const char *name, const DCI_NMSPACE *ns) {
  g_got.clear();
  if (name == nullptr || name[0] == '\0') return g_got.c_str();
  bool found = false;
  if (std::strchr(name, '.') != nullptr) {
    char *rest = nullptr;
    TLV_ADM *h = com_gbid(name, '.', &rest);
    g_got = itemValue(h, rest, &found);
  } else if (name[0] == '#') {
    g_got = itemValue(ns->local, name, &found);
  } else if (name[0] == '!') {
    g_got = itemValue(com_gbid("curr", 0, nullptr), name, &found);
  } else {
    g_got = itemValue(ns->deflt, name, &found);
    if (!found) g_got = itemValue(ns->dial, name, &found);
  }
  return g_got.c_str();
}

int dci_data_put(const char *name, const DCI_NMSPACE *ns, const char *text) {
  if (name == nullptr || name[0] == '\0') return 0;
  TLV_ADM *h = nullptr;
  const char *item = name;
  if (std::strchr(name, '.') != nullptr) {
    char *rest = nullptr;
    h = com_gbid(name, '.', &rest);
    item = rest;
  } else if (name[0] == '#') {
    h = ns->local;
  } else if (name[0] == '!') {
    h = com_gbid("curr", 0, nullptr);
  } else {
    h = ns->deflt;
  }
  if (h == nullptr || item == nullptr) return 0;
  return tlv_witem(h, TLV_TEXT, item, 0, text != nullptr ? text : "") != nullptr ? 1 : 0;
}

int dci_fuObj_conv_type(const char *w) {
  static const char *const kWords[] = {"void", "char", "short", "int", "long", "float", "double", "string", "struct"};
  for (int i = 0; i < 9; ++i)
    if (strcasecmp(w, kWords[i]) == 0) return i;
  return kVoid;
}

int dci_fuObj_conv_access(const char *w) { return strcasecmp(w, "ByVal") == 0 ? 1 : 0; }

int dci_fuObj(SDP_ADM *h) {
  if (h == nullptr || sdp_nrdlev(h) == nullptr) return kBad;
  Reader r{h};
  std::unique_ptr<DCI_FUDECL> d;
  int rc = kBad;
  if (r.enter(0)) {
    const std::string name = r.text(201, true), dll = r.text(203, true), entry = r.text(202, true),
                      conv = r.text(207, true);
    int retType = kVoid, retAccess = 0;
    if (r.ok && r.enter(204)) {
      bool present = false;
      const std::string t = r.text(401, false, &present);
      if (present) {
        retType = dci_fuObj_conv_type(t.c_str());
        if (retType == kVoid && !sameWord(t, "void")) r.ok = false;
      }
      // A result without its access record is a value: read as an address,
      // a number the function gives back would be followed anywhere.
      bool hasAccess = false;
      const std::string access = r.text(400, false, &hasAccess);
      retAccess = hasAccess ? dci_fuObj_conv_access(access.c_str()) : (retType == kString ? 0 : 1);
      sdp_erdlev(h);
    }
    if (r.ok && !name.empty()) {
      d.reset(dci_fuDecl_new(name.c_str(), sameWord(conv, "pascal") ? 1 : 0, retType, retAccess, dll.c_str(),
                             entry.c_str()));
      if (d != nullptr && r.enter(208)) {
        for (SDP_ITEM *p = sdp_first(h); p != nullptr && r.ok; p = sdp_next(h, SDP_ANY)) {
          if (sdp_constr(p) == 0 || sdp_nrdlev(h) == nullptr) {
            r.ok = false;
            break;
          }
          bool typed = false;
          const std::string t = r.text(302, false, &typed);
          if (!typed) {  // a sub-level without a type word is skipped
            sdp_erdlev(h);
            continue;
          }
          const int type = dci_fuObj_conv_type(t.c_str());
          const int access = accessOf(r, type);
          bool hasLen = false;
          const std::string len = r.text(303, false, &hasLen);
          const int dir = directionOf(r.text(304, false));
          int room = 0;
          if (type == kVoid && !sameWord(t, "void")) r.ok = false;  // an unknown word
          if (type == kVoid) r.ok = false;
          if (type == kString && (!hasLen || !lengthOf(len, &room) || (room == 0 && access == 1))) r.ok = false;
          if (r.ok && dci_fuDecl_param(d.get(), type, access, dir, room, nullptr) == nullptr) r.ok = false;
          sdp_erdlev(h);
        }
        sdp_erdlev(h);
      }
      if (d != nullptr && r.ok && d->state == kReady) rc = kReady;
    }
    sdp_erdlev(h);
  }
  sdp_erdlev(h);
  if (rc != kReady) return kBad;
  if (bas_scope_cFunc(d.get()) == 0) return kBad;
  d.release();
  return kReady;
}

int dci_stObj(SDP_ADM *h) {
  if (h == nullptr || sdp_nrdlev(h) == nullptr) return kBad;
  Reader r{h};
  int rc = kReady;
  if (r.enter(0)) {
    const std::string name = r.text(201, true);
    std::unique_ptr<DCI_STDECL> d;
    if (r.ok && !name.empty()) d.reset(dci_stDecl_new(name.c_str(), nullptr));
    if (d == nullptr) {
      rc = kBad;
    } else if (!r.enter(203)) {
      // Without members: the empty declaration.
      if (bas_scope_cStruct(d.get()) == 0)
        rc = kBad;
      else
        d.release();
    } else {
      for (SDP_ITEM *p = sdp_first(h); p != nullptr && r.ok; p = sdp_next(h, SDP_ANY)) {
        if (sdp_constr(p) == 0 || sdp_nrdlev(h) == nullptr) {
          r.ok = false;
          break;
        }
        bool typed = false;
        const std::string t = r.text(302, false, &typed);
        if (!typed) {
          sdp_erdlev(h);
          continue;
        }
        const int type = dci_fuObj_conv_type(t.c_str());
        const int access = accessOf(r, type);
        bool hasLen = false;
        const std::string len = r.text(303, false, &hasLen);
        const std::string item = r.text(304, false);
        const std::string nested = r.text(305, false), nestedBuf = r.text(306, false);
        int room = 0;
        if (type == kVoid) r.ok = false;  // an unknown word
        if (type == kString && (!hasLen || !lengthOf(len, &room) || (room == 0 && access == 1))) r.ok = false;
        if (type == kStruct && nested.empty()) r.ok = false;
        if (r.ok && type != kStruct && item.empty()) r.ok = false;
        if (r.ok) dci_stDecl_member(d.get(), type, access, room, item.c_str(), nested.c_str(), nestedBuf.c_str());
        sdp_erdlev(h);
      }
      sdp_erdlev(h);
      if (!r.ok || d->state != kReady || bas_scope_cStruct(d.get()) == 0)
        rc = kBad;
      else
        d.release();
    }
    sdp_erdlev(h);
  }
  sdp_erdlev(h);
  return rc;
}

DCI_FUDECL *dci_fuDecl_new(const char *name, int convention, int retType, int retAccess, const char *dll,
                           const char *entry) {
  auto *d = new (std::nothrow) DCI_FUDECL;
  if (d == nullptr) return nullptr;
  d->name = name != nullptr ? name : "";
  d->dll = dll != nullptr ? dll : "";
  d->entry = entry != nullptr ? entry : "";
  d->convention = convention;
  d->retType = retType;
  d->retAccess = retAccess;
  return d;
}

void dci_fuDecl_delete(DCI_FUDECL *d) { delete d; }
const char *dci_fuDecl_name(const DCI_FUDECL *d) { return d != nullptr ? d->name.c_str() : nullptr; }
int dci_fuDecl_state(const DCI_FUDECL *d) { return d != nullptr ? d->state : kBad; }

DCI_FUDECL *dci_fuDecl_param(DCI_FUDECL *d, int type, int access, int direction, int strLength,
                             const char *structName) {
  if (d == nullptr) return nullptr;
  DCI_PARAM p;
  p.type = type;
  p.access = access;
  p.in = direction == 0 || direction == 2;
  p.out = direction == 1 || direction == 2;
  p.strLength = strLength;
  if (structName != nullptr) p.structName = structName;
  d->params.push_back(p);
  return d;
}

DCI_STDECL *dci_stDecl_new(const char *name, const char *defBuffer) {
  auto *d = new (std::nothrow) DCI_STDECL;
  if (d == nullptr) return nullptr;
  d->name = name != nullptr ? name : "";
  if (defBuffer != nullptr) d->defBuffer = defBuffer;
  return d;
}

void dci_stDecl_delete(DCI_STDECL *d) { delete d; }
const char *dci_stDecl_name(const DCI_STDECL *d) { return d != nullptr ? d->name.c_str() : nullptr; }
int dci_stDecl_state(const DCI_STDECL *d) { return d != nullptr ? d->state : kBad; }

DCI_STDECL *dci_stDecl_member(DCI_STDECL *d, int type, int access, int strLength, const char *item,
                              const char *nested, const char *nestedBuffer) {
  if (d == nullptr) return nullptr;
  DCI_MEMBER m;
  m.type = type;
  m.access = access;
  m.strLength = strLength;
  if (item != nullptr) m.item = item;
  if (nested != nullptr) m.nested = nested;
  if (nestedBuffer != nullptr) m.nestedBuffer = nestedBuffer;
  d->members.push_back(m);
  return d;
}

DCI_FUCALL *dci_fuCall_new(DCI_FUDECL *decl, DCI_STLOOKUP lookup, void *, TLV_ADM *local, TLV_ADM *deflt,
                           TLV_ADM *dial) {
  auto *c = new (std::nothrow) DCI_FUCALL;
  if (c == nullptr) return nullptr;
  c->decl = decl;
  c->lookup = lookup;
  dci_data_nmSpace(&c->ns, local, deflt, dial);
  if (decl == nullptr) c->state = kMissing;
  return c;
}

int dci_fuCall_apField(DCI_FUCALL *c, const char *item) {
  if (c == nullptr) return kBad;
  if (c->state != kReady) return c->state;
  Arg a;
  a.form = 0;
  a.item = item != nullptr ? item : "";
  a.text = dci_data_get(a.item.c_str(), &c->ns);
  c->args.push_back(a);
  return kReady;
}

int dci_fuCall_apConst(DCI_FUCALL *c, const char *text) {
  if (c == nullptr) return kBad;
  if (c->state != kReady) return c->state;
  Arg a;
  a.form = 1;
  a.text = text != nullptr ? text : "";
  c->args.push_back(a);
  return kReady;
}

int dci_fuCall_apStruct(DCI_FUCALL *c, const char *structName, TLV_ADM *buffer) {
  if (c == nullptr) return kBad;
  if (c->state != kReady) return c->state;
  DCI_STDECL *d = c->lookup != nullptr && structName != nullptr ? c->lookup(structName) : nullptr;
  if (d == nullptr) {
    c->state = kMissing;
    return c->state;
  }
  DCI_STCALL *s = newStruct(d, c->lookup, buffer, c->ns, 0);
  if (s == nullptr) {
    c->state = kNoMem;
    return c->state;
  }
  c->arena.structs.push_back(s);
  if (s->state != kReady) {
    c->state = s->state;
    return c->state;
  }
  Arg a;
  a.form = 2;
  a.st = s;
  c->args.push_back(a);
  return kReady;
}

int dci_fuCall_call(DCI_FUCALL *c) {
  if (c == nullptr) return kBad;
  if (c->state != kReady) return c->state;
  DCI_FUDECL *d = c->decl;
  if (d->retType == kStruct) return c->state = kCannot;
  DCO_DESC *ret = nullptr, *retLast = nullptr;
  char *retBuf = nullptr;
  if (d->retType != kVoid) {
    // A text result is an address the function gives back.
    ret = prepare(c->arena, d->retType, d->retType == kString ? 0 : d->retAccess, 0, nullptr, false, &retLast,
                  &retBuf);
    if (ret->kind == DCO_POINTER) ret->value.p = nullptr;
    retBuf = nullptr;
  }
  if (c->args.size() != d->params.size()) return c->state = kMismatch;
  struct Rep {
    DCO_DESC *first;
    char *buffer;
  };
  std::vector<Rep> reps;
  DCO_DESC *head = nullptr, *prev = nullptr;
  for (size_t i = 0; i < d->params.size(); ++i) {
    const DCI_PARAM &p = d->params[i];
    Arg &a = c->args[i];
    if ((p.type == kStruct) != (a.form == 2)) return c->state = kMismatch;
    DCO_DESC *first = nullptr, *last = nullptr;
    char *buffer = nullptr;
    if (a.form == 2) {
      first = last = c->arena.desc();
      if (p.access == 1) {
        first->kind = DCO_STRUCT;
        first->value.members = a.st->root->value.members;
      } else {
        first->kind = DCO_POINTER;
        first->value.p = a.st->mem;
      }
    } else {
      first = prepare(c->arena, p.type, p.access, p.strLength, &a.text, p.in, &last, &buffer);
    }
    reps.push_back({first, buffer});
    if (prev == nullptr)
      head = first;
    else
      prev->next = first;
    prev = last;
  }
  const int status = dco_repr_func(d->dll.c_str(), d->entry.c_str(), d->convention == 1 ? DCO_PASCAL : DCO_CDECL,
                                   kPack, 1, ret, head);
  c->state = stateOfBuilder(status);
  if (c->state != kReady) return c->state;
  if (ret != nullptr) {
    c->result = convertOut(c->arena, d->retType, d->retType == kString ? 0 : d->retAccess, 0, ret, nullptr);
    c->hasResult = true;
  }
  for (size_t i = 0; i < d->params.size(); ++i) {
    const DCI_PARAM &p = d->params[i];
    Arg &a = c->args[i];
    if (a.form == 2) {
      if (p.access == 1)
        structOut(a.st);
      else
        structFromMem(a.st, a.st->mem);
      continue;
    }
    if (!p.out || a.form != 0) continue;
    const std::string v = convertOut(c->arena, p.type, p.access, p.strLength, reps[i].first, reps[i].buffer);
    dci_data_put(a.item.c_str(), &c->ns, v.c_str());
  }
  return c->state;
}

const char *dci_fuCall_retStr(DCI_FUCALL *c) { return c != nullptr && c->hasResult ? c->result.c_str() : nullptr; }
int dci_fuCall_state(const DCI_FUCALL *c) { return c != nullptr ? c->state : kBad; }
void dci_fuCall_delete(DCI_FUCALL *c) { delete c; }

DCI_STCALL *dci_stCall_new(DCI_STDECL *decl, DCI_STLOOKUP lookup, void *, int, int, TLV_ADM *buffer,
                           TLV_ADM *local, TLV_ADM *deflt, TLV_ADM *dial) {
  DCI_NMSPACE ns;
  dci_data_nmSpace(&ns, local, deflt, dial);
  return newStruct(decl, lookup, buffer, ns, 0);
}

int dci_stCall_fillMem(DCI_STCALL *s) {
  if (s == nullptr) return kBad;
  if (s->state == kReady) dco_repr_fillMem(s->mem, s->root, kPack, 1);
  return s->state;
}

void *dci_stCall_getMem(DCI_STCALL *s) { return s != nullptr && s->state == kReady ? s->mem : nullptr; }
uint32_t dci_stCall_memSize(DCI_STCALL *s) { return s != nullptr && s->state == kReady ? s->size : 0; }

int dci_stCall_fillBuf(DCI_STCALL *s, const void *mem) {
  if (s == nullptr) return kBad;
  if (s->state == kReady && mem != nullptr) structFromMem(s, mem);
  return s->state;
}

int dci_stCall_state(const DCI_STCALL *s) { return s != nullptr ? s->state : kBad; }
void dci_stCall_delete(DCI_STCALL *s) { delete s; }

void dci_serv_calcFloatString(int *size, int *decimals, double value, int digits) {
  const int e = value == 0 || !std::isfinite(value) ? 0 : static_cast<int>(std::floor(std::log10(std::fabs(value))));
  int dec = digits - e - 1;
  if (dec < 0) dec = 0;
  if (dec > 330) dec = 330;
  *decimals = dec;
  *size = e < 0 ? dec + 4 : (dec > 0 ? e + dec + 4 : e + 3);
}

char *dci_serv_rmFloatTail(char *text) {
  char *dot = std::strchr(text, '.');
  if (dot == nullptr) return text;
  char *end = text + std::strlen(text);
  while (end > dot + 1 && end[-1] == '0') *--end = '\0';
  if (end == dot + 1) *dot = '\0';
  return text;
}

}  // extern "C"
