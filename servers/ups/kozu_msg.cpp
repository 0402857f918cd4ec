// Request and reply messages of the server protocol.
//
// A message is one TLV constructor of type 0xD403 holding unnamed levels:
//   0xD400  control block (request and reply): named items, numbers as
//           decimal text (type 0xCE00), texts as type 0xCF00, written only
//           when non-zero or non-empty, in the order fu, rc, ui, gi, pi, sn,
//           sr, op, tn, cd, nd, lg, rt, ut, st, us, gr, do
//   0xD401  parameters "p0" (server name), "p1" (function name), "p2"...
//           numbered without gaps; texts 0xCF00, buffers 0xDC00
//   0xD402  reply: result buffer "stat"
//   0xD403  reply: result buffer "retd"
//   0xD404  reply: named result buffers, one 0xDC00 constructor each
// Readers find control items by name whatever their type; a missing item
// reads as 0 or empty, a number stops at its first non-digit. A buffer
// parameter reaches the program as a TLV image: bytes 0-1 0xB4 0x56, bytes
// 2-3 the big-endian length counting these 4 bytes, then the items.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "ups_int.h"
#include "veq/tai.h"
#include "veq/bind.h"
#include "veq/tlv_levl.h"

namespace veq::ups {
namespace {

constexpr uint16_t kCtl = 0xD400;
constexpr uint16_t kPar = 0xD401;

// Value bytes of the item a lookup found: address and length (0 for an
// item whose header claims less than its name).
const uint8_t *valueOf(const TLV_ITEMREF *ref, int32_t *len) {
  const int32_t total = tlv_length(ref->item);
  const int32_t off = static_cast<int32_t>(ref->value - ref->item);
  *len = total > off ? total - off : 0;
  return ref->value;
}

// Control items are read and written with the item helpers the server and
// ambassador clients use, so both ends of a request agree on their form.
void readText(TLV_ADM *lvl, const char *name, char *dst, std::size_t room) {
  if (lvl) tai_rtxt(lvl, name, dst, room);
  else if (room) dst[0] = 0;
}

int64_t readNumber(TLV_ADM *lvl, const char *name) { return lvl ? tai_rnum(lvl, name) : 0; }

bool writeNumber(TLV_ADM *lvl, const char *name, int64_t value) {
  return tai_wnum(lvl, name, static_cast<long>(value)) == 0;
}

bool writeText(TLV_ADM *lvl, const char *name, const char *value) { return tai_wtxt(lvl, name, value) == 0; }

// A copy of n bytes and a NUL, kept until the end of the request.
char *keep(const uint8_t *bytes, std::size_t n) {
  auto block = std::make_unique<char[]>(n + 1);
  if (n) std::memcpy(block.get(), bytes, n);
  block[n] = 0;
  char *p = block.get();
  cur->allocs.push_back(std::move(block));
  return p;
}

}  // namespace

int kozu_gcppb(TLV_ADM *msg, UPS_RQPB *pb) {
  *pb = UPS_RQPB{};
  TLV_ADM *c = msg ? tlv_lor(msg, kCtl, nullptr, nullptr) : nullptr;
  if (!c) return 0;
  pb->fu = static_cast<uint16_t>(readNumber(c, "fu"));
  pb->rc = static_cast<uint16_t>(readNumber(c, "rc"));
  pb->ui = static_cast<uint16_t>(readNumber(c, "ui"));
  pb->gi = static_cast<uint16_t>(readNumber(c, "gi"));
  pb->pi = static_cast<uint32_t>(readNumber(c, "pi"));
  readText(c, "sn", pb->sn, sizeof pb->sn);
  pb->sr = static_cast<int16_t>(readNumber(c, "sr"));
  pb->op = static_cast<uint32_t>(readNumber(c, "op"));
  readText(c, "tn", pb->tn, sizeof pb->tn);
  readText(c, "cd", pb->cd, sizeof pb->cd);
  readText(c, "nd", pb->nd, sizeof pb->nd);
  pb->lg = static_cast<uint8_t>(readNumber(c, "lg"));
  pb->rt = static_cast<int32_t>(readNumber(c, "rt"));
  pb->ut = static_cast<uint32_t>(readNumber(c, "ut"));
  pb->st = static_cast<uint32_t>(readNumber(c, "st"));
  readText(c, "us", pb->us, sizeof pb->us);
  readText(c, "gr", pb->gr, sizeof pb->gr);
  readText(c, "do", pb->do_, sizeof pb->do_);
  tlv_close(c);
  return 0;
}

int kozu_pcppb(const UPS_RQPB *pb, TLV_ADM *msg) {
  TLV_ADM *c = tlvlow(comGetDllHandle(), msg, kCtl, nullptr, nullptr);
  if (!c) return 51;
  tlv_dall(c);
  const bool ok = writeNumber(c, "fu", pb->fu) && writeNumber(c, "rc", pb->rc) &&
                  writeNumber(c, "ui", pb->ui) && writeNumber(c, "gi", pb->gi) &&
                  writeNumber(c, "pi", pb->pi) && writeText(c, "sn", pb->sn) &&
                  writeNumber(c, "sr", pb->sr) && writeNumber(c, "op", pb->op) &&
                  writeText(c, "tn", pb->tn) && writeText(c, "cd", pb->cd) &&
                  writeText(c, "nd", pb->nd) && writeNumber(c, "lg", pb->lg) &&
                  writeNumber(c, "rt", pb->rt) && writeNumber(c, "ut", pb->ut) &&
                  writeNumber(c, "st", pb->st) && writeText(c, "us", pb->us) &&
                  writeText(c, "gr", pb->gr) && writeText(c, "do", pb->do_);
  tlv_lcl(c);
  return ok ? 0 : 51;
}

int kozu_margs() {
  TLV_ADM *msg = cur->cb ? cur->cb->bid : nullptr;
  try {
    TLV_ADM *p = msg ? tlv_lor(msg, kPar, nullptr, nullptr) : nullptr;
    if (!p) {
      cur->parv.push_back(keep(reinterpret_cast<const uint8_t *>(cur->pb.sn), std::strlen(cur->pb.sn)));
    } else {
      struct closer {
        TLV_ADM *h;
        ~closer() { tlv_close(h); }
      } guard{p};
      for (uint32_t i = 0;; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "p%u", i);
        TLV_ITEMREF *ref = tlv_sitem(p, TLV_BYTES, name);
        if (!ref) break;
        int32_t len = 0;
        const uint8_t *v = valueOf(ref, &len);
        if (tlv_typeConstructor(ref->item)) {
          const int32_t total = len + 4;
          if (total > 0xFFFF) return 51;
          auto block = std::make_unique<char[]>(static_cast<std::size_t>(total));
          block[0] = static_cast<char>(0xB4);
          block[1] = 0x56;
          block[2] = static_cast<char>(total >> 8);
          block[3] = static_cast<char>(total & 0xFF);
          if (len) std::memcpy(block.get() + 4, v, static_cast<std::size_t>(len));
          cur->parv.push_back(block.get());
          cur->allocs.push_back(std::move(block));
        } else {
          cur->parv.push_back(keep(v, static_cast<std::size_t>(len)));
        }
      }
    }
    cur->parCount = static_cast<uint32_t>(cur->parv.size());
    cur->parv.push_back(nullptr);
  } catch (const std::bad_alloc &) {
    kozu_tidy();
    return 51;
  }
  return 0;
}

void kozu_tidy() {
  cur->parv.clear();
  cur->parCount = 0;
  cur->parCursor = 0;
  cur->vectors.clear();
  cur->allocs.clear();
}

void kozu_wlog(const char *text) {
  if (!cur || !cur->logging) return;
  if (std::FILE *marker = std::fopen(cur->logOn.c_str(), "r")) {
    std::fclose(marker);
  } else {
    return;
  }
  if (std::FILE *f = std::fopen(cur->logFile.c_str(), "a")) {
    std::fprintf(f, "%s:=  %s\n", cur->prog.c_str(), text);
    std::fclose(f);
  }
}

void wlogf(const char *fmt, ...) {
  if (!cur || !cur->logging) return;
  char line[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  kozu_wlog(line);
}

}  // namespace veq::ups
