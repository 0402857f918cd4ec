// The central dispatcher hoi_func: finds the dialogue a parameter block
// names, routes calls on covered dialogues to the top event dialogue, checks
// the state and calls the operation of the operation table, logging the call
// before and after.
#include "veq/hoi_func.h"

#include "veq/bind.h"
#include "veq/hoi_ddModQ.h"
#include "veq/hoi_log.h"

namespace {

int g_depth = 0;       // call depth; 1 is an external call
int g_allowModel = -1; // VEQ_OPT holds 'W', read once

constexpr uint16_t kKeep = 0xFFFF;
constexpr int kQueuedExit = 64731;

HOI_DD *firstDd(HOI_ROOT *root) {
  COM_LINK *l = root->ddList.next;
  if (l == nullptr || l == &root->ddList) return nullptr;
  return reinterpret_cast<HOI_DD *>(l);  // the link is the first member
}

bool allowModelCalls() {
  if (g_allowModel < 0) g_allowModel = com_fwopt("W") != 0 ? 1 : 0;
  return g_allowModel == 1;
}

void setRc(KOZ_PB *pb, int rc) { hoi_pbput16(pb, HOI_RC, static_cast<uint16_t>(rc)); }

// Refuses external calls on a model-driven dialogue that would disturb its
// model: section open or close, attach without 0x4000, delete.
bool refused(uint16_t mainFun, uint32_t subFun) {
  if ((mainFun == 0x8002 || mainFun == 0x8003) && subFun == 0x2000) return true;
  if (mainFun == 0x4007 && (subFun & 0x4000u) == 0) return true;
  return mainFun == 0x4008;
}

// Finds or opens the descriptor of the call; null ends the call (rc set).
HOI_DD *findDd(HOI_ROOT *root, int code, uint32_t subFun, KOZ_PB *pb) {
  HOI_DD *dd = nullptr;
  if (code == 0 || code == 1 || (code == 3 && ((subFun & 0x4u) != 0 || subFun == 0))) {
    dd = firstDd(root);
    if (dd != nullptr && code != 0 && dd->base != nullptr) dd = dd->base;
    if (dd == nullptr) setRc(pb, 26);
    return dd;
  }
  if (code == 2 && (subFun & 0x3000u) == 0) {
    if ((subFun & 0x1u) != 0 || root->openCount == 0) {
      if (root->openCount == 0) hoi_sethod(0);
      HOI_DD *cur = root->cur;
      dd = hoi_ddopen(pb, g_depth == 1 ? 1 : 0);
      if (dd == nullptr) return nullptr;  // rc 51 set
      if ((subFun & 0x40000000u) != 0 && cur != nullptr && cur != dd) {
        // The new dialogue goes on top of the current group.
        HOI_DD *base = cur->base != nullptr ? cur->base : cur;
        dd->base = base;
        dd->stack = base->stack != nullptr ? base->stack : base;
        base->stack = dd;
        dd->groupNo = base->groupNo;
      }
    } else {
      dd = hoi_ddget(0, pb);
    }
    if (dd != nullptr) dd->mode = (subFun & 0x80u) != 0 ? HOI_DD_MODEL : HOI_DD_CALLER;
    return dd;
  }
  dd = hoi_ddget(0, pb);
  if (dd == nullptr && root->openCount == 0) setRc(pb, 97);
  return dd;
}

}  // namespace

extern "C" {

int hoi_fdepth(void) { return g_depth; }

int hoi_func(uint16_t main_fun, uint32_t sub_fun, KOZ_PB **pbp) {
  if (pbp == nullptr || *pbp == nullptr) return 90;
  KOZ_PB *pb = *pbp;
  if (main_fun != kKeep) {
    hoi_pbput16(pb, HOI_MAIN_FUN, main_fun);
    hoi_pbput32(pb, HOI_SUB_FUN, sub_fun);
  }
  hoi_pbput32(pb, HOI_EXT_RC, 0);
  ++g_depth;
  hoi_log(g_depth, 1, pb);

  HOI_ROOT *root = hoi_cddr();
  for (int restarts = 0;; ++restarts) {
    const uint16_t mainFun = hoi_pbu16(pb, HOI_MAIN_FUN);
    const uint32_t subFun = hoi_pbu32(pb, HOI_SUB_FUN);
    const int code = mainFun & 0xFF;
    if (code >= HOI_FSIZ) {
      setRc(pb, 99);
      break;
    }
    if (root == nullptr) {
      setRc(pb, 97);
      break;
    }
    root->queued = 0;
    HOI_DD *dd = findDd(root, code, subFun, pb);
    if (dd == nullptr) {
      if (root->handlersInit == 0 && code != 0) setRc(pb, 97);
      break;
    }
    // A covered dialogue: the call goes to the top event dialogue of its
    // group. The group's links are finite, so one restart suffices; the
    // bound guards against a damaged group.
    if (code >= 4 && restarts < HOI_ESIZ) {
      HOI_DD *top = hoi_ddge_top(dd);
      if (top != nullptr && top != dd && top->pb != nullptr && hoi_fpbd(top->pb) != nullptr) {
        KOZ_PB *next = top->pb;
        hoi_pbput16(next, HOI_MAIN_FUN, mainFun);
        hoi_pbput32(next, HOI_SUB_FUN, subFun);
        hoi_pbput32(next, HOI_EXT_RC, 0);
        hoi_pbput16(next, HOI_DIAL_NO, static_cast<uint16_t>(top->dialNo));
        pb = next;
        *pbp = pb;
        continue;
      }
    }
    HOI_PBD *pbd = hoi_fpbd(pb);
    if (pbd == nullptr) {
      setRc(pb, 90);
      break;
    }
    dd->pb = pb;
    dd->level = pbd->level;

    if (g_depth == 1 && dd->mode == HOI_DD_MODEL && refused(mainFun, subFun) &&
        !allowModelCalls()) {
      setRc(pb, 90);
      break;
    }

    HOI_DD *cur = root->cur;
    const int dialNo = static_cast<int16_t>(hoi_pbu16(pb, HOI_DIAL_NO));
    if (cur != nullptr && dialNo != cur->dialNo) {
      if (code <= 3 || code == 7 || code == 10) {
        hoi_ucur(dd, cur);
      } else if (cur->kind == HOI_DD_INTERNAL && root->prev != nullptr &&
                 dialNo == root->prev->dialNo) {
        hoi_ucur(root->prev, nullptr);
      } else if (mainFun == 4 || mainFun == 5 || (mainFun & 0x0700u) != 0) {
        setRc(pb, 26);
        break;
      } else if (dialNo == 0) {
        hoi_pbput16(pb, HOI_DIAL_NO, static_cast<uint16_t>(cur->dialNo));
      }
    }

    if ((root->handlersInit == 0 && code != 0) || (code >= 3 && root->openCount == 0)) {
      setRc(pb, 97);
      break;
    }

    int rc;
    if (code == 10 && root->cur != nullptr && root->cur->modQ != nullptr &&
        hoi_ddModQ_size(root->cur->modQ) > 0) {
      rc = 4;
      hoi_pbput32(pb, HOI_EXT_RC, 1);
      hoi_pbput16(pb, HOI_EXIT_NO, kQueuedExit);
    } else {
      const bool event = dd->base != nullptr;
      rc = hoi_ftab(code)(dd);
      if (code >= 4 && dd != root->cur) hoi_ddget(dd->dialNo, pb);
      if (code == 3 && event && root->cur != nullptr && root->cur->pb != nullptr) {
        pb = root->cur->pb;
        *pbp = pb;
      }
    }
    setRc(pb, rc);
    break;
  }

  hoi_log(g_depth, 2, pb);
  --g_depth;
  return static_cast<int16_t>(hoi_pbu16(pb, HOI_RC));
}

}  // extern "C"
