// Data section editor: the operation table of row 0 of ssm_etab, the
// editor state and attaching a section (veq/dse.h).
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <string>

#include "veq/bind.h"
#include "veq/bind_fih.h"
#include "veq/bind_rtb.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/bas.h"
#include "veq/dse.h"
#include "veq/dse_bfld.h"
#include "veq/dse_bhook.h"
#include "veq/dse_print.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_pb.h"
#include "veq/kernel/clock.h"
#include "veq/mlh_msg.h"
#include "veq/tlv_levl.h"
#include "veq/vth_tdeb.h"

namespace {

DSE_CUR g_cur;
veq::kernel::clock *g_clock = nullptr;
constexpr int32_t kValuesSize = 2048;
constexpr uint16_t kFieldBufferType = 0x0100;  // the buffer type bit of section fields
constexpr uint16_t kDataHookType = 0x0008;     // reads of its items ask the data hook first

constexpr uint16_t kFtabSection = 0xD401;  // the page description level of a data section
constexpr uint32_t kReatt = 0x08000000;

uint32_t ftabRd16(const uint8_t *o, uint32_t off) { return o[off] | uint32_t(o[off + 1]) << 8; }
DSE_SR *ftabRecord(SSM_SD *sd) { return sd != nullptr ? static_cast<DSE_SR *>(sd->editor_data) : nullptr; }

// A customizing item's text, and whether there is one (texts that are
// empty or begin with a blank count as none).
bool custom(const char *key, std::string *out) {
  HOI_ROOT *root = hoi_cddr();
  TLV_ADM *c = root != nullptr ? root->customizing : nullptr;
  const TLV_ITEMREF *r = c != nullptr ? tlv_sitem(c, TLV_BYTES, key) : nullptr;
  if (r == nullptr) return false;
  const int32_t len = static_cast<int32_t>((uint32_t(r->item[2]) << 8 | r->item[3]) - (r->value - r->item));
  const char *p = reinterpret_cast<const char *>(r->value);
  out->assign(p, strnlen(p, static_cast<size_t>(len > 0 ? len : 0)));
  return !out->empty() && (*out)[0] != ' ';
}
long customNumber(const char *key) {
  std::string t;
  return custom(key, &t) ? std::strtol(t.c_str(), nullptr, 10) : 0;
}

void currItem(const char *name, const char *value) {
  HOI_ROOT *root = hoi_cddr();
  if (root != nullptr && root->curr != nullptr) {
    tlv_witem(root->curr, TLV_NUMBER | (name[1] == 'm' ? 16 : 21), name, static_cast<int32_t>(std::strlen(value) + 1),
              value);
  }
}

// Publishes the section's current field in the parameter block (cf_id
// empty when there is none).
void publishCurrent(KOZ_PB *pb, SSM_SD *sd) {
  if (pb == nullptr) return;
  const DSE_SR *sr = ftabRecord(sd);
  std::memset(pb->bytes + HOI_CF_ID, 0, HOI_CF_ID_SIZE);
  uint32_t fd = 0;
  if (sr == nullptr || sr->cur_field == 0 || dse_dfp_g(sd, sr->cur_field, &fd, nullptr, nullptr) != 0) return;
  const char *name = reinterpret_cast<const char *>(sr->obj + ftabRd16(sr->obj, fd));
  std::memcpy(pb->bytes + HOI_CF_ID, name, std::min<size_t>(std::strlen(name), HOI_CF_ID_SIZE - 1));
  hoi_pbput16(pb, HOI_CUR_ROW, static_cast<uint16_t>(ftabRd16(sr->obj, fd + 20) + 1));
  hoi_pbput16(pb, HOI_CUR_COL, static_cast<uint16_t>(ftabRd16(sr->obj, fd + 22) + 1));
}

// Writes a copy of an item (type, name, value bytes as they stand).
bool copyRaw(TLV_ADM *to, const TLV_ITEMREF *r) {
  const uint16_t type = static_cast<uint16_t>(r->item[0] << 8 | r->item[1]);
  const int32_t len = static_cast<int32_t>((uint32_t(r->item[2]) << 8 | r->item[3]) - (r->value - r->item));
  const char *name = (r->item[0] & 0x08) != 0 ? reinterpret_cast<const char *>(r->item + 4) : nullptr;
  return (name != nullptr ? tlv_witem(to, type, name, len > 0 ? len : 0, r->value)
                          : tlv_wnid(to, type, len > 0 ? len : 0, r->value)) != nullptr;
}

// Whether an attribute table from outside has the shape of the section's
// own: the same length and header, and every mask copy inside it.
bool sameShape(const TLV_ITEMREF *theirs, const uint8_t *own, uint32_t ownLen, uint32_t n) {
  const uint32_t len = (uint32_t(theirs->item[2]) << 8 | theirs->item[3]) - static_cast<uint32_t>(theirs->value - theirs->item);
  const uint8_t *t = theirs->value;
  if (len != ownLen || len < 4 || t[0] != own[0] || t[1] != own[1] || ftabRd16(t, 2) != ftabRd16(own, 2)) return false;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t at = 4 + i * DSE_FA_SIZE;
    const uint32_t off = ftabRd16(t, at + DSE_FA_MASK), width = ftabRd16(t, at + DSE_FA_WIDTH);
    if (off != ftabRd16(own, at + DSE_FA_MASK) || width != ftabRd16(own, at + DSE_FA_WIDTH)) return false;
    if (off != 0 && at + off + width > len) return false;
  }
  return true;
}

// An object that cannot be read (20, 30): the status of the read (0 not
// found, 1 failed, 2 access denied, 3 protected) goes to ext_rc.
void poolStatus(KOZ_PB *pb, int rc, const int32_t *st) {
  if (pb != nullptr && st != nullptr && (rc == 20 || rc == 30)) hoi_pbput32(pb, HOI_EXT_RC, static_cast<uint32_t>(st[1]));
}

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

const SSM_EOPS dse_ftab = {dse_init, dse_kill, dse_open, dse_close, dse_newsec, dse_deatt, dse_oldsec, dse_displ,
                           dse_receiv, dse_send, dse_del, dse_pded, dse_uded, dse_ptunit, dse_uded};

int dse_init(void) {
  if (dse_cur != nullptr) return 0;
  g_cur = DSE_CUR{};
  g_cur.values = tlv_open(nullptr, kValuesSize, 0, "sect", 0, nullptr);
  if (g_cur.values == nullptr) return 51;
  // A field buffer: a value that field code assigns to a name goes through
  // the interpreter's field-write hook (dse_bdfi), which stores it into the
  // field and paints it, instead of landing as a bare item nobody shows;
  // reading a name asks the field reader (dse_bfdat) first, which gives the
  // field read in progress from its edit buffer.
  tlv_admSetBufType(g_cur.values, kFieldBufferType | kDataHookType);
  g_cur.ref_row = g_cur.ref_col = -1;
  g_cur.index.last = -1;
  // The customizing values of the field input.
  const long ds3 = customNumber("ds3");
  g_cur.ds3 = static_cast<uint16_t>(ds3 < 1 ? 300 : ds3 < 100 ? 100 : ds3 > 32000 ? 32000 : ds3);
  g_cur.edit_size = static_cast<uint16_t>(g_cur.ds3 + 1);
  const long ds4 = customNumber("ds4");
  g_cur.pool_limit = ds4 <= 0 ? 0 : static_cast<uint32_t>(std::min<long>(ds4, 200) * 1024);
  g_cur.decsep_rule = customNumber("ds23") == 1 ? 1 : 0;
  g_cur.sign_keys = customNumber("ds24") == 1 ? 1 : 0;
  std::string t;
  g_cur.fill_char = custom("fe4", &t) ? static_cast<uint8_t>(t[0]) : '*';
  g_cur.hilite = 0;
  if (custom("ds21", &t)) g_cur.hilite = t[0] == 'r' ? 2 : t[0] == 'u' ? 4 : t[0] == 't' ? 8 : 0;
  t.clear();
  custom("ds22", &t);  // a blank counts here: it is the character shown
  g_cur.dot_char = !t.empty() ? static_cast<uint8_t>(t[0]) : 183;
  dse_cur = &g_cur;
  return 0;
}

// Opening and closing a dialogue switch the editor's soft keys off.
int dse_open(void) {
  // The hooks by which any code of the dialogue reaches data sections.
  bas_proc(1, reinterpret_cast<BAS_HOOK>(reinterpret_cast<void (*)()>(dse_bdfi)));
  bas_proc(2, reinterpret_cast<BAS_HOOK>(reinterpret_cast<void (*)()>(dse_bfdat)));
  bas_proc(8, reinterpret_cast<BAS_HOOK>(reinterpret_cast<void (*)()>(dse_bfop)));
  com_proc(0, reinterpret_cast<COM_HOOK>(reinterpret_cast<void (*)()>(dse_bfref)));
  com_proc(1, reinterpret_cast<COM_HOOK>(reinterpret_cast<void (*)()>(dse_bfbid)));
  vth_tdeb(16, dse_helpr);
  return dse_skh(12);
}
int dse_close(void) { return dse_skh(12); }

int dse_kill(void) {
  if (dse_cur == nullptr) return 0;
  dse_skh(12);
  dse_xclose();
  dse_bfclose();
  com_proc(0, nullptr);
  com_proc(1, nullptr);
  if (g_cur.values != nullptr) tlv_close(g_cur.values);
  g_cur = DSE_CUR{};
  dse_cur = nullptr;
  return 0;
}

int dse_newsec(KOZ_PB *pb, TLV_ADM *db, SSM_SD *sd, const char *dir) {
  if (sd == nullptr) return 51;
  if (dir == nullptr || *dir == '\0') return 47;  // no object directory named
  if (dse_cur == nullptr && dse_init() != 0) return 51;
  ObjectBuffer ob;
  if (fih_BufAlloc(256, &ob.buf) != 0 || ob.buf == nullptr) return 51;
  int32_t *st = nullptr;
  if (const int rc = fih_Read(&st, 'S', sd->name, dir != nullptr ? dir : "", &ob.buf); rc != 0) {
    poolStatus(pb, rc, st);
    return rc;
  }
  int16_t cell = 0;
  fih_BufSize(&ob.buf, &cell);
  if (const int rc = dse_attobj(sd, ob.buf, static_cast<uint16_t>(cell), dir); rc != 0) return rc;
  DSE_SR *sr = ftabRecord(sd);
  // The placement the object asks for (255: the scrolling body) unless the
  // request gave one; a form's height is fixed.
  if (sd->place == 0) {
    const uint8_t pl = sr->obj[12];
    if (pl == SSM_TOP1 || pl == SSM_TOP2 || pl == SSM_BODY || pl == SSM_TEMP || pl == SSM_BOTTOM) sd->place = pl;
    else if (pl == 255) sd->place = SSM_BODY;
  }
  sd->exp = 2;
  sr->cur_field = ftabRd16(sr->obj, 30) > 0 ? 1 : 0;
  publishCurrent(pb, sd);
  if (db != nullptr) dse_attbuf(db, sd);
  currItem("!modified", "+0");
  currItem("!keydir", "+1");
  return 0;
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
  dse_cur->open_mode = 0;  // the index is the next receive's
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

int dse_deatt(SSM_SD *sd, TLV_ADM *dial) {
  DSE_SR *sr = ftabRecord(sd);
  if (sr == nullptr || dse_cur == nullptr || (sr->flags & DSE_SRF_INHAND) == 0) return 0;
  if ((sd->sd_flags & (SSM_SDF_KEEP | SSM_SDF_NOWRITE)) == 0) dse_todb(sd, dial);
  const int rc = dse_tosb(sd);
  if ((sd->sd_flags & SSM_SDF_KEEPOBJ) == 0) dse_skh(12);
  mlh_guid(nullptr);
  sr->flags &= static_cast<uint8_t>(~DSE_SRF_INHAND);
  return rc;
}

int dse_oldsec(KOZ_PB *pb, TLV_ADM *, SSM_SD *sd) {
  DSE_SR *sr = ftabRecord(sd);
  if (sr == nullptr || dse_cur == nullptr) return 22;
  if (sr->obj_file != nullptr && (sd->sd_flags & SSM_SDF_KEEPOBJ) == 0) {
    // The object is read again: one that changed since the attach no
    // longer fits the stored values and the attribute table.
    ObjectBuffer ob;
    if (fih_BufAlloc(256, &ob.buf) != 0 || ob.buf == nullptr) return 51;
    int32_t *st = nullptr;
    if (const int rc = fih_Read(&st, 'S', sd->name, sr->obj_file, &ob.buf); rc != 0) {
      poolStatus(pb, rc, st);
      return rc;
    }
    int16_t cell = 0;
    fih_BufSize(&ob.buf, &cell);
    const uint32_t len = static_cast<uint16_t>(cell);
    if (len < 42 || ob.buf[11] < 136 || ob.buf[11] > 199) return 27;
    if (ftabRd16(ob.buf, 6) != sr->obj_stamp || ob.buf[13] != sr->obj_gen) return 27;
  }
  if (dse_cur->sect != sd) dse_cur->open_mode = 0;  // the index was another section's
  if ((sr->flags & DSE_SRF_INHAND) == 0) {
    if (dse_cur->sect != nullptr && dse_cur->sect != sd) {
      if (DSE_SR *other = ftabRecord(dse_cur->sect); other != nullptr && (other->flags & DSE_SRF_INHAND) != 0) {
        dse_deatt(dse_cur->sect, nullptr);
      }
    }
    dse_cur->sect = sd;
    tlv_dall(dse_cur->values);
    dse_cur->fa_tab = nullptr;
    bool restored = false;
    if (sr->saved != nullptr && sr->saved_len > 0) {
      TLV_ADM *stored = tlv_open(sr->saved, sr->saved_size, sr->saved_len, nullptr, 0, nullptr);
      if (stored != nullptr) {
        restored = true;
        for (const TLV_ITEMREF *r = tlv_sstart(stored); r != nullptr && restored; r = tlv_snext(stored)) {
          restored = copyRaw(dse_cur->values, r);
        }
        tlv_close(stored);
      }
    }
    if (!restored) {
      tlv_dall(dse_cur->values);
      if (dse_defatr(sd) != 0) return 51;
      dse_defval(sd);
    }
    dse_refa();
    sr->flags |= DSE_SRF_INHAND;
    if ((sd->sd_flags & SSM_SDF_KEEP) != 0 && sr->prev != nullptr) {
      // A section that keeps its values: the copy of the pass before the
      // interruption becomes the stored copy again, so that reloading the
      // stored copy undoes the unfinished pass.
      std::free(sr->saved);
      sr->saved = sr->prev;
      sr->saved_size = sr->prev_size;
      sr->saved_len = sr->prev_len;
      sr->prev = nullptr;
      sr->prev_size = sr->prev_len = 0;
      sr->flags &= static_cast<uint8_t>(~DSE_SRF_PREVKEPT);
    }
  }
  dse_cur->sect = sd;
  if (pb != nullptr && (hoi_pbu32(pb, HOI_SUB_FUN) & kReatt) == 0) currItem("!modified", "+0");
  publishCurrent(pb, sd);
  return 0;
}

int dse_pded(SSM_SD *sd, TLV_ADM *buf) {
  const DSE_SR *sr = ftabRecord(sd);
  if (sd == nullptr || sr == nullptr || buf == nullptr) return 51;
  if ((sr->flags & DSE_SRF_INHAND) != 0 && dse_tosb(sd) != 0) return 51;
  TLV_ADM *section = tlv_loa(buf, kFtabSection, nullptr, nullptr);
  if (section == nullptr) return 51;
  bool ok = true;
  if (TLV_ADM *d = tlv_loa(section, TLV_NAMEDCONS, "d", nullptr); d != nullptr) {
    const char *file = sr->obj_file != nullptr ? sr->obj_file : "";
    ok = tlv_witem(d, TLV_TEXT, "ot", 2, "S") != nullptr &&
         tlv_witem(d, TLV_TEXT, "ob", static_cast<int32_t>(std::strlen(sd->name) + 1), sd->name) != nullptr &&
         tlv_witem(d, TLV_TEXT, "fn", static_cast<int32_t>(std::strlen(file) + 1), file) != nullptr &&
         com_psattr(sd, d) == 0;
    if (tlv_lcl(d) < 0) ok = false;
  } else {
    ok = false;
  }
  if (ok && sr->saved != nullptr && sr->saved_len > 0) {
    ok = tlv_witem(section, TLV_NAMEDCONS, "b", sr->saved_len, sr->saved) != nullptr;
  }
  if (ok) ok = dse_ptunit(sd, section, TLV_NAMEDCONS, "tu", 2) == 0;
  if (tlv_lcl(section) < 0) ok = false;
  return ok ? 0 : 51;
}

int dse_uded(SSM_SD *sd, TLV_ADM *level) {
  DSE_SR *sr = ftabRecord(sd);
  if (sr == nullptr || dse_cur == nullptr || level == nullptr) return 51;
  if ((sr->flags & DSE_SRF_INHAND) == 0 || dse_cur->sect != sd) return 0;
  TLV_ADM *b = tlv_lor(level, TLV_NAMEDCONS, "b", nullptr);
  if (b == nullptr) return 0;  // nothing saved with the page
  const uint8_t *own = dse_refa();
  const TLV_ITEMREF *ownRef = tlv_sitem(dse_cur->values, DSE_FATYPE, DSE_FANAME);
  const uint32_t ownLen =
      ownRef != nullptr ? (uint32_t(ownRef->item[2]) << 8 | ownRef->item[3]) - static_cast<uint32_t>(ownRef->value - ownRef->item) : 0;
  const uint32_t n = ftabRd16(sr->obj, 30);
  const TLV_ITEMREF *theirs = tlv_sitem(b, DSE_FATYPE, DSE_FANAME);
  const bool replace = theirs != nullptr && own != nullptr && sameShape(theirs, own, ownLen, n);
  int rc = 0;
  if (replace) tlv_dall(dse_cur->values);
  for (const TLV_ITEMREF *r = tlv_sstart(b); r != nullptr; r = tlv_snext(b)) {
    const bool table = (r->item[0] & 0x08) != 0 && std::strcmp(reinterpret_cast<const char *>(r->item + 4), DSE_FANAME) == 0;
    if (table && !replace) continue;
    if (!copyRaw(dse_cur->values, r)) rc = 51;
  }
  tlv_close(b);
  if (dse_refa() == nullptr && n > 0) {
    // A table that could not be written back is built again.
    if (dse_defatr(sd) != 0) rc = 51;
  }
  if (const int s = dse_tosb(sd); s != 0) rc = s;
  return rc;
}

int dse_ptunit(SSM_SD *sd, TLV_ADM *buf, uint16_t type, const char *name, int kind) {
  if (buf == nullptr) return 51;
  // A unit of print text takes the lines; a constructor (the unit of a page
  // description) stays empty.
  const bool text = (type & TLV_T_CONSTR) == 0;
  const TLV_ITEMREF *ref = (type & TLV_T_FID) != 0 && name != nullptr ? tlv_witem(buf, type, name, text ? 1 : 0, "")
                                                                      : tlv_wnid(buf, type, text ? 1 : 0, "");
  if (ref == nullptr) return 51;
  if (!text || sd == nullptr) return 0;
  return kind == 4 ? dse_pdynf(sd, buf) : dse_psect(sd, buf);
}

}  // extern "C"

void dse_setClock(veq::kernel::clock *c) { g_clock = c; }

void dse_sleep(int ms) {
  veq::kernel::sleep_for(std::chrono::milliseconds(ms), g_clock != nullptr ? *g_clock : veq::kernel::system_clock());
}
