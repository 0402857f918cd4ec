// What a section tells com_psattr of its presentation (the runtime
// bridge's secAttrs slot). Interface: veq/ssm.h.
#include "veq/bind_rtb.h"
#include "veq/ssm.h"
#include "veq/ssm_rec.h"

extern "C" {

int ssm_secattrs(void *section, COM_SECATTR *out) {
  auto *sd = static_cast<SSM_SD *>(section);
  if (sd == nullptr || out == nullptr) return 90;
  *out = COM_SECATTR{};
  out->info = sd->infb;
  out->height = sd->rows;
  out->width = sd->cols;
  out->mh = sd->max_rows;
  out->rx = sd->rul_no;
  out->options = sd->sd_flags;
  out->va = sd->exp;
  out->ap = sd->visible;
  out->pt = sd->input_prot;
  out->di = (sd->sd_flags2 & SSM_SDF2_NOINPUT) != 0 ? 1 : 0;
  out->pl = sd->place;
  return 0;
}

}  // extern "C"
