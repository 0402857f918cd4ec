// The document function step's document print and electronic form: the
// application's print subroutines "VEQPRT.docprt" and "VEQPRT.eform" run
// with the dialogue-model interpreter's print buffer "veqprt"; the document
// print names a filed document to them, filing an unfiled one first under
// a temporary name (veq/eui.h).
#include <cstdlib>
#include <cstring>
#include <string>

#include "veq/bind_rtb.h"
#include "veq/bind_tlv.h"
#include "veq/dmi_run.h"
#include "veq/eui.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_item.h"
#include "veq/srh.h"
#include "veq/stk_veq.h"

namespace {

constexpr const char *kRefs[] = {"dc1", "dd1", "df1", "dn1"};
constexpr const char *kTempPlace = "_D";  // cabinet, drawer and folder of an unfiled document

bool has(TLV_ADM *step, const char *name) { return hoi_itext(step, name) != nullptr; }

// An item of the print buffer as a number; missing (or no buffer) gives
// `otherwise`.
int number(TLV_ADM *buf, const char *name, int otherwise) {
  const char *v = buf != nullptr ? hoi_itext(buf, name) : nullptr;
  return v != nullptr ? static_cast<int>(std::strtol(v, nullptr, 10)) : otherwise;
}

// The filing handler's status word: its block's, or the last answer's when
// a failed opening left no block.
int32_t status() {
  uint8_t *block = *eui_srhpb();
  return block != nullptr ? srh_s32(block, SRH_XC) : eui_srhrec()->status;
}

// A non-zero status word into dd's ext_rc.
void keepStatus(HOI_DD *dd) {
  if (const int32_t s = status(); s != 0) hoi_pbput32(dd->pb, HOI_EXT_RC, static_cast<uint32_t>(s));
}

// Runs a print subroutine over a frame of its own with the print buffer in
// all three roles. The result items of an earlier run go first: a
// subroutine that sets none reports no stale result. com_gosub's code.
int runPrint(const char *name, int (*push)(STK_VEQ *), TLV_ADM *buf) {
  if (buf != nullptr) {
    tlv_ditem(buf, TLV_BYTES, "rc");
    tlv_ditem(buf, TLV_BYTES, "xc");
  }
  const int pushed = push(nullptr);
  static char comment[] = "Print gosub";
  const int rc = com_gosub(name, buf, buf, buf, comment);
  if (pushed != 0) stk_veq_popDebug(nullptr);
  return rc;
}

TLV_ADM *printBuffer() { return dmi_global != nullptr ? dmi_global->prt : nullptr; }

// Files the document of the dialogue "dnbr" names (else dd's) under "_D"
// and a new document name, which go into the step's references: 0 or the
// filing handler's code.
int fileForPrint(HOI_DD *dd, TLV_ADM *step) {
  HOI_DD *target = dd;
  const char *dnbr = dmi_egref(step, "dnbr", nullptr, 0);
  if (const int n = dnbr != nullptr ? std::atoi(dnbr) : 0; n >= 1) {
    if (HOI_DD *other = hoi_ddget(n, nullptr)) target = other;
  }
  if (const int rc = dmi_pdoc(target); rc != 0) return rc;
  uint8_t *block = *eui_srhpb();
  if (block == nullptr) return 90;
  const std::string name = eui_tmpdoc();
  for (const int at : {SRH_CA, SRH_DR, SRH_FO}) srh_puttext(block, at, kTempPlace);
  srh_puttext(block, SRH_DO, name.c_str());
  if (const int rc = eui_srhrun(SRH_CONT, 5); rc != 0) return rc;
  for (const char *ref : kRefs) {
    const char *v = ref == kRefs[3] ? name.c_str() : kTempPlace;
    tlv_ditem(step, TLV_BYTES, ref);
    tlv_witem(step, TLV_TEXT, ref, static_cast<int32_t>(std::strlen(v) + 1), v);
  }
  return 0;
}

}  // namespace

extern "C" {

int eui_fdp(HOI_DD *dd) {
  if (dd == nullptr || dd->pb == nullptr) return 90;
  DMI_STATE *st = dmi::state(dd);
  TLV_ADM *step = st != nullptr ? st->attr : nullptr;
  if (step == nullptr) return 90;
  HOI_DD *const was = eui_srhfor(dd);
  struct Restore {
    HOI_DD *was;
    ~Restore() { eui_srhfor(was); }
  } restore{was};
  if (const int rc = eui_fconnect(); rc != 0) {
    keepStatus(dd);
    return rc;
  }
  if (TLV_ADM *c = eui_fcurr()) {
    tlv_ditem(c, TLV_TEXT, "bname");
    tlv_witem(c, TLV_TEXT, "bname", 1, "");
  }
  if (has(step, "dc1")) {
    const bool document = has(step, "dn1");
    if (const int rc = dmi_udref(dd, document ? 1 : -1); rc != 0) return rc;
    if (const int rc = eui_srhrun(SRH_QUERY, document ? 0x810 : 0x410); rc != 0) return rc;
  } else if (const int rc = fileForPrint(dd, step); rc != 0) {
    keepStatus(dd);
    return rc;
  }
  TLV_ADM *buf = printBuffer();
  int rc = runPrint("VEQPRT.docprt", stk_veq_pushDocPrtSubr, buf);
  if (rc == 0) {
    rc = number(buf, "rc", 0);
    hoi_pbput32(dd->pb, HOI_EXT_RC, static_cast<uint32_t>(number(buf, "xc", 0)));
  }
  keepStatus(dd);
  return rc;
}

int eui_fef(HOI_DD *dd) {
  if (dd == nullptr || dd->pb == nullptr) return 90;
  TLV_ADM *buf = printBuffer();
  if (const int rc = runPrint("VEQPRT.eform", stk_veq_pushEFormSubr, buf); rc != 0) return rc;
  hoi_pbput32(dd->pb, HOI_EXT_RC, static_cast<uint32_t>(number(buf, "xc", 0)));
  return number(buf, "rc", 0);
}

}  // extern "C"
