// The operation table and the handler table of the runtime host, and the
// runtime's own operations 0 to 5, which bring the handler rows up and down
// in table order and route receive and send to a row.
#include <array>

#include "veq/bind_misc.h"
#include "veq/hoi_func.h"

namespace {

int nullf(HOI_DD *) { return com_nullf(); }
int nimpl(HOI_DD *) { return com_nimpl(); }
int nimpl6(HOI_DD *) { return comNimpl(); }

// Slots: init, kill, open, close, receiv, send. The handlers of the rows are
// built by their own components; until one registers (hoi_esetrow) its row
// succeeds and does nothing, and the slots that a handler never implements
// answer 99.
constexpr HOI_HROW kNull{{nullf, nullf, nullf, nullf, nullf, nullf}};
constexpr HOI_HROW kNoRecv{{nullf, nullf, nullf, nullf, nimpl, nullf}};
constexpr HOI_HROW kEmpty{{nullf, nullf, nullf, nullf, nimpl, nimpl}};

constexpr std::array<HOI_HROW, HOI_ESIZ> kBuiltIn{{
    kNull,    // 0 section manager
    kNull,    // 1 dialogue buffers
    kNull,    // 2 message line
    kNoRecv,  // 3 status line
    kNull,    // 4 object files
    kNull,    // 5 user buffers
    kNoRecv,  // 6 help
    kNoRecv,  // 7 soft keys
    kNull,    // 8 window handler
    kNull,    // 9 text buffers
    kEmpty,   // 10 empty
    kEmpty,   // 11 VEQ-Basic (receive and send never implemented)
    kEmpty,   // 12 empty
    kEmpty,   // 13 empty
}};

std::array<const HOI_HROW *, HOI_ESIZ> g_rows = [] {
  std::array<const HOI_HROW *, HOI_ESIZ> rows{};
  for (int i = 0; i < HOI_ESIZ; ++i) rows[i] = &kBuiltIn[i];
  return rows;
}();

int g_hod = 0;  // every row opened by the first dialogue open

enum Slot { kInit, kKill, kOpen, kClose, kReceiv, kSend };

// Calls slot of every row in table order; the first non-zero result ends the
// walk and is returned.
int everyRow(Slot slot, HOI_DD *dd) {
  for (const HOI_HROW *row : g_rows) {
    const int rc = row->op[slot](dd);
    if (rc != 0) return rc;
  }
  return 0;
}

int rowOp(Slot slot, HOI_DD *dd) { return g_rows[1]->op[slot](dd); }

int store(HOI_DD *dd, int rc) {
  if (dd != nullptr) dd->rc = static_cast<int16_t>(rc);
  return rc;
}

// Receive and send: the row is main_fun >> 11, the slot its low byte.
int routed(HOI_DD *dd, Slot slot) {
  if (dd == nullptr || dd->pb == nullptr) return 97;
  const uint16_t mainFun = hoi_pbu16(dd->pb, HOI_MAIN_FUN);
  const int row = mainFun >> 11;
  if (row >= HOI_ESIZ) return store(dd, 99);
  return store(dd, g_rows[row]->op[slot](dd));
}

// Closes dd and the event dialogues above it (top first): the section
// manager and the dialogue buffers close for it, or every row when it is the
// last open dialogue; then its descriptor goes and its block is cleared.
int closeOne(HOI_DD *dd) {
  HOI_ROOT *root = hoi_cddr();
  HOI_DD *base = dd->base != nullptr ? dd->base : dd;
  while (base->stack != nullptr && base->stack != dd) {
    const int rc = closeOne(base->stack);
    if (rc != 0) return rc;
  }
  KOZ_PB *pb = dd->pb;  // the block outlives the descriptor
  int rc;
  if (root->openCount > 1) {
    rc = g_rows[0]->op[kClose](dd);
    if (rc == 0) rc = rowOp(kClose, dd);
  } else {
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

// Operations 7 to 12 go to the section manager's forwarders, which are built
// with the section manager; until then they succeed and do nothing.
constexpr std::array<HOI_OPF, HOI_FSIZ> kFtab{{
    hoi_init, hoi_kill, hoi_open, hoi_close, hoi_receiv, hoi_send, nimpl6,
    nullf, nullf, nullf, nullf, nullf, nullf,
}};

}  // namespace

extern "C" {

HOI_OPF hoi_ftab(int code) {
  return code >= 0 && code < HOI_FSIZ ? kFtab[code] : nullptr;
}

const HOI_HROW *hoi_etab(int row) {
  return row >= 0 && row < HOI_ESIZ ? g_rows[row] : nullptr;
}

int hoi_esetrow(int row, const HOI_HROW *ops) {
  if (row < 0 || row >= HOI_ESIZ) return 99;
  g_rows[row] = ops != nullptr ? ops : &kBuiltIn[row];
  return 0;
}

int hoi_hod(void) { return g_hod; }
void hoi_sethod(int opened) { g_hod = opened != 0 ? 1 : 0; }

int hoi_init(HOI_DD *dd) {
  HOI_ROOT *root = hoi_cddr();
  if (root == nullptr) return 97;
  if (root->handlersInit != 0) return store(dd, 97);
  const int rc = everyRow(kInit, dd);
  if (rc == 0) root->handlersInit = 1;
  return store(dd, rc);
}

int hoi_kill(HOI_DD *dd) {
  HOI_ROOT *root = hoi_cddr();
  if (root != nullptr && root->openCount > 0 && dd != nullptr && dd->pb != nullptr) {
    KOZ_PB *pb = dd->pb;
    const uint16_t mainFun = hoi_pbu16(pb, HOI_MAIN_FUN);
    const uint32_t subFun = hoi_pbu32(pb, HOI_SUB_FUN);
    hoi_func(0x8003, 0x4, &pb);
    hoi_pbput16(pb, HOI_MAIN_FUN, mainFun);
    hoi_pbput32(pb, HOI_SUB_FUN, subFun);
    // dd may be gone now; the kept first descriptor stands for it.
    COM_LINK *first = root->ddList.next;
    dd = first != &root->ddList ? reinterpret_cast<HOI_DD *>(first) : nullptr;
  }
  everyRow(kKill, dd);
  if (root != nullptr) {
    root->handlersInit = 0;
  }
  g_hod = 0;
  return store(dd, 0);
}

int hoi_open(HOI_DD *dd) {
  HOI_ROOT *root = hoi_cddr();
  if (root == nullptr || root->handlersInit == 0 || dd == nullptr) return store(dd, 97);
  const uint32_t subFun = hoi_pbu32(dd->pb, HOI_SUB_FUN);
  if ((subFun & 0x3000u) != 0) return store(dd, g_rows[0]->op[kOpen](dd));
  dd->mode = (subFun & 0x80u) != 0 ? HOI_DD_MODEL : HOI_DD_CALLER;
  if (g_hod != 0) return store(dd, rowOp(kOpen, dd));
  const int rc = everyRow(kOpen, dd);
  if (rc == 0) g_hod = 1;
  return store(dd, rc);
}

int hoi_close(HOI_DD *dd) {
  HOI_ROOT *root = hoi_cddr();
  if (root == nullptr || root->openCount == 0 || dd == nullptr) return store(dd, 97);
  KOZ_PB *pb = dd->pb;
  const uint32_t subFun = hoi_pbu32(pb, HOI_SUB_FUN);
  if ((subFun & 0x3000u) != 0) return store(dd, g_rows[0]->op[kClose](dd));
  if ((subFun & 0x4000u) != 0 || (dd->kind == HOI_DD_INTERNAL && dd->base == nullptr)) {
    const int rc = closeOne(dd);
    if (rc != 0) return rc;
    if (root->cur != nullptr)
      hoi_pbput16(pb, HOI_DIAL_NO, static_cast<uint16_t>(root->cur->dialNo));
    return 0;
  }
  if ((subFun & 0x4u) != 0 || subFun == 0) {
    while (root->openCount > 0) {
      HOI_DD *last = reinterpret_cast<HOI_DD *>(root->ddList.prev);  // link first
      if (last->base != nullptr) last = last->base;
      if (last->pb == nullptr) return 97;
      hoi_pbput16(last->pb, HOI_MAIN_FUN, 0x8003);
      hoi_pbput32(last->pb, HOI_SUB_FUN, 0x4000);
      const int rc = closeOne(last);
      if (rc != 0) return rc;
    }
    hoi_pbput16(pb, HOI_DIAL_NO, 0);
    return 0;
  }
  return store(dd, 99);
}

int hoi_receiv(HOI_DD *dd) { return routed(dd, kReceiv); }
int hoi_send(HOI_DD *dd) { return routed(dd, kSend); }

}  // extern "C"
