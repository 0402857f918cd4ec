// Data section editor: the operation table of row 0 of ssm_etab, the
// editor state and attaching a section (veq/dse.h).
#include <cstdlib>
#include <cstring>

#include "veq/bind_fih.h"
#include "veq/bind_tlv.h"
#include "veq/dse.h"
#include "veq/kernel/clock.h"

namespace {

DSE_CUR g_cur;
veq::kernel::clock *g_clock = nullptr;
constexpr int32_t kValuesSize = 2048;

int zero() { return 0; }
int deatt(SSM_SD *, TLV_ADM *) { return 0; }
int oldsec(KOZ_PB *, TLV_ADM *, SSM_SD *) { return 0; }
int buf(SSM_SD *, TLV_ADM *) { return 0; }
int ptunit(SSM_SD *, TLV_ADM *, uint16_t, const char *, int) { return 0; }

// The object buffer of the object-file package, freed on every path.
struct ObjectBuffer {
  uint8_t *buf = nullptr;
  ~ObjectBuffer() {
    if (buf != nullptr) fih_BufFree(&buf);
  }
};

}  // namespace

extern "C" {

DSE_CUR *dse_cur = nullptr;

const SSM_EOPS dse_ftab = {dse_init,   dse_kill, zero,    zero, dse_newsec, deatt,  oldsec, dse_displ,
                           dse_receiv, dse_send, dse_del, buf,  buf,        ptunit, buf};

int dse_init(void) {
  if (dse_cur != nullptr) return 0;
  g_cur = DSE_CUR{};
  g_cur.values = tlv_open(nullptr, kValuesSize, 0, "sect", 0, nullptr);
  if (g_cur.values == nullptr) return 51;
  g_cur.ref_row = g_cur.ref_col = -1;
  g_cur.index.last = -1;
  g_cur.ds3 = 300;
  dse_cur = &g_cur;
  return 0;
}

int dse_kill(void) {
  if (dse_cur == nullptr) return 0;
  dse_xclose();
  if (g_cur.values != nullptr) tlv_close(g_cur.values);
  g_cur = DSE_CUR{};
  dse_cur = nullptr;
  return 0;
}

int dse_newsec(KOZ_PB *, TLV_ADM *, SSM_SD *sd, const char *dir) {
  if (sd == nullptr) return 51;
  if (dse_cur == nullptr && dse_init() != 0) return 51;
  ObjectBuffer ob;
  if (fih_BufAlloc(256, &ob.buf) != 0 || ob.buf == nullptr) return 51;
  int32_t *st = nullptr;
  if (const int rc = fih_Read(&st, 'S', sd->name, dir != nullptr ? dir : "", &ob.buf); rc != 0) return rc;
  int16_t cell = 0;
  fih_BufSize(&ob.buf, &cell);
  return dse_attobj(sd, ob.buf, static_cast<uint16_t>(cell), dir);
}

int dse_attobj(SSM_SD *sd, const uint8_t *obj, uint32_t len, const char *dir) {
  if (sd == nullptr) return 51;
  if (dse_cur == nullptr && dse_init() != 0) return 51;
  if (sd->editor_data != nullptr) dse_del(sd);  // a new object replaces the old one
  DSE_SR *sr = dse_adata();
  if (sr == nullptr) return 51;
  if (const int rc = dse_setobj(sr, obj, len); rc != 0) {
    dse_fdata(sr);
    return rc;
  }
  if (dir != nullptr) sr->obj_file = strdup(dir);
  if (dse_cur->sect != nullptr && dse_cur->sect->editor_data != nullptr) {
    static_cast<DSE_SR *>(dse_cur->sect->editor_data)->flags &= static_cast<uint8_t>(~DSE_SRF_INHAND);
  }
  sd->editor_data = sr;
  sr->flags |= DSE_SRF_INHAND;
  dse_cur->sect = sd;
  tlv_dall(dse_cur->values);
  dse_cur->fa_tab = nullptr;
  // A failed attach leaves no record behind: the manager frees the section.
  if (const int rc = dse_defatr(sd); rc != 0) return dse_del(sd), rc;
  dse_defval(sd);
  // The attribute table may have moved while the values were written.
  if (const TLV_ITEMREF *r = tlv_sitem(dse_cur->values, DSE_FATYPE, DSE_FANAME); r != nullptr) {
    dse_cur->fa_tab = r->value;
  }
  if (sr->obj[14] != 0) sd->rows = sr->obj[14];
  if (sr->obj[15] != 0) sd->cols = sr->obj[15];
  if (sd->max_rows < sd->rows) sd->max_rows = sd->rows;
  return 0;
}

int dse_del(SSM_SD *sd) {
  if (sd == nullptr) return 0;
  auto *sr = static_cast<DSE_SR *>(sd->editor_data);
  if (dse_cur != nullptr && dse_cur->sect == sd) {
    dse_cur->sect = nullptr;
    dse_cur->fa_tab = nullptr;
    if (dse_cur->values != nullptr) tlv_dall(dse_cur->values);
  }
  dse_fdata(sr);
  sd->editor_data = nullptr;
  return 0;
}

}  // extern "C"

void dse_setClock(veq::kernel::clock *c) { g_clock = c; }

void dse_sleep(int ms) {
  veq::kernel::sleep_for(std::chrono::milliseconds(ms), g_clock != nullptr ? *g_clock : veq::kernel::system_clock());
}
