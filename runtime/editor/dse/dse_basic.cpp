// Data section editor: running field code (veq/dse.h).
//
// Field code runs through the interpreter with the section statement, the
// gosub lookup and the system fields of veq/dse_bhook.h; reading and
// writing data fields and variables from code is not hooked yet: code
// reaches the fields as items of the values buffer.
#include <cstdio>
#include <cstring>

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
  bp->fieldHook = bp->varHook = nullptr;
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
