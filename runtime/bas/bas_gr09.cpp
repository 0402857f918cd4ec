// Exception routines (veq/bas_stmt.h): the choice of the routine for the
// exception a statement or graph node raised, its run, and the routines
// graph programs register with their exception nodes (veq/bas_graph.h).
//
// A routine is either a graph exception node registered on the exception
// stack for a graph level, or the routine a program declares in buffer
// "curr": "EXCEPTSUB" (the reference, read as "%curr.EXCEPTSUB") and
// "EXCEPTMASK" (entries name=hex, separated by ','). A registered routine
// comes first. While it runs, it and the routines above it are taken off
// the stack, so it cannot call itself; while a declared routine runs, no
// declared routine starts.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "bas_int.h"
#include "veq/bas_graph.h"
#include "veq/bas_ip.h"
#include "veq/bas_stmt.h"
#include "veq/bas_var.h"
#include "veq/bind_tbid.h"
#include "veq/hoi_dd.h"
#include "veq/sdp.h"
#include "veq/stk_except.h"
#include "veq/tlv.h"

namespace {

// A routine declared in "curr" is running.
bool g_declaredRunning = false;

constexpr uint8_t kMsgAttr = 8;

// The text of a text or number item of buffer h; empty when missing.
std::string itemText(TLV_ADM *h, const char *name) {
  if (h == nullptr) return {};
  TLV_ITEMREF *r = tlv_hsitem(h, TLV_BYTES, name, 0);
  if (r == nullptr) return {};
  const ptrdiff_t room = r->item + tlv_length(r->item) - r->value;
  if (room <= 0) return {};
  const auto *v = reinterpret_cast<const char *>(r->value);
  const void *nul = std::memchr(v, 0, static_cast<size_t>(room));
  return std::string(v, nul != nullptr ? static_cast<const char *>(nul) - v : room);
}

bool hasItem(TLV_ADM *h, const char *name) { return h != nullptr && tlv_hsitem(h, TLV_BYTES, name, 0) != nullptr; }

// The category mask the mask text gives the exception name: the hexadecimal
// number of the entry name=..., an entry being the whole text between two
// ',' (so sys does not take the entry veqsys=1100). -1 when there is none.
long maskFor(const std::string &mask, const char *name) {
  const std::string key = std::string(name) + "=";
  size_t at = 0;
  while (at <= mask.size()) {
    size_t end = mask.find(',', at);
    if (end == std::string::npos) end = mask.size();
    size_t b = at;
    while (b < end && mask[b] == ' ') ++b;
    if (mask.compare(b, key.size(), key) == 0) {
      const std::string hex = mask.substr(b + key.size(), end - b - key.size());
      char *stop = nullptr;
      const long v = std::strtol(hex.c_str(), &stop, 16);
      return stop != hex.c_str() ? v : 0;
    }
    at = end + 1;
  }
  return -1;
}

// The reference of the declared routine: "%curr.EXCEPTSUB" resolved; empty
// when there is none or it still names a reference.
std::string declaredReference(TLV_ADM *curr) {
  std::string ref = itemText(curr, "EXCEPTSUB");
  if (!ref.empty() && ref[0] == '%') {
    BAS_FRAME *f = bas_frame();
    basx::Buffers b{};
    if (f != nullptr) b = basx::buffers(&f->state);
    const char *r = basx::resolve(ref.c_str(), b);
    ref = r != nullptr ? r : "";
  }
  if (!ref.empty() && ref[0] == '%') return {};
  return ref;
}

struct Routine {
  SDP_ITEM *node = nullptr;  // a registered graph node
  std::string reference;     // or the declared routine
  std::string userData;
};

// Runs the routine; its block state.
int runHandler(const Routine &r, const char *progName, int16_t debug, TLV_ADM *dial, TLV_ADM *sect,
               TLV_ADM *step) {
  BasicParamBlock *pb = nullptr;
  void *graphMem = nullptr;
  if (r.node == nullptr) {
    pb = bas_ip_newSubr(r.reference.c_str());
  } else {
    graphMem = std::calloc(1, sizeof(BasicParamBlock));
    pb = graphMem != nullptr ? new (graphMem) BasicParamBlock{} : nullptr;
  }
  if (pb == nullptr) {
    stk_except_setRetCode(nullptr, BAS_ST_ERROR);
    stk_except_setBasicErr(nullptr, BAS_E_MEMORY);
    return BAS_ST_ERROR;
  }
  if (r.node != nullptr) {
    pb->codeStart = r.node;
    pb->codeEnd = r.node + sdp_length(r.node);
    pb->graphFlag = 1;
  } else {
    pb->graphFlag = 0;
    debug = static_cast<int16_t>(debug | 2);
  }
  uint8_t keyType = 0, keyValue = 0;
  bas_ip_fillPb(pb, progName, dial, sect, step, &keyType, &keyValue, debug,
                const_cast<char *>(r.userData.c_str()));
  if (BasicParamBlock *running = bas_block()) pb->dialNo = running->dialNo;
  pb->msgAttr = kMsgAttr;
  pb->msgColor = 0;
  pb->resumeAction = 0;
  stk_except_HandleNewExceptions(nullptr);
  // The exception's items become the routine's step and default buffer:
  // it reads "name", "category", "exceptno", "comment" and the return codes
  // as plain variables (names it does not find there come from the
  // dialogue buffer).
  if (TLV_ADM *own = stk_except_buffer(nullptr)) pb->step = pb->sect = own;

  bas_ip_exception(pb);

  stk_except_setRetCode(nullptr, pb->state);
  stk_except_setResumeAction(nullptr, pb->resumeAction);
  stk_except_setExitCode(nullptr, static_cast<int32_t>(pb->exitCode));
  stk_except_setStopCode(nullptr, static_cast<int32_t>(pb->stopCode));
  stk_except_setBasicErr(nullptr, pb->basicErr);
  stk_except_setErrMsg(nullptr, pb->msgText);
  stk_except_setKeyType(nullptr, keyType);
  stk_except_setKeyValue(nullptr, static_cast<uint8_t>(keyValue & 0x7F));
  stk_except_setStopData(nullptr, pb->stopData);
  const int state = pb->state;
  if (r.node != nullptr) {
    pb->~BasicParamBlock();
    std::free(graphMem);
  } else {
    bas_ip_deleteSubr(pb);
  }
  return state;
}

// "!retc", "!basrc" and "!steprc" of "curr" from the exception's items.
void publishCodes(TLV_ADM *own) {
  TLV_ADM *curr = com_gbid("curr", 0, nullptr);
  if (curr == nullptr || own == nullptr) return;
  static const char *const kCodes[][2] = {{"retc", "!retc"}, {"basrc", "!basrc"}, {"steprc", "!steprc"}};
  for (const auto &c : kCodes)
    if (hasItem(own, c[0])) tlv_witem(curr, TLV_TEXT, c[1], 0, itemText(own, c[0]).c_str());
}

}  // namespace

extern "C" {

int bas_gr09_execute(const char *progName, int16_t debug, void *userData, TLV_ADM *dial, TLV_ADM *sect,
                     TLV_ADM *step) {
  // Of several exceptions raised in a row the oldest is handled.
  if (stk_except_HandleNewExceptions(nullptr) == nullptr) return 0;
  const char *nameP = stk_except_name(nullptr);
  const std::string name = nameP != nullptr ? nameP : "";
  const uint16_t category = stk_except_category(nullptr);
  const char *given = static_cast<const char *>(userData);
  const bool hasData = given != nullptr && given[0] != '\0';

  Routine r;
  STK_EXCEPT_ROUTINE *found = stk_except_getRoutine(nullptr, name.c_str(), category);
  STK_EXCEPT_ROUTINE *cut = nullptr;
  if (found != nullptr) {
    r.node = static_cast<SDP_ITEM *>(stk_except_routine(found));
    r.userData = hasData ? given : "Exception";
    cut = stk_except_cutRoutines(nullptr, stk_except_topRoutine(nullptr), found);
  } else {
    if (g_declaredRunning) return 0;
    TLV_ADM *curr = com_gbid("curr", 0, nullptr);
    r.reference = declaredReference(curr);
    if (r.reference.empty() || !hasItem(curr, "EXCEPTMASK")) return 0;
    const long mask = maskFor(itemText(curr, "EXCEPTMASK"), name.c_str());
    if (mask <= 0 || (static_cast<unsigned long>(mask) & category) == 0) return 0;
    r.userData = hasData ? given : "Exception routine: " + r.reference;
    g_declaredRunning = true;
  }
  std::string prog = progName != nullptr ? progName : "";
  if (prog.empty())
    if (const char *dir = hoi_ddge_programDir(hoi_ddge_current())) prog = dir;

  const int state = runHandler(r, prog.c_str(), debug, dial, sect, step);

  publishCodes(stk_except_buffer(nullptr));
  if (cut != nullptr)
    stk_except_pasteRoutines(nullptr, cut);
  else if (found == nullptr)
    g_declaredRunning = false;
  return state;
}

}  // extern "C"
