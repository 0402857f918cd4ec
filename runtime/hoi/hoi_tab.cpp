// The operation table and the handler table of the runtime host, and the
// runtime's own operations 0 to 5, which bring the handler rows up and down
// in table order, open and close dialogues and sections, and route receive
// and send to a row.
//
// Services of handlers that later components build are reached in their
// least form: the section manager and the interpreter forwarders of
// operations 7 to 12 (veq/ssm.h), the window handler's debugger hooks
// (veq/vth_tdeb.h), and the status line's indicators through the runtime
// bridge (nothing is switched while no status line is installed there).
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "veq/bas.h"
#include "veq/bas_ip.h"
#include "veq/bh.h"
#include "veq/bind_misc.h"
#include "veq/bind_rtb.h"
#include "veq/evt.h"
#include "veq/hoi_ddBuf.h"
#include "veq/hoi_emod.h"
#include "veq/hoi_func.h"
#include "veq/hoi_main.h"
#include "veq/hoi_start.h"
#include "veq/hoi_log.h"
#include "veq/hoi_tab.h"
#include "veq/hth.h"
#include "veq/mlh.h"
#include "veq/skh.h"
#include "veq/slh.h"
#include "veq/ssm.h"
#include "veq/vth.h"
#include "veq/vth_tdeb.h"

namespace {

int nullf(HOI_DD *) { return com_nullf(); }
int nimpl(HOI_DD *) { return com_nimpl(); }
int nimpl6(HOI_DD *) { return comNimpl(); }
int fihReceiv(HOI_DD *dd) { return fih_receiv(dd); }
int fihSend(HOI_DD *dd) { return fih_send(dd); }
int basInit(HOI_DD *) { return bas_init(); }
int basKill(HOI_DD *) { return bas_kill(); }

// Slots: init, kill, open, close, receiv, send. Rows whose handlers are not
// built yet succeed and do nothing; the slots a handler never implements
// answer 99.
constexpr HOI_HROW kEmpty{{nullf, nullf, nullf, nullf, nimpl, nimpl}};
constexpr HOI_HROW kSsm{{ssm_init, ssm_kill, ssm_open, ssm_close, ssm_receiv, ssm_send}};
constexpr HOI_HROW kFih{{nullf, nullf, nullf, nullf, fihReceiv, fihSend}};
constexpr HOI_HROW kBas{{basInit, basKill, nullf, nullf, nimpl, nimpl}};
constexpr HOI_HROW kVth{{vth_init, vth_kill, vth_open, vth_close, vth_receiv, vth_send}};

const HOI_HROW *builtIn(int row) {
  switch (row) {
    case 0: return &kSsm;               // section manager
    case 1: return dbh_otab();          // dialogue buffers
    case 2: return &mlh_otab()->row;    // message line
    case 3: return &slh_otab()->row;    // status line
    case 4: return &kFih;               // object files
    case 5: return &ubh_otab()->row;    // user buffers
    case 6: return &hth_otab()->row;    // help
    case 7: return &skh_otab()->row;    // soft keys
    case 8: return &kVth;               // window handler
    case 9: return &tbh_otab()->row;    // text buffers
    case 11: return &kBas;              // VEQ-Basic
    default: return &kEmpty;            // 10, 12, 13 empty
  }
}

std::array<const HOI_HROW *, HOI_ESIZ> g_rows = [] {
  std::array<const HOI_HROW *, HOI_ESIZ> rows{};
  for (int i = 0; i < HOI_ESIZ; ++i) rows[static_cast<size_t>(i)] = builtIn(i);
  return rows;
}();

int g_hod = 0;  // every row opened by the first dialogue open

enum Slot { kInit, kKill, kOpen, kClose, kReceiv, kSend };
enum : int { kSecRow = 0, kDialRow = 1, kEmptyRow = 10 };

int rowOp(int row, Slot slot, HOI_DD *dd) { return g_rows[static_cast<size_t>(row)]->op[slot](dd); }

// Calls slot of every row in table order; the first non-zero result ends the
// walk and is returned.
int everyRow(Slot slot, HOI_DD *dd) {
  for (const HOI_HROW *row : g_rows) {
    const int rc = row->op[slot](dd);
    if (rc != 0) return rc;
  }
  return 0;
}

int store(HOI_DD *dd, int rc) {
  if (dd != nullptr) dd->rc = static_cast<int16_t>(rc);
  return rc;
}

HOI_DD *asDd(COM_LINK *link) { return reinterpret_cast<HOI_DD *>(link); }  // link first

// Whether dd is still a descriptor of an open dialogue.
bool isOpen(const HOI_ROOT *root, const HOI_DD *dd) {
  for (COM_LINK *l = root->ddList.next; l != &root->ddList; l = l->next) {
    if (asDd(l) == dd) return dd->dialNo != 0;
  }
  return false;
}

void writeNumber(TLV_ADM *curr, const char *name, long long value) {
  char text[24];
  std::snprintf(text, sizeof text, "%+lld", value);
  tlv_witem(curr, TLV_NUMBER, name, 0, text);
}

void writeText(TLV_ADM *curr, const char *name, const char *value) {
  tlv_witem(curr, TLV_TEXT, name, 0, value != nullptr ? value : "");
}

// The system items that init writes into the current "curr".
void writeSystemItems(const HOI_ROOT *root) {
  TLV_ADM *curr = root->curr;
  if (curr == nullptr) return;
  writeNumber(curr, "!psheight", root->psHeight);
  writeNumber(curr, "!pswidth", root->psWidth);
  writeNumber(curr, "!pid", static_cast<unsigned>(getpid()));
  writeNumber(curr, "!uid", 0);
  writeNumber(curr, "!gid", 0);
  writeText(curr, "!unam", com_gusrnam());
  writeText(curr, "!gnam", com_ggrpnam());
  writeText(curr, "!node", com_gndnam());
  writeText(curr, "!domain", com_gdmnam());
}

// The call log's indicators in the status line: 12 while internal calls are
// logged, else 11 while external calls are, else both off.
void showLogIndicators() {
  const COM_RTBRIDGE *bridge = comGetRtBridge();
  if (bridge == nullptr || bridge->slhSwitch == nullptr) return;
  constexpr int kOn = 1, kOff = 2, kExternal = 11, kInternal = 12;
  const int flags = hoi_logFlags();
  if ((flags & HOI_LOG_INTERNAL) != 0) {
    bridge->slhSwitch(kOn, kInternal);
  } else if ((flags & HOI_LOG_EXTERNAL) != 0) {
    bridge->slhSwitch(kOn, kExternal);
  } else {
    bridge->slhSwitch(kOff, kExternal);
    bridge->slhSwitch(kOff, kInternal);
  }
}

void setCall(KOZ_PB *pb, uint16_t mainFun, uint32_t subFun) {
  hoi_pbput16(pb, HOI_MAIN_FUN, mainFun);
  hoi_pbput32(pb, HOI_SUB_FUN, subFun);
}

// Receive and send: the row is main_fun >> 11, the slot its low byte.
int routed(HOI_DD *dd, Slot slot) {
  if (dd == nullptr || dd->pb == nullptr) return 97;
  const uint16_t mainFun = hoi_pbu16(dd->pb, HOI_MAIN_FUN);
  const int row = mainFun >> 11;
  if (row >= HOI_ESIZ) return store(dd, 99);
  return store(dd, rowOp(row, slot, dd));
}

int closeOne(HOI_ROOT *root, HOI_DD *dd);

// Ends the event dialogues above dd in its group, top first: each is made
// current and its model ended; one whose model does not end that way is
// closed here. false when dd itself went with them (nothing left to do).
bool endEventsAbove(HOI_ROOT *root, HOI_DD *dd, int *rc) {
  *rc = 0;
  HOI_DD *base = hoi_ddge_parallel(dd);
  while (base->stack != nullptr && base->stack != dd) {
    HOI_DD *top = base->stack;
    if (top->pb != nullptr) {
      hoi_ucur(top, root->cur);
      hoi_kmod(top->pb);
    }
    if (!isOpen(root, dd)) return false;
    if (base->stack == top) {
      *rc = closeOne(root, top);
      if (*rc != 0) return false;
    }
  }
  return true;
}

// Closes dd and what stands on it: the section manager and the dialogue
// buffers close for it, or every row when it is the last open dialogue;
// then its descriptor goes and its block is cleared. dd is gone on 0. A
// dialogue whose block was freed (an event dialogue above the one closed)
// is closed through a block of its own.
int closeOne(HOI_ROOT *root, HOI_DD *dd) {
  int rc = 0;
  if (!endEventsAbove(root, dd, &rc)) return rc;
  const HOI_DDCLOSEPB own(dd);
  KOZ_PB *pb = dd->pb;  // the block outlives the descriptor
  if (pb == nullptr) return store(dd, 90);
  const uint16_t mainFun = hoi_pbu16(pb, HOI_MAIN_FUN);
  const uint32_t subFun = hoi_pbu32(pb, HOI_SUB_FUN);
  if (root->openCount > 1) {
    if (dd->base == nullptr) evt_close_dial();
    setCall(pb, mainFun, subFun);  // the event's subroutine may have used the block
    rc = rowOp(kSecRow, kClose, dd);
    setCall(pb, mainFun, subFun);
    if (rc == 0) rc = rowOp(kDialRow, kClose, dd);
  } else {
    setCall(pb, mainFun, subFun);
    rc = everyRow(kClose, dd);
  }
  if (rc != 0) return store(dd, rc);
  // An event dialogue on top of its group leaves the group's stack.
  if (dd->base != nullptr && dd->base->stack == dd)
    dd->base->stack = dd->stack != dd->base ? dd->stack : nullptr;
  hoi_pbput16(pb, HOI_DIAL_NO, static_cast<uint16_t>(dd->dialNo));
  const int closed = hoi_ddclos(pb);
  if (closed > 0) return closed;
  hoi_pbclr(pb, 0x30);
  return 0;
}

// Closes every dialogue of the root's group record, from the end of the
// list each time. Each is closed through its last block, or through one of
// its own when that block was freed while the dialogue stayed open.
int closeGroup(HOI_ROOT *root) {
  for (;;) {
    HOI_DD *victim = nullptr;
    for (COM_LINK *l = root->ddList.prev; l != &root->ddList; l = l->prev) {
      HOI_DD *d = asDd(l);
      if (d->dialNo != 0 && d->groupNo == root->groupRec) {
        victim = d;
        break;
      }
    }
    if (victim == nullptr || root->openCount == 0) return 0;
    const HOI_DDCLOSEPB own(victim);
    if (victim->pb == nullptr) return 0;
    setCall(victim->pb, 0x8003, 0x4000);
    const int rc = closeOne(root, victim);
    if (rc != 0) return rc;
  }
}

// Closes every open dialogue, the last of the list first (an event
// dialogue's base in its place, which takes its group with it), each
// through its last block or, when that was freed, one of its own.
int closeAll(HOI_ROOT *root) {
  while (root->openCount > 0) {
    HOI_DD *last = asDd(root->ddList.prev);
    if (last->base != nullptr) last = last->base;
    const HOI_DDCLOSEPB own(last);
    if (last->pb == nullptr) return 97;
    setCall(last->pb, 0x8003, 0x4000);
    const int rc = closeOne(root, last);
    if (rc != 0) return rc;
  }
  return 0;
}

// After a section close or a dialogue close with dialogues left: the
// current dialogue's current section is attached again and its data copied
// into the block. A dialogue opened internally ignores what this gives.
int reattach(HOI_ROOT *root, KOZ_PB *pb, int kind, uint32_t subFun) {
  HOI_DD *cur = root->cur;
  // A current dialogue whose block was freed (a creator's menu block) takes
  // the closing block, which names it from now on, as its next call would
  // give it: the section is attached again through a live block.
  if (cur != nullptr && cur->pb == nullptr) {
    if (HOI_PBD *d = hoi_fpbd(pb)) {
      cur->pb = pb;
      cur->level = d->level;
    }
  }
  const bool external = kind == HOI_DD_EXTERNAL;
  const int rc = ssm_reatt(cur);
  if (external && rc == 22) {
    std::memset(pb->bytes + HOI_SEC, 0, HOI_SEC_SIZE);
    hoi_pbput16(pb, HOI_SEC_SEQ_NO, 0);
    return 0;
  }
  if (external && rc != 0) return rc;
  if (rc == 0) {
    const int copied = ssm_acurr(cur);
    if (external && copied != 0) return copied;
  }
  if ((subFun & 0x4000u) != 0) ssm_stnd(cur);
  return 0;
}

// Operations 7 to 12 go to the section manager's forwarders.
constexpr std::array<HOI_OPF, HOI_FSIZ> kFtab{{
    hoi_init, hoi_kill, hoi_open, hoi_close, hoi_receiv, hoi_send, nimpl6,
    ssm_attach, ssm_delete, ssm_print, ssm_dmi, ssm_dmi, ssm_dmi,
}};

}  // namespace

extern "C" {

HOI_OPF hoi_ftab(int code) {
  return code >= 0 && code < HOI_FSIZ ? kFtab[static_cast<size_t>(code)] : nullptr;
}

const HOI_HROW *hoi_etab(int row) {
  return row >= 0 && row < HOI_ESIZ ? g_rows[static_cast<size_t>(row)] : nullptr;
}

int hoi_esetrow(int row, const HOI_HROW *ops) {
  if (row < 0 || row >= HOI_ESIZ) return 99;
  g_rows[static_cast<size_t>(row)] = ops != nullptr ? ops : builtIn(row);
  return 0;
}

int hoi_hod(void) { return g_hod; }
void hoi_sethod(int opened) { g_hod = opened != 0 ? 1 : 0; }

void hoi_styp(HOI_DD *dd) {
  HOI_ROOT *root = hoi_cddr();
  if (dd == nullptr || root == nullptr || root->curr == nullptr) return;
  writeNumber(root->curr, "!veqdialog", dd->mode == HOI_DD_MODEL ? 1 : 0);
  writeNumber(root->curr, "!veqinternal", dd->kind == HOI_DD_INTERNAL ? 1 : 0);
}

int hoi_init(HOI_DD *dd) {
  // Without the main program's set-up of the window system, init starts
  // the window handler itself.
  if (hoi_mpx() == 0) {
    const int rc = hoi_wopen(dd);
    if (rc != 0) return store(dd, rc);
  }
  HOI_ROOT *root = hoi_cddr();
  if (root == nullptr) return 97;
  if (root->handlersInit != 0) return store(dd, 97);
  writeSystemItems(root);
  const int rc = everyRow(kInit, dd);
  if (rc != 0) return store(dd, rc);
  root->handlersInit = 1;
  if (dd != nullptr && dd->pb != nullptr)
    hoi_pbput32(dd->pb, HOI_EXT_RC, static_cast<uint32_t>(getpid()));
  bas_proc(12, reinterpret_cast<BAS_HOOK>(hoi_ddBuf_insert));
  return store(dd, 0);
}

int hoi_kill(HOI_DD *dd) {
  HOI_ROOT *root = hoi_cddr();
  if (root != nullptr && root->openCount > 0 && dd != nullptr && dd->pb != nullptr) {
    KOZ_PB *pb = dd->pb;
    const uint16_t mainFun = hoi_pbu16(pb, HOI_MAIN_FUN);
    const uint32_t subFun = hoi_pbu32(pb, HOI_SUB_FUN);
    hoi_func(0x8003, 0x4, &pb);
    setCall(pb, mainFun, subFun);
    // dd may be gone now; the kept first descriptor stands for it.
    COM_LINK *first = root->ddList.next;
    dd = first != &root->ddList ? asDd(first) : nullptr;
  }
  everyRow(kKill, dd);
  if (root != nullptr) {
    root->handlersInit = 0;
    std::free(root->objBase);
    root->objBase = nullptr;
  }
  g_hod = 0;
  return store(dd, 0);
}

int hoi_open(HOI_DD *dd) {
  HOI_ROOT *root = hoi_cddr();
  if (root == nullptr || root->handlersInit == 0 || dd == nullptr || dd->pb == nullptr)
    return store(dd, 97);
  KOZ_PB *pb = dd->pb;
  uint32_t subFun = hoi_pbu32(pb, HOI_SUB_FUN);

  if ((subFun & 0x3000u) != 0) {  // a form (0x2000) or a page (0x1000)
    if ((subFun & 0x2000u) != 0) {
      if (hoi_pbu16(pb, HOI_CUR_ROW) == 0) hoi_pbput16(pb, HOI_CUR_ROW, static_cast<uint16_t>(dd->curRow));
      if (hoi_pbu16(pb, HOI_CUR_COL) == 0) hoi_pbput16(pb, HOI_CUR_COL, static_cast<uint16_t>(dd->curCol));
      if (root->noTerminal != 0) hoi_pbput32(pb, HOI_SUB_FUN, subFun | 0x40000000u);
    }
    return store(dd, rowOp(kSecRow, kOpen, dd));
  }

  if ((subFun & 0x8000u) != 0) {
    if (root->openCount > 0) {
      const int rc = rowOp(kEmptyRow, kOpen, dd);
      if (rc != 0) return store(dd, rc);
    }
    subFun |= 0x80u;
    hoi_pbput32(pb, HOI_SUB_FUN, subFun);
  }
  if ((subFun & 0x80u) == 0) {
    for (uint32_t field : {HOI_SEC_LEN, HOI_SEC_WIDTH, HOI_CUR_ROW, HOI_CUR_COL}) hoi_pbput16(pb, field, 0);
  }
  dd->curRow = static_cast<int16_t>(hoi_pbu16(pb, HOI_CUR_ROW));
  dd->curCol = static_cast<int16_t>(hoi_pbu16(pb, HOI_CUR_COL));
  if (dd->kind == HOI_DD_INTERNAL && dd->dirPath == nullptr && root->objBase != nullptr) {
    dd->dirPath = strdup(root->objBase);
    if (dd->dirPath == nullptr) return store(dd, 51);
  }
  dd->mode = (subFun & 0x80u) != 0 ? HOI_DD_MODEL : HOI_DD_CALLER;
  hoi_styp(dd);

  if (g_hod != 0) {
    int rc = rowOp(kDialRow, kOpen, dd);
    if (rc == 0) rc = rowOp(kSecRow, kOpen, dd);
    if (rc != 0) return store(dd, rc);
  } else {
    const int rc = everyRow(kOpen, dd);
    if (rc != 0) return store(dd, rc);
    g_hod = 1;
    vth_tdeb(29, hoi_toglog);
    showLogIndicators();
  }
  hoi_pbclr(pb, 0x20);
  return store(dd, 0);
}

int hoi_close(HOI_DD *dd) {
  HOI_ROOT *root = hoi_cddr();
  if (root == nullptr || root->handlersInit == 0 || root->openCount == 0 || dd == nullptr ||
      dd->pb == nullptr)
    return store(dd, 97);
  KOZ_PB *pb = dd->pb;
  const uint32_t subFun = hoi_pbu32(pb, HOI_SUB_FUN);
  const int kind = dd->kind;

  if ((subFun & 0x3000u) != 0) {  // a form or a page
    const int rc = rowOp(kSecRow, kClose, dd);
    if (rc != 0 || dd->mode == HOI_DD_MODEL) return store(dd, rc);
    return store(dd, reattach(root, pb, kind, subFun));
  }
  if ((subFun & 0x4000u) != 0 || (kind == HOI_DD_INTERNAL && dd->base == nullptr)) {
    const int rc = closeOne(root, dd);  // on 0, dd is gone
    if (rc != 0) return rc;
    if (root->cur != nullptr) hoi_pbput16(pb, HOI_DIAL_NO, static_cast<uint16_t>(root->cur->dialNo));
    if (root->openCount > 0 && (subFun & 0x4000u) != 0) return reattach(root, pb, kind, subFun);
    return 0;
  }
  if ((subFun & 0x8000u) != 0 && kind == HOI_DD_EXTERNAL) {
    const int rc = closeGroup(root);
    if (rc == 0 && root->cur != nullptr)
      hoi_pbput16(pb, HOI_DIAL_NO, static_cast<uint16_t>(root->openCount > 0 ? root->cur->dialNo : 0));
    return rc;
  }
  if (((subFun & 0x4u) != 0 || subFun == 0) && (kind == HOI_DD_EXTERNAL || dd->base != nullptr)) {
    const int rc = closeAll(root);
    if (rc == 0) hoi_pbput16(pb, HOI_DIAL_NO, 0);
    return rc;
  }
  return store(dd, 99);
}

int hoi_receiv(HOI_DD *dd) { return routed(dd, kReceiv); }
int hoi_send(HOI_DD *dd) { return routed(dd, kSend); }

}  // extern "C"
