// Running one system event: the VEQ-Basic subroutine that an application
// names for it, with the description of the event in "veqevent".
//
// Both "curr" and "veqevent" are saved into unnamed buffers before the
// subroutine runs and put back afterwards, so whatever the subroutine writes
// into them is dropped; "retfunc" is read before the restore. An event whose
// subroutine cannot be run at all (no interpreter, no memory: com_gsub 51)
// answers 0 like an event without a subroutine, so that its caller goes on
// with its own handling instead of taking the event as handled.
#include <cstdio>
#include <cstring>

#include "evt_int.h"
#include "veq/bas_ip.h"
#include "veq/hoi_item.h"
#include "veq/bind_gdat.h"
#include "veq/bind_rtb.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/hoi_dd.h"
#include "veq/stk_veq.h"
#include "veq/tlv.h"
#include "veq/tlv_levl.h"
#include "veq/vth_evme.h"

namespace {

constexpr int kNoInterpreter = 51;


// An unnamed copy of the items of h; null without memory.
TLV_ADM *saveCopy(TLV_ADM *h) {
  int32_t used = tlv_admEffSize(h);
  TLV_ADM *copy = tlv_open(nullptr, used > 512 ? used : 512, 0, nullptr, 0, nullptr);
  if (copy == nullptr) return nullptr;
  if (used > 0 && tlv_mvbidb(h, copy) != 0) {
    tlv_close(copy);
    return nullptr;
  }
  return copy;
}

void restore(TLV_ADM *saved, TLV_ADM *h) {
  if (saved == nullptr || h == nullptr) return;
  tlv_mvbidb(saved, h);
  tlv_close(saved);
}

int mapRetfunc(const char *text) {
  if (text == nullptr) return 1;
  if (std::strcmp(text, "skip") == 0) return 2;
  if (std::strcmp(text, "exit") == 0) return 3;
  if (std::strcmp(text, "retry") == 0) return 4;
  return 1;
}

}  // namespace

namespace evt {

std::string number(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%+d", value);
  return text;
}

int run(const char *subroutine, Ref how, const char *event, const std::vector<Item> &items,
        int *keyType, int *keyValue, bool debugAllowed) {
  if (keyType != nullptr) *keyType = 0;
  if (keyValue != nullptr) *keyValue = 0;
  if (subroutine == nullptr) return 0;
  HOI_ROOT *root = hoi_cddr();
  TLV_ADM *dial = root != nullptr ? root->dial : nullptr;
  const char *resolved =
      how == Ref::Resolve ? com_gfid(subroutine, dial, dial, dial) : subroutine;
  if (resolved == nullptr || resolved[0] == '\0' || resolved[0] == '%') return 0;
  const std::string name = resolved;  // copied before any buffer changes

  TLV_ADM *veqevent = root != nullptr && root->veqevent != nullptr ? root->veqevent
                                                                    : tlv_gbid("veqevent", 0, 0);
  TLV_ADM *curr = root != nullptr && root->curr != nullptr ? root->curr : tlv_gbid("curr", 0, 0);
  if (veqevent == nullptr) return 0;  // nowhere to describe the event

  // Save.
  TLV_ADM *savedEvent = saveCopy(veqevent);
  if (savedEvent == nullptr) return 0;
  TLV_ADM *savedCurr = nullptr;
  if (curr != nullptr && (savedCurr = saveCopy(curr)) == nullptr) {
    tlv_close(savedEvent);
    return 0;
  }
  tlv_dall(veqevent);

  // Describe the event.
  for (const Item &item : items) tlv_witem(veqevent, item.type, item.name, 0, item.value.c_str());
  tlv_witem(veqevent, TLV_TEXT, "event", 0, event);

  // Run the subroutine on its own frame.
  const int debug = debugAllowed ? bas_basdeb() : 0;
  int ownType = 0, ownValue = 0;
  const bool callerKeys = keyType != nullptr || keyValue != nullptr;
  int *kt = keyType != nullptr ? keyType : &ownType;
  int *kv = keyValue != nullptr ? keyValue : &ownValue;
  const int pushed = stk_veq_pushEventSubr(nullptr);
  const char *dir = hoi_ddge_programDir(root != nullptr ? root->cur : nullptr);
  const int rc = com_gsub(dir, name.c_str(), dial, veqevent, veqevent, kt, kv, debug, const_cast<char *>(event));
  if (pushed != 0) stk_veq_popDebug(nullptr);

  int answer = 0;
  if (rc != kNoInterpreter) {
    if (!callerKeys && *kt != 0) vth_evme_keyOp(*kt, *kv);
    const char *retfunc = hoi_itext(veqevent, "retfunc");
    if (retfunc != nullptr && retfunc[0] == '%') {
      const char *r = com_gfid(retfunc, veqevent, veqevent, dial);
      retfunc = r != nullptr && r[0] != '%' ? r : nullptr;
    }
    answer = mapRetfunc(retfunc);
  } else {
    *kt = *kv = 0;
  }

  // Restore.
  restore(savedCurr, curr);
  restore(savedEvent, veqevent);
  vth_evkb();
  return answer;
}

}  // namespace evt
