// Document filing handler (veq/srh.h): the request written into "veqdoc",
// the application's subroutine "VEQDOC.filing" run, the answer read back,
// and the document moved through the file the answer names.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "veq/bind_cfh.h"
#include "veq/bind_rtb.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/hoi_dd.h"
#include "veq/srh.h"
#include "veq/stk_veq.h"

namespace {

constexpr uint16_t kLevel = 0x9400, kBlockItem = 0xC400, kDocument = 0xB458, kOwner = 0xD401;
constexpr uint16_t kText = 0xCF00, kNumber = 0xCE00, kBytes = 0xCC00;
constexpr uint16_t kDefaultMode = 0600;

struct State {
  TLV_ADM *buffer = nullptr;
  TLV_ADM *level = nullptr;
  uint16_t mode = kDefaultMode;
  uint16_t uid = 0, gid = 0;
  bool initialised = false;
  TLV_ADM *veqdoc = nullptr;
  CFH_CB *cb = nullptr;
};
State g;

// The level's header: where the block starts for the caller.
uint8_t *blockOf(TLV_ADM *level) { return level->block != nullptr ? level->block : level->start - 4; }

int fieldSize(int offset) { return offset == SRH_DO ? SRH_DO_SIZE : SRH_NAME_SIZE; }

std::string text(const uint8_t *block, int offset) {
  const auto *t = reinterpret_cast<const char *>(block + offset);
  return std::string(t, strnlen(t, static_cast<size_t>(fieldSize(offset))));
}

void putText(TLV_ADM *buf, const char *name, const std::string &value) {
  tlv_witem(buf, kText, name, static_cast<int32_t>(value.size() + 1), value.c_str());
}

void putNumber(TLV_ADM *buf, const char *name, long value) {
  char t[24];
  std::snprintf(t, sizeof t, "%ld", value);
  tlv_witem(buf, kNumber, name, static_cast<int32_t>(std::strlen(t) + 1), t);
}

// A named item's value as text (bounded by its item), or false.
bool itemText(TLV_ADM *buf, const char *name, std::string *out) {
  TLV_ITEMREF *r = buf != nullptr ? tlv_sitem(buf, TLV_BYTES, name) : nullptr;
  if (r == nullptr || r->value == nullptr) return false;
  const uint8_t *end = r->item + tlv_length(r->item);
  const auto *t = reinterpret_cast<const char *>(r->value);
  out->assign(t, r->value < end ? strnlen(t, static_cast<size_t>(end - r->value)) : 0);
  return true;
}

bool itemNumber(TLV_ADM *buf, const char *name, long *out) {
  std::string t;
  if (!itemText(buf, name, &t)) return false;
  char *end = nullptr;
  errno = 0;
  const long v = std::strtol(t.c_str(), &end, 10);
  if (end == t.c_str() || errno != 0) return false;
  *out = v;
  return true;
}

// Trailing blanks of a text field go.
void cutBlanks(uint8_t *block, int offset) {
  std::string t = text(block, offset);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  srh_puttext(block, offset, t.c_str());
}

const char *functionName(int function) {
  static const char *const names[] = {"init", "kill", "open", "close", "cont", "ddescr", "query", "fmaint",
                                      "modown", "exit"};
  return function >= 0 && function <= 9 ? names[function] : "???";
}

STK_VEQ *objectStack() {
  HOI_ROOT *root = hoi_cddr();
  return root != nullptr && root->cur != nullptr ? static_cast<STK_VEQ *>(root->cur->objStack) : nullptr;
}

// Copies the owner items "mode", "uid", "gid" from one buffer to another
// as number items.
void copyOwner(TLV_ADM *from, TLV_ADM *to) {
  for (const char *n : {"mode", "uid", "gid"}) {
    long v = 0;
    if (itemNumber(from, n, &v)) putNumber(to, n, v);
  }
}

// Writes the document item of the level to the file: the filing result.
int store(TLV_ADM *level, const std::string &path) {
  TLV_ITEMREF *doc = tlv_sitem(level, kDocument, nullptr);
  if (doc == nullptr) return 95;
  const uint8_t *end = doc->item + tlv_length(doc->item);
  if (path.empty()) return srh_cerrno(ENOENT);
  std::string p = path;
  // The block's own read buffer waits aside while the document is written
  // straight from the level.
  char *const ownData = g.cb->data;
  const int32_t ownSize = g.cb->size, owns = g.cb->owns;
  g.cb->data = reinterpret_cast<char *>(doc->value);
  g.cb->size = static_cast<int32_t>(end - doc->value);
  g.cb->owns = 0;
  g.cb->path = p.data();
  g.cb->mode = kDefaultMode;
  const int rc = cfh_write(g.cb);
  g.cb->data = ownData;
  g.cb->size = ownSize;
  g.cb->owns = owns;
  g.cb->path = nullptr;
  if (rc != 0) return srh_cerrno(g.cb->err);
  tlv_dall(level);
  return 0;
}

// Reads the file into the level as the document item: the filing result.
int retrieve(TLV_ADM *level, const std::string &path) {
  tlv_dall(level);
  std::string p = path;
  g.cb->path = p.data();
  if (g.cb->owns == 0) {
    g.cb->data = nullptr;
    g.cb->size = 0;
    g.cb->owns = 1;  // the block grows a buffer of its own, freed with it
  }
  int rc = 0;
  if (path.empty() || cfh_stat(g.cb) != 0) {
    rc = 2;
  } else if (g.cb->fsize < 0 || static_cast<uint32_t>(g.cb->fsize) > TLV_MAXBUF - SRH_DATA_SIZE - 32) {
    rc = 92;  // more than the level can ever hold: not read at all
  } else {
    const int32_t want = g.cb->fsize;
    const int32_t got = cfh_read(g.cb);
    if (got != want || (want > 0 && g.cb->data == nullptr)) rc = 2;
    else if (tlv_wnid(level, kDocument, got, g.cb->data) == nullptr) rc = 92;
  }
  g.cb->path = nullptr;
  return rc;
}

}  // namespace

extern "C" {

uint16_t srh_u16(const uint8_t *block, int offset) {
  uint16_t v;
  std::memcpy(&v, block + offset, sizeof v);
  return v;
}

int32_t srh_s32(const uint8_t *block, int offset) {
  int32_t v;
  std::memcpy(&v, block + offset, sizeof v);
  return v;
}

void srh_put16(uint8_t *block, int offset, uint16_t value) { std::memcpy(block + offset, &value, sizeof value); }

void srh_put32(uint8_t *block, int offset, int32_t value) { std::memcpy(block + offset, &value, sizeof value); }

void srh_text(const uint8_t *block, int offset, char *out, int room) {
  if (out == nullptr || room <= 0) return;
  std::snprintf(out, static_cast<size_t>(room), "%s", text(block, offset).c_str());
}

void srh_puttext(uint8_t *block, int offset, const char *value) {
  const int size = fieldSize(offset);
  std::memset(block + offset, 0, static_cast<size_t>(size));
  if (value != nullptr) std::memcpy(block + offset, value, strnlen(value, static_cast<size_t>(size - 1)));
}

int srh_cerrno(int err) { return err == 23 ? 2 : err == 16 ? 1 : 11; }

const char *srh_sftext(int function, int flags, char *out, int room) {
  std::string s;
  auto join = [&](const char *part) {
    if (part == nullptr) return;
    if (!s.empty()) s += "+";
    s += part;
  };
  if (function == 4) {
    switch (flags & 0x17) {
      case 1: s = "store"; break;
      case 2: s = "repl"; break;
      case 3: s = "retr"; break;
      case 4: s = "rem"; break;
      case 5: s = "force"; break;
      case 0x10: s = "+runit"; break;
      default: break;
    }
  } else if (function >= 6 && function <= 8) {
    if (function == 6) {
      switch (flags & 0x1070) {
        case 0x10: join("exists"); break;
        case 0x20: join("accwr"); break;
        case 0x40: join("accrd"); break;
        case 0x1000: join("expand"); break;
        default: break;
      }
    } else if (function == 7) {
      switch (flags & 7) {
        case 1: join("create"); break;
        case 2: join("delete"); break;
        case 4: join("copy"); break;
        default: break;
      }
    } else {
      switch (flags & 3) {
        case 1: join("get"); break;
        case 2: join("set"); break;
        default: break;
      }
    }
    if ((flags & 0xF80) == 0xF80) join("level");
    else if (flags & 0x80) join("dbase");
    else if (flags & 0x100) join("cabinet");
    else if (flags & 0x200) join("drawer");
    else if (flags & 0x400) join("folder");
    else if (flags & 0x800) join("doc");
  }
  if (s.empty()) s = "none";
  if (out != nullptr && room > 0) std::snprintf(out, static_cast<size_t>(room), "%s", s.c_str());
  return out;
}

int srh_pball(uint8_t **block) {
  if (block == nullptr) return 90;
  TLV_ADM *buffer = tlv_open(nullptr, SRH_BUFFER_SIZE, 0, nullptr, 0, nullptr);
  TLV_ADM *level = buffer != nullptr ? tlv_low(buffer, kLevel, nullptr, nullptr) : nullptr;
  const uint8_t zeros[SRH_DATA_SIZE] = {};
  if (level == nullptr || tlv_wnid(level, kBlockItem, SRH_DATA_SIZE, zeros) == nullptr ||
      tlv_prot(level, kBlockItem, nullptr) != 0) {
    if (level != nullptr) tlv_lcl(level);
    if (buffer != nullptr) tlv_close(buffer);
    return 51;
  }
  g.buffer = buffer;
  g.level = level;
  uint8_t *b = blockOf(level);
  srh_put16(b, SRH_FUNCTION, 1);
  srh_put16(b, SRH_RU, static_cast<uint16_t>(-1));
  *block = b;
  return 0;
}

TLV_ADM *srh_level(void) { return g.level; }

int srh_pbfree(uint8_t *) {
  if (g.level != nullptr) tlv_lcl(g.level);
  if (g.buffer != nullptr) tlv_close(g.buffer);
  g.level = nullptr;
  g.buffer = nullptr;
  return 0;
}

int srh_sr(int request, void *, uint8_t **block) {
  switch (request) {
    case 1: return srh_pball(block);
    case 2: return srh_pbfree(block != nullptr ? *block : nullptr);
    case 17:
      if (block == nullptr || *block == nullptr) return 90;
      g.uid = srh_u16(*block, SRH_UI);
      return 0;
    case 18:
      if (block == nullptr || *block == nullptr) return 90;
      g.gid = srh_u16(*block, SRH_GI);
      return 0;
    default: return 99;
  }
}

int srh_ptb(uint8_t *block, TLV_ADM *buf) {
  if (block == nullptr || buf == nullptr) return 90;
  const int function = srh_u16(block, SRH_FUNCTION), flags = srh_u16(block, SRH_FLAGS);
  char sf[64];
  putText(buf, "mf", functionName(function));
  putText(buf, "sf", srh_sftext(function, flags, sf, sizeof sf));
  const auto rc = static_cast<int16_t>(srh_u16(block, SRH_RC));
  if (rc != 0) putNumber(buf, "rc", rc);
  else tlv_ditem(buf, TLV_BYTES, "rc");
  if (const int32_t xc = srh_s32(block, SRH_XC); xc != 0) putNumber(buf, "xc", xc);
  else tlv_ditem(buf, TLV_BYTES, "xc");
  putText(buf, "db", text(block, SRH_DB));
  putText(buf, "ca", text(block, SRH_CA));
  putText(buf, "dr", text(block, SRH_DR));
  putText(buf, "fo", text(block, SRH_FO));
  putText(buf, "do", text(block, SRH_DO));
  for (const auto &[name, offset] : {std::pair{"ru", SRH_RU}, std::pair{"mo", SRH_MO}, std::pair{"ui", SRH_UI},
                                     std::pair{"gi", SRH_GI}}) {
    const long v = offset == SRH_RU ? static_cast<int16_t>(srh_u16(block, offset)) : srh_u16(block, offset);
    if (v != 0) putNumber(buf, name, v);
    else tlv_ditem(buf, TLV_BYTES, name);
  }
  return 0;
}

int srh_btp(TLV_ADM *buf, uint8_t *block) {
  if (block == nullptr || buf == nullptr) return 90;
  long v = 0;
  if (itemNumber(buf, "rc", &v)) srh_put16(block, SRH_RC, static_cast<uint16_t>(static_cast<int16_t>(v)));
  if (itemNumber(buf, "xc", &v)) srh_put32(block, SRH_XC, static_cast<int32_t>(v));
  for (const auto &[name, offset] : {std::pair{"db", SRH_DB}, std::pair{"ca", SRH_CA}, std::pair{"dr", SRH_DR},
                                     std::pair{"fo", SRH_FO}, std::pair{"do", SRH_DO}}) {
    std::string t;
    if (itemText(buf, name, &t)) srh_puttext(block, offset, t.c_str());
  }
  return 0;
}

int srh_func(int function, int flags, uint8_t **blockp) {
  if (blockp == nullptr || *blockp == nullptr || g.level == nullptr) return 90;
  uint8_t *block = *blockp;
  auto finish = [&](int rc) {
    // The level may have moved: the caller gets the block again.
    tlv_prot(g.level, kBlockItem, nullptr);
    block = blockOf(g.level);
    srh_put16(block, SRH_RC, static_cast<uint16_t>(static_cast<int16_t>(rc)));
    *blockp = block;
    return rc;
  };
  if (function == SRH_INIT) {
    g.veqdoc = tlv_gbid("veqdoc", 0, 0);
    if (g.veqdoc == nullptr) return finish(90);
    if (g.cb == nullptr && cfh_cbinit(&g.cb) != 0) return finish(51);
    g.uid = g.gid = 0;
    g.mode = kDefaultMode;
    if (const char *access = std::getenv("VEQ_ACCESS"); access != nullptr && *access != '\0') {
      char *end = nullptr;
      const long m = std::strtol(access, &end, 8);
      if (end != access && *end == '\0' && m > 0 && m <= 07777 && (m & 0400) != 0) g.mode = static_cast<uint16_t>(m);
    }
    g.initialised = true;
  }
  srh_put16(block, SRH_FUNCTION, static_cast<uint16_t>(function));
  srh_put16(block, SRH_FLAGS, static_cast<uint16_t>(flags));
  if (function != SRH_MODOWN) {
    srh_put16(block, SRH_MO, g.mode);
    srh_put16(block, SRH_UI, g.uid);
    srh_put16(block, SRH_GI, g.gid);
  } else if ((flags & 2) != 0 && g.veqdoc != nullptr) {
    if (TLV_ADM *owner = tlv_lor(g.level, kOwner, nullptr, nullptr)) {
      for (const char *n : {"mode", "uid", "gid"}) {
        TLV_ITEMREF *r = tlv_sitem(owner, kBytes, n);
        if (r == nullptr) continue;
        long v = 0;
        if (itemNumber(owner, n, &v)) putNumber(g.veqdoc, n, v);
      }
      tlv_lcl(owner);
    }
  }
  if (function == SRH_KILL) {
    if (g.cb != nullptr) cfh_cbfree(g.cb);
    g.cb = nullptr;
    g.initialised = false;
    return finish(0);
  }
  if (function == SRH_CLOSE) return finish(static_cast<int16_t>(srh_u16(block, SRH_RC)));
  if (g.veqdoc == nullptr || !g.initialised) return finish(90);
  for (int offset : {SRH_CA, SRH_DR, SRH_FO, SRH_DO}) cutBlanks(block, offset);
  if (srh_ptb(block, g.veqdoc) != 0) return finish(51);
  STK_VEQ *stack = objectStack();
  if (stack != nullptr) stk_veq_pushFilingSubr(stack);
  static char userText[] = "Document/filing gosub";
  int rc = com_gosub("VEQDOC.filing", g.veqdoc, g.veqdoc, g.veqdoc, userText);
  if (stack != nullptr) stk_veq_pop(stack);
  block = blockOf(g.level);
  if (rc == 0) {
    srh_btp(g.veqdoc, block);
    rc = static_cast<int16_t>(srh_u16(block, SRH_RC));
  }
  if (rc == 0 && function == SRH_CONT) {
    std::string path;
    itemText(g.veqdoc, "dp", &path);
    const int kind = flags;
    if (kind == 1 || kind == 2 || kind == 5) rc = g.cb != nullptr ? store(g.level, path) : 51;
    else if (kind == 3) rc = g.cb != nullptr ? retrieve(g.level, path) : 51;
  }
  if (rc == 0 && function == SRH_MODOWN && (flags & 1) != 0) {
    tlv_dall(g.level);
    if (TLV_ADM *owner = tlv_loa(g.level, kOwner, nullptr, nullptr)) {
      copyOwner(g.veqdoc, owner);
      tlv_lcl(owner);
    } else {
      rc = 51;
    }
  }
  return finish(rc);
}

}  // extern "C"
