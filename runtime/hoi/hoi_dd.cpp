// Dialogue descriptors and the root record: creating, opening, closing,
// finding and switching dialogues. Records: veq/hoi_dd.h.
#include "veq/hoi_dd.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/dmi_run.h"
#include "veq/hoi_ddBuf.h"
#include "veq/evt.h"
#include "veq/hoi_ddModQ.h"
#include "veq/hoi_tab.h"
#include "veq/skh.h"
#include "veq/stk_except.h"
#include "veq/stk_veq.h"
#include "veq/vth_evme.h"

HOI_ROOT *hoi_root = nullptr;

namespace {

HOI_ROOT *&g_root = hoi_root;

HOI_DD *asDd(COM_LINK *link) { return reinterpret_cast<HOI_DD *>(link); }

bool listEnd(COM_LINK *link) { return g_root == nullptr || link == &g_root->ddList; }

// The first descriptor of the list, or null when the list is empty.
HOI_DD *firstDd() {
  if (g_root == nullptr || listEnd(g_root->ddList.next)) return nullptr;
  return asDd(g_root->ddList.next);
}

// The descriptor carrying a number, without moving it.
HOI_DD *findNumber(int number) {
  if (g_root == nullptr || g_root->openCount == 0) return nullptr;
  for (COM_LINK *l = g_root->ddList.next; !listEnd(l); l = l->next) {
    if (asDd(l)->dialNo == number) return asDd(l);
  }
  return nullptr;
}

// The lowest number from 1 up that no descriptor carries.
int16_t lowestFree() {
  for (int16_t n = 1;; ++n) {
    if (findNumber(n) == nullptr) return n;
  }
}

// Releases what a descriptor holds (its own "curr" apart).
void releaseParts(HOI_DD *dd) {
  if (dd->dialNo != 0) skh_cld(dd->dialNo);  // the dialogue's soft-key bars go with it
  std::free(dd->dirPath);
  dd->dirPath = nullptr;
  hoi_ddModQ_delete(dd->modQ);
  dd->modQ = nullptr;
  hoi_ddBuf_delete(dd->bufList);
  dd->bufList = nullptr;
  dd->winState = nullptr;
  stk_veq_delete(static_cast<STK_VEQ *>(dd->objStack));
  dd->objStack = nullptr;
  stk_except_delete(static_cast<STK_EXCEPT *>(dd->excStack));
  dd->excStack = nullptr;
}

void freeDd(HOI_DD *dd) {
  // A dialogue ended without its close (the runtime ending with dialogues
  // open) still holds its model interpreter state: it goes first, while the
  // descriptor's object stack is there (through a block of its own when
  // its block was freed).
  if (dd->dmi != nullptr) {
    HOI_DDCLOSEPB own(dd);
    dmi_close(dd);
  }
  releaseParts(dd);
  if (dd->curr != nullptr) tlv_close(dd->curr);
  std::free(dd->modelDir);
  // The root no longer names it: closing the next dialogue's model looks at
  // the current descriptor.
  if (g_root != nullptr && g_root->cur == dd) g_root->cur = nullptr;
  delete dd;
}

// Copies all items of one buffer into another.
void copyItems(TLV_ADM *from, TLV_ADM *to) {
  if (from == nullptr || to == nullptr) return;
  int32_t used = tlv_admEffSize(from);
  if (used > 0) tlv_wall(to, used, tlv_admBufStart(from));
}

}  // namespace

extern "C" {

HOI_ROOT *hoi_cddr(void) { return g_root; }

const char *hoi_objdir(void) {
  if (g_root != nullptr) {
    if (g_root->objBase != nullptr && g_root->objBase[0] != '\0') return g_root->objBase;
    if (g_root->cur != nullptr && g_root->cur->dirPath != nullptr) return g_root->cur->dirPath;
  }
  return "";
}

int hoi_ddstart(KOZ_PB *pb) {
  if (g_root != nullptr) return 0;
  auto *root = new (std::nothrow) HOI_ROOT{};
  if (root == nullptr) return 51;
  com_ilink(&root->ddList);
  root->appPid = -1;
  root->paraQ = hoi_ddModQ_new();
  g_root = root;
  HOI_DD *dd = root->paraQ != nullptr ? hoi_ddall(pb) : nullptr;
  if (dd == nullptr) {
    hoi_ddModQ_delete(root->paraQ);
    delete root;
    g_root = nullptr;
    return 51;
  }
  dd->dialNo = 1;
  if (pb != nullptr) hoi_pbput16(pb, HOI_DIAL_NO, 1);
  com_link(&root->ddList, &dd->link);
  root->openCount = 1;
  hoi_ucur(dd, nullptr);
  return 0;
}

void hoi_ddend(void) {
  if (g_root == nullptr) return;
  while (!listEnd(g_root->ddList.next)) {
    HOI_DD *dd = asDd(g_root->ddList.next);
    com_unlink(&dd->link);
    freeDd(dd);
  }
  hoi_ddModQ_delete(g_root->paraQ);
  delete g_root;
  g_root = nullptr;
}

HOI_DD *hoi_ddall(KOZ_PB *pb) {
  auto *dd = new (std::nothrow) HOI_DD{};
  if (dd == nullptr) return nullptr;
  com_ilink(&dd->link);
  com_ilink(&dd->sections);
  dd->kind = HOI_DD_EXTERNAL;
  dd->mode = HOI_DD_MODEL;
  dd->groupNo = 1;
  if (HOI_PBD *d = hoi_fpbd(pb)) {
    dd->pb = pb;
    dd->level = d->level;
  }
  dd->modQ = hoi_ddModQ_new();
  dd->bufList = hoi_ddBuf_new();
  dd->objStack = stk_veq_new();
  dd->excStack = stk_except_new();
  if (dd->modQ == nullptr || dd->bufList == nullptr || dd->objStack == nullptr || dd->excStack == nullptr) {
    releaseParts(dd);
    delete dd;
    return nullptr;
  }
  return dd;
}

HOI_DD *hoi_ddopen(KOZ_PB *pb, int external) {
  if (g_root == nullptr) {
    if (pb != nullptr) hoi_pbput16(pb, HOI_RC, 51);
    return nullptr;
  }
  if (g_root->openCount == 0) {
    HOI_DD *dd = firstDd();
    if (dd == nullptr) return nullptr;
    // Its queue, lists and object stack were released when the last
    // dialogue closed.
    if (dd->modQ == nullptr) dd->modQ = hoi_ddModQ_new();
    if (dd->bufList == nullptr) dd->bufList = hoi_ddBuf_new();
    if (dd->objStack == nullptr) dd->objStack = stk_veq_new();
    if (dd->excStack == nullptr) dd->excStack = stk_except_new();
    if (dd->modQ == nullptr || dd->bufList == nullptr || dd->objStack == nullptr || dd->excStack == nullptr) {
      if (pb != nullptr) hoi_pbput16(pb, HOI_RC, 51);
      return nullptr;
    }
    dd->dialNo = 1;
    if (pb != nullptr) hoi_pbput16(pb, HOI_DIAL_NO, 1);
    g_root->openCount = 1;
    if (g_root->cur == dd) comSetVeqStack(dd->objStack);
    tlv_admSetDialNum(1);
    tlv_admSetOtherNum(1);
    return dd;
  }
  HOI_DD *dd = hoi_ddall(pb);
  if (dd == nullptr) {
    if (pb != nullptr) hoi_pbput16(pb, HOI_RC, 51);
    return nullptr;
  }
  dd->dialNo = lowestFree();
  if (pb != nullptr) hoi_pbput16(pb, HOI_DIAL_NO, static_cast<uint16_t>(dd->dialNo));

  // "veqLocal" and the inherited buffers carry the new dialogue's number:
  // they are opened and listed while the new descriptor is current, then
  // the current dialogue is given back.
  HOI_DD *was = g_root->cur;
  g_root->cur = dd;
  int oldOther = tlv_admOtherNum();
  tlv_admSetOtherNum(dd->dialNo);
  if (TLV_ADM *local = tlv_openUsr("veqLocal", 3, 512)) hoi_ddBuf_insert(local, 3);

  if (g_root->groupRec != 0) dd->groupNo = g_root->groupRec;
  dd->kind = external != 0 ? HOI_DD_EXTERNAL : HOI_DD_INTERNAL;
  com_link(&g_root->ddList, &dd->link);
  ++g_root->openCount;

  if (was != nullptr && was->mode == HOI_DD_CALLER && was->kind == HOI_DD_EXTERNAL) {
    if (hoi_ddBuf_inherit(was->bufList, dd->bufList) != 0) {
      if (TLV_ADM *skey = tlv_gbid("skey", 0, 0)) g_root->skey = skey;
    }
  }
  tlv_admSetOtherNum(oldOther);
  g_root->cur = was;

  if (pb != nullptr && (hoi_pbu32(pb, HOI_SUB_FUN) & 0x20000u) != 0) {
    TLV_ADM *curr = tlv_open(nullptr, 1024, 0, "curr", 0, nullptr);
    if (curr != nullptr) {
      tlv_admSetBufNum(curr, dd->dialNo);
      tlv_admSetBufType(curr, 2 | 512);
      copyItems(was != nullptr && was->curr != nullptr ? was->curr : g_root->globalCurr, curr);
      dd->curr = curr;
    }
  }
  return dd;
}

int hoi_ddclos(KOZ_PB *pb) {
  int number = pb != nullptr ? static_cast<int16_t>(hoi_pbu16(pb, HOI_DIAL_NO)) : 0;
  HOI_DD *dd = number > 0 ? findNumber(number) : nullptr;
  if (dd == nullptr) {
    if (pb != nullptr) hoi_pbput16(pb, HOI_RC, 26);
    return 26;
  }
  if (g_root->openCount == 1) {
    releaseParts(dd);
    dd->dialNo = 0;
    g_root->openCount = 0;
    if (g_root->cur != dd) hoi_ucur(dd, g_root->cur);
  } else {
    HOI_DD *oldBase = hoi_ddge_parallel(g_root->cur);
    const bool quiet = oldBase != nullptr && (oldBase->flags & HOI_DD_NOACTIVATE) != 0;
    const bool baseGoes = oldBase == dd;  // released with dd below
    releaseParts(dd);
    com_unlink(&dd->link);
    if (g_root->prev == dd) g_root->prev = nullptr;
    bool wasCurrent = g_root->cur == dd;
    if (wasCurrent) g_root->cur = nullptr;
    freeDd(dd);
    --g_root->openCount;
    HOI_DD *first = firstDd();
    hoi_ucur(first, wasCurrent ? nullptr : g_root->cur);
    HOI_DD *newBase = hoi_ddge_parallel(first);
    if (newBase != nullptr && newBase->objStack != nullptr) comSetVeqStack(newBase->objStack);
    if (oldBase != nullptr && oldBase != newBase) {
      // Another group comes to the front: "activate_dialog", unless the old
      // base's flag 1 asked to skip it once.
      if (!baseGoes) oldBase->flags &= static_cast<uint16_t>(~HOI_DD_NOACTIVATE);
      if (!quiet) evt_activate_dial(nullptr, 0, nullptr, 0);
    }
  }
  if (pb != nullptr) hoi_pbput16(pb, HOI_RC, 0);
  return 0;
}

HOI_DD *hoi_ddget(int number, KOZ_PB *pb) {
  bool byBlock = number == 0;
  if (byBlock && pb != nullptr) number = static_cast<int16_t>(hoi_pbu16(pb, HOI_DIAL_NO));
  HOI_DD *found = nullptr;
  if (g_root != nullptr && g_root->openCount > 0) {
    HOI_DD *first = firstDd();
    if (number == 0) {
      found = first;
      if (found != nullptr && pb != nullptr) hoi_pbput16(pb, HOI_DIAL_NO, static_cast<uint16_t>(found->dialNo));
    } else if (first != nullptr && first->dialNo == number) {
      found = first;
    } else if ((found = findNumber(number)) != nullptr && pb != nullptr) {
      com_unlink(&found->link);
      com_link(&g_root->ddList, &found->link);
    }
  }
  if (found == nullptr && byBlock && pb != nullptr) hoi_pbput16(pb, HOI_RC, 26);
  return found;
}

void hoi_ucur(HOI_DD *dd, HOI_DD *prev) {
  if (g_root == nullptr) return;
  g_root->cur = dd;
  g_root->prev = prev;
  HOI_DD *base = hoi_ddge_parallel(dd);
  if (base != nullptr && base->dial != nullptr) g_root->dial = base->dial;
  if (dd == nullptr) return;
  comSetVeqStack(dd->objStack);
  tlv_admSetDialNum(base->dialNo);
  tlv_admSetOtherNum(dd->dialNo);
  if (dd->curr != nullptr) {
    g_root->curr = dd->curr;
  } else {
    g_root->curr = g_root->globalCurr;
    if (g_root->globalCurr != nullptr) tlv_admSetBufNum(g_root->globalCurr, dd->dialNo);
  }
  hoi_styp(dd);
  if (TLV_ADM *skey = tlv_gbid("skey", 0, 0)) g_root->skey = skey;
  vth_dial(base->dialNo, dd->dialNo);
  skh_chgd(dd, prev);
}

HOI_DD *hoi_ddge_current(void) { return g_root != nullptr ? g_root->cur : nullptr; }

HOI_DD *hoi_ddge_parallel(HOI_DD *dd) {
  if (dd == nullptr) return nullptr;
  return dd->base != nullptr ? dd->base : dd;
}

HOI_DD *hoi_ddge_curParallel(void) {
  if (g_root == nullptr) return nullptr;
  if (g_root->extLink != nullptr) return findNumber(1);
  return hoi_ddge_parallel(g_root->cur);
}

HOI_DD *hoi_ddge_top(HOI_DD *dd) {
  HOI_DD *base = hoi_ddge_parallel(dd);
  if (base == nullptr) return nullptr;
  return base->stack != nullptr ? base->stack : base;
}

HOI_DD *hoi_ddge_nextParallel(HOI_DD *dd) {
  HOI_DD *start = hoi_ddge_parallel(dd);
  if (start == nullptr || g_root == nullptr) return nullptr;
  for (COM_LINK *l = start->link.next; l != &start->link; l = l->next) {
    if (listEnd(l)) continue;
    HOI_DD *b = hoi_ddge_parallel(asDd(l));
    if (b->dialNo != 1 && b->dialNo != start->dialNo) return b;
  }
  return nullptr;
}

HOI_DD *hoi_ddge_prevParallel(HOI_DD *dd) {
  HOI_DD *start = hoi_ddge_top(dd);
  HOI_DD *base = hoi_ddge_parallel(dd);
  if (start == nullptr || g_root == nullptr) return nullptr;
  for (COM_LINK *l = start->link.prev; l != &start->link; l = l->prev) {
    if (listEnd(l)) continue;
    HOI_DD *b = hoi_ddge_parallel(asDd(l));
    if (b->dialNo != 1 && b->dialNo != base->dialNo) return b;
  }
  return nullptr;
}

HOI_DD *hoi_ddge_refName(const char *ref) {
  if (ref == nullptr || ref[0] == '\0' || g_root == nullptr) return nullptr;
  if (ref[0] == '+') {
    char *end = nullptr;
    long n = std::strtol(ref + 1, &end, 10);
    if (end == ref + 1 || *end != '\0' || n <= 1 || n > 32767) return nullptr;
    return findNumber(static_cast<int>(n));
  }
  for (COM_LINK *l = g_root->ddList.next; !listEnd(l); l = l->next) {
    if (std::strncmp(asDd(l)->refName, ref, HOI_DD_REFSIZE) == 0) return asDd(l);
  }
  return nullptr;
}

void hoi_ddforget(const KOZ_PB *pb) {
  if (g_root == nullptr || pb == nullptr) return;
  for (COM_LINK *l = g_root->ddList.next; !listEnd(l); l = l->next) {
    HOI_DD *dd = asDd(l);
    if (dd->pb != pb) continue;
    dd->pb = nullptr;
    dd->level = nullptr;
  }
}

KOZ_PB *hoi_ddclosepb(HOI_DD *dd) {
  KOZ_PB *pb = nullptr;
  if (dd == nullptr || dd->pb != nullptr || hoi_pball(&pb, 0) != 0) return nullptr;
  hoi_pbput16(pb, HOI_MAIN_FUN, 0x8003);
  hoi_pbput32(pb, HOI_SUB_FUN, 0x4000);
  hoi_pbput16(pb, HOI_DIAL_NO, static_cast<uint16_t>(dd->dialNo));
  dd->pb = pb;
  dd->level = hoi_fpbd(pb)->level;
  return pb;
}

const char *hoi_ddge_programDir(HOI_DD *dd) {
  if (dd == nullptr) return nullptr;
  if (dd->modelDir != nullptr && dd->modelDir[0] != '\0') return dd->modelDir;
  return dd->dirPath;
}

}  // extern "C"
