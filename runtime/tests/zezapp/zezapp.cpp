// zezapp: a small external application for the runtime's external main.
//
//   zezapp [--status N] [--old] [--bad] [--out FILE] [--wait SECONDS]
//          [--data FILE] [--model DIR.OBJ]
//
// Connects to the ZEZ port named by VEQ_PORT and drives the runtime with
// parameter blocks in big-endian byte order (current layout 0x9401, or with
// --old the older layout 0x9400): init 0x8000, open 0x8002 (sub_fun 1), a
// send 0x5005 through the empty handler row 10 (answered 99, the block and
// its data item coming back unchanged), close 0x8003 (sub_fun 4, all) and
// kill 0x8001. --bad first sends a truncated block, a message of another
// type and a truncated block of the older layout, each of which must be
// answered with rc 90 (the last in the older layout). Every reply is checked:
// same layout, the block item, the fields the request set, rc.
//
// --data FILE (a file of TLV items) is sent after the open into the
// dialogue's "dial" buffer through the dialogue buffer handler (send 0x0805,
// all items), read back (receive 0x0804, all items) and printed on standard
// output, one line per item, constructors indented.
//
// --model DIR.OBJ opens a dialogue driven by a dialogue model instead
// (0x8002, sub_fun 0x80), attaches the model object OBJ of the object
// directory DIR (0x4007, sub_fun 0x4000, the directory as item 0xC704),
// runs it (0x400A) until it ends (rc 4, ext_rc 3), prints the dialogue's
// "dial" buffer as --data does, and closes the dialogue.
//
// --out FILE receives "argv0=", "port=", "ports=" (number of VEQ_PORT
// entries in the environment), "portfirst=" (1 when the first entry is
// VEQ_PORT), one line "<step> rc=<rc>" per reply, and "done" or "failed".
//
// Exit: N (default 0) when every check held; 2 bad use or no VEQ_PORT;
// 10 no connection; 20 + step number for a failed exchange or check (the
// kill request is still sent then, so that the runtime ends).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "veq/bind.h"
#include "veq/dih.h"
#include "veq/tlv_levl.h"
#include "veq/usage.h"

extern char **environ;

namespace {

constexpr uint16_t kCurrent = 0x9401, kOlder = 0x9400, kBlockItem = 0xC400, kDataItem = 0xC401;
constexpr uint32_t kMinBuf = 664;
constexpr uint16_t kDirItem = 0xC704;
constexpr uint32_t kSec = 32, kSecSize = 34, kExtRc = 20;  // current layout

// Field offsets of the two layouts (the runtime's parameter block).
struct Layout {
  uint16_t type;
  uint16_t len1;  // length of the block item
  uint32_t mainFun, subFun, rc, dialNo, secLen, cfId, cfIdSize, curRow, curCol, exitNo;
  int32_t caseNo;  // -1: not in this layout
};
constexpr Layout kCur{kCurrent, 148, 8, 12, 16, 28, 70, 77, 31, 108, 110, 114, 120};
constexpr Layout kOld{kOlder, 78, 8, 12, 16, 28, 44, 51, 21, 72, 74, 78, -1};

uint16_t get16(const uint8_t *p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
void put16(uint8_t *p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
void put32(uint8_t *p, uint32_t v) {
  put16(p, v >> 16);
  put16(p + 2, v & 0xFFFF);
}

struct App {
  DIH_CB *cb = nullptr;
  const Layout *lay = &kCur;
  FILE *out = nullptr;
  uint16_t dial = 0;

  TLV_ADM *father() const { return cb->bid->father; }

  // Empties the message and opens a new one of the given type.
  void begin(uint16_t type) {
    TLV_ADM *f = father();
    tlv_lend(cb->bid);
    tlv_dall(f);
    tlvloa(f->ctx, f, type, nullptr, cb->bid);
  }

  // A block of the layout with main_fun, sub_fun and dial_no set, the
  // fields of echo() when asked, and one data item.
  bool request(uint16_t mainFun, uint32_t subFun, bool withEcho,
               const std::vector<uint8_t> *items = nullptr, bool bare = false,
               const std::string &section = {}) {
    begin(lay->type);
    std::vector<uint8_t> b(4 + lay->len1, 0);
    put16(b.data() + lay->mainFun, mainFun);
    put32(b.data() + lay->subFun, subFun);
    put16(b.data() + lay->dialNo, dial);
    put16(b.data() + 30, 0xFFFF);  // form_no -1, at the same offset in both layouts
    std::memcpy(b.data() + kSec, section.c_str(), std::min<size_t>(section.size(), kSecSize - 1));
    if (withEcho) {
      put16(b.data() + lay->secLen, 0x0708);
      put16(b.data() + lay->curRow, 0x0102);
      put16(b.data() + lay->curCol, 0x0304);
      put16(b.data() + lay->exitNo, 0x0506);
      std::memcpy(b.data() + lay->cfId, "FIELD1", 7);
      if (lay->caseNo >= 0) put16(b.data() + lay->caseNo, 0x090A);
    }
    static const char payload[] = "zez payload";
    if (!tlv_wnid(cb->bid, kBlockItem, lay->len1 - 4, b.data() + 8)) return false;
    if (items != nullptr)  // the items as the data level's constructor 0xD401
      return tlv_wnid(cb->bid, 0xD401, static_cast<int32_t>(items->size()), items->data());
    return bare || tlv_wnid(cb->bid, kDataItem, sizeof payload, payload);
  }

  // Sends the message and reads the reply; the reply's block, or null.
  const uint8_t *exchange(uint16_t expectType) {
    cb->btype = expectType;
    if (dih_func(DIH_WRITE, cb, &cb->dual_port) != 0) return nullptr;
    cb->btype = 0;
    if (dih_func(DIH_GET, cb, &cb->dual_port) != 0) return nullptr;
    const uint8_t *m = father()->start;
    const uint16_t len1 = get16(m + 6);
    if (get16(m) != expectType || get16(m + 4) != kBlockItem) return nullptr;
    if (len1 < (expectType == kCurrent ? kCur.len1 : kOld.len1) || 4u + len1 > get16(m + 2)) return nullptr;
    return m;
  }

  void note(const char *step, const uint8_t *m, const Layout &l) {
    if (out) std::fprintf(out, "%s rc=%d\n", step, static_cast<int16_t>(get16(m + l.rc)));
  }

  // One regular request; false when the exchange fails or rc differs.
  bool step(const char *name, uint16_t mainFun, uint32_t subFun, int wantRc, bool withEcho = false) {
    if (!request(mainFun, subFun, withEcho)) return false;
    const uint8_t *m = exchange(lay->type);
    if (!m) return false;
    note(name, m, *lay);
    if (static_cast<int16_t>(get16(m + lay->rc)) != wantRc) return false;
    if (get16(m + lay->mainFun) != mainFun) return false;
    if (mainFun == 0x8002 && (dial = get16(m + lay->dialNo)) == 0) return false;  // the dialogue opened
    if (withEcho && !echoed(m)) return false;
    return true;
  }

  bool echoed(const uint8_t *m) const {
    if (get16(m + lay->secLen) != 0x0708 || get16(m + lay->curRow) != 0x0102 || get16(m + lay->curCol) != 0x0304 ||
        get16(m + lay->exitNo) != 0x0506 || std::strcmp(reinterpret_cast<const char *>(m + lay->cfId), "FIELD1") != 0)
      return false;
    if (lay->caseNo >= 0 && get16(m + lay->caseNo) != 0x090A) return false;
    // The data item behind the block came back too.
    const uint8_t *item = m + 8 + (lay->len1 - 4);
    static const char payload[] = "zez payload";
    return get16(item) == kDataItem && get16(item + 2) == 4 + sizeof payload &&
           std::memcmp(item + 4, payload, sizeof payload) == 0;
  }

  // Sends items (a run of TLV items) into the dialogue's "dial" buffer, then
  // reads every item back and prints it.
  bool data(const std::vector<uint8_t> &items) {
    if (!request(0x0805, 4, false, &items)) return false;
    const uint8_t *m = exchange(lay->type);
    if (!m) return false;
    note("datasend", m, *lay);
    if (get16(m + lay->rc) != 0) return false;
    return printDial();
  }

  // Reads every item of "dial" back and prints it.
  bool printDial() {
    if (!request(0x0804, 4, false, nullptr, true)) return false;
    const uint8_t *m = exchange(lay->type);
    if (!m) return false;
    note("datareceive", m, *lay);
    if (get16(m + lay->rc) != 0) return false;
    const size_t end = get16(m + 2);
    std::printf("zezapp: the dialogue buffer \"dial\" now holds:\n");
    return print(m, 4 + get16(m + 6), end, 1);
  }

  // Attaches the model obj of directory dir and runs it to its end.
  bool model(const std::string &dir, const std::string &obj) {
    if (!request(0x4007, 0x4000, false, nullptr, true, obj)) return false;
    if (!tlv_wnid(cb->bid, kDirItem, static_cast<int32_t>(dir.size() + 1), dir.c_str())) return false;
    const uint8_t *m = exchange(lay->type);
    if (!m) return false;
    note("attach", m, *lay);
    if (get16(m + lay->rc) != 0) return false;
    if (!request(0x400A, 0, false, nullptr, true)) return false;
    m = exchange(lay->type);
    if (!m) return false;
    note("run", m, *lay);
    const uint32_t ext = static_cast<uint32_t>(get16(m + kExtRc) << 16 | get16(m + kExtRc + 2));
    std::printf("zezapp: the model %s.%s ended with rc %d, ext_rc %u\n", dir.c_str(), obj.c_str(),
                static_cast<int16_t>(get16(m + lay->rc)), ext);
    return get16(m + lay->rc) == 4 && ext == 3 && printDial();
  }

  // Prints the items in [off, end) of message m; false when one is broken.
  static bool print(const uint8_t *m, size_t off, size_t end, int depth) {
    while (off + 4 <= end) {
      const uint8_t t = m[off];
      const size_t len = get16(m + off + 2);
      if (len < 4 || off + len > end) return false;
      size_t v = off + 4;
      std::string name;
      if (t & 0x08) {
        while (v < off + len && m[v]) name += static_cast<char>(m[v++]);
        ++v;
        if ((t & 0x10) && name.size() % 2 == 0) ++v;
      } else {
        char id[16];
        std::snprintf(id, sizeof id, "#%04X", get16(m + off));
        name = id;
      }
      if (t & 0x10) {
        std::printf("%*s%s:\n", depth * 2, "", name.c_str());
        if (!print(m, v, off + len, depth + 1)) return false;
      } else if ((t & 7) == 6 || (t & 7) == 7) {
        std::string text;
        while (v < off + len && m[v]) text += static_cast<char>(m[v++]);
        std::printf("%*s%s = %s\n", depth * 2, "", name.c_str(), text.c_str());
      } else {
        std::printf("%*s%s = (%zu bytes)\n", depth * 2, "", name.c_str(), off + len - v);
      }
      off += len + (len & 1);
    }
    return true;
  }

  // A message that is no whole block: answered with a block of rc 90.
  // The reply keeps the older layout when the message had its type.
  bool bad(const char *name, uint16_t type, uint16_t itemType, uint16_t valueLen) {
    begin(type);
    std::vector<uint8_t> v(valueLen, 0);
    if (!tlv_wnid(cb->bid, itemType, valueLen, v.data())) return false;
    const Layout &l = type == kOlder ? kOld : kCur;
    const uint8_t *m = exchange(l.type);
    if (!m) return false;
    note(name, m, l);
    return static_cast<int16_t>(get16(m + l.rc)) == 90;
  }
};

}  // namespace

const char *const kUsage[] = {
    "usage: zezapp [--status N] [--old] [--bad] [--out FILE] [--wait SECONDS]",
    "              [--data FILE] [--model DIR.OBJ]",
    "    a small external application of the runtime: started by veqrun -end zezapp,",
    "    it drives the runtime through the ZEZ port named by VEQ_PORT",
    nullptr,
};

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "zezapp")) return 0;
  int status = 0, wait = 30;
  bool old = false, badFirst = false;
  const char *outFile = nullptr, *dataFile = nullptr, *modelRef = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--status" && i + 1 < argc) {
      status = std::atoi(argv[++i]);
    } else if (a == "--wait" && i + 1 < argc) {
      wait = std::atoi(argv[++i]);
    } else if (a == "--out" && i + 1 < argc) {
      outFile = argv[++i];
    } else if (a == "--data" && i + 1 < argc) {
      dataFile = argv[++i];
    } else if (a == "--model" && i + 1 < argc) {
      modelRef = argv[++i];
    } else if (a == "--old") {
      old = true;
    } else if (a == "--bad") {
      badFirst = true;
    } else {
      std::fprintf(stderr, "zezapp: unknown argument %s\n", argv[i]);
      return veq_usageFail(kUsage, 2);
    }
  }
  App app;
  if (outFile && !(app.out = std::fopen(outFile, "w"))) return 2;
  if (app.out) {
    int ports = 0;
    for (char **e = environ; *e; ++e) ports += std::strncmp(*e, "VEQ_PORT=", 9) == 0;
    const char *port = std::getenv("VEQ_PORT");
    std::fprintf(app.out, "argv0=%s\nport=%s\nports=%d\nportfirst=%d\n", argv[0], port ? port : "",
                 ports, environ[0] && std::strncmp(environ[0], "VEQ_PORT=", 9) == 0);
    std::fflush(app.out);
  }
  if (!std::getenv("VEQ_PORT")) {
    std::fprintf(stderr, "zezapp: VEQ_PORT is not set\n");
    return 2;
  }
  if (!comOpenDll() || dih_cbinit(&app.cb, "VEQ_PORT", kMinBuf) != 0 || dih_cbobid(app.cb, kCurrent, kMinBuf) != 0)
    return 2;
  app.cb->conn_timeout = wait;
  if (dih_func(DIH_CONNECT, app.cb, &app.cb->dual_port) != 0) {
    std::fprintf(stderr, "zezapp: cannot connect to %s\n", app.cb->port_name);
    dih_cbcbid(app.cb);
    dih_cbfree(app.cb);
    comCloseDll();
    if (app.out) std::fclose(app.out);
    return 10;
  }
  app.lay = old ? &kOld : &kCur;

  int failed = 0;
  if (badFirst) {
    if (!app.bad("truncated", kCurrent, kBlockItem, 12)) failed = 1;           // block item of 16 bytes
    if (!failed && !app.bad("othertype", 0xD403, kDataItem, 20)) failed = 2;  // no block at all
    if (!failed && !app.bad("truncatedold", kOlder, kBlockItem, 40)) failed = 3;
  }
  if (!failed && !app.step("init", 0x8000, 0, 0)) failed = 4;
  std::string modelDir, modelObj;
  if (modelRef != nullptr) {
    const char *dot = std::strrchr(modelRef, '.');
    if (dot == nullptr || dot == modelRef || dot[1] == '\0' || old) {
      std::fprintf(stderr, "zezapp: --model wants DIR.OBJ (current layout)\n");
      failed = 10;
    } else {
      modelDir.assign(modelRef, dot);
      modelObj = dot + 1;
    }
  }
  if (!failed && !app.step("open", 0x8002, modelRef != nullptr ? 0x80 : 1, 0)) failed = 5;
  if (!failed && modelRef != nullptr && !app.model(modelDir, modelObj)) failed = 11;
  if (!failed && modelRef == nullptr && !app.step("send", 0x5005, 0, 99, true)) failed = 6;
  if (!failed && dataFile) {
    std::vector<uint8_t> items;
    if (FILE *f = std::fopen(dataFile, "rb")) {
      int c;
      while ((c = std::fgetc(f)) != EOF) items.push_back(static_cast<uint8_t>(c));
      std::fclose(f);
    }
    if (items.empty() || !app.data(items)) failed = 9;
  }
  if (!failed && !app.step("close", 0x8003, 4, 0)) failed = 7;
  // The kill goes out in any case, so that the runtime ends.
  if (!app.step("kill", 0x8001, 0, 0) && !failed) failed = 8;
  dih_func(DIH_DISCONNECT, app.cb, &app.cb->dual_port);
  dih_cbcbid(app.cb);
  dih_cbfree(app.cb);
  comCloseDll();
  if (app.out) {
    std::fprintf(app.out, "%s\n", failed ? "failed" : "done");
    std::fclose(app.out);
  }
  if (failed) {
    std::fprintf(stderr, "zezapp: step %d failed\n", failed);
    return 20 + failed;
  }
  return status;
}
