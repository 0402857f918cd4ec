// obj_op (veq/bas_data.h): objects and object directories of the object-
// file handler, their lists in the list format of the list windows, the
// path of a directory, protection through the ASCII-converter server
// "veqascii", and the automation operations this runtime does not offer.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bas_files.h"
#include "bas_int.h"
#include "bas_opnd.h"
#include "veq/bas_data.h"
#include "veq/bas_var.h"
#include "veq/bind_cfh.h"
#include "veq/bind_fih.h"
#include "veq/bind_pool.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/bind_wfh.h"
#include "veq/cfh.h"
#include "veq/sdp.h"
#include "veq/slh.h"
#include "veq/str.h"
#include "veq/tlv_levl.h"
#include "veq/upi.h"

namespace {

using basst::ObjBuf;
using basst::Operands;
using basst::storeText;
using basst::Value;

constexpr size_t kQueryBuffer = 4800;
constexpr size_t kObjectBuffer = 12000;

// One object of a list.
struct Entry {
  char letter = 0;
  std::string name, type, date, comment;
  long length = 0;
  long objVersion = 0, updVersion = 0;
};

bool printable(unsigned char c) { return (c >= 32 && c <= 126) || c >= 160; }

std::string twoLetters(char letter) {
  char t[4] = {};
  fih_cwtyp(letter, t);
  return t;
}

uint16_t be16(const uint8_t *p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint16_t le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

std::string dateOf(int a, int b, int c) {
  char t[32];
  std::snprintf(t, sizeof t, "%02d%02d%02d", a, b, c);
  return t;
}

// The text or number of a named item of a buffer, or "".
std::string itemText(TLV_ADM *h, const char *name) {
  if (h == nullptr) return {};
  TLV_ITEMREF *r = tlv_hsitem(h, TLV_BYTES, name, 0);
  if (r == nullptr) return {};
  const ptrdiff_t room = r->item + tlv_length(r->item) - r->value;
  if (room <= 0) return {};
  const void *nul = std::memchr(r->value, 0, static_cast<size_t>(room));
  const size_t n = nul != nullptr ? static_cast<size_t>(static_cast<const uint8_t *>(nul) - r->value)
                                  : static_cast<size_t>(room);
  return std::string(reinterpret_cast<const char *>(r->value), n);
}
long itemNumber(TLV_ADM *h, const char *name) {
  const std::string t = itemText(h, name);
  return t.empty() ? 0 : std::strtol(t.c_str(), nullptr, 10);
}

// Dialogue models and Basic subroutines: description items of the object.
void tlvDetails(Entry &e, uint8_t *obj, size_t size) {
  if (size < 4) return;
  const size_t length = be16(obj + 2);
  if (length < 4 || length > size) return;
  e.length = static_cast<long>(length);
  if (e.letter != 'I' && e.letter != 'V') return;
  TLV_ADM *whole = tlv_open(obj, static_cast<int32_t>(length), static_cast<int32_t>(length), nullptr, 0, nullptr);
  TLV_ADM *items = whole != nullptr ? tlv_iopen(whole, obj, nullptr, 0, nullptr) : nullptr;
  if (items != nullptr) {
    TLV_ITEMREF *first = tlv_sstart(items);
    TLV_ITEM *firstItem = first != nullptr ? first->item : nullptr;
    if (firstItem != nullptr && tlv_typeGet(firstItem) == 0xD4FF) {
      TLV_ADM *d = tlv_iopen(items, firstItem, nullptr, 0, nullptr);
      e.objVersion = itemNumber(d, "fr");
      e.updVersion = itemNumber(d, "vn");
      e.date = itemText(d, "da");
      if (d != nullptr) tlv_close(d);
      TLV_ITEMREF *second = tlv_snext(items);
      if (second != nullptr && tlv_typeConstructor(second->item) != 0) {
        TLV_ADM *s = tlv_iopen(items, second->item, nullptr, 0, nullptr);
        e.comment = itemText(s, "c");
        if (s != nullptr) tlv_close(s);
      }
    } else if (firstItem != nullptr && tlv_typeConstructor(firstItem) != 0) {
      TLV_ADM *f = tlv_iopen(items, firstItem, nullptr, 0, nullptr);
      e.comment = itemText(f, "c");
      TLV_ITEMREF *d = f != nullptr ? tlv_sitem(f, TLV_BYTES, "d") : nullptr;
      if (d != nullptr && tlv_typeConstructor(d->item) != 0) {
        TLV_ADM *dl = tlv_iopen(f, d->item, nullptr, 0, nullptr);
        e.objVersion = itemNumber(dl, "fr");
        e.updVersion = itemNumber(dl, "vn");
        if (dl != nullptr) tlv_close(dl);
      }
      if (f != nullptr) tlv_close(f);
    }
  }
  if (items != nullptr) tlv_close(items);
  if (whole != nullptr) tlv_close(whole);
}

// The details "llist" shows, read from the object. Fields beyond the
// object's length are not read: such an object lists with length 0.
void details(Entry &e, uint8_t *obj, size_t size) {
  switch (e.letter) {
    case 'S': {
      // Read data sections are in the processor's order.
      if (size < 44) return;
      const size_t length = le16(obj + 6);
      if (length < 44 || length > size) return;
      const int format = obj[11] >> 3;
      if (format < 15) {
        e.length = obj[38] * 248L;
        e.objVersion = obj[39];
        e.updVersion = (le16(obj + 42) >> 8) & 0x7F;
      } else {
        e.length = static_cast<long>(length);
        e.objVersion = format;
        e.updVersion = obj[13];
        const int d = le16(obj + 8);
        e.date = dateOf(d & 0x7F, (d >> 7) & 0x0F, (d >> 11) & 0x1F);
      }
      return;
    }
    case 'K': {
      if (size < 14) return;
      const size_t length = be16(obj + 2);
      if (length < 14 || length > size) return;
      e.length = static_cast<long>(length);
      e.objVersion = obj[11];
      e.updVersion = be16(obj + 12);
      if (obj[10] != 0) e.date = dateOf(obj[8], obj[9], obj[10]);
      return;
    }
    case 'X': {
      if (size < 4) return;
      const uint32_t length = sdp_length(reinterpret_cast<const SDP_ITEM *>(obj));
      if (length >= 4 && length <= size) e.length = static_cast<long>(length);
      return;
    }
    default: tlvDetails(e, obj, size); return;
  }
}

int listObjects(int code, std::string dir, const std::string &type, std::string &out, const char *pattern) {
  char letter = 0;
  if (type.size() == 1) {
    letter = type[0];
    if (twoLetters(letter).empty()) return 4;
  } else if (type.size() == 2) {
    char t[3] = {static_cast<char>(std::toupper(static_cast<unsigned char>(type[0]))),
                 static_cast<char>(std::toupper(static_cast<unsigned char>(type[1]))), 0};
    for (char &c : t)
      if (static_cast<unsigned char>(c) > 223) c = static_cast<char>(static_cast<unsigned char>(c) - 32);
    letter = static_cast<char>(fih_cftyp(t));
    if (letter == 0) return 4;
  } else if (!type.empty()) {
    return 4;
  }
  if (dir.size() > 81) return 4;
  if (dir.size() >= 4 && dir.compare(dir.size() - 4, 4, ".koz") == 0) dir.resize(dir.size() - 4);
  ObjBuf query(kQueryBuffer), object(kObjectBuffer);
  if (query.p == nullptr || object.p == nullptr) return -4;
  int32_t *st = nullptr;
  const int test = fih_TestDirectory(&st, dir.c_str(), nullptr);
  if (test != 0) return test == 20 ? 1 : 2;
  if (fih_Query(&st, letter, dir.c_str(), &query.p, nullptr) != 0) return 2;
  const size_t qsize = query.size();
  const char *q = reinterpret_cast<const char *>(query.p);
  const std::string names(q, strnlen(q, qsize));
  std::vector<Entry> entries;
  size_t pos = 0;
  while (pos < names.size()) {
    size_t nl = names.find('\n', pos);
    if (nl == std::string::npos) nl = names.size();
    std::string line = names.substr(pos, nl - pos);
    pos = nl + 1;
    if (line.empty()) continue;
    Entry e;
    e.letter = letter;
    if (letter == 0) {
      const size_t dot = line.rfind('.');
      if (dot != std::string::npos) {
        e.letter = static_cast<char>(fih_cftyp(line.substr(dot + 1).c_str()));
        line.resize(dot);
      }
    }
    e.name = line.substr(0, 14);
    if (std::any_of(e.name.begin(), e.name.end(), [](char c) { return !printable(static_cast<unsigned char>(c)); }))
      continue;
    if (pattern != nullptr && strwcmp(e.name.c_str(), pattern) != 0) continue;
    e.type = e.letter != 0 ? twoLetters(e.letter) : "";
    if (std::any_of(entries.begin(), entries.end(),
                    [&](const Entry &o) { return o.name == e.name && o.letter == e.letter; }))
      continue;
    if (code == 3 && e.letter != 0) {
      if (fih_Read(&st, e.letter, e.name.c_str(), dir.c_str(), &object.p) != 0) return 2;
      details(e, object.p, object.size());
    }
    entries.push_back(std::move(e));
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
    return a.name != b.name ? a.name < b.name : a.type < b.type;
  });
  char line[512];
  if (code == 3) out = "<lh>File:    Type:   Length:  Updvers:  Objvers:    Date:\n";
  if (code == 1) out = "<lh>File:    Type:,Comment:\n";
  for (const Entry &e : entries) {
    if (code == 3) {
      std::snprintf(line, sizeof line, "<li>%-8s %-6s  ", e.name.c_str(), e.type.c_str());
      out += line;
      if (e.length != 0) {
        std::snprintf(line, sizeof line, "%6ld       ", e.length);
        out += line;
        if (e.updVersion != 0) {
          std::snprintf(line, sizeof line, "%3ld      0x%02lx   %s", e.updVersion, e.objVersion & 0xFF, e.date.c_str());
          out += line;
        }
      }
      std::snprintf(line, sizeof line, ",,%s.%s\n", e.name.c_str(), e.type.c_str());
      out += line;
    } else if (code == 2) {
      std::string bare;
      for (char c : e.name)
        if (c != ' ') bare += c;
      std::snprintf(line, sizeof line, "<li>%-8s,,%s.%s\n", bare.c_str(), e.name.c_str(), e.type.c_str());
      out += line;
    } else {
      std::snprintf(line, sizeof line, "<li>%-8s %s,%s,%s.%s\n", e.name.c_str(), e.type.c_str(), e.comment.c_str(),
                    e.name.c_str(), e.type.c_str());
      out += line;
    }
  }
  return 0;
}

// A path list of the object-file handler as text.
std::string pathList(int code) {
  ObjBuf buf(1024);
  if (buf.p == nullptr) return {};
  int32_t *st = nullptr;
  const int rc = code == 9 ? fih_Path(&st, &buf.p) : fih_PrivatePath(&st, &buf.p);
  if (rc != 0) return {};
  const char *t = reinterpret_cast<const char *>(buf.p);
  return std::string(t, strnlen(t, buf.size()));
}

int listDirs(int code, const Value &filter, std::string &out) {
  std::string paths = filter.present && filter.text.size() > 1 ? filter.text : pathList(code);
  std::vector<std::string> entries;
  size_t pos = 0;
  while (pos <= paths.size()) {
    size_t semi = paths.find(';', pos);
    if (semi == std::string::npos) semi = paths.size();
    if (semi > pos) entries.push_back(paths.substr(pos, semi - pos));
    pos = semi + 1;
  }
  std::vector<std::string> names;
  for (const std::string &p : entries) {
    if (code == 9) {
      names.push_back(p);
      continue;
    }
    CFH_CB *cb = nullptr;
    if (cfh_cbinit(&cb) != 0 || cb == nullptr) return -4;
    std::string path = p;
    cb->path = path.data();
    cb->owns = 1;
    if (cfh_lsdir(cb) == 0 && cb->data != nullptr) {
      const std::string text(cb->data);
      size_t at = 0;
      while (at < text.size()) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size();
        const std::string name = text.substr(at, nl - at);
        at = nl + 1;
        struct stat st {};
        if (name.empty() || osd_file_stat((p + "\\" + name).c_str(), &st) != 0 || (st.st_mode & 0xE000) != 0x4000)
          continue;
        names.push_back(code == 7 ? p + "\\" + name : name);
      }
    }
    cfh_cbfree(cb);
  }
  if (code == 6) {
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
  }
  for (const std::string &n : names) out += "<li>" + n + "\n";
  return 0;
}

int dirPath(const std::string &dir, std::string &out) {
  ObjBuf buf(1024);
  if (buf.p == nullptr) return -4;
  int32_t *st = nullptr;
  if (fih_DirPath(&st, &buf.p, dir.c_str()) != 0) return 1;
  const char *t = reinterpret_cast<const char *>(buf.p);
  out.assign(t, strnlen(t, buf.size()));
  return 0;
}

// A protection request to the ASCII-converter server: its return code (a
// code above 100 as 100 minus it), -4 when the request fails.
int protect(const std::string &a, const std::string &b, const std::string &c) {
  UPI_PB *pb = nullptr;
  if (upi_pball(&pb) != 0 || pb == nullptr) return -4;
  int rc = -4;
  if (upi_init(pb) == 0) {
    std::snprintf(pb->sn, sizeof pb->sn, "%s", "veqascii");
    pb->debug = static_cast<uint8_t>(slh_switch(SLH_QUERY, 1) > 0 ? 1 : 0);
    pb->lg = static_cast<uint8_t>(slh_switch(SLH_QUERY, 0) > 0 ? 1 : 0);
    if (upi_pastr(pb, "veqascii") == 0 && upi_pastr(pb, "protect") == 0 && upi_pastr(pb, a.c_str()) == 0 &&
        upi_pastr(pb, b.c_str()) == 0 && upi_pastr(pb, c.c_str()) == 0 && upi_exch(pb) == 0) {
      const int sr = pb->sr;
      rc = sr < 0 ? -4 : sr <= 100 ? sr : 100 - sr;
    }
  }
  upi_pbfree(pb);
  return rc;
}

int objectTest(BAS_STATE *state, const Value &obj, const Value &dir, const Value &type, const Value &prefix) {
  if (prefix.text.empty() || com_gbid(prefix.c_str(), 0, nullptr) == nullptr) return 3;
  const std::string t = type.text.substr(0, 4);
  int letter = t.size() == 2 ? fih_cftyp(t.c_str()) : 0;
  if (letter == 0) letter = t.empty() ? 0 : t[0];
  int32_t *st = nullptr;
  if (fih_TestObject(&st, letter, obj.c_str(), dir.c_str()) != 0) return 1;
  // Protected: the existence test saw a protected object, or the object
  // cannot be read as it stands (the handler refuses protected objects to
  // a reader without the permission).
  bool protectedState = st != nullptr && st[1] == FIH_ST_PROTECTED;
  {
    ObjBuf probe(1024);
    if (probe.p == nullptr) return -4;
    const int read = letter == 'S' ? fih_ReadNoRemarks(&st, letter, obj.c_str(), dir.c_str(), &probe.p)
                                   : fih_Read(&st, letter, obj.c_str(), dir.c_str(), &probe.p);
    if (read != 0) protectedState = true;
  }
  // The access checks run on a buffer of the handler's own.
  ObjBuf buf(64);
  if (buf.p == nullptr) return -4;
  intptr_t args[5] = {reinterpret_cast<intptr_t>(&st), letter, reinterpret_cast<intptr_t>(obj.c_str()),
                      reinterpret_cast<intptr_t>(dir.c_str()), reinterpret_cast<intptr_t>(&buf.p)};
  const bool readable = fih_wph_if(FIH_CMD_TESTREAD, args) == 0;
  const bool writable = fih_wph_if(FIH_CMD_TESTWRITE, args) == 0;
  const basx::Buffers b = basx::buffers(state);
  auto put = [&](const char *item, bool yes) {
    const std::string ref = prefix.text + "." + item;
    bassputNumeric(ref.c_str(), b.local, b.deflt, b.dial, yes ? "+1" : "+0");
  };
  put("raccess", readable);
  put("waccess", writable);
  put("protected", protectedState);
  return 0;
}

}  // namespace

extern "C" {

int bas_objop(BAS_STATE *state, const uint8_t *, int opcode) {
  state->kind = static_cast<int16_t>(opcode);
  int code = 0;
  if (!basst::subOperation(state, &code)) return BAS_E_CODE;
  if (code >= 13 && code <= 20) return BAS_E_NOTIMPL;  // automation objects: not offered
  Operands ops(state);
  Value a, b, c, d;
  if (!ops.next(a) || !ops.next(b) || !ops.next(c) || !ops.next(d)) return ops.err();
  state->kind = BAS_KIND_EVAL;
  int rc = 0;
  std::string out;
  switch (code) {
    case 0: rc = objectTest(state, a, b, c, d); break;
    case 1:
    case 2:
    case 3: {
      const char *pattern = d.present && !d.text.empty() && d.text != "*" ? d.c_str() : nullptr;
      rc = listObjects(code, a.text, b.text, out, pattern);
      if (rc == 0) storeText(state, c.text, out);
      break;
    }
    case 4: rc = protect(a.text, b.text, c.text); break;
    case 5: {
      int32_t *st = nullptr;
      rc = fih_TestDirectory(&st, a.c_str(), nullptr) == 0 ? 0 : 1;
      break;
    }
    case 6:
    case 7:
    case 9:
      rc = listDirs(code, b, out);
      if (rc == 0) storeText(state, a.text, out);
      break;
    case 8:
      rc = dirPath(a.text, out);
      if (rc == 0) storeText(state, b.text, out);
      break;
    case 10: rc = protect(a.text, "", ""); break;
    case 11:
      com_pool(9, nullptr);
      wfh_reset();
      rc = 0;
      break;
    default: rc = 99; break;
  }
  bas_sbasrc(rc);
  return 0;
}

}  // extern "C"
