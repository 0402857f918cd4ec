// Key conversion tables: loading the main and the dialog-box table, the
// matcher that turns byte sequences of the keyboard stream into key events,
// characters, strings and hot keys, the key circle that hands converted
// results out byte by byte, and the conversion callback of the dialog-box
// runtime. Interface: veq/vth_key.h.
//
// Table (the data of item 0xA401 of a key conversion table object, as the
// object-file handler leaves it: offsets signed 16-bit little-endian, from
// the start of the data):
//   0       16 first-level offsets, one per high nibble of a first byte
//   each    16 second-level offsets, one per low nibble; a non-zero entry
//           is the offset of that first byte's node
//   node    4 bytes: kind (0x40: last node of a list), match byte, field:
//           1 character (byte 3), 2 offset of a NUL-terminated string,
//           3 offset of the node list for the next byte, 5 key type and key
//           value (bytes 2, 3), 6 offset of a NUL-terminated hot-key name
// Tables come from object files: every offset is checked against the
// item, lists end at the item's end, strings without terminator and
// sequences longer than kMaxSequence are no match.
#include <cstdlib>
#include <cstring>
#include <string>

#include "veq/bind.h"
#include "veq/bind_env.h"
#include "veq/bind_pool.h"
#include "veq/evt.h"
#include "veq/hoi_dd.h"
#include "veq/skh.h"
#include "veq/vth_pool.h"
#include "vth_keys.h"

// The pool reader's missing-object mode; its own module answers once the
// object pool reader is built.

namespace {

constexpr int32_t kMaxSequence = 32;
constexpr uint16_t kTableItem = 0xA401;

int32_t le16s(const uint8_t *t, int32_t at) {
  return static_cast<int16_t>(static_cast<uint16_t>(t[at] | t[at + 1] << 8));
}

// The offset of a 4-byte node or string start, 0 when outside the table.
int32_t checked(const uint8_t *t, int32_t len, int32_t at, int32_t room) {
  const int32_t off = le16s(t, at);
  return off > 0 && off <= len - room ? off : 0;
}

// Node of a first byte through the two-level index; 0 when none.
int32_t firstNode(const uint8_t *t, int32_t len, uint8_t b) {
  if (t == nullptr || len < 32) return 0;
  const int32_t second = checked(t, len, 2 * (b >> 4), 32);
  if (second == 0) return 0;
  return checked(t, len, second + 2 * (b & 15), 4);
}

// A NUL-terminated text at the node's field; false when it runs out.
bool textAt(const uint8_t *t, int32_t len, int32_t node, VTH_CTMATCH *m) {
  const int32_t off = checked(t, len, node + 2, 1);
  if (off == 0) return false;
  const void *nul = std::memchr(t + off, 0, static_cast<size_t>(len - off));
  if (nul == nullptr) return false;
  m->text = t + off;
  m->textLength = static_cast<int32_t>(static_cast<const uint8_t *>(nul) - (t + off));
  return true;
}

bool printable(int b) { return (b >= 32 && b <= 127) || b >= 160; }

// Byte source of vth_krconv: bytes a dialog-box table consumed without a
// match, then a byte that broke a sequence, then the given input or the
// keyboard. Every byte taken is recorded for the keyboard test.
struct Source {
  VTH_LS *ls = nullptr;
  const uint8_t *input = nullptr;
  int32_t inputLength = 0, pos = 0;
  std::string replay;
  size_t replayPos = 0;
  bool record = false;
  std::string recorded;

  static int next(void *user) {
    auto *s = static_cast<Source *>(user);
    VTH_KEYS &k = vth_keys();
    int b;
    if (s->replayPos < s->replay.size()) {
      b = static_cast<uint8_t>(s->replay[s->replayPos++]);
    } else if (k.pushback >= 0) {
      b = k.pushback;
      k.pushback = -1;
      k.raw.push_back(static_cast<uint8_t>(b));
    } else if (s->input != nullptr) {
      if (s->pos >= s->inputLength) return -2;
      b = s->input[s->pos++];
      k.raw.push_back(static_cast<uint8_t>(b));
    } else {
      b = vth_rdkb(s->ls);
      if (b < 0) return -1;
      k.raw.push_back(static_cast<uint8_t>(b));
    }
    if (s->record) s->recorded += static_cast<char>(b);
    return b;
  }
};

// Source over a fixed byte string (vth_bfconv).
struct Fixed {
  const uint8_t *p;
  int32_t n, pos;
  static int next(void *user) {
    auto *f = static_cast<Fixed *>(user);
    return f->pos < f->n ? f->p[f->pos++] : -2;
  }
};

void circlePush(VTH_KEYS &k, uint8_t b) {
  const int32_t n = static_cast<int32_t>(k.circle.size());
  if ((k.circWrite + 1) % n == k.circRead) return;  // full: a string longer than the circle is cut
  k.circle[static_cast<size_t>(k.circWrite)] = b;
  k.circWrite = (k.circWrite + 1) % n;
}

int circlePop(VTH_KEYS &k) {
  if (k.circRead == k.circWrite) return -1;
  const int b = k.circle[static_cast<size_t>(k.circRead)];
  k.circRead = (k.circRead + 1) % static_cast<int32_t>(k.circle.size());
  return b;
}

bool isMatch(const VTH_CTMATCH &m) {
  switch (m.status) {
    case VTH_CT_NOKEY:
    case VTH_CT_EVENT:
    case VTH_CT_FKEY:
    case VTH_CT_STRING:
    case VTH_CT_HOTKEY:
    case VTH_CT_INCOMPLETE: return true;
    case VTH_CT_CHAR: return m.viaNode != 0;
    default: return false;
  }
}

void setText(char *out, int32_t *len, int *kind, int k, const char *text, int32_t n) {
  if (kind != nullptr) *kind = k;
  if (out != nullptr) {
    if (n > 0) std::memcpy(out, text, static_cast<size_t>(n));
    out[n] = '\0';
  }
  if (len != nullptr) *len = n;
}

// The 16-bit TLV length (big-endian, header included) of the item at p.
int32_t itemLength(const uint8_t *p) { return p[2] << 8 | p[3]; }

// Start of an item's value: past the header and, for a named item, its
// name, NUL and the pad of a named constructor.
int32_t valueStart(const uint8_t *p, int32_t len) {
  if ((p[0] & 0x08) == 0) return 4;
  const void *nul = len > 4 ? std::memchr(p + 4, 0, static_cast<size_t>(len - 4)) : nullptr;
  if (nul == nullptr) return len;
  int32_t at = static_cast<int32_t>(static_cast<const uint8_t *>(nul) - p) + 1;
  if ((p[0] & 0x10) != 0 && ((at - 5) & 1) == 0) ++at;
  return at < len ? at : len;
}

// Pool block of the handler for one read: directory and name.
int readTable(const std::string &spec, const char *dir, uint8_t **obj, const uint8_t **tab,
              int32_t *len) {
  VTH_GLOB *g = vth_glob();
  if (g == nullptr || g->pool == nullptr) return '3';
  std::string d, name = spec;
  if (const size_t dot = spec.rfind('.'); dot != std::string::npos) {
    d = spec.substr(0, dot);
    name = spec.substr(dot + 1);
  } else if (dir != nullptr && dir[0] != '\0') {
    d = dir;
  } else if (HOI_ROOT *root = hoi_cddr(); root != nullptr) {
    if (root->cur != nullptr && root->cur->dirPath != nullptr) d = root->cur->dirPath;
    else if (root->objBase != nullptr) d = root->objBase;
  }
  COM_POOLRQ *req = g->pool;
  req->dir = d.data();
  req->name = name.data();
  req->buf = nullptr;
  const int rc = vth_pool_readObject(3, req);
  uint8_t *buf = req->buf;
  req->dir = req->name = nullptr;
  if (rc != 0) return rc;
  if (buf == nullptr) return '3';
  int32_t n = 0;
  const uint8_t *t = vth_ctItem(buf, itemLength(buf), &n);
  if (t == nullptr) {
    req->buf = buf;
    com_pool(7, req);
    return 27;
  }
  *obj = buf;
  *tab = t;
  *len = n;
  return 0;
}

void release(uint8_t *obj) {
  VTH_GLOB *g = vth_glob();
  if (obj == nullptr || g == nullptr || g->pool == nullptr) return;
  g->pool->buf = obj;
  com_pool(7, g->pool);
}

}  // namespace

extern "C" {

const uint8_t *vth_ctItem(const uint8_t *object, int32_t objectLength, int32_t *length) {
  if (object == nullptr || objectLength < 4) return nullptr;
  // The object's top item; a constructor holds the table one level down.
  int32_t top = itemLength(object);
  if (top < 4 || top > objectLength) return nullptr;
  const bool constructor = (object[0] & 0x10) != 0;
  int32_t at = constructor ? valueStart(object, top) : 0;
  const int32_t end = top;
  while (at + 4 <= end) {
    const uint8_t *p = object + at;
    const int32_t n = itemLength(p);
    if (n < 4 || n > end - at) return nullptr;
    if ((p[0] << 8 | p[1]) == kTableItem) {
      const int32_t v = valueStart(p, n);
      *length = n - v;
      return p + v;
    }
    if (!constructor) return nullptr;
    at += n + (n & 1);
  }
  return nullptr;
}

void vth_ctmatch(const uint8_t *t, int32_t len, VTH_CTSOURCE next, void *user, VTH_CTMATCH *m) {
  *m = VTH_CTMATCH{};
  auto take = [&]() {
    const int b = next(user);
    if (b >= 0) {
      ++m->consumed;
      m->lastByte = static_cast<uint8_t>(b);
    }
    return b;
  };
  auto ranOut = [&](int b) {
    m->status = b == -2 ? VTH_CT_INCOMPLETE : VTH_CT_NOKEY;
  };
  const int first = take();
  if (first < 0) return ranOut(first);
  if (first == 28) {
    const int type = take();
    if (type < 0) return ranOut(type);
    const int value = take();
    if (value < 0) return ranOut(value);
    m->status = VTH_CT_EVENT;
    m->type = static_cast<uint8_t>(type);
    m->value = static_cast<uint8_t>(value);
    return;
  }
  if (t == nullptr || len < 32) len = 0;
  int32_t node = firstNode(t, len, static_cast<uint8_t>(first));
  if (node == 0) {
    if (printable(first)) {
      m->status = VTH_CT_CHAR;
      m->character = static_cast<uint8_t>(first);
      return;
    }
    // A raw key without node is dropped whole, so its shift state and key
    // code never arrive as characters of their own.
    if (first == 27) {
      for (int i = 0; i < 2; ++i) {
        const int b = take();
        if (b < 0) return ranOut(b);
      }
    }
    m->status = VTH_CT_CONTROL;
    return;
  }
  int32_t seq = 1;
  while ((t[node] & ~0x40) == 3) {
    const int32_t list = checked(t, len, node + 2, 4);
    if (list == 0 || seq >= kMaxSequence) {
      m->status = VTH_CT_NOMATCH;
      return;
    }
    const int b = take();
    if (b < 0) return ranOut(b);
    if (++seq == 2 && first == 27) {
      m->shifted = b == 10;
      m->control = b == 18 || b == 34;
    }
    int32_t found = 0;
    for (int32_t at = list; at <= len - 4; at += 4) {
      if (t[at + 1] == b) {
        found = at;
        break;
      }
      if ((t[at] & 0x40) != 0) break;
    }
    if (found == 0) {
      if (first == 27 && seq <= 3) {
        // A raw key of the window handler (27, shift state, key code) that
        // the table does not give is one key, refused whole: read anew, its
        // shift state or key code would be typed as a character (F9, key
        // code 0x28, as "(").
        if (seq == 2) {
          const int code = take();
          if (code < 0) return ranOut(code);
        }
        m->status = VTH_CT_CONTROL;
        return;
      }
      m->status = VTH_CT_NOMATCH;
      m->broke = 1;
      return;
    }
    node = found;
  }
  switch (t[node] & ~0x40) {
    case 1:
      m->status = VTH_CT_CHAR;
      m->viaNode = 1;
      m->character = t[node + 3];
      return;
    case 2:
      m->status = textAt(t, len, node, m) ? VTH_CT_STRING : VTH_CT_NOMATCH;
      return;
    case 5:
      m->status = VTH_CT_FKEY;
      m->type = t[node + 2];
      m->value = t[node + 3];
      return;
    case 6:
      m->status = textAt(t, len, node, m) ? VTH_CT_HOTKEY : VTH_CT_NOMATCH;
      return;
    default:
      m->status = VTH_CT_NOMATCH;
      return;
  }
}

void vth_rcirc(void) {
  VTH_KEYS &k = vth_keys();
  k.circRead = k.circWrite = 0;
}

const uint8_t *vth_ctMain(int32_t *length) {
  VTH_KEYS &k = vth_keys();
  if (length != nullptr) *length = k.mainLen;
  return k.mainTab;
}

const uint8_t *vth_ctDB(int32_t *length) {
  VTH_KEYS &k = vth_keys();
  if (length != nullptr) *length = k.dbLen;
  return k.dbTab;
}

void vth_ctge_useDB(void) { vth_keys().dbActive = 1; }
void vth_ctge_unuseDB(void) { vth_keys().dbActive = 0; }
int vth_ctge_isDB(void) { return vth_keys().dbActive; }

int vth_krconv(VTH_LS *ls, const uint8_t *mainTable, const uint8_t *dbTable, const uint8_t *input,
               int32_t inputLength, int *outKind, uint8_t *rawOut, int32_t *rawCount, char *textOut,
               int32_t *textLength, int *textKind) {
  VTH_KEYS &k = vth_keys();
  if (outKind != nullptr) *outKind = 2;
  if (rawCount != nullptr) *rawCount = 0;
  if (textKind != nullptr) *textKind = 0;
  if (const int b = circlePop(k); b >= 0) return b;
  // Only the loaded tables are matched: their lengths bound every read.
  const int32_t mainLen = mainTable != nullptr && mainTable == k.mainTab ? k.mainLen : 0;
  const int32_t dbLen = dbTable != nullptr && dbTable == k.dbTab ? k.dbLen : 0;
  const bool askKind = outKind != nullptr;
  for (;;) {
    k.raw.clear();
    Source src;
    src.ls = ls;
    src.input = input;
    src.inputLength = inputLength;
    VTH_CTMATCH m{};
    bool done = false;
    if (dbLen > 0) {
      src.record = true;
      vth_ctmatch(dbTable, dbLen, Source::next, &src, &m);
      done = isMatch(m);
      if (!done) {
        src.replay = src.recorded;
        src.record = false;
      }
    }
    if (!done) vth_ctmatch(mainLen > 0 ? mainTable : nullptr, mainLen, Source::next, &src, &m);
    if (rawOut != nullptr && rawCount != nullptr) {
      const size_t n = k.raw.size() < 64 ? k.raw.size() : 64;
      if (n > 0) std::memcpy(rawOut, k.raw.data(), n);
      *rawCount = static_cast<int32_t>(n);
    }
    switch (m.status) {
      case VTH_CT_INCOMPLETE:
        if (outKind != nullptr) *outKind = 1;
        return 0;
      case VTH_CT_NOKEY:
        circlePush(k, 0);
        return 3;
      case VTH_CT_EVENT: {
        const char ev[2] = {static_cast<char>(m.type), static_cast<char>(m.value)};
        setText(textOut, textLength, textKind, 5, ev, 2);
        circlePush(k, m.value);
        return m.type;
      }
      case VTH_CT_CHAR: {
        const char c = static_cast<char>(m.character);
        setText(textOut, textLength, textKind, 1, &c, 1);
        return m.character;
      }
      case VTH_CT_FKEY: {
        vth_rcirc();
        const uint8_t code = m.lastByte;
        if (vth_tbar_issoftkey() != 0 && code >= 32 && code <= 39 && m.control == 0) {
          // F1 to F8 select the soft keys that the tool bar shows.
          const uint8_t value = static_cast<uint8_t>(m.shifted != 0 ? code - 47 : code - 15);
          skh_qset(1, nullptr, nullptr);  // the tool bar's bar: none until the tool bar is built
          const char ev[2] = {4, static_cast<char>(value)};
          setText(textOut, textLength, textKind, 5, ev, 2);
          circlePush(k, value);
          return 4;
        }
        const uint8_t value = static_cast<uint8_t>(m.type == 17 ? m.value | 0x80 : m.value);
        const char ev[2] = {static_cast<char>(m.type), static_cast<char>(value)};
        setText(textOut, textLength, textKind, 5, ev, 2);
        circlePush(k, value);
        return m.type;
      }
      case VTH_CT_STRING: {
        vth_rcirc();
        setText(textOut, textLength, textKind, 2, reinterpret_cast<const char *>(m.text),
                m.textLength);
        for (int32_t i = 0; i < m.textLength; ++i) circlePush(k, m.text[i]);
        if (const int b = circlePop(k); b >= 0) return b;
        continue;  // an empty string: the next key
      }
      case VTH_CT_HOTKEY: {
        int type = 0, value = 0;
        const std::string name(reinterpret_cast<const char *>(m.text), static_cast<size_t>(m.textLength));
        evt_hotKey(name.c_str(), &type, &value);
        if (type != 0) {
          circlePush(k, static_cast<uint8_t>(type));
          circlePush(k, static_cast<uint8_t>(value));
        }
        if (askKind) {
          *outKind = 3;
          return 0;
        }
        if (const int b = circlePop(k); b >= 0) return b;
        continue;
      }
      case VTH_CT_NOMATCH:
        vth_rcirc();
        if (m.broke != 0) {
          k.pushback = m.lastByte;
          if (!k.raw.empty()) k.raw.pop_back();
          if (rawCount != nullptr && *rawCount > 0) --*rawCount;
        }
        setText(textOut, textLength, textKind, 4, "[No match]", 10);
        if (askKind) {
          *outKind = 0;
          return 0;
        }
        continue;
      default:  // a control byte without node
        vth_bekb(1);
        setText(textOut, textLength, textKind, 4, "[No match]", 10);
        if (askKind) {
          *outKind = 0;
          return 0;
        }
        continue;
    }
  }
}

int vth_bfconv(const uint8_t *raw, int32_t length, uint8_t *result) {
  if (raw == nullptr || length <= 0 || result == nullptr) return 0;
  VTH_KEYS &k = vth_keys();
  VTH_CTMATCH m{};
  if (k.mainTab != nullptr) {
    Fixed src{raw, length, 0};
    vth_ctmatch(k.mainTab, k.mainLen, Fixed::next, &src, &m);
    switch (m.status) {
      case VTH_CT_FKEY:
      case VTH_CT_EVENT:
        result[0] = m.type;
        result[1] = static_cast<uint8_t>(m.value & 0x7F);
        return 2;
      case VTH_CT_CHAR:
        if (m.viaNode == 0) break;
        result[0] = m.character;
        return 1;
      case VTH_CT_STRING:
        // The result area holds at least the input's length.
        if (m.textLength > length) break;
        if (m.textLength > 0) std::memcpy(result, m.text, static_cast<size_t>(m.textLength));
        return m.textLength;
      case VTH_CT_INCOMPLETE:
      case VTH_CT_HOTKEY: return 0;
      default: break;
    }
  }
  if (length > 0) std::memcpy(result, raw, static_cast<size_t>(length));
  return length;
}

int vth_ctget(const char *names, const char *dir) {
  VTH_KEYS &k = vth_keys();
  std::string list;
  bool fromEnv = false;
  if (names != nullptr && names[0] != '\0') {
    list = names;
  } else if (const char *env = com_genv("VEQ_CTAB"); env != nullptr && env[0] != '\0') {
    list = env;
    fromEnv = true;
  } else {
    list = "CTKBPM,CTKBPMDB";
  }
  std::string main = list, second;
  if (const size_t comma = list.find(','); comma != std::string::npos) {
    main = list.substr(0, comma);
    second = list.substr(comma + 1);
  } else {
    second = fromEnv ? "CTKBPMDB" : main;
  }
  uint8_t *obj = nullptr;
  const uint8_t *tab = nullptr;
  int32_t len = 0;
  int rc = readTable(main, dir, &obj, &tab, &len);
  if (rc != 0) return rc;
  release(k.mainObj);
  k.mainObj = obj;
  k.mainTab = tab;
  k.mainLen = len;
  if (vth_pool_isExitInMissingObject() != 0) return 0;
  rc = readTable(second, dir, &obj, &tab, &len);
  if (rc != 0) return rc;
  release(k.dbObj);
  k.dbObj = obj;
  k.dbTab = tab;
  k.dbLen = len;
  return 0;
}

void vth_ctFree(void) {
  VTH_KEYS &k = vth_keys();
  release(k.mainObj);
  release(k.dbObj);
  k.mainObj = k.dbObj = nullptr;
  k.mainTab = k.dbTab = nullptr;
  k.mainLen = k.dbLen = 0;
  k.dbActive = 0;
}

}  // extern "C"
