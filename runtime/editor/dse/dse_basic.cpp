// Data section editor: running field code (veq/dse.h).
//
// Field code runs through the interpreter with the section statement, the
// gosub lookup, the system fields and the field under edit ("!fid", "!inp")
// of veq/dse_bhook.h; data fields named in the code are not hooked yet: code
// reaches them as items of the values buffer.
#include <cstdio>
#include <cstring>

#include "veq/bas_expr.h"
#include "veq/bas_ip.h"
#include "veq/bind_tbid.h"
#include "veq/dse.h"
#include "veq/dse_bhook.h"
#include "veq/hoi_dd.h"

namespace {

uint32_t rd16(const uint8_t *o, uint32_t off) { return o[off] | uint32_t(o[off + 1]) << 8; }

DSE_SR *record(SSM_SD *sd) { return sd != nullptr ? static_cast<DSE_SR *>(sd->editor_data) : nullptr; }

// The descriptor offset of the editor's current field, 0 without one.
uint32_t currentField(SSM_SD *sd) {
  uint32_t fd = 0;
  if (dse_cur->cur_no == 0 || dse_dfp_g(sd, dse_cur->cur_no, &fd, nullptr, nullptr) != 0) return 0;
  return fd;
}

void currNumber(const char *name, int slot, int value) {
  HOI_ROOT *root = hoi_cddr();
  if (root == nullptr || root->curr == nullptr) return;
  char text[16];
  std::snprintf(text, sizeof text, "+%d", value);
  tlv_witem(root->curr, static_cast<uint16_t>(TLV_NUMBER | slot), name, static_cast<int32_t>(std::strlen(text) + 1),
            text);
}

}  // namespace

extern "C" {

int dse_bovar(const uint8_t **cursor, BAS_VALUE *value, int, int, const uint8_t *) {
  const BAS_STATE *st = bas_xcur != nullptr ? bas_xcur->cur : nullptr;
  if (cursor == nullptr || *cursor == nullptr || st == nullptr || st->end == nullptr || st->end - *cursor < 2) {
    return BAS_XE_CODE;
  }
  const uint8_t selector = (*cursor)[1];
  *cursor += 2;
  const bool store = value != nullptr && st->kind >= 0 && st->kind <= 3;
  SSM_SD *sd = dse_cur != nullptr ? dse_cur->sect : nullptr;
  const DSE_SR *sr = record(sd);
  const uint32_t fd = sr != nullptr && sr->obj != nullptr ? currentField(sd) : 0;
  if (value != nullptr && !store) return 0;  // attribute and colour statements: not hooked
  if (fd == 0) return store ? 0 : bs_push(BAS_VF_HEAP | BAS_VF_EMPTY, BAS_VT_TEXT, "", 0) < 0 ? BAS_XE_STACK : 0;
  const char *name = reinterpret_cast<const char *>(sr->obj + rd16(sr->obj, fd));
  const uint16_t type = (sr->obj[fd + 8] & 3) == 0 ? TLV_NUMBER : TLV_TEXT;
  if (store) {
    const bool empty = (value->flags & BAS_VF_EMPTY) != 0 || value->length == 0 || value->text == nullptr;
    const char *text = empty ? "" : value->text;
    const int len = empty ? 0 : value->length;
    if (dse_cur->in_defval != 0) {
      // A default value: only the value item, keeping its marks (the
      // default mark among them); the edit buffer is not touched.
      const TLV_ITEMREF *old = tlv_sitem(dse_cur->values, type, name);
      const uint8_t keep = old != nullptr ? static_cast<uint8_t>(old->item[1] & 0xCF) : 0;
      if (dse_icopy(sd, fd, nullptr, dse_cur->values, keep, len, text, name) == nullptr) return BAS_XE_STORE;
      return 0;
    }
    return dse_scopy(sd, dse_cur->cur_no, empty ? nullptr : text, len) == 51 ? BAS_XE_STORE : 0;
  }
  const TLV_ITEMREF *r = selector <= 1 ? tlv_sitem(dse_cur->values, type, name) : nullptr;
  if (r == nullptr || (r->item[1] & DSE_V_EMPTY) != 0) {
    return bs_push(BAS_VF_HEAP | BAS_VF_EMPTY, BAS_VT_TEXT, "", 0) < 0 ? BAS_XE_STACK : 0;
  }
  const char *text = reinterpret_cast<const char *>(r->value);
  const int vt = type == TLV_NUMBER ? BAS_VT_NUMBER : BAS_VT_TEXT;
  return bs_push(BAS_VF_HEAP, vt, text, static_cast<int>(std::strlen(text))) < 0 ? BAS_XE_STACK : 0;
}

void (*dse_codeprobe)(int option) = nullptr;

const uint8_t *dse_basic(BasicParamBlock *bp, int where, int option, const char *trace) {
  if (dse_cur == nullptr || bp == nullptr) return nullptr;
  SSM_SD *sd = dse_cur->sect;
  DSE_SR *sr = record(sd);
  if (sr == nullptr || sr->obj == nullptr) return nullptr;
  const uint8_t *opt = nullptr;
  if (where == 2) {
    const uint32_t fd = currentField(sd);
    opt = fd != 0 ? dse_dfo_g(sd, fd, option) : nullptr;
  } else {
    opt = dse_sho_g(sd, option);
  }
  if (opt == nullptr) return nullptr;
  // The option's data from offset 4 to its end is the code (the object
  // check keeps every option inside the object).
  const uint32_t len = rd16(opt, 0);
  bp->codeStart = opt + 4;
  bp->codeEnd = opt + (len > 4 ? len : 4);
  bp->dial = dse_cur->dial_buf;
  bp->sect = dse_cur->values;
  bp->step = dse_cur->values;
  bp->sectHook = reinterpret_cast<BAS_HOOK>(reinterpret_cast<void (*)()>(dse_bsect));
  bp->fieldHook = nullptr;
  bp->varHook = reinterpret_cast<BAS_HOOK>(reinterpret_cast<void (*)()>(dse_bovar));
  bp->sysFieldHook = reinterpret_cast<BAS_HOOK>(reinterpret_cast<void (*)()>(dse_bosys));
  bp->gosubHook = reinterpret_cast<BAS_HOOK>(reinterpret_cast<void (*)()>(dse_bgos));
  bp->progName = sr->obj_file;
  // Pre- and post-field code runs under the debugger while the status-line
  // switch asks for it; other code and sections marked so never do.
  const bool debug = (option == 1 || option == 2) && sr->no_debug != 1 && bas_basdeb() == 1;
  bp->debug = debug ? 1 : 0;
  (void)trace;  // the trace text goes to the debugger with the field-code hooks
  const HOI_ROOT *root = hoi_cddr();
  bp->dialNo = root != nullptr && root->cur != nullptr ? root->cur->dialNo : 0;
  uint8_t *kt = nullptr, *kv = nullptr;
  dse_rekeys(&kt, &kv);
  if (bp->keyType == nullptr) bp->keyType = kt;
  if (bp->keyValue == nullptr) bp->keyValue = kv;
  const int outerOpt = dse_codeopt();
  dse_setcodeopt(option);
  bas_ip(bp);
  dse_setcodeopt(outerOpt);
  if (dse_codeprobe != nullptr) dse_codeprobe(option);
  if (bp->state == BAS_ST_KEY && bp->keyType != nullptr && bp->keyValue != nullptr) {
    // The key code published goes to the dialogue as numbers.
    currNumber("!keytype", 9, *bp->keyType & 0x7F);
    currNumber("!keyval", 10, *bp->keyValue);
  }
  return opt;
}

int dse_redupl(void) {
  BasicParamBlock bp{};
  return dse_basic(&bp, 2, 3, nullptr) != nullptr ? 0 : -1;
}

}  // extern "C"
