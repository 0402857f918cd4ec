// Print steps: the print sequence of the hard-copy, memory and file prints,
// the names of unfiled documents filed for printing and the private print
// files (veq/eui.h).
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/dmi_run.h"
#include "veq/eui.h"
#include "veq/hoi_dd.h"
#include "veq/kernel/base.h"
#include "veq/ssm.h"
#include "veq/ssm_rec.h"
#include "veq/tlv_levl.h"

namespace {
uint32_t g_count = 0;  // prints of unfiled documents in this process
}  // namespace

std::string eui_tmpdoc(void) {
  // Thirty-two bits: a one-byte counter came round after 256 prints and the
  // next "force" store overwrote a document still waiting to be printed.
  ++g_count;
  return std::to_string(static_cast<long>(getpid())) + "e" + std::to_string(g_count);
}

std::string eui_prfile(void) {
  // A file of its own in the private run directory, made with a random name,
  // instead of a guessable name that others could make first.
  veq::kernel::unique_fd fd;
  std::string path;
  if (veq::kernel::temp_file("fprfile", fd, path) != veq::kernel::err{}) return {};
  return path;
}

// ---- The print sequence of the hard-copy, memory and file print steps ----


namespace {

EUI_PRINTFN g_print = nullptr;

std::string param(TLV_ADM *step, const char *name, size_t most) {
  const char *v = step != nullptr ? dmi_egref(step, name, nullptr, 0) : nullptr;
  if (v == nullptr) return {};
  return std::string(v, strnlen(v, most));
}

bool hasDocument(HOI_DD *dd) {
  DMI_STATE *st = dmi::state(dd);
  if (st != nullptr) return st->document != 0 || ssm_firstfd(dd) != nullptr;
  return ssm_firstfd(dd) != nullptr;
}

void text(TLV_ADM *list, uint16_t type, const char *name, const std::string &v) {
  tlv_witem(list, type, name, static_cast<int32_t>(v.size() + 1), v.c_str());
}

}  // namespace

extern "C" {

EUI_PRINTFN eui_setprint(EUI_PRINTFN fn) {
  EUI_PRINTFN old = g_print;
  g_print = fn;
  return old;
}

int eui_fprint(HOI_DD *dd, TLV_ADM *step, int kind) {
  if (dd == nullptr || dd->pb == nullptr) return 90;
  HOI_DD *target = dd;
  const int dnbr = std::atoi(param(step, "dnbr", 8).c_str());
  if (dnbr >= 1) {
    if (HOI_DD *other = hoi_ddget(dnbr, nullptr)) target = other;
  }
  if (!hasDocument(target)) return 0;
  TLV_ADM *req = tlv_open(nullptr, 512, 0, nullptr, 0, nullptr);
  if (req == nullptr) return 51;
  TLV_ADM *list = tlv_loa(req, 0xD401, nullptr, nullptr);
  if (list == nullptr) {
    tlv_close(req);
    return 51;
  }
  const std::string fh = param(step, "fh", 11), pr = param(step, "pr", 6), vp = param(step, "vp", 1),
                    hp = param(step, "hp", 3), nc = param(step, "nc", 7);
  if (!fh.empty()) text(list, TLV_TEXT, "fh", fh);
  if (kind == 35) text(list, TLV_TEXT, "pr", pr);
  if (!vp.empty()) text(list, TLV_TEXT, "vp", vp);
  if (!hp.empty()) text(list, TLV_TEXT, "hp", hp);
  if (kind == 35) text(list, TLV_NUMBER, "nc", nc.empty() ? "+1" : nc);
  tlv_lcl(list);
  if (kind == 34) {
    std::string file = param(step, "fn", 8);
    if (file.empty()) file = eui_prfile();
    tlv_wnid(req, 0xC704, static_cast<int32_t>(file.size() + 1), file.c_str());
  }
  uint32_t flags = 0x2000;
  if (param(step, "ap", 2) == "in") flags |= 0x40000000u;
  if (param(step, "tf", 8) == "pc") flags |= 0x20000000u;
  KOZ_PB *pb = target->pb;
  TLV_ADM *savedLevel = target->level;
  const uint16_t mf = hoi_pbu16(pb, HOI_MAIN_FUN);
  const uint32_t sf = hoi_pbu32(pb, HOI_SUB_FUN);
  EUI_PRINTFN print = g_print != nullptr ? g_print : ssm_print;
  target->level = req;
  hoi_pbput16(pb, HOI_MAIN_FUN, 0x4009);
  hoi_pbput32(pb, HOI_SUB_FUN, static_cast<uint32_t>(kind));
  int rc = print(target);
  if (rc == 0) {
    hoi_pbput32(pb, HOI_RC, 16);
    hoi_pbput32(pb, HOI_SUB_FUN, flags);
    print(target);
    hoi_pbput32(pb, HOI_SUB_FUN, 16);
    rc = print(target);
  }
  hoi_pbput16(pb, HOI_MAIN_FUN, mf);
  hoi_pbput32(pb, HOI_SUB_FUN, sf);
  target->level = savedLevel;
  if (target != dd) hoi_pbput32(dd->pb, HOI_EXT_RC, hoi_pbu32(pb, HOI_EXT_RC));
  if (kind != 35) {
    // The printed text into the item "fi" names (default "hcprt" of the
    // dialogue buffer).
    std::string printed;
    const TLV_ITEMREF *r = tlv_snval(req, 0xC713) != nullptr ? tlv_sitem(req, 0xC713, nullptr) : nullptr;
    if (r != nullptr && r->value != nullptr) {
      const uint8_t *end = reinterpret_cast<const uint8_t *>(r->item) + tlv_length(r->item);
      printed.assign(reinterpret_cast<const char *>(r->value),
                     strnlen(reinterpret_cast<const char *>(r->value), static_cast<size_t>(end - r->value)));
    }
    std::string fi = param(step, "fi", 64);
    TLV_ADM *buf = dmi::dial(dd);
    if (const size_t dot = fi.find('.'); dot != std::string::npos) {
      if (TLV_ADM *b = tlv_gbid(fi.substr(0, dot).c_str(), 0, 0)) buf = b;
      fi = fi.substr(dot + 1);
    }
    if (fi.empty()) fi = "hcprt";
    if (buf != nullptr) {
      tlv_ditem(buf, TLV_TEXT, fi.c_str());
      tlv_witem(buf, TLV_TEXT, fi.c_str(), static_cast<int32_t>(printed.size() + 1), printed.c_str());
    }
  }
  tlv_close(req);
  return rc;
}

int eui_fhc(HOI_DD *dd) {
  DMI_STATE *st = dmi::state(dd);
  return eui_fprint(dd, st != nullptr ? st->attr : nullptr, 35);
}
int eui_fpmem(HOI_DD *dd) {
  DMI_STATE *st = dmi::state(dd);
  return eui_fprint(dd, st != nullptr ? st->attr : nullptr, 33);
}
int eui_fprfil(HOI_DD *dd) {
  DMI_STATE *st = dmi::state(dd);
  return eui_fprint(dd, st != nullptr ? st->attr : nullptr, 34);
}

}  // extern "C"
