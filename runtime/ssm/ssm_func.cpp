// Section manager: row 0 of the runtime's handler table (init, kill, open,
// close, receive, send) and the forwarder into the dialogue-model
// interpreter. Interface: veq/ssm.h, veq/ssm_rec.h.
//
// Open and close take a form with sub_fun bit 0x2000 and a page with
// 0x1000, as the runtime host hands them on (0x20 and 0x10 are taken
// alike).
#include <cstring>

#include <initializer_list>

#include "veq/bas.h"
#include "veq/dmi.h"
#include "veq/tlv_bid.h"
#include "veq/mem.h"
#include "veq/skh.h"
#include "veq/ssm.h"
#include "veq/ssm_rec.h"
#include "veq/vth.h"
#include "veq/vth_tdeb.h"

namespace {

constexpr uint32_t kForm = 0x2020, kPage = 0x1010;
constexpr uint32_t kHidden = 0x40000000;
constexpr uint16_t kTitleItem = 0xC714;

SSM_CUR g_state{};

int store(HOI_DD *dd, int rc) {
  if (dd != nullptr) dd->rc = static_cast<int16_t>(rc);
  return rc;
}

uint32_t subFun(HOI_DD *dd) { return dd != nullptr && dd->pb != nullptr ? hoi_pbu32(dd->pb, HOI_SUB_FUN) : 0; }

// The manager's own calls of the interpreter's init, kill, open and close.
int dmiInternal(HOI_DD *dd, int slot) {
  DMI_OPF op = dmi_ftab(slot);
  return op != nullptr ? op(dd) : 99;
}

void deleteQueues() {
  for (void *&q : ssm_cur->skq) {
    if (q != nullptr) skh_qdel(static_cast<SKH_BAR *>(q));
    q = nullptr;
  }
}

int trulHook(int) { return ssm_trul(); }
int red0Hook(int) { return ssm_red0(); }
int dlnameHook(const char *name) { return ssm_dlname(name); }

// Before a dialogue, form or page opens, the section attached in another
// (or this) dialogue stops taking input.
void detachHolder(HOI_DD *dd) {
  HOI_DD *holder = ssm_cur->attaching;
  if (holder == nullptr) {
    vth_tdeb(28, trulHook);
    vth_tdeb(70, red0Hook);  // the primary window's paint hook
    return;
  }
  SSM_SD *sd = nullptr;
  if (ssm_cfps(holder, nullptr, nullptr, &sd) != 0 || sd == nullptr) return;
  SSM_PD *pd = sd->pd;
  SSM_SD *before = ssm_prev(sd);
  const bool keep = dd->access == 2 && holder->access != 2 && (sd->sd_flags & SSM_SDF_KEEP) == 0;
  if (keep) sd->sd_flags |= SSM_SDF_KEEP;
  ssm_deatt(holder, nullptr);
  if (keep && ssm_sdsrch(holder, sd->seq_no) == sd) sd->sd_flags &= static_cast<uint8_t>(~SSM_SDF_KEEP);
  if (pd->attached == nullptr && before != nullptr) {
    pd->attached = before;
    if (before->infb != nullptr) tlv_admSetBufName(before->infb, "sectattr");
  }
}

int openForm(HOI_DD *dd) {
  KOZ_PB *pb = dd->pb;
  const int n = ssm_freefno(dd);
  hoi_pbput16(pb, HOI_FORM_NO, static_cast<uint16_t>(n));
  SSM_FD *fd = ssm_fdallc();
  if (fd == nullptr) return 51;
  fd->form_no = static_cast<int16_t>(n);
  if ((hoi_pbu32(pb, HOI_SUB_FUN) & kHidden) != 0) fd->show = 0;
  fd->req_lines = hoi_pbu16(pb, HOI_SEC_LEN);
  fd->req_cols = hoi_pbu16(pb, HOI_SEC_WIDTH);
  fd->pos_row = hoi_pbu16(pb, HOI_CUR_ROW);
  fd->pos_col = hoi_pbu16(pb, HOI_CUR_COL);
  if (dd->level != nullptr && tlv_sitem(dd->level, kTitleItem, nullptr) != nullptr) {
    if (ssm_wtitle(fd, ssm_gtitle(dd)) != 0) {
      ssm_fdfree(fd);
      return 51;
    }
  }
  ssm_fdins(dd, fd);
  dd->curForm = fd;
  return 0;
}

int openPage(HOI_DD *dd) {
  auto *fd = static_cast<SSM_FD *>(dd->curForm);
  if (fd == nullptr) return 97;
  SSM_PD *pd = ssm_pdallc();
  if (pd == nullptr) return 51;
  ssm_pdins(fd, pd);
  fd->cur_page = pd;
  return 0;
}

int closeForm(HOI_DD *dd) {
  SSM_FD *fd = ssm_fdsrch(dd, static_cast<int16_t>(hoi_pbu16(dd->pb, HOI_FORM_NO)));
  if (fd == nullptr) return 97;
  if (dd->curForm == fd) {
    SSM_FD *next = ssm_nextfd(fd);
    if (next == nullptr && fd->link.prev != &dd->sections) next = reinterpret_cast<SSM_FD *>(fd->link.prev);
    dd->curForm = next;
  }
  return ssm_fdkill(fd);
}

int closePage(HOI_DD *dd) {
  auto *fd = static_cast<SSM_FD *>(dd->curForm);
  if (fd == nullptr || fd->cur_page == nullptr) return 97;
  SSM_PD *pd = fd->cur_page;
  SSM_PD *next = ssm_nextpd(pd);
  if (next == nullptr && pd->link.prev != &fd->pages) next = reinterpret_cast<SSM_PD *>(pd->link.prev);
  ssm_pdkill(pd, nullptr);
  fd->cur_page = next;
  if (fd->lwin != nullptr && fd->lines > 0) {
    if (fd->top_lines != 0 || fd->bottom_lines != 0) vth_bowi(fd->lwin, 0, 0, 0, 0);
    vth_adls(fd->lwin, -fd->lines, 0, 0, 0);
    fd->lines = fd->top_lines = fd->bottom_lines = 0;
  }
  return 0;
}

}  // namespace

SSM_CUR *ssm_cur = nullptr;

extern "C" {

int ssm_init(HOI_DD *dd) {
  g_state = SSM_CUR{};  // pools of an earlier run belong to its closed context
  ssm_cur = &g_state;
  ssm_cur->fkt_type = -1;
  ssm_cur->max_lines = 32767;
  ssm_cur->max_fixed = 24;
  ssm_cur->pend_row = -1;
  int rc = ssm_adfunc(0);
  if (rc == 0) rc = dmiInternal(dd, 0);
  return store(dd, rc);
}

int ssm_kill(HOI_DD *dd) {
  if (ssm_cur == nullptr) return store(dd, 0);
  const int rc = dmiInternal(dd, 1);
  if (rc == 0) ssm_adfunc(1);
  deleteQueues();
  for (void **p : {&ssm_cur->spool, &ssm_cur->ppool, &ssm_cur->fpool}) {
    com_fbex(static_cast<COM_FBPOOL *>(*p));
    *p = nullptr;
  }
  ssm_cur->attaching = nullptr;
  ssm_cur = nullptr;
  return store(dd, rc);
}

int ssm_open(HOI_DD *dd) {
  if (dd == nullptr || dd->pb == nullptr || ssm_cur == nullptr) return store(dd, 97);
  const uint32_t sub = subFun(dd);
  detachHolder(dd);
  if ((sub & kForm) != 0) return store(dd, openForm(dd));
  if ((sub & kPage) != 0) return store(dd, openPage(dd));
  if ((sub & 0x01) == 0) ssm_ddkill(dd);
  ssm_cur->attaching = dd;
  dd->lastSeq = 0;
  dd->seqWrap = 0;
  dd->winLen = static_cast<int16_t>(hoi_pbu16(dd->pb, HOI_SEC_LEN));
  dd->winWidth = static_cast<int16_t>(hoi_pbu16(dd->pb, HOI_SEC_WIDTH));
  deleteQueues();
  int rc = ssm_adfunc(2);
  if (rc == 0 && (sub & 0x80) != 0) rc = dmiInternal(dd, 2);
  bas_proc(3, reinterpret_cast<BAS_HOOK>(dlnameHook));
  return store(dd, rc);
}

int ssm_close(HOI_DD *dd) {
  if (dd == nullptr || dd->pb == nullptr || ssm_cur == nullptr) return store(dd, 97);
  const uint32_t sub = subFun(dd);
  if (ssm_cur->attaching == dd && !(dd->mode == HOI_DD_MODEL && (sub & 0x4000) != 0)) ssm_deatt(dd, nullptr);
  if ((sub & kForm) != 0) return store(dd, closeForm(dd));
  if ((sub & kPage) != 0) return store(dd, closePage(dd));
  // A dialogue whose interpreter never opened (its open failed, or it was
  // made model-driven without one) has nothing for the interpreter to close.
  if (dd->mode == HOI_DD_MODEL && dd->dmi != nullptr) {
    if (const int rc = dmiInternal(dd, 3); rc != 0) return store(dd, rc);
  }
  ssm_ddkill(dd);
  dd->lastSeq = 0;
  dd->seqWrap = 0;
  const int rc = ssm_adfunc(3);
  deleteQueues();
  hoi_pbput16(dd->pb, HOI_SEC_LEN, static_cast<uint16_t>(dd->winLen));
  hoi_pbput16(dd->pb, HOI_SEC_WIDTH, static_cast<uint16_t>(dd->winWidth));
  if (ssm_cur->attaching == dd) ssm_cur->attaching = nullptr;
  return store(dd, rc);
}

int ssm_receiv(HOI_DD *dd) { return store(dd, ssm_edfunc(8, dd)); }
int ssm_send(HOI_DD *dd) { return store(dd, ssm_edfunc(9, dd)); }

int ssm_dmi(HOI_DD *dd) {
  if (dd == nullptr || dd->pb == nullptr) return 97;
  const uint16_t mainFun = hoi_pbu16(dd->pb, HOI_MAIN_FUN);
  if (dd->mode != HOI_DD_MODEL && (mainFun < 0x8000 || mainFun > 0x8003)) return 97;
  DMI_OPF op = dmi_ftab(mainFun & 0xFF);
  return op != nullptr ? op(dd) : 99;
}

}  // extern "C"
