// The graph-program interpreter (veq/bas_graph.h): bas_graph runs one node
// through the node table, runs the exception routine for an exception the
// node raised and takes its outcome, and keeps the graph level.
//
// Before each node the graph debugger of the program, when there is one
// (veq/dec_nsk.h), is asked for a command; after 'h' no node of any graph
// run stops again until the graph level is back at 0.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "bas_int.h"
#include "veq/bas_graph.h"
#include "veq/bas_ip.h"
#include "veq/bas_stmt.h"
#include "veq/bind.h"
#include "veq/bind_lstx.h"
#include "veq/bind_tbid.h"
#include "veq/bas_d00.h"
#include "veq/bas_func.h"
#include "veq/dci.h"
#include "veq/dec_nsk.h"
#include "veq/bas_scope.h"
#include "veq/stk_except.h"
#include "veq/stk_veq.h"

namespace {

int16_t g_level = 0;
bool g_runToEnd = false;
long g_budget = -1;

// Takes one from the budget: false when it is used up.
bool spend(BasicParamBlock *pb) {
  if (g_budget < 0) return true;
  if (g_budget == 0) {
    pb->basicErr = BAS_E_BUDGET;
    pb->state = BAS_ST_ERROR;
    return false;
  }
  --g_budget;
  return true;
}
DEC_NSK *g_debugger = nullptr;

constexpr int kAttrCode = 100, kAttrCond = 101, kAttrRef = 102, kAttrMask = 200, kAttrName = 201,
              kAttrKind = 209;
constexpr uint8_t kCollectionLoop = 78;  // 'N'
constexpr uint8_t kListLoop = 79;        // 'O'
constexpr uint8_t kLiteralName = 62;

// The data of attribute record id of the node at h's current record (in
// its record 0); null when the node has no such record.
const uint8_t *attribute(SDP_ADM *h, int id, uint32_t *len) {
  const uint8_t *found = nullptr;
  if (sdp_nrdlev(h) == nullptr) return nullptr;
  if (sdp_search(h, SDP_ANY, 0) != nullptr && sdp_constr(sdp_current(h)) != 0 && sdp_nrdlev(h) != nullptr) {
    if (SDP_ITEM *r = sdp_search(h, SDP_ANY, id)) {
      found = sdp_data(r);
      *len = sdp_dlength(r);
    }
    sdp_erdlev(h);
  }
  sdp_erdlev(h);
  return found;
}

std::string attributeText(SDP_ADM *h, int id, bool *present) {
  uint32_t len = 0;
  const uint8_t *d = attribute(h, id, &len);
  *present = d != nullptr;
  if (d == nullptr) return {};
  const auto *t = reinterpret_cast<const char *>(d);
  return std::string(t, strnlen(t, len));
}

// An interpreter state for evaluating code of a node.
BAS_STATE stateFor(const BasicParamBlock *pb) {
  BAS_STATE st;
  st.dial = pb->dial;
  st.sect = pb->sect;
  st.step = pb->step;
  st.dialNo = pb->dialNo;
  for (int i = 1; i <= 4; ++i) st.hook[i] = bas_hook(i);
  st.gosubLookup = pb->gosubHook;
  st.sysField = pb->sysFieldHook;
  st.progName = pb->progName;
  return st;
}

// Runs the children of the node at h (every record of its level with a Nid
// other than 0) until one leaves a state other than 0; each child's
// continue flag in *cont; stopAtCont: a child reporting 1 ends the walk
// too (the switch). 4 when the level cannot be entered.
int runChildren(BasicParamBlock *pb, SDP_ADM *h, int16_t *cont, DEC_NSK **dbg, bool stopAtCont = false) {
  if (sdp_nrdlev(h) == nullptr) return BAS_ST_ERROR;
  int state = 0;
  for (SDP_ITEM *r = sdp_first(h); r != nullptr; r = sdp_next(h, SDP_ANY)) {
    if (sdp_nid(r) == 0) continue;
    int16_t c = 1;
    bas_graph(pb, h, &c, dbg);
    state = pb->state;
    if (cont != nullptr) *cont = c;
    if (state != 0 || (stopAtCont && c == 1)) break;
  }
  sdp_erdlev(h);
  return state;
}

// The truth of an evaluated value: neither empty nor "+0".
bool holds(const BAS_VALUE *v) { return v->length != 0 && !(v->length == 2 && std::memcmp(v->text, "+0", 2) == 0); }

// Writes a text item named by a loop variable reference.
bool writeLoopVar(const std::string &ref, const std::string &suffix, const std::string &value, const BAS_STATE &st) {
  std::string name = ref + suffix;
  TLV_ADM *h = nullptr;
  const basx::Buffers b = basx::buffers(&st);
  if (name.find('.') != std::string::npos) {
    char *rest = nullptr;
    h = com_gbid(name.c_str(), '.', &rest);
    if (h == nullptr || rest == nullptr) return false;
    name = rest;
  } else if (name.compare(0, 2, "##") == 0) {
    h = b.param;
  } else if (name[0] == '#') {
    h = b.local;
  } else {
    h = b.deflt;
  }
  if (h == nullptr) return false;
  return tlv_witem(h, TLV_TEXT, name.c_str(), 0, value.c_str()) != nullptr;
}

struct ListEntry {
  std::string part[3];
  int parts = 1;
};

// The entries of a list text: a tagged list text (starting with '<'), else
// values separated by ','. False when a tagged text does not parse.
bool listEntries(const std::string &text, std::vector<ListEntry> &out) {
  if (text.empty()) return true;
  if (text[0] == '<') {
    COM_LIST *list = nullptr;
    if (com_li2a(text.c_str(), &list) != 0 || list == nullptr) return false;
    for (int32_t i = 0; i < list->count; ++i) {
      const COM_LISTENT &e = list->entry[i];
      ListEntry le;
      le.part[0] = e.first != nullptr ? e.first : "";
      le.parts = 3;
      le.part[1] = e.second != nullptr ? e.second : "";
      le.part[2] = e.third != nullptr ? e.third : "";
      out.push_back(le);
    }
    comfree(comGetDllHandle(), list);
    return true;
  }
  size_t at = 0;
  while (true) {
    const size_t comma = text.find(',', at);
    ListEntry le;
    le.part[0] = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    out.push_back(le);
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return true;
}

// What a debugger command changed for one node.
struct Prompt {
  bool changed = false;       // the block's debug flags are to be restored
  int16_t savedDebug = 0;
  bool lineDebugger = false;  // the line debugger is to be toggled back
};

void removeDebugger(DEC_NSK **debugger) {
  dec_nsk_delete(*debugger);
  *debugger = nullptr;
  g_debugger = nullptr;
  bas_d00_undimm();
}

void remember(BasicParamBlock *pb, Prompt &p) {
  if (!p.changed) p.savedDebug = pb->debug;
  p.changed = true;
}

// Asks the graph debugger for a command before the node runs.
void askDebugger(BasicParamBlock *pb, DEC_NSK **debugger, SDP_ITEM *node, int type, Prompt &p) {
  constexpr int kBasicNode = 4, kKeyboard = 3;
  while (true) {
    if (g_runToEnd) {
      removeDebugger(debugger);
      pb->debug = 0;
      return;
    }
    const int cmd = dec_nsk_onStep(*debugger, node);
    switch (cmd) {
      case 'd':
        remember(pb, p);
        pb->debug = 1;
        return;
      case 'f':
        remember(pb, p);
        pb->debug = 1;
        bas_d00_runFlagOff();
        return;
      case 'k':
        if (type != kBasicNode) {
          remember(pb, p);
          pb->debug = 1;
          bas_d00_runFlagOff();
          return;
        }
        [[fallthrough]];
      case 'i':
        remember(pb, p);
        pb->debug = 0;
        bas_d00_debToggle();
        p.lineDebugger = true;
        return;
      case 'h':
        pb->debug = 0;
        removeDebugger(debugger);
        g_runToEnd = true;
        return;
      case kKeyboard:  // no key reaches the debugger in this runtime
      default: break;
    }
  }
}

// The exception routine for what the node raised, and its outcome. True
// when the node is to run again.
bool afterNode(BasicParamBlock *pb) {
  const int result = bas_gr09_execute(pb->progName, pb->debug, pb->userData, pb->dial, pb->sect, pb->step);
  const int16_t action = stk_except_resumeAction(nullptr);
  bool cleared = false;
  if (result == BAS_ST_STOP) {
    if (action == BAS_ST_STOPDATA || action == BAS_ST_STOP)
      pb->state = action;
    else if (action == BAS_ST_RETURN)
      pb->state = BAS_ST_RETURN;
    else
      cleared = true;
  } else if ((result >= 1 && result <= 5) || result == BAS_ST_KEY) {
    pb->state = static_cast<int16_t>(result);
  } else {
    cleared = true;
  }
  if (cleared) {
    pb->state = 0;
    pb->basicErr = 0;
  } else {
    pb->exitCode = static_cast<uint32_t>(stk_except_exitCode(nullptr));
    pb->stopCode = static_cast<uint32_t>(stk_except_stopCode(nullptr));
    pb->basicErr = stk_except_basicErr(nullptr);
    pb->msgText = bas_keep(stk_except_errMsg(nullptr));
    if (pb->keyType != nullptr) *pb->keyType = stk_except_keyType(nullptr);
    if (pb->keyValue != nullptr) *pb->keyValue = stk_except_keyValue(nullptr);
    pb->stopData = bas_keep(stk_except_stopData(nullptr));
  }
  stk_except_popExcept(nullptr);
  if (action == BAS_ST_RETRY && cleared) return true;
  return false;
}

}  // namespace

extern "C" {

BAS_GRNODE bas_grtab[bas_grtsize] = {bas_gr00_main,  bas_gr01_loop, bas_gr02_cond,  bas_gr03_case,
                                     bas_gr04_step,  bas_gr05_subr, bas_gr06_break, bas_gr07_fdecl,
                                     bas_gr08_sdecl, bas_gr09_except};

int16_t bas_graph_level(void) { return g_level; }

// In this module, not beside bas_gr09_execute, so that tests may stand in
// for the routine run alone.
int bas_gr09_remove(int16_t level) {
  while (stk_except_popRoutine(nullptr, level) != 0) {
  }
  return 0;
}

int bas_graph_event(void *) { return 0; }

void bas_graph_setBudget(long nodes) { g_budget = nodes; }

DEC_NSK *bas_graph(BasicParamBlock *pb, SDP_ADM *h, int16_t *cont, DEC_NSK **debugger) {
  DEC_NSK *previous = g_debugger;
  if (debugger != nullptr) g_debugger = *debugger;
  SDP_ITEM *node = sdp_current(h);
  int type = node != nullptr ? sdp_nid(node) : 1024;
  if (type == 0xFFFF) type = 1024;
  type &= 0x3FF;
  if (node == nullptr || type >= bas_grtsize) {
    g_debugger = previous;
    return previous;
  }
  if (!spend(pb)) {
    g_debugger = previous;
    return previous;
  }
  if (g_level >= BAS_GRAPH_MAXLEVEL) {
    // A graph program that calls itself without end stops here.
    pb->basicErr = BAS_E_DEPTH;
    pb->state = BAS_ST_ERROR;
    g_debugger = previous;
    return previous;
  }
  ++g_level;
  bool again = true;
  Prompt prompt;
  while (again) {
    again = false;
    if (debugger != nullptr && *debugger != nullptr) askDebugger(pb, debugger, node, type, prompt);
    int16_t c = 1;
    pb->state = static_cast<int16_t>(bas_grtab[type](pb, h, &c, debugger));
    if (cont != nullptr) *cont = c;
    if (pb->state == BAS_ST_RETRY) {
      // A routine of a statement of a BASIC node asked for a retry.
      pb->state = 0;
      again = true;
      continue;
    }
    if (pb->state == BAS_GR_EXCEPT || (stk_except_newRecords() != 0 && stk_except_IsNew(nullptr) != 0)) {
      again = afterNode(pb);
      if (again) pb->state = 0;
    }
  }
  --g_level;
  bas_gr09_remove(static_cast<int16_t>(g_level + 1));
  if (prompt.changed) pb->debug = prompt.savedDebug;
  if (prompt.lineDebugger) bas_d00_debToggle();
  if (g_level == 0) g_runToEnd = false;
  g_debugger = previous;
  return previous;
}

int bas_gr00_main(BasicParamBlock *pb, SDP_ADM *h, int16_t *, DEC_NSK **dbg) {
  return runChildren(pb, h, nullptr, dbg);
}

int bas_gr01_loop(BasicParamBlock *pb, SDP_ADM *h, int16_t *, DEC_NSK **dbg) {
  uint32_t len = 0;
  const uint8_t *code = attribute(h, kAttrCond, &len);
  BAS_STATE st = stateFor(pb);
  if (code != nullptr && len > 0 && code[0] == kCollectionLoop) {
    // Collections come from automation, which this runtime does not offer:
    // no collection is found.
    return 1;
  }
  std::vector<ListEntry> entries;
  std::string var;
  const bool list = code != nullptr && len > 0 && code[0] == kListLoop;
  if (list) {
    st.cursor = code + 1;
    st.end = code + len;
    if (st.cursor < st.end && *st.cursor == kLiteralName) {
      if (bas_expr(&st) != 0) return st.error;
      var.assign(st.result->text != nullptr ? st.result->text : "", st.result->length);
    }
    if (var.empty()) return 0;
    if (bas_expr(&st) != 0) return st.error;
    const std::string text(st.result->text != nullptr ? st.result->text : "", st.result->length);
    if (!listEntries(text, entries) || entries.empty()) return 0;
  }
  size_t next = 0;
  while (true) {
    if (!spend(pb)) return BAS_ST_ERROR;
    if (list) {
      if (next >= entries.size()) return 0;
      const ListEntry &e = entries[next++];
      static const char *const kSuffix[3] = {"", "[1]", "[2]"};
      for (int i = 0; i < e.parts; ++i)
        if (!writeLoopVar(var, kSuffix[i], e.part[i], st)) return 1;
    } else {
      if (code == nullptr) return BAS_ST_ERROR;
      st.cursor = code;
      st.end = code + len;
      if (const int err = bas_expr(&st)) return err;
      if (!holds(st.result)) return 0;
    }
    ++pb->loopDepth;
    const int state = runChildren(pb, h, nullptr, dbg);
    --pb->loopDepth;
    if (state == BAS_GR_BREAK) return 0;
    if (state != 0) return state;
  }
}

int bas_gr02_cond(BasicParamBlock *pb, SDP_ADM *h, int16_t *cont, DEC_NSK **dbg) {
  uint32_t len = 0;
  const uint8_t *code = attribute(h, kAttrCond, &len);
  if (code == nullptr) return BAS_ST_ERROR;
  BAS_STATE st = stateFor(pb);
  st.cursor = code;
  st.end = code + len;
  const BAS_OPER savedField = bas_bo_tab[35], savedVar = bas_bo_tab[0];
  bas_bo_tab[35] = pb->fieldHook != nullptr ? basx::hookAs<BAS_OPER>(pb->fieldHook) : bo_df;
  bas_bo_tab[0] = pb->varHook != nullptr ? basx::hookAs<BAS_OPER>(pb->varHook) : bo_var;
  const int err = bas_expr(&st);
  bas_bo_tab[35] = savedField;
  bas_bo_tab[0] = savedVar;
  if (err != 0) return err;
  if (stk_except_newRecords() != 0 && stk_except_IsNew(nullptr) != 0) return BAS_GR_EXCEPT;
  const bool test = holds(st.result);
  *cont = test ? 1 : 0;
  return test ? runChildren(pb, h, nullptr, dbg) : 0;
}

int bas_gr03_case(BasicParamBlock *pb, SDP_ADM *h, int16_t *, DEC_NSK **dbg) {
  int16_t c = 0;
  return runChildren(pb, h, &c, dbg, true);
}

int bas_gr04_step(BasicParamBlock *pb, SDP_ADM *h, int16_t *, DEC_NSK **) {
  uint32_t len = 0;
  const uint8_t *code = attribute(h, kAttrCode, &len);
  if (code == nullptr) return BAS_ST_ERROR;
  if (len == 0) return 0;
  BasicParamBlock step = *pb;
  step.codeStart = code;
  step.codeEnd = code + len;
  step.graphFlag = BAS_GRAPH_STEP;
  bas_ipst(&step);
  if (bas_ip_isEnableDebug() != 0 && step.debug != 0) step.debug = static_cast<int16_t>(bas_basdeb());
  bas_ip_transferPb(&step, pb);
  pb->debug = step.debug;
  return pb->state;
}

int bas_gr05_subr(BasicParamBlock *pb, SDP_ADM *h, int16_t *, DEC_NSK **) {
  bool present = false;
  std::string ref = attributeText(h, kAttrRef, &present);
  if (!present) return BAS_ST_ERROR;
  if (!ref.empty() && ref[0] == '%') {
    BAS_STATE st = stateFor(pb);
    const char *r = basx::resolve(ref.c_str(), basx::buffers(&st));
    ref = r != nullptr ? r : "";
  }
  if (ref.empty()) return 0;
  BasicParamBlock *sub = bas_ip_newSubr(ref.c_str());
  if (sub == nullptr) return 1;
  bas_ip_fillPb(sub, pb->progName, pb->dial, pb->sect, pb->step, pb->keyType, pb->keyValue,
                static_cast<int16_t>(pb->debug | 2), const_cast<char *>(ref.c_str()));
  sub->dialNo = pb->dialNo;
  sub->sectHook = pb->sectHook;
  sub->fieldHook = pb->fieldHook;
  sub->varHook = pb->varHook;
  sub->sysFieldHook = pb->sysFieldHook;
  sub->gosubHook = pb->gosubHook;
  const int pushed = stk_veq_pushNuskSubr(nullptr, pb->progName != nullptr ? pb->progName : "", "", ref.c_str());
  bas_ip_subr(sub);
  if (pushed != 0) stk_veq_popDebug(nullptr);
  bas_ip_transferPb(sub, pb);
  bas_ip_deleteSubr(sub);
  if (pb->state == BAS_ST_RETURN) pb->state = 0;
  return pb->state;
}

int bas_gr06_break(BasicParamBlock *pb, SDP_ADM *, int16_t *, DEC_NSK **) {
  return pb->loopDepth != 0 ? BAS_GR_BREAK : 0;
}

int bas_gr07_fdecl(BasicParamBlock *, SDP_ADM *h, int16_t *, DEC_NSK **) {
  bool named = false, kinded = false;
  const std::string name = attributeText(h, kAttrName, &named);
  if (named && bas_scope_get_nusk_ups(name.c_str()) != nullptr) return 0;
  const std::string kind = attributeText(h, kAttrKind, &kinded);
  if (kinded && (kind == "nusk" || kind == "nuskField" || kind == "ups"))
    return bas_gu_decl(h, kind.c_str()) == 0 ? 0 : BAS_ST_ERROR;
  return dci_fuObj(h) == 10 ? 0 : BAS_ST_ERROR;
}

int bas_gr08_sdecl(BasicParamBlock *, SDP_ADM *h, int16_t *, DEC_NSK **) {
  const int rc = dci_stObj(h);
  return rc == 5 ? BAS_ST_ERROR : 0;
}

int bas_gr09_except(BasicParamBlock *pb, SDP_ADM *h, int16_t *cont, DEC_NSK **dbg) {
  if (pb->graphFlag == 1) {
    pb->graphFlag = 0;
    return runChildren(pb, h, nullptr, dbg);
  }
  *cont = 0;
  bool hasRef = false, hasMask = false;
  const std::string ref = attributeText(h, kAttrName, &hasRef);
  const std::string mask = attributeText(h, kAttrMask, &hasMask);
  if (hasRef) {
    TLV_ADM *curr = com_gbid("curr", 0, nullptr);
    if (curr != nullptr) {
      tlv_witem(curr, TLV_TEXT, "EXCEPTSUB", 0, ref.c_str());
      tlv_witem(curr, TLV_TEXT, "EXCEPTMASK", 0, mask.c_str());
    }
    return 0;
  }
  if (stk_except_pushRoutine(nullptr, sdp_current(h), mask.c_str(), static_cast<int16_t>(g_level - 1)) == 0)
    return BAS_ST_ERROR;
  return 0;
}

}  // extern "C"
