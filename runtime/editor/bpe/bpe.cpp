// Separator-bar section editor (veq/bpe.h).
#include <string>

#include "veq/bind_misc.h"
#include "veq/bind_rtb.h"
#include "veq/bind_tbid.h"
#include "veq/bpe.h"
#include "veq/tlv_levl.h"

namespace {

constexpr uint16_t kSection = 0xD401 + SSM_BAR;
constexpr uint8_t kScrolls = 17;  // placement: the bar scrolls with the page
constexpr char kUnit[3] = {31, ';', 10};

int zero() { return 0; }
int nimpl() { return com_nimpl(); }
int deatt(SSM_SD *, TLV_ADM *) { return com_nullf(); }
int oldsec(KOZ_PB *, TLV_ADM *, SSM_SD *) { return com_nullf(); }
int io(KOZ_PB *, TLV_ADM *, SSM_SD *, TLV_ADM *) { return nimpl(); }
int del(SSM_SD *) { return com_nullf(); }

}  // namespace

extern "C" {

const SSM_EOPS bpe_ftab = {zero, zero, zero,     zero,     bpe_newsec, deatt,      oldsec,  bpe_displ,
                           io,   io,   del,      bpe_pded, bpe_uded,   bpe_ptunit, bpe_uded};

int bpe_newsec(KOZ_PB *pb, TLV_ADM *, SSM_SD *sd, const char *) {
  sd->rows = 1;
  sd->cols = 78;
  sd->place = kScrolls;
  if (pb != nullptr) pb->bytes[HOI_SEC_PLACE] = kScrolls;
  return 0;
}

int bpe_displ(SSM_SD *sd, int, int) {
  if (sd == nullptr || sd->pd == nullptr) return 0;
  sd->cols = sd->pd->cols;
  if (sd->cols == 0) return 0;
  std::string bar;
  try {
    bar.assign(sd->cols, '=');
  } catch (...) {
    return 51;
  }
  ssm_geds(sd, 0, 0, bar.c_str(), sd->cols);
  return 0;
}

int bpe_pded(SSM_SD *sd, TLV_ADM *buf) {
  if (sd == nullptr || buf == nullptr) return 51;
  TLV_ADM *section = tlv_loa(buf, kSection, nullptr, nullptr);
  if (section == nullptr) return 51;
  TLV_ADM *d = tlv_loa(section, TLV_NAMEDCONS, "d", nullptr);
  const bool ok = d != nullptr && com_psattr(sd, d) == 0;
  if (d != nullptr && tlv_lcl(d) < 0) {
    tlv_lcl(section);
    return 51;
  }
  if (tlv_lcl(section) < 0 || !ok) return 51;
  return 0;
}

int bpe_uded(SSM_SD *, TLV_ADM *) { return 0; }

int bpe_ptunit(SSM_SD *, TLV_ADM *buf, uint16_t type, const char *name, int) {
  if (buf == nullptr) return 51;
  const TLV_ITEMREF *ref = (type & TLV_T_FID) != 0 && name != nullptr
                               ? tlv_witem(buf, type, name, sizeof kUnit, kUnit)
                               : tlv_wnid(buf, type, sizeof kUnit, kUnit);
  return ref != nullptr ? 0 : 51;
}

}  // extern "C"
