// Section manager services: list walks, lookups, navigation, allocation and
// destruction of forms, pages and sections, sequence numbers, field-input
// buffers, form titles, soft keys and function-key texts per section type,
// and the interpreter's hooks. Interface: veq/ssm_rec.h.
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/dmi.h"
#include "veq/mem.h"
#include "veq/skh.h"
#include "veq/ssm.h"
#include "veq/ssm_rec.h"
#include "veq/vth.h"
#include "veq/vth_key.h"

namespace {

constexpr int kMaxSeq = 32766;
constexpr uint16_t kTitleItem = 0xC714;

SSM_SD *sdOf(COM_LINK *l) { return reinterpret_cast<SSM_SD *>(l); }
SSM_PD *pdOf(COM_LINK *l) { return reinterpret_cast<SSM_PD *>(l); }
SSM_FD *fdOf(COM_LINK *l) { return reinterpret_cast<SSM_FD *>(l); }

// The pools are made on first use.
COM_FBPOOL *pool(void **cell, int first, int growth, int size) {
  if (ssm_cur == nullptr) return nullptr;
  if (*cell == nullptr) *cell = com_fbin(first, growth, size);
  return static_cast<COM_FBPOOL *>(*cell);
}

bool matches(SSM_SD *sd, const char *name, int kind) {
  if (kind != -1 && sd->type != ((kind >> 8) & 7)) return false;
  if (sd->infb == nullptr) return false;
  char value[64] = {};
  const int32_t n = tlv_ritem(sd->infb, TLV_BYTES, "se", sizeof value - 1, value);
  return n > 0 && std::strcmp(value, name) == 0;
}

SSM_SD *byName(HOI_DD *dd, const char *name, int kind) {
  for (; dd != nullptr; dd = dd->chain) {
    for (COM_LINK *f = dd->sections.prev; f != &dd->sections; f = f->prev) {
      SSM_FD *fd = fdOf(f);
      for (COM_LINK *p = fd->pages.prev; p != &fd->pages; p = p->prev)
        for (SSM_SD *sd = ssm_last(&pdOf(p)->sects); sd != nullptr; sd = ssm_prev(sd))
          if (matches(sd, name, kind)) return sd;
    }
  }
  return nullptr;
}

// "+n": n as an unsigned 32-bit number, false for anything else.
bool plusNumber(const char *name, uint32_t *out) {
  if (name[0] != '+' || !std::isdigit(static_cast<unsigned char>(name[1]))) return false;
  uint64_t v = 0;
  for (const char *p = name + 1; *p != '\0'; ++p) {
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    v = v * 10 + static_cast<uint64_t>(*p - '0');
    if (v > 0xFFFFFFFFull) return false;
  }
  *out = static_cast<uint32_t>(v);
  return true;
}

// Navigation starts at sd, or for a ruler at its page's attached section;
// form and page default to sd's. false when there is no start.
bool startAt(SSM_FD **fd, SSM_PD **pd, SSM_SD **sd) {
  if (*sd == nullptr) return false;
  if (*pd == nullptr) *pd = (*sd)->pd;
  if (*fd == nullptr) *fd = (*pd)->fd;
  if ((*sd)->type == SSM_RULER) *sd = (*pd)->attached;
  return *sd != nullptr && (*sd)->type != SSM_RULER;
}

// The dialogue a section belongs to.
HOI_DD *dlgOf(SSM_SD *sd) { return sd && sd->pd && sd->pd->fd ? sd->pd->fd->dlg : nullptr; }

void removeSection(SSM_SD *sd) {
  SSM_PD *pd = sd->pd;
  HOI_DD *dd = dlgOf(sd);
  if (sd->type != SSM_RULER && dd != nullptr && dd->mode == HOI_DD_MODEL)
    if (DMI_DELF del = dmi_delete()) del(dd, sd, nullptr);
  if (const SSM_EROW *row = ssm_etab(sd->type)) row->ops->del(sd);
  com_unlink(&sd->link);
  if (pd != nullptr) {
    if (pd->attached == sd) pd->attached = nullptr;
    if (pd->cur_ruler == sd) pd->cur_ruler = nullptr;
    if (pd->cur_sect == sd) pd->cur_sect = nullptr;
    if (pd->first_sd == sd) pd->first_sd = nullptr;
  }
  ssm_sdfree(sd);
}

}  // namespace

extern "C" {

// ---- Lists -------------------------------------------------------------------

SSM_SD *ssm_first(COM_LINK *head) { return head->next != head ? sdOf(head->next) : nullptr; }
SSM_SD *ssm_last(COM_LINK *head) { return head->prev != head ? sdOf(head->prev) : nullptr; }

COM_LINK *ssm_sdlist(SSM_SD *sd) { return sd->type == SSM_RULER ? &sd->pd->rulers : &sd->pd->sects; }

SSM_SD *ssm_next(SSM_SD *sd) {
  if (sd == nullptr || sd->pd == nullptr) return nullptr;
  COM_LINK *n = sd->link.next;
  return n != ssm_sdlist(sd) ? sdOf(n) : nullptr;
}

SSM_SD *ssm_prev(SSM_SD *sd) {
  if (sd == nullptr || sd->pd == nullptr) return nullptr;
  COM_LINK *p = sd->link.prev;
  return p != ssm_sdlist(sd) ? sdOf(p) : nullptr;
}

SSM_PD *ssm_firstpd(SSM_FD *fd) { return fd->pages.next != &fd->pages ? pdOf(fd->pages.next) : nullptr; }
SSM_PD *ssm_nextpd(SSM_PD *pd) {
  return pd->link.next != &pd->fd->pages ? pdOf(pd->link.next) : nullptr;
}
SSM_FD *ssm_firstfd(HOI_DD *dd) {
  return dd->sections.next != &dd->sections ? fdOf(dd->sections.next) : nullptr;
}
SSM_FD *ssm_nextfd(SSM_FD *fd) {
  return fd->link.next != &fd->dlg->sections ? fdOf(fd->link.next) : nullptr;
}

TLV_ADM *ssm_dial(void) {
  HOI_ROOT *root = hoi_cddr();
  return root != nullptr ? root->dial : nullptr;
}

// ---- Editor walks --------------------------------------------------------------

int ssm_adfunc(int slot) {
  for (int t = 0; t < SSM_ESIZ; ++t) {
    const SSM_EOPS *ops = ssm_etab(t)->ops;
    int (*f)(void) = slot == 0 ? ops->init : slot == 1 ? ops->kill : slot == 2 ? ops->open : ops->close;
    if (const int rc = f(); rc != 0) return rc;
  }
  return 0;
}

int ssm_edfunc(int slot, HOI_DD *dd) {
  SSM_SD *sd = nullptr;
  if (ssm_cfps(dd, nullptr, nullptr, &sd) != 0) return 22;
  const SSM_EOPS *ops = ssm_etab(sd->type)->ops;
  const int rc = (slot == 8 ? ops->receiv : ops->send)(dd->pb, dd->level, sd, ssm_dial());
  hoi_pbput16(dd->pb, HOI_SEC_LEN, sd->rows);
  hoi_pbput16(dd->pb, HOI_SEC_WIDTH, sd->cols);
  return rc;
}

// ---- Lookups -------------------------------------------------------------------

int ssm_cfps(HOI_DD *dd, SSM_FD **fdOut, SSM_PD **pdOut, SSM_SD **sdOut) {
  if (fdOut) *fdOut = nullptr;
  if (pdOut) *pdOut = nullptr;
  if (sdOut) *sdOut = nullptr;
  SSM_FD *fd = dd != nullptr ? static_cast<SSM_FD *>(dd->curForm) : nullptr;
  if (fd == nullptr) return 22;
  if (fdOut) *fdOut = fd;
  if (fd->cur_page == nullptr) return 22;
  if (pdOut) *pdOut = fd->cur_page;
  if (fd->cur_page->attached == nullptr) return 22;
  if (sdOut) *sdOut = fd->cur_page->attached;
  return 0;
}

SSM_FD *ssm_fdsrch(HOI_DD *dd, int n) {
  if (dd == nullptr) return nullptr;
  for (SSM_FD *fd = ssm_firstfd(dd); fd != nullptr; fd = ssm_nextfd(fd)) {
    if (fd->form_no == n) return fd;
    if (fd->form_no > n) return nullptr;  // sorted: no form n behind a larger one
  }
  return nullptr;
}

SSM_SD *ssm_sdsrch(HOI_DD *dd, int seq) {
  if (dd == nullptr || seq <= 0) return nullptr;
  for (SSM_FD *fd = ssm_firstfd(dd); fd != nullptr; fd = ssm_nextfd(fd))
    for (SSM_PD *pd = ssm_firstpd(fd); pd != nullptr; pd = ssm_nextpd(pd)) {
      for (SSM_SD *sd = ssm_first(&pd->sects); sd != nullptr; sd = ssm_next(sd))
        if (sd->seq_no == seq) return sd;
      for (SSM_SD *sd = ssm_first(&pd->rulers); sd != nullptr; sd = ssm_next(sd))
        if (sd->seq_no == seq) return sd;
    }
  return nullptr;
}

SSM_SD *ssm_sdget(SSM_PD *pd, int row) {
  if (pd == nullptr) return nullptr;
  for (SSM_SD *sd = ssm_first(&pd->sects); sd != nullptr; sd = ssm_next(sd))
    if (sd->visible && row >= sd->row && row < sd->row + sd->rows) return sd;
  return nullptr;
}

SSM_SD *ssm_grd(SSM_SD *sd) {
  if (sd == nullptr || sd->pd == nullptr || sd->rul_no == 0) return nullptr;
  for (SSM_SD *r = ssm_first(&sd->pd->rulers); r != nullptr; r = ssm_next(r))
    if (r->seq_no == sd->rul_no) return r;
  return nullptr;
}

SSM_SD *ssm_sdname(HOI_DD *dd, const char *name, int kind) {
  if (dd == nullptr || name == nullptr || name[0] == '\0' || std::strlen(name) > 32) return nullptr;
  if (SSM_SD *sd = byName(dd, name, kind)) return sd;
  uint32_t number = 0;
  if (plusNumber(name, &number)) {
    const int dialNo = static_cast<int>(number >> 16), seq = static_cast<int>(number & 0xFFFF);
    if (dialNo == 0 || seq == 0) return nullptr;
    SSM_SD *sd = ssm_sdsrch(hoi_ddget(dialNo, nullptr), seq);
    return sd != nullptr && (kind == -1 || sd->type == ((kind >> 8) & 7)) ? sd : nullptr;
  }
  if (name[0] == '#' && std::strchr(name, '.') != nullptr) {
    int32_t dialNo = 0;
    char *rest = nullptr;
    if (com_gbid_unpackRef(name, nullptr, &dialNo, &rest) != 1 || rest == nullptr || rest[0] == '\0' ||
        rest[0] == '#')
      return nullptr;
    HOI_DD *other = dialNo > 0 ? hoi_ddget(dialNo, nullptr) : nullptr;
    return other != nullptr ? byName(other, rest, kind) : nullptr;
  }
  return nullptr;
}

// ---- Navigation ------------------------------------------------------------------

SSM_SD *ssm_nxtsec(int reach, SSM_FD *fd, SSM_PD *pd, SSM_SD *sd) {
  if (!startAt(&fd, &pd, &sd)) return nullptr;
  if (SSM_SD *n = ssm_next(sd)) return n;
  if (reach <= 1) return nullptr;
  for (SSM_PD *p = ssm_nextpd(pd); p != nullptr; p = ssm_nextpd(p))
    if (SSM_SD *n = ssm_first(&p->sects)) return n;
  if (reach < 3) return nullptr;
  for (SSM_FD *f = ssm_nextfd(fd); f != nullptr; f = ssm_nextfd(f))
    for (SSM_PD *p = ssm_firstpd(f); p != nullptr; p = ssm_nextpd(p))
      if (SSM_SD *n = ssm_first(&p->sects)) return n;
  return nullptr;
}

SSM_SD *ssm_presec(int reach, SSM_FD *fd, SSM_PD *pd, SSM_SD *sd) {
  if (!startAt(&fd, &pd, &sd)) return nullptr;
  if (SSM_SD *p = ssm_prev(sd)) return p;
  if (reach <= 1) return nullptr;
  for (COM_LINK *l = pd->link.prev; l != &fd->pages; l = l->prev)
    if (SSM_SD *p = ssm_last(&pdOf(l)->sects)) return p;
  if (reach < 3) return nullptr;
  for (COM_LINK *f = fd->link.prev; f != &fd->dlg->sections; f = f->prev)
    for (COM_LINK *l = fdOf(f)->pages.prev; l != &fdOf(f)->pages; l = l->prev)
      if (SSM_SD *p = ssm_last(&pdOf(l)->sects)) return p;
  return nullptr;
}

// ---- Allocation ------------------------------------------------------------------

SSM_FD *ssm_fdallc(void) {
  COM_FBPOOL *p = pool(&ssm_cur->fpool, 10, 5, sizeof(SSM_FD));
  auto *fd = p != nullptr ? static_cast<SSM_FD *>(com_fbal(p, 1)) : nullptr;
  if (fd == nullptr) return nullptr;
  com_ilink(&fd->link);
  com_ilink(&fd->pages);
  fd->form_no = -1;
  fd->stamp = static_cast<uint32_t>(com_tstamp());
  fd->show = 1;
  vth_wFlags(nullptr, &fd->wflags);
  return fd;
}

SSM_PD *ssm_pdallc(void) {
  COM_FBPOOL *p = pool(&ssm_cur->ppool, 10, 5, sizeof(SSM_PD));
  auto *pd = p != nullptr ? static_cast<SSM_PD *>(com_fbal(p, 1)) : nullptr;
  if (pd == nullptr) return nullptr;
  com_ilink(&pd->link);
  com_ilink(&pd->sects);
  com_ilink(&pd->rulers);
  pd->stamp = static_cast<uint32_t>(com_tstamp());
  return pd;
}

SSM_SD *ssm_sdallc(void) {
  COM_FBPOOL *p = pool(&ssm_cur->spool, 30, 10, sizeof(SSM_SD));
  auto *sd = p != nullptr ? static_cast<SSM_SD *>(com_fbal(p, 1)) : nullptr;
  if (sd == nullptr) return nullptr;
  com_ilink(&sd->link);
  sd->exp = 1;
  sd->visible = 1;
  sd->sd_flags = SSM_SDF_FIRSTSCROLL;
  sd->stamp = static_cast<uint32_t>(com_tstamp());
  return sd;
}

void ssm_fdins(HOI_DD *dd, SSM_FD *fd) {
  fd->dlg = dd;
  COM_LINK *after = &dd->sections;
  for (SSM_FD *f = ssm_firstfd(dd); f != nullptr && f->form_no < fd->form_no; f = ssm_nextfd(f))
    after = &f->link;
  com_link(after, &fd->link);
}

void ssm_pdins(SSM_FD *fd, SSM_PD *pd) {
  pd->fd = fd;
  com_link(fd->pages.prev, &pd->link);
}

void ssm_pdfree(SSM_PD *pd) {
  if (pd != nullptr && ssm_cur != nullptr && ssm_cur->ppool != nullptr)
    com_fbfr(static_cast<COM_FBPOOL *>(ssm_cur->ppool), pd);
}

void ssm_sdfree(SSM_SD *sd) {
  if (sd == nullptr) return;
  if (sd->infb != nullptr) tlv_close(sd->infb);
  sd->infb = nullptr;
  if (ssm_cur != nullptr && ssm_cur->spool != nullptr) com_fbfr(static_cast<COM_FBPOOL *>(ssm_cur->spool), sd);
}

void ssm_fdfree(SSM_FD *fd) {
  if (fd == nullptr) return;
  ssm_ftitle(fd);
  std::free(fd->font);
  fd->font = nullptr;
  if (ssm_cur != nullptr && ssm_cur->fpool != nullptr) com_fbfr(static_cast<COM_FBPOOL *>(ssm_cur->fpool), fd);
}

// ---- Destruction ----------------------------------------------------------------

int ssm_ddkill(HOI_DD *dd) {
  if (dd == nullptr) return 0;
  dd->deleting = 1;
  while (SSM_FD *fd = ssm_firstfd(dd)) ssm_fdkill(fd);
  dd->curForm = nullptr;
  dd->deleting = 0;
  return 0;
}

int ssm_fdkill(SSM_FD *fd) {
  while (SSM_PD *pd = ssm_firstpd(fd)) ssm_pdkill(pd, nullptr);
  VTH_LS *prim = vth_prls();
  if (fd->form_no == 0) {
    if (fd->lwin != nullptr && fd->lwin == prim) {
      const int line = vth_guir();
      vth_puat(fd->lwin, 0, 1);
      vth_blcl(fd->lwin, line, 0, line, vth_glob() ? vth_glob()->screenCx - 1 : 255);
    }
  } else {
    if (fd->lwin != nullptr && fd->lwin != prim) vth_clls(fd->lwin);
  }
  fd->lwin = fd->fwin = nullptr;
  com_unlink(&fd->link);
  if (fd->dlg != nullptr && fd->dlg->curForm == fd) fd->dlg->curForm = nullptr;
  skh_qfno(fd->form_no);
  ssm_fdfree(fd);
  return 0;
}

int ssm_pdkill(SSM_PD *pd, SSM_SD *after) {
  if (after != nullptr) {
    while (SSM_SD *n = ssm_next(after)) removeSection(n);
    return 0;
  }
  if (pd == nullptr) {
    HOI_ROOT *root = hoi_cddr();
    SSM_FD *fd = root && root->cur ? static_cast<SSM_FD *>(root->cur->curForm) : nullptr;
    pd = fd != nullptr ? fd->cur_page : nullptr;
    if (pd == nullptr) return 0;
  }
  while (SSM_SD *sd = ssm_first(&pd->sects)) removeSection(sd);
  while (SSM_SD *sd = ssm_first(&pd->rulers)) removeSection(sd);
  com_unlink(&pd->link);
  if (SSM_FD *fd = pd->fd) {
    if (fd->cur_page == pd) fd->cur_page = nullptr;
    if (fd->shown_page == pd) fd->shown_page = nullptr;
  }
  ssm_pdfree(pd);
  return 0;
}

// ---- Sequence numbers and form numbers ------------------------------------------

int ssm_seqno(HOI_DD *dd) {
  int n = dd->lastSeq + 1;
  if (n <= 0 || n > kMaxSeq) {
    n = 1;
    dd->seqWrap = 1;
  }
  if (dd->seqWrap == 0) return n;
  for (int tries = 0; tries < kMaxSeq; ++tries) {
    if (ssm_sdsrch(dd, n) == nullptr) return n;
    n = n >= kMaxSeq ? 1 : n + 1;
  }
  return 0;
}

int ssm_freefno(HOI_DD *dd) {
  int n = 1;
  for (SSM_FD *fd = ssm_firstfd(dd); fd != nullptr; fd = ssm_nextfd(fd)) {
    if (fd->form_no <= 0) continue;  // form 0 does not count
    if (fd->form_no != n) break;
    ++n;
  }
  return n;
}

// ---- Field-input buffer and titles ----------------------------------------------

TLV_ADM *ssm_infb(SSM_SD *sd, int create) {
  if (sd == nullptr) return nullptr;
  if (sd->infb == nullptr && create == 1) sd->infb = tlv_open(nullptr, 32, 0, nullptr, 0, nullptr);
  return sd->infb;
}

const char *ssm_gtitle(HOI_DD *dd) {
  if (dd == nullptr || dd->level == nullptr) return nullptr;
  static char title[256];
  const int32_t n = tlv_ritem(dd->level, kTitleItem, nullptr, sizeof title - 1, title);
  if (n < 0) return nullptr;
  title[n < static_cast<int32_t>(sizeof title) ? n : static_cast<int32_t>(sizeof title) - 1] = '\0';
  tlv_ditem(dd->level, kTitleItem, nullptr);
  return title;
}

int ssm_wtitle(SSM_FD *fd, const char *text) {
  if (fd == nullptr || text == nullptr) return 0;
  char *copy = strdup(text);
  if (copy == nullptr) return 51;
  ssm_ftitle(fd);
  fd->title = copy;
  if (fd->lwin != nullptr && fd->lwin != vth_prls()) vth_tiwi(fd->lwin, copy);
  return 0;
}

void ssm_ftitle(SSM_FD *fd) {
  if (fd == nullptr) return;
  std::free(fd->title);
  fd->title = nullptr;
}

// ---- Soft keys and function-key texts per section type --------------------------

int ssm_eskh(SSM_SD *sd, int level, const char *name, const char *data, const char *action) {
  if (sd == nullptr || ssm_cur == nullptr || sd->type >= SSM_ESIZ) return 0;
  auto *&bar = reinterpret_cast<SKH_BAR *&>(ssm_cur->skq[sd->type]);
  if (action != nullptr && action[0] != '\0') {
    if (bar != nullptr) skh_qdel(bar);
    bar = nullptr;
    SSM_FD *fd = sd->pd != nullptr ? sd->pd->fd : nullptr;
    skh_gact(nullptr, fd != nullptr ? fd->form_no : 0, level, 0, data, action, &bar);
  } else if (name != nullptr && name[0] != '\0') {
    if (bar == nullptr) {
      skh_qins(level, name, data, &bar);
    } else if (skh_qrepl(level, name, data, bar) != 0) {
      skh_qdel(bar);
      bar = nullptr;
    }
  } else if (bar != nullptr) {
    skh_qdel(bar);
    bar = nullptr;
  }
  return 0;
}

int ssm_xfkt(SSM_SD *sd, TLV_ADM *text, int, int b) {
  if (ssm_cur == nullptr) return 0;
  if (sd == nullptr) {
    ssm_cur->fkt_type = -1;
    return 0;
  }
  if (sd->type == ssm_cur->fkt_type) return 0;
  ssm_cur->fkt_type = sd->type;
  if (text == nullptr) return vth_xfkt(nullptr, 0, b);
  return vth_xfkt(tlv_admBufStart(text), tlv_admEffSize(text), b);
}

int ssm_refkt(void) {
  if (ssm_cur == nullptr) return -1;
  const int was = ssm_cur->fkt_type;
  ssm_cur->fkt_type = -1;
  return was;
}

// ---- Interpreter hooks and small answers -----------------------------------------

int ssm_sfod(SSM_SD *sd) {
  HOI_DD *dd = dlgOf(sd);
  if (dd == nullptr || dd->mode != HOI_DD_MODEL) return 90;
  DMI_IFF f = dmi_iftab(0);
  return f != nullptr ? f(sd) : 99;
}

int ssm_stnd(HOI_DD *dd) {
  if (dd == nullptr || dd->mode != HOI_DD_MODEL) return 90;
  DMI_IFF f = dmi_iftab(1);
  return f != nullptr ? f(dd) : 99;
}

int ssm_date(void) { return 1; }

int ssm_scls(SSM_PD *, int) { return 0; }

int ssm_pded(SSM_SD *sd, TLV_ADM *buf) {
  if (sd == nullptr || sd->type >= SSM_ESIZ) return 99;
  return ssm_etab(sd->type)->ops->pded(sd, buf);
}

int ssm_uded(int type, SSM_SD *a, TLV_ADM *b) {
  const SSM_EROW *row = ssm_etab(type);
  return row != nullptr ? row->ops->uded(a, b) : 99;
}

int ssm_ue1_3(int type, SSM_SD *a, TLV_ADM *b) {
  const SSM_EROW *row = ssm_etab(type);
  return row != nullptr ? row->ops->ue1_3(a, b) : 99;
}

}  // extern "C"
