// The central dispatcher hoi_func: finds the dialogue a parameter block
// names, routes calls on covered dialogues to the top event dialogue, hands
// data items between a dialogue and its event dialogues, checks the state,
// calls the operation of the operation table, ends event dialogues whose
// model has ended, runs the event check that starts an event dialogue model
// and turns a pending signal into a result, logging the call before and
// after.
#include "veq/hoi_func.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "veq/bind.h"
#include "veq/bind_env.h"
#include "veq/env.h"
#include "veq/evt.h"
#include "veq/hoi_ddModQ.h"
#include "veq/hoi_emod.h"
#include "veq/hoi_log.h"
#include "veq/hoi_serv.h"
#include "veq/vth_evme.h"

namespace {

int g_depth = 0;       // call depth; 1 is an external call
int g_allowModel = -1; // VEQ_OPT holds 'W', read once

// Operations registered over the table's own (hoi_fsetop).
HOI_OPF g_ops[HOI_FSIZ] = {};
// The section manager's focus and standard hooks (hoi_fsethooks).
HOI_OPF g_focusHook = nullptr;
HOI_OPF g_standardHook = nullptr;

constexpr uint16_t kKeep = 0xFFFF;
constexpr int kQueuedExit = 64731;
constexpr uint16_t kFuncDirItem = 0xC704;
// Bound of the dispatch loop's rounds: each round either ends the call or
// moves to another dialogue or phase; the bound only guards against a
// damaged dialogue group or an operation that keeps asking for restarts.
constexpr int kMaxRounds = 256;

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
int rcOf(const KOZ_PB *pb) { return static_cast<int16_t>(hoi_pbu16(pb, HOI_RC)); }
int32_t extRcOf(const KOZ_PB *pb) { return static_cast<int32_t>(hoi_pbu32(pb, HOI_EXT_RC)); }

void setResult(KOZ_PB *pb, int rc, int32_t extRc) {
  setRc(pb, rc);
  hoi_pbput32(pb, HOI_EXT_RC, static_cast<uint32_t>(extRc));
}

void setKeys(KOZ_PB *pb, int type, int value) {
  pb->bytes[HOI_KEY_TYPE] = static_cast<uint8_t>(type);
  pb->bytes[HOI_KEY_VAL] = static_cast<uint8_t>(value);
}

TLV_ADM *dataArea(HOI_DD *dd) {
  if (dd == nullptr) return nullptr;
  HOI_PBD *d = dd->pb != nullptr ? hoi_fpbd(dd->pb) : nullptr;
  return d != nullptr ? d->level : dd->level;
}

// Refuses external calls on a model-driven dialogue that would disturb its
// model: section open or close, attach without 0x4000, delete.
bool refused(uint16_t mainFun, uint32_t subFun) {
  if ((mainFun == 0x8002 || mainFun == 0x8003) && subFun == 0x2000) return true;
  if (mainFun == 0x4007 && (subFun & 0x4000u) == 0) return true;
  return mainFun == 0x4008;
}

// An item 0xC704 of the block's data area names the dialogue's object
// directory: it replaces the descriptor's directory path and is deleted.
// false without memory.
bool takeDirectory(HOI_DD *dd, KOZ_PB *pb) {
  HOI_PBD *d = hoi_fpbd(pb);
  if (d == nullptr || d->level == nullptr) return true;
  TLV_ITEMREF *ref = tlv_sitem(d->level, kFuncDirItem, nullptr);
  if (ref == nullptr) return true;
  const uint8_t *end = ref->item + tlv_length(ref->item);
  const char *text = reinterpret_cast<const char *>(ref->value);
  const size_t len = ref->value < end ? strnlen(text, static_cast<size_t>(end - ref->value)) : 0;
  char *path = static_cast<char *>(std::malloc(len + 1));
  if (path == nullptr) return false;
  std::memcpy(path, text, len);
  path[len] = '\0';
  com_clpath(path);
  std::free(dd->dirPath);
  dd->dirPath = path;
  tlv_ditem(d->level, kFuncDirItem, nullptr);
  return true;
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
    if (dd != nullptr) {
      if (!takeDirectory(dd, pb)) {
        setRc(pb, 51);
        return nullptr;
      }
      dd->mode = (subFun & 0x80u) != 0 ? HOI_DD_MODEL : HOI_DD_CALLER;
    }
    return dd;
  }
  dd = hoi_ddget(0, pb);
  if (dd == nullptr && root->openCount == 0) setRc(pb, 97);
  return dd;
}

// The "activate_dialog" event of a model execute that switched dialogues.
// prev is the dialogue that was current. true when the event's subroutine
// refused the switch (rc 4, ext_rc 7 set, a switch back queued).
bool switchRefused(HOI_ROOT *root, HOI_DD *prev, KOZ_PB *pb) {
  HOI_DD *prevBase = hoi_ddge_parallel(prev);
  if (prevBase == nullptr) return false;
  if ((prevBase->flags & HOI_DD_NOACTIVATE) != 0) {
    prevBase->flags &= static_cast<uint16_t>(~HOI_DD_NOACTIVATE);
    return false;
  }
  const std::string ref = prevBase->refName;  // the subroutine may change it
  const int number = prevBase->dialNo;
  if (evt_activate_dial(ref.c_str(), number, nullptr, 0) != 2) return false;
  // A dialogue without a reference name is switched back to by its number.
  if (!ref.empty()) {
    hoi_ddModQ_switchDial(ref.c_str());
  } else {
    hoi_ddModQ_switchDialNo(number);
  }
  if (HOI_DD *base = hoi_ddge_parallel(root->cur)) base->flags |= HOI_DD_CONFIRMED;
  setResult(pb, 4, 7);
  return true;
}

// Ends every event dialogue of the current group, top first, and answers
// the leave key. The close-all switch is spent by this.
KOZ_PB *endAllEvents(HOI_ROOT *root, KOZ_PB *pb) {
  for (int i = 0; i < kMaxRounds && root->cur != nullptr && root->cur->base != nullptr; ++i) {
    HOI_DD *was = root->cur;
    pb = hoi_kmod(pb);
    if (root->cur == was) break;  // could not be ended
  }
  root->closeEvents = 0;
  setRc(pb, 3);
  setKeys(pb, 8, 15);
  return pb;
}

// Moves the data items of one data area into another (replacing items of
// the same type and name there), except the block's own item 0xC400.
void moveItems(TLV_ADM *from, TLV_ADM *to) {
  struct Entry {
    uint16_t type;
    bool named;
    std::string name, value;
  };
  std::vector<Entry> items;
  for (TLV_ITEMREF *ref = tlv_sstart(from); ref != nullptr; ref = tlv_snext(from)) {
    const uint16_t type = tlv_typeGet(ref->item);
    if (type == 0xC400 || tlv_typeData(ref->item) == TLV_DT_DELETED) continue;
    const bool named = tlv_typeFid(ref->item) != 0;
    const int32_t len = static_cast<int32_t>(tlv_length(ref->item)) - static_cast<int32_t>(ref->value - ref->item);
    items.push_back({type, named, named ? std::string(tlv_dataFid(ref->item)) : std::string(),
                     std::string(reinterpret_cast<const char *>(ref->value), len > 0 ? static_cast<size_t>(len) : 0)});
  }
  for (const Entry &e : items) {
    const char *name = e.named ? e.name.c_str() : nullptr;
    if (tlv_witem(to, e.type, name, static_cast<int32_t>(e.value.size()), e.value.empty() ? nullptr : e.value.data()) != nullptr)
      tlv_ditem(from, e.type, name);
  }
}

// The text of a text item (0xCF00) named name, or null.
const char *textItem(TLV_ADM *h, const char *name) {
  if (h == nullptr) return nullptr;
  TLV_ITEMREF *ref = tlv_sitem(h, 0xCF00, name);
  if (ref == nullptr) return nullptr;
  const uint8_t *end = ref->item + tlv_length(ref->item);
  if (ref->value >= end || std::memchr(ref->value, 0, static_cast<size_t>(end - ref->value)) == nullptr)
    return nullptr;
  return reinterpret_cast<const char *>(ref->value);
}

void dropSoftKeyZero(HOI_ROOT *root) {
  if (root->skey == nullptr) return;
  tlv_ditem(root->skey, 0xCC00, "FIL0");
  tlv_ditem(root->skey, 0xCC00, "MOD0");
}

// A pending signal becomes the result: rc 4, ext_rc 5, exit_no the signal.
void deliverSignal(HOI_ROOT *root, KOZ_PB *pb) {
  setResult(pb, 4, 5);
  hoi_pbput16(pb, HOI_EXIT_NO, static_cast<uint16_t>(root->signal));
  vth_ssig(0);
  if (root->curr != nullptr) tlv_ditem(root->curr, 0xCC00, "!signo");
  root->signal = 0;
}

// The event check after an operation: decides whether an event dialogue
// model is started on the result in *pbp. true: restart the dispatch loop
// with the block now in *pbp. A start that failed once in this call is not
// tried again (the result then stays as the operation left it).
bool eventCheck(HOI_ROOT *root, KOZ_PB **pbp, bool *startFailed) {
  KOZ_PB *pb = *pbp;
  HOI_DD *cur = root->cur;
  if (cur == nullptr) return false;
  const int rc = rcOf(pb);
  const int32_t ext = extRcOf(pb);
  const int exitNo = hoi_pbu16(pb, HOI_EXIT_NO);
  const int kt = pb->bytes[HOI_KEY_TYPE];
  const int kv = pb->bytes[HOI_KEY_VAL];
  const bool cancel = rc == 4 && ext == 3;
  const bool switched = rc == 4 && ext == 7;
  const bool leave = rc == 3 && kt == 8 && kv == 15;
  const bool error =
      rc >= 3 && !(rc == 4 && exitNo == kQueuedExit) && !cancel && !switched && !leave && rc != 41;
  const bool keyEvent = (rc == 0 || rc == 3) && kt >= 23 && (kv == 0 || kv >= 120);
  bool modelDriven = root->extLink == nullptr && cur->mode == HOI_DD_MODEL;
  if (hoi_ddModQ_size(cur->modQ) == 0 && root->prev != nullptr && root->prev != cur &&
      hoi_ddModQ_size(root->prev->modQ) > 0)
    std::swap(cur->modQ, root->prev->modQ);
  bool queued = hoi_ddModQ_size(cur->modQ) > 0 && (modelDriven || rc != 4 || exitNo == kQueuedExit);
  const bool signal = root->signal != 0 && (rc == 41 || rc == 42);

  if (!error && !keyEvent && !queued && !signal) {
    if (!cancel && !leave && hoi_ddModQ_size(root->paraQ) > 0) setResult(pb, 4, 7);
    return false;
  }
  bool fromKeys = false;
  if (keyEvent) {
    const char *mod0 = textItem(root->skey, "MOD0");
    if (mod0 != nullptr && std::strcmp(mod0, "%") == 0) {
      dropSoftKeyZero(root);
      if (hoi_ddModQ_size(cur->modQ) > 0) {
        setResult(pb, 4, 0);
        hoi_pbput16(pb, HOI_EXIT_NO, kQueuedExit);
      } else if (hoi_ddModQ_size(root->paraQ) > 0) {
        setResult(pb, 4, 7);
        return false;
      }
    } else {
      queued = modelDriven = false;
      fromKeys = !signal;
    }
  } else {
    dropSoftKeyZero(root);
  }
  if (!fromKeys && !queued && !signal && !modelDriven) return false;
  if (*startFailed) return false;

  std::string dir, model;
  char qDir[HOI_MODQ_DIRSIZE] = {}, qModel[HOI_MODQ_MODELSIZE] = {}, qRef[HOI_MODQ_REFSIZE] = {};
  TLV_ADM *param = nullptr;
  if (!fromKeys) {
    const int nowRc = rcOf(pb);
    const int nowExit = hoi_pbu16(pb, HOI_EXIT_NO);
    const bool fromQueue = (nowRc == 4 && nowExit == kQueuedExit) || nowRc == 41;
    if (fromQueue && hoi_ddModQ_pullInfo(cur->modQ, qDir, qModel, qRef, &param, pb) == 1) {
      dir = qDir;
      model = qModel;
    } else {
      const char *edir = com_genv("VEQ_EDIR");
      const char *emod = com_genv("VEQ_EMOD");
      if (edir != nullptr && edir[0] != '\0' && emod != nullptr && emod[0] != '\0') {
        dir = edir;
        model = emod;
      } else {
        dir = root->objBase != nullptr ? root->objBase : "";
        model = "EVENT";
      }
    }
  }
  if (signal) deliverSignal(root, pb);

  const int started = hoi_imod(pb, dir.c_str(), model.c_str(), qRef, param);
  KOZ_PB *next = pb;
  if (started == 0 && root->cur != nullptr && root->cur->pb != nullptr) {
    next = root->cur->pb;
  } else {
    setRc(pb, 1);
    *startFailed = true;
  }
  setKeys(pb, 0, 0);
  setKeys(next, 0, 0);
  *pbp = next;
  return true;
}

}  // namespace

extern "C" {

int hoi_fdepth(void) { return g_depth; }

int hoi_fsetop(int code, HOI_OPF op) {
  if (code < 0 || code >= HOI_FSIZ) return 99;
  g_ops[code] = op;
  return 0;
}

void hoi_fsethooks(HOI_OPF focus, HOI_OPF standard) {
  g_focusHook = focus;
  g_standardHook = standard;
}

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
  bool startFailed = false;
  for (int round = 0;; ++round) {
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
    if (round >= kMaxRounds) break;  // the result stays as the last round left it
    root->queued = 0;
    HOI_DD *dd = findDd(root, code, subFun, pb);
    if (dd == nullptr) {
      if (root->handlersInit == 0 && code != 0) setRc(pb, 97);
      break;
    }
    // A covered dialogue: the call goes to the top event dialogue of its
    // group.
    if (code >= 4) {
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
    // An event dialogue called from outside sees its base's data items.
    if (dd->base != nullptr && g_depth == 1 && dd->base->pb != pb)
      hoi_cprepl(dataArea(dd->base), pbd->level);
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
        if (code == 10 && switchRefused(root, cur, pb)) break;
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

    // Focus hooks of the section manager when the focus moves between two
    // caller-driven dialogues, or a caller-driven dialogue opens a section.
    HOI_DD *now = root->cur;
    const bool opening = mainFun == 0x8002 && (subFun & 0x2u) != 0;
    if (now != nullptr && ((dd != now && dd->kind == HOI_DD_EXTERNAL && now->kind == HOI_DD_EXTERNAL) ||
                           (opening && dd->kind == HOI_DD_EXTERNAL))) {
      if (now->dmi != nullptr && g_focusHook != nullptr) g_focusHook(now);
      if (mainFun != 0x8002 && dd->dmi != nullptr && g_standardHook != nullptr) g_standardHook(dd);
    }

    const bool event = dd->base != nullptr;
    int rc;
    if (code == 10 && root->cur != nullptr && hoi_ddModQ_size(root->cur->modQ) > 0) {
      rc = 4;
      hoi_pbput32(pb, HOI_EXT_RC, 1);
      hoi_pbput16(pb, HOI_EXIT_NO, kQueuedExit);
    } else {
      HOI_OPF op = g_ops[code] != nullptr ? g_ops[code] : hoi_ftab(code);
      rc = op(dd);
      if (code >= 4 && dd != root->cur) hoi_ddget(dd->dialNo, pb);
      if (code == 3 && event && root->cur != nullptr && root->cur->pb != nullptr) {
        pb = root->cur->pb;
        *pbp = pb;
      }
    }
    setRc(pb, rc);

    if (code == 10 && event) {
      const int32_t ext = extRcOf(pb);
      const int exitNo = hoi_pbu16(pb, HOI_EXIT_NO);
      const bool ended = rc == 4 && (ext == 3 || (ext == 5 && (exitNo == 4 || exitNo == 6)));
      const bool leave = rc == 3 && pb->bytes[HOI_KEY_TYPE] == 8 && pb->bytes[HOI_KEY_VAL] == 15;
      if (ended) {
        pb = hoi_kmod(pb);
        *pbp = pb;
        if (root->closeEvents != 0) {
          pb = endAllEvents(root, pb);
          *pbp = pb;
          break;
        }
        const int kv = pb->bytes[HOI_KEY_VAL];
        if (kv == 0 || kv >= 120) setKeys(pb, 0, 0);
        continue;
      }
      if (leave) {
        pb = endAllEvents(root, pb);
        *pbp = pb;
        break;
      }
    }
    if ((code == 10 || (root->queued != 0 && dd->mode == HOI_DD_CALLER)) &&
        eventCheck(root, &pb, &startFailed)) {
      *pbp = pb;
      continue;
    }
    break;
  }

  if (root != nullptr) {
    // A pending signal ends an external call that waited for input.
    const int rc = rcOf(pb);
    if (root->signal != 0 && g_depth == 1 && (rc == 41 || rc == 42)) deliverSignal(root, pb);
    // An external call leaves the data items of an event dialogue with its
    // base dialogue.
    HOI_DD *cur = root->cur;
    if (g_depth == 1 && cur != nullptr && cur->base != nullptr) {
      TLV_ADM *from = dataArea(cur);
      TLV_ADM *to = dataArea(cur->base);
      if (from != nullptr && to != nullptr && from != to) moveItems(from, to);
    }
  }

  hoi_log(g_depth, 2, pb);
  --g_depth;
  return static_cast<int16_t>(hoi_pbu16(pb, HOI_RC));
}

}  // extern "C"
