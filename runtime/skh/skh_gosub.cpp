// Soft-key subroutines (veq/skh.h): a one-line gosub program run with the
// current dialogue's buffers and directory.
#include <cstring>
#include <initializer_list>

#include "veq/bind.h"
#include "veq/bind_rtb.h"
#include "veq/bind_tbid.h"
#include "veq/hoi_dd.h"
#include "veq/skh.h"
#include "veq/slh.h"
#include "veq/ssm_rec.h"
#include "veq/tlv.h"
#include "veq/vth.h"

namespace {

constexpr int kSlhQuery = 4;        // status-line operation: ask an indicator
constexpr int kIndBasicDebug = 8;   // the Basic debugger's indicator

// A standard call (the runtime's own exit, quit or standard subroutine) is
// an application's own when "skey" holds an item of the routine's name: it
// is then debugged like any other subroutine.
bool ownStandard(const char *reference) {
  HOI_ROOT *root = hoi_cddr();
  TLV_ADM *skey = root != nullptr ? root->skey : nullptr;
  if (skey == nullptr) return false;
  for (const char *word : {"STDSUB", "EXITSUB", "QUITSUB"}) {
    if (std::strstr(reference, word) != nullptr && tlv_sfval(skey, word) != nullptr) return true;
  }
  return false;
}

// The debug flag of a run: standard calls follow the Basic debugger's
// indicator only with option "B"; others always follow it. -1: standard
// call without debugging (the debugger is kept off for the run).
int debugFlag(const char *reference, int standard) {
  if (standard == 1 && ownStandard(reference)) standard = 0;
  if (standard == 1 && com_fwopt("B") == 0) return -1;
  return slh_switch(kSlhQuery, kIndBasicDebug) > 0 ? 1 : 0;
}

}  // namespace

extern "C" {

int skh_gosub(const char *reference, int standard, int *keyType, int *keyValue, void *) {
  if (keyType != nullptr) *keyType = 0;
  if (keyValue != nullptr) *keyValue = 0;
  if (reference == nullptr || reference[0] == '\0') return 0;
  HOI_DD *dd = hoi_ddge_current();
  if (dd == nullptr) return 0;
  HOI_ROOT *root = hoi_cddr();
  // The subroutine may draw into the current list window: its text
  // attribute is put back afterwards.
  VTH_GLOB *g = vth_glob();
  VTH_LS *ls = g != nullptr ? g->current : nullptr;
  const uint32_t attr = ls != nullptr ? ls->attr : 0;

  TLV_ADM *dial = root != nullptr && root->dial != nullptr ? root->dial : dd->dial;
  // Section and local buffer: "sect" while the dialogue has a current
  // section, else the dialogue buffer.
  TLV_ADM *sect = dial;
  SSM_SD *sd = nullptr;
  if (ssm_cfps(dd, nullptr, nullptr, &sd) == 0 && sd != nullptr) {
    if (TLV_ADM *s = tlv_gbid("sect", 0, 0); s != nullptr) sect = s;
  }
  // Directory: the running model's, else the dialogue's own, else the
  // runtime's.
  const char *dir = dd->modelDir != nullptr && dd->modelDir[0] != '\0' ? dd->modelDir : dd->dirPath;
  if ((dir == nullptr || dir[0] == '\0') && root != nullptr) dir = root->objBase;

  const int debug = debugFlag(reference, standard);
  const COM_RTBRIDGE *b = comGetRtBridge();
  const bool keptOff = debug < 0 && b != nullptr && b->basDisableDebug != nullptr && b->basDisableDebug() == 1;
  int kt = 0, kv = 0;
  const int rc = com_gsub(dir, reference, dial, sect, sect, &kt, &kv, debug > 0 ? 1 : 0, nullptr);
  if (keptOff && b->basEnableDebug != nullptr) b->basEnableDebug();
  if (keyType != nullptr) *keyType = kt;
  if (keyValue != nullptr) *keyValue = kv;
  // The subroutine may have changed the bars: without an answering bar
  // they are shown anew.
  if (skh_qansw() == nullptr) skh_displ();
  if (ls != nullptr && vth_glob() == g && g->current == ls) ls->attr = attr;
  return rc == 51 ? 51 : 0;
}

}  // extern "C"
