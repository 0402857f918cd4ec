// Request dispatch of veqascii (asc_reqh): the parameter checks, the split
// of the function and its target (asc_split), one routine per function,
// and the error items of "stat".
//
// Limits of a request: a function name of 30 characters, a file name of
// 254, buffer and item names of 30 each; longer ones are refused with 90
// and a message, as are parameters of the wrong kind (a TLV buffer where a
// text belongs, or the reverse).
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "asc_int.h"
#include "asc_srv.h"
#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/ups.h"

namespace veq::asc {

namespace {

constexpr size_t kFuncMax = 30, kFileMax = 254, kNameMax = 30;
constexpr uint32_t kFidStep = 8192;
constexpr const char *kTooLong = "Object file caused ascii file > 64K!\nDivide the object file into several objects!";

struct Free {
  void operator()(void *p) const { std::free(p); }
};
using Text = std::unique_ptr<char, Free>;
using Obj = std::unique_ptr<uint8_t, Free>;

// A request as asc_split leaves it.
struct Request {
  int argc = 0;
  char **argv = nullptr;
  std::string func, mode;
  std::string file;                  // mode "file" (or "sdp"): the file name
  std::string buffer = "retd", item; // the reply's target
  // Mode "file", and "sdp" for the functions that take it as a file name.
  bool toFile() const { return mode == "file" || (mode == "sdp" && item.empty()); }
};

uint16_t be16(const uint8_t *p) { return uint16_t(p[0] << 8 | p[1]); }

int fail(ASC_CONV *cv, int rc, const char *msg) { return asc_conv_err(cv, rc, msg); }

// Parameter n as a text; null (90 reported) when it is a TLV buffer.
const char *textPar(const Request &r, int n, ASC_CONV *cv) {
  int type = 0;
  const char *p = veq_get_par(unsigned(n), &type);
  if (!p) p = n < r.argc ? r.argv[n] : nullptr;
  else if (type != UPS_T_TEXT) p = nullptr;
  if (!p) fail(cv, 90, "illegal parameter: a text is expected");
  return p;
}

// Parameter n as a TLV buffer image and its length; null (90 reported)
// when it is a text.
const uint8_t *bufferPar(int n, uint32_t *len, ASC_CONV *cv) {
  int type = 0;
  const char *p = veq_get_par(unsigned(n), &type);
  if (!p || type != UPS_T_TLV) {
    fail(cv, 90, "illegal parameter: a TLV buffer is expected");
    return nullptr;
  }
  const auto *b = reinterpret_cast<const uint8_t *>(p);
  *len = be16(b + 2);
  return b;
}

// Splits the target "buffer.item" (or "item": buffer "retd").
int target(Request &r, const std::string &t, ASC_CONV *cv) {
  const size_t dot = t.find('.');
  if (dot == std::string::npos) {
    r.item = t;
  } else {
    r.buffer = t.substr(0, dot);
    r.item = t.substr(dot + 1);
  }
  if (r.buffer.size() > kNameMax || r.item.size() > kNameMax) return fail(cv, 90, "buffer or item name too long");
  if (r.buffer.empty() || r.item.empty()) return fail(cv, 90, "illegal target");
  return 0;
}

// asc_split: the function and mode of p1, the file or target of p2.
int split(Request &r, ASC_CONV *cv) {
  const char *p1 = textPar(r, 1, cv);
  if (!p1) return 90;
  const char *colon = std::strchr(p1, ':');
  if (!colon) return fail(cv, 90, "missing mode");
  r.func.assign(p1, colon);
  r.mode = colon + 1;
  for (char &c : r.mode) c = char(std::tolower(static_cast<unsigned char>(c)));
  const char *p2 = textPar(r, 2, cv);
  if (!p2) return 90;
  if (!*p2) return fail(cv, 90, "empty parameter");
  const bool targets = r.func == "buf2asc" || r.func == "obj2asc" || r.func == "fidlist";
  if (r.mode == "file") {
    r.file = p2;
    if (r.file.size() < 2) return fail(cv, 90, "file name too short");
    if (r.file.size() > kFileMax) return fail(cv, 90, "file name too long");
  } else if (r.mode == "field") {
    if (targets) return target(r, p2, cv);
  } else if (r.mode == "sdp") {
    r.file = "sdp";
    if (r.func == "fld2asc" || r.func == "asc2fld") return target(r, p2, cv);
  } else {
    return fail(cv, 90, "illegal mode");
  }
  return 0;
}

// A text result: into the file, or into the reply's target item.
int textOut(const Request &r, const char *text, uint32_t len, const char *tooLong, ASC_CONV *cv) {
  if (r.toFile()) return asc_wrfile(r.file.c_str(), text, len, cv);
  if (len > ASC_REPLY_MAX) return fail(cv, 51, tooLong);
  const std::string t(text, len);
  if (int rc = veq_pack(UPS_P_NAMED, UPS_T_TEXT, t.c_str(), r.item.c_str(), r.buffer.c_str()))
    return fail(cv, rc, "veq_pack error");
  return 0;
}

// A text argument: the file's contents (mode "file") or parameter n.
int textIn(const Request &r, int n, std::string *text, ASC_CONV *cv) {
  if (r.toFile()) return asc_rdfile(r.file.c_str(), text, cv);
  const char *p = textPar(r, n, cv);
  if (!p) return 90;
  *text = p;
  return 0;
}

int objType(const char *t, ASC_CONV *cv, int *type) {
  *type = t ? asc_objtype(t) : 0;
  return *type ? 0 : fail(cv, 90, "illegal object type");
}

int asc2buf(const Request &r, ASC_CONV *cv) {
  std::string text;
  if (int rc = textIn(r, 2, &text, cv)) return rc;
  std::string frame = "retd";
  uint8_t *b = nullptr;
  uint32_t len = 0;
  int rc = asc_a2t(text.data(), uint32_t(text.size()), &frame, 0, 0, &b, &len, nullptr, cv);
  Obj buf(b);
  if (rc > 3) return rc;
  if (len < 4) return fail(cv, 51, "tlv_sstart error");
  std::string dest = frame;
  if (r.argc > 3) {
    const char *p3 = textPar(r, 3, cv);
    if (!p3) return 90;
    dest = p3;
  } else if (be16(b) != 0xB456) {
    dest = "retd";
  }
  if (dest.size() > kNameMax) return fail(cv, 90, "buffer or item name too long");
  if ((rc = veq_pack(UPS_P_NAMED, UPS_T_TLV, b, nullptr, dest.c_str()))) return fail(cv, rc, "veq_pack error");
  return 0;
}

int buf2asc(const Request &r, ASC_CONV *cv) {
  uint32_t len = 0;
  const uint8_t *b = bufferPar(3, &len, cv);
  if (!b) return 90;
  const char *frame = "";
  if (r.argc > 4 && !(frame = textPar(r, 4, cv))) return 90;
  char *t = nullptr;
  uint32_t tlen = 0;
  const int rc = asc_t2a(b, len, frame, 0, &t, &tlen, cv);
  Text text(t);
  if (rc > 3) return rc;
  return textOut(r, t, tlen, "ascii > 64K!", cv);
}

int obj2asc(const Request &r, ASC_CONV *cv) {
  const char *p3 = textPar(r, 3, cv), *dir = textPar(r, 4, cv), *name = textPar(r, 5, cv);
  if (!p3 || !dir || !name) return 90;
  int type;
  if (int rc = objType(p3, cv, &type)) return rc;
  char *t = nullptr;
  uint32_t tlen = 0;
  const int rc = asc_objtext(type, dir, name, &t, &tlen, cv);
  Text text(t);
  if (rc) return rc;
  return textOut(r, t, tlen, kTooLong, cv);
}

int asc2obj(const Request &r, int protect, ASC_CONV *cv) {
  const char *p3 = textPar(r, 3, cv), *dir = textPar(r, 4, cv), *name = textPar(r, 5, cv);
  if (!p3 || !dir || !name) return 90;
  int type;
  if (int rc = objType(p3, cv, &type)) return rc;
  std::string text;
  if (int rc = textIn(r, 2, &text, cv)) return rc;
  return asc_textobj(type, text.data(), uint32_t(text.size()), dir, name, protect, cv);
}

int fidlist(const Request &r, ASC_CONV *cv) {
  static uint32_t room = kFidStep;  // the size reached stays for later requests
  uint32_t len = 0;
  const uint8_t *b = bufferPar(3, &len, cv);
  if (!b) return 90;
  AscItem frame, first;
  if (!asc_tlvSound(b, len) || !asc_tlvItem(b, len, &frame) || !frame.constr ||
      !asc_tlvItem(frame.value, frame.vlen, &first))
    return fail(cv, 3, "empty buffer");
  if (!first.constr) return fail(cv, 90, "illegal buffer");
  std::string text;
  text.reserve(room);
  for (const uint8_t *p = first.value, *e = first.value + first.vlen; p < e;) {
    AscItem it;
    if (!asc_tlvItem(p, size_t(e - p), &it)) break;
    p += it.step();
    if (it.deleted()) continue;
    const char *name = it.named ? it.name : "";
    while (text.size() + std::strlen(name) + 10 > room) room += kFidStep;
    text.reserve(room);
    text += "<li>";
    text += name;
  }
  return textOut(r, text.data(), uint32_t(text.size()), "ascii > 64K!", cv);
}

int fld2asc(const Request &r, ASC_CONV *cv) {
  if (r.mode != "sdp") return fail(cv, 90, "illegal mode");
  uint32_t len = 0;
  const uint8_t *b = bufferPar(3, &len, cv);
  const char *name = textPar(r, 4, cv);
  if (!b || !name) return 90;
  AscItem frame;
  if (!asc_tlvSound(b, len) || !asc_tlvItem(b, len, &frame) || !frame.constr) return 95;
  for (const uint8_t *p = frame.value, *e = frame.value + frame.vlen; p < e;) {
    AscItem it;
    if (!asc_tlvItem(p, size_t(e - p), &it)) break;
    p += it.step();
    if (it.deleted() || it.constr || !it.named || it.dtype != 4 || std::strcmp(it.name, name) != 0) continue;
    char *t = nullptr;
    uint32_t tlen = 0;
    const int rc = asc_s2a(it.value, it.vlen, 'X', nullptr, &t, &tlen, cv);
    Text text(t);
    if (rc > 3) return rc;
    return textOut(r, t, tlen, "ascii > 64K!", cv);
  }
  return 95;
}

int asc2fld(const Request &r, ASC_CONV *cv) {
  if (r.mode != "sdp") return fail(cv, 90, "illegal mode");
  const char *p3 = textPar(r, 3, cv);
  if (!p3) return 90;
  uint8_t *s = nullptr;
  uint32_t slen = 0;
  const int rc = asc_a2s(p3, uint32_t(std::strlen(p3)), 'X', 0, nullptr, &s, &slen, cv);
  Obj sdp(s);
  if (rc > 3) return rc;
  if (!slen) return fail(cv, 51, "tlv_sstart error");
  // A frame holding one octet item named by the target item.
  const size_t nameLen = r.item.size() + 1;
  const size_t inner = 4 + nameLen + slen, total = 4 + inner;
  if (total > 0xFFFF) return fail(cv, 51, "ascii > 64K!");
  std::string img(total, '\0');
  auto *p = reinterpret_cast<uint8_t *>(img.data());
  p[0] = 0xB4, p[1] = 0x56, p[2] = uint8_t(total >> 8), p[3] = uint8_t(total);
  p[4] = 0xCC, p[5] = 0x00, p[6] = uint8_t(inner >> 8), p[7] = uint8_t(inner);
  std::memcpy(p + 8, r.item.c_str(), nameLen);
  std::memcpy(p + 8 + nameLen, s, slen);
  if (int prc = veq_pack(UPS_P_NAMED, UPS_T_TLV, p, nullptr, r.buffer.c_str())) return fail(cv, prc, "veq_pack error");
  return 0;
}

int setup(const Request &r, ASC_CONV *cv) {
  const char *key = textPar(r, 2, cv), *value = textPar(r, 3, cv);
  if (!key || !value) return 90;
  if (std::strcmp(key, "vcid") == 0) {
    cv->outVcid.assign(value, strnlen(value, 79));
    return 0;
  }
  if (std::strcmp(key, "bas2graph") == 0) {
    server().bas2graph = std::atoi(value);
    return 0;
  }
  return fail(cv, 90, "unknown setup keyword");
}

// The function of the request and its parameter count.
int dispatch(Request &r, ASC_CONV *cv) {
  if (r.argc < 3 || r.argc > 7) return fail(cv, 90, "wrong number of parameters");
  const char *p1 = textPar(r, 1, cv);
  if (!p1) return 90;
  if (std::strlen(p1) > kFuncMax) return fail(cv, 90, "function name too long");
  if (std::strcmp(p1, "setup") == 0) return r.argc == 4 ? setup(r, cv) : fail(cv, 90, "wrong number of parameters");
  if (std::strcmp(p1, "protect") == 0) {
    if (r.argc != 5) return fail(cv, 90, "wrong number of parameters");
    const char *dir = textPar(r, 2, cv), *name = textPar(r, 3, cv), *type = textPar(r, 4, cv);
    if (!dir || !name || !type) return 90;
    return asc_protect_objects(dir, name, type, cv);
  }
  if (int rc = split(r, cv)) return rc;
  const struct {
    const char *name;
    int lo, hi;
  } kCounts[] = {{"asc2buf", 3, 7}, {"buf2asc", 4, 5}, {"obj2asc", 6, 6}, {"asc2obj", 6, 6},
                 {"asc2pobj", 6, 6}, {"fidlist", 4, 4}, {"fld2asc", 5, 5}, {"asc2fld", 4, 4}};
  for (const auto &c : kCounts) {
    if (r.func != c.name) continue;
    if (r.argc < c.lo || r.argc > c.hi) return fail(cv, 90, "wrong number of parameters");
    if (r.func == "asc2buf") return asc2buf(r, cv);
    if (r.func == "buf2asc") return buf2asc(r, cv);
    if (r.func == "obj2asc") return obj2asc(r, cv);
    if (r.func == "asc2obj") return asc2obj(r, 0, cv);
    if (r.func == "asc2pobj") return asc2obj(r, 1, cv);
    if (r.func == "fidlist") return fidlist(r, cv);
    if (r.func == "fld2asc") return fld2asc(r, cv);
    return asc2fld(r, cv);
  }
  return fail(cv, 90, "unknown function");
}

// The error items of "stat" (asc_conv_err as the client sees it).
void report(const ASC_ERR &e) {
  auto put = [](const char *name, const std::string &v) { veq_pack(UPS_P_STAT, UPS_T_TEXT, v.c_str(), name, nullptr); };
  put("err_msg", e.msg);
  if (!e.cause.empty()) put("err_msg", e.cause);
  if (e.rc) {
    put("rc", std::to_string(e.rc));
    put("ext_rc", std::to_string(e.ext));
  }
  if (e.row) put("row", std::to_string(e.row));
}

}  // namespace

Server &server() {
  static Server s;
  return s;
}

void asc_init(int argc, char **argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "-v", 2) != 0) continue;
    if (argv[i][2])
      server().cv.outVcid.assign(argv[i] + 2, strnlen(argv[i] + 2, 79));
    else
      server().cv.outVcid = "%W% %E% $RCSfile$ $Revision$\t$Date$";
    break;
  }
}

int asc_reqh(int argc, char **argv) {
  ASC_CONV &cv = server().cv;
  if (asc_begin(&cv, "memory alloc error")) {
    report(cv.err);
    return cv.err.rc;
  }
  Request r;
  r.argc = argc;
  r.argv = argv;
  int rc;
  try {
    rc = dispatch(r, &cv);
  } catch (const std::bad_alloc &) {
    rc = asc_conv_err(&cv, 51, "com_remem error");
  }
  if (rc && rc != 95) {
    if (!cv.err.rc && cv.err.msg.empty()) cv.err.rc = rc;  // a result without a report: its code
    report(cv.err);
  }
  return rc;
}

}  // namespace veq::asc
