// The bitmap step (type 4): adds, replaces or removes a bitmap in a window
// of the dialogue through the bitmap library, or plays an animation there
// and waits until the operator ends it. Sizes and positions come from the
// model as decimal texts; one that is no number or does not fit 16 bits
// counts as 0.
#include <cstdlib>
#include <cstring>
#include <string>

#include "veq/bind.h"
#include "veq/bind_gdat.h"
#include "veq/dmi_dbox.h"
#include "veq/hoi_ddModQ.h"
#include "veq/hoi_item.h"
#include "veq/skh.h"
#include "veq/ssm.h"
#include "veq/ssm_rec.h"
#include "veq/vth.h"
#include "veq/vth_bm.h"
#include "veq/vth.h"
#include "veq/vth_evme.h"

namespace {

constexpr int kE04KeyCalls = 20;

PM_HWND g_animated = 0;

int stopAnimation(int value) {
  vth_bmStopAnimation(g_animated, value);
  return 0;
}

int16_t e04Number(TLV_ADM *attr, const char *name) {
  const char *v = dmi_egref(attr, name, nullptr, 0);
  if (v == nullptr) return 0;
  char *end = nullptr;
  const long n = std::strtol(v, &end, 10);
  return end == v || n < -32768 || n > 32767 ? 0 : static_cast<int16_t>(n);
}

bool e04Is(TLV_ADM *attr, const char *name, const char *value) {
  const char *v = dmi_egref(attr, name, nullptr, 0);
  return v != nullptr && std::strcmp(v, value) == 0;
}

using dmi::leaveForRequest;
using dmi::requestQueued;

// A library result: 0 stays, below 0 gives 42, above 0 gives 95 with the
// library's code in ext_rc.
int libraryResult(HOI_DD *dd, int r) {
  if (r == 0) return 0;
  if (r > 0) {
    hoi_pbput32(dd->pb, HOI_EXT_RC, static_cast<uint32_t>(r));
    return 95;
  }
  return 42;
}

int animate(HOI_DD *dd, DMI_FRAME *frame, PM_HWND window) {
  int rc = 0;
  vth_wait(0);
  for (;;) {
    g_animated = window;
    VTH_EVPROC oldCb = vth_evme_callBack(stopAnimation);
    const int oldExit = vth_evme_exit(1), oldMenu = vth_evme_menu(3);
    int32_t reason = 0;
    const int r = vth_bmda(window, &reason);
    vth_evme_callBack(oldCb);
    vth_evme_exit(oldExit);
    vth_evme_menu(oldMenu);
    if (r == 0) return rc;
    if (r != 50) return libraryResult(dd, r);
    uint8_t t = 0, v = 0;
    int h = 0;
    switch (reason) {
      case 0:
        frame->phase = DMI_PH_EXIT;
        frame->status = 0;
        dmi::state(dd)->stop = 0;
        return rc;
      case 1: h = dmi_eret_exit(dd, frame, &t, &v); break;
      case 2: h = dmi_eret_cancel(dd, frame, &t, &v); break;
      case 3: h = dmi_eret_menu(dd, frame, &t, &v); break;
      case -2:
        if (requestQueued()) return leaveForRequest(dd, frame);
        return 95;
      case -3: {
        int qt = 0, qv = 0;
        if (vth_evme_takeKey(&qt, &qv) != 0) {
          t = static_cast<uint8_t>(qt);
          v = static_cast<uint8_t>(qv);
          h = DMI_ERET_KEY;
        }
        break;
      }
      default: break;
    }
    for (int i = 0; i < kE04KeyCalls && h == DMI_ERET_KEY; ++i) h = dmi_eret_key(dd, frame, &t, &v, nullptr);
    if (h == DMI_ERET_DONE) return dmi::rc(dd);
    if (requestQueued()) return leaveForRequest(dd, frame);
  }
}

}  // namespace

extern "C" {

int dmi_e04_bm(HOI_DD *dd, DMI_FRAME *frame) {
  DMI_STATE *st = dmi::state(dd);
  const int phase = dmi::beginWork(dd, frame);
  SSM_FD *fd = nullptr;
  ssm_cfps(dd, &fd, nullptr, nullptr);
  if (fd == nullptr) {
    dmi::setRc(dd, DMI_RC_NOVIEW);
    return DMI_RC_NOVIEW;
  }
  if (fd->lwin == nullptr) {
    SSM_PD *pd = fd->cur_page;
    SSM_PD *temporary = nullptr;
    if (pd == nullptr) {
      pd = temporary = ssm_pdallc();
      if (pd == nullptr) {
        dmi::setRc(dd, DMI_RC_NOMEM);
        return DMI_RC_NOMEM;
      }
      pd->fd = fd;
    }
    ssm_adls(pd);
    if (temporary != nullptr) ssm_pdfree(temporary);
  }
  VTH_LS *ls = fd->lwin;
  auto position = [&]() {
    if (ls == nullptr || ls->positioned != 0) return;
    vth_opwi(ls, 0, 0, 0, fd->pos_row, fd->pos_col, fd->req_lines != 0 ? fd->req_lines : 0xFFFF,
             fd->req_cols != 0 ? fd->req_cols : 0xFFFF);
  };
  int result = 0;
  if (phase == DMI_PH_EXEC) {
    skh_displ();
    const char *hw = dmi_egref(st->attr, "hw", nullptr, 0);
    const bool own = hw == nullptr || *hw == '\0';
    PM_HWND window = own ? vth_lsHwndClient(ls) : static_cast<PM_HWND>(std::strtoul(hw, nullptr, 10));
    frame->bmWindow = window;
    const char *fu = dmi_egref(st->attr, "fu", nullptr, 0);
    const std::string op = fu != nullptr ? fu : "";
    const char *rnp = dmi_egref(st->attr, "rn", nullptr, 0);
    const std::string rn = rnp != nullptr ? rnp : "";
    if (op == "at") {
      const char *af = dmi_egref(st->attr, "af", nullptr, 0);
      uint16_t type = 0;
      const char *data = af != nullptr ? com_gdata(1, af, st->attr, st->attr, dmi::dial(dd), &type) : nullptr;
      if (data == nullptr) {
        dmi::setRc(dd, 93);
        return 93;
      }
      const std::string description = data;
      if (own) position();
      result = libraryResult(dd, vth_bmlo(window, description.c_str()));
      if (result == 0) result = animate(dd, frame, window);
    } else if (op == "em") {
      result = libraryResult(dd, vth_bmre(window, rn.c_str()));
    } else {
      const char *ob = dmi_egref(st->attr, "ob", nullptr, 0);
      const std::string file = ob != nullptr ? ob : "";
      const int16_t he = e04Number(st->attr, "he"), wi = e04Number(st->attr, "wi"), vp = e04Number(st->attr, "vp"),
                    hp = e04Number(st->attr, "hp");
      const char *rr = dmi_egref(st->attr, "rr", nullptr, 0);
      const std::string relation = rr != nullptr ? rr : "";
      const int immediate = e04Is(st->attr, "id", "ye") ? 1 : 0;
      if (own && immediate != 0) position();
      const int r = op == "ep" ? vth_bmrp(window, rn.c_str(), file.c_str(), wi, he, hp, vp, immediate)
                               : vth_bmad(window, rn.c_str(), file.c_str(), wi, he, hp, vp,
                                          rr != nullptr ? relation.c_str() : nullptr, immediate);
      result = libraryResult(dd, r);
    }
    if (result == 0 && vth_bmev(window, &dd->pb->bytes[HOI_KEY_TYPE], &dd->pb->bytes[HOI_KEY_VAL]) == 1) result = 3;
  } else {
    result = animate(dd, frame, frame->bmWindow);
  }
  if (result == 0) {
    st->stop = 0;
    frame->phase = DMI_PH_EXIT;
    frame->status = 0;
  }
  dmi::setRc(dd, result);
  return result;
}

}  // extern "C"
