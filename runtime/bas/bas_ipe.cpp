// The interpreter's entry points: the three ways to run a call block, the
// one-line gosub blocks that runtime services call subroutines with, and
// the core run they share (veq/bas_ip.h).
#include <cstdlib>
#include <cstring>
#include <new>

#include "veq/bas_expr.h"
#include "veq/bas_d00.h"
#include "veq/bas_graph.h"
#include "veq/dec_nsk.h"
#include "veq/bas_ip.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_ddModQ.h"
#include "veq/sdp.h"
#include "veq/stk_veq.h"

namespace {

const char kDefaultMessage[] = "Invalid NUSK format";

constexpr size_t kMaxReference = 255 - 8;  // the one-line program's length byte
constexpr uint16_t kSubrLine = 100;
constexpr uint8_t kGosub = 21;
constexpr uint8_t kItemName = 60;

bool isGraph(const BasicParamBlock *pb) {
  if (pb->graphFlag == 1) return true;
  return pb->codeStart != nullptr && pb->codeEnd != nullptr && pb->codeEnd - pb->codeStart >= 4 &&
         sdp_gbasic(pb->codeStart) != 0;
}

// A normal end of the outermost run while the current dialogue has queued
// model requests becomes an exit, so that the dialogue-model interpreter
// serves the queue.
void finish(BasicParamBlock *pb, const BAS_CONTEXT *c) {
  if (c->nCalls == 0 && pb->state == BAS_ST_END && hoi_ddModQ_size(hoi_ddModQ_cur()) > 0) {
    pb->exitCode = BAS_EXIT_MODELQUEUE;
    pb->state = BAS_ST_EXIT;
  }
}

int core(BasicParamBlock *pb) {
  BAS_CONTEXT *c = bas_root;
  if (c == nullptr) {
    pb->basicErr = BAS_E_NOINIT;
    pb->state = BAS_ST_ERROR;
    return pb->state;
  }
  ++c->nCalls;
  if (isGraph(pb)) {
    pb->exitCode = pb->stopCode = 0;
    pb->basicErr = 0;
    pb->state = BAS_ST_END;
    pb->errLine = pb->errStmt = 0;
    const uint32_t length = static_cast<uint32_t>(pb->codeEnd - pb->codeStart);
    SDP_ADM *h = sdp_oprdl(c->sdp, pb->codeStart, length);
    if (h == nullptr) {
      pb->basicErr = BAS_E_MEMORY;
      pb->state = BAS_ST_ERROR;
    } else {
      TLV_ADM *param = stk_veq_paramId(nullptr);
      const int pushed = stk_veq_pushBufferSetNoParam(nullptr, pb->dial, pb->sect, pb->step, pb->sect);
      if (pushed != 0) stk_veq_setParamId(nullptr, param);
      int16_t cont = 1;
      // A graph debugger follows the program while it is debugged.
      DEC_NSK *debugger = nullptr;
      if ((pb->debug & 1) != 0 && bas_ip_isEnableDebug() != 0) {
        HOI_ROOT *root = hoi_cddr();
        auto *session = root != nullptr ? static_cast<dec_ses_Adm *>(root->decSession) : nullptr;
        debugger = dec_nsk_new(session, pb->codeStart, static_cast<const char *>(pb->userData));
        if (debugger != nullptr) bas_d00_dimm();
      }
      bas_graph(pb, h, &cont, &debugger);
      if (debugger != nullptr) {
        dec_nsk_delete(debugger);
        bas_d00_undimm();
      }
      if (pushed != 0) stk_veq_pop(nullptr);
      sdp_close(h);
      // What is left of a graph walk: a break outside a loop, an exception
      // without routine.
      if (pb->state == BAS_GR_BREAK || pb->state == BAS_GR_EXCEPT) pb->state = BAS_ST_END;
      if (pb->basicErr != 0) pb->state = BAS_ST_ERROR;
      // A node that found its levels or records missing ends the run with
      // state 4 but names no error: it is malformed code, error 2, so that
      // callers reading the error see the failure.
      if (pb->state == BAS_ST_ERROR && pb->basicErr == 0) pb->basicErr = BAS_E_CODE;
      if (pb->state < 0 || pb->state > BAS_ST_RETRY) {
        // A node answered a code of its own (an evaluator's error, 1 for a
        // collection or list that cannot be had): a structure error.
        pb->basicErr = pb->state;
        pb->state = BAS_ST_ERROR;
      }
    }
  } else {
    // The run's buffer set, with the parameter buffer of the one below.
    TLV_ADM *param = stk_veq_paramId(nullptr);
    const int pushed = stk_veq_pushBufferSetNoParam(nullptr, pb->dial, pb->sect, pb->step, pb->sect);
    if (pushed != 0) stk_veq_setParamId(nullptr, param);
    bas_ipst(pb);
    if (pushed != 0) stk_veq_pop(nullptr);
  }
  --c->nCalls;
  // Values a statement left on the value stack may point into the code just
  // run, which its caller can free: the outermost run leaves the stack empty.
  if (c->nCalls == 0) bs_sres();
  if (c->nCalls == 0 && (pb->state == BAS_ST_RETURN || pb->state == BAS_ST_STOP)) pb->state = BAS_ST_END;
  finish(pb, c);
  return pb->state;
}

}  // namespace

extern "C" {

int bas_ip(BasicParamBlock *pb) {
  pb->msgText = kDefaultMessage;
  pb->subrFlag = 0;
  pb->graphFlag = 0;
  return core(pb);
}

int bas_ip_exception(BasicParamBlock *pb) {
  pb->msgText = kDefaultMessage;
  pb->subrFlag = 0;
  return core(pb);
}

int bas_ip_subr(BasicParamBlock *pb) {
  pb->subrFlag = 1;
  return core(pb);
}

BasicParamBlock *bas_ip_newSubr(const char *ref) {
  if (ref == nullptr) return nullptr;
  const size_t n = std::strlen(ref);
  if (n > kMaxReference) return nullptr;
  const size_t line = n + 8;
  void *mem = std::calloc(1, sizeof(BasicParamBlock) + line + 1);
  if (mem == nullptr) return nullptr;
  auto *pb = new (mem) BasicParamBlock{};
  auto *p = reinterpret_cast<uint8_t *>(pb + 1);
  p[0] = static_cast<uint8_t>(line);
  p[1] = 0;
  p[2] = kSubrLine & 0xFF;
  p[3] = kSubrLine >> 8;
  p[4] = kGosub;
  p[5] = static_cast<uint8_t>(n + 4);
  p[6] = kItemName;
  std::memcpy(p + 7, ref, n + 1);
  pb->codeStart = p;
  pb->codeEnd = p + line;
  return pb;
}

void bas_ip_deleteSubr(BasicParamBlock *pb) { std::free(pb); }

BasicParamBlock *bas_ip_fillPb(BasicParamBlock *pb, const char *progName, TLV_ADM *dial, TLV_ADM *sect,
                               TLV_ADM *step, uint8_t *keyType, uint8_t *keyValue, int16_t debug,
                               void *userData) {
  if (pb == nullptr) return nullptr;
  pb->progName = progName;
  pb->dial = dial;
  pb->sect = sect;
  pb->step = step;
  pb->keyType = keyType;
  pb->keyValue = keyValue;
  pb->debug = debug;
  pb->userData = userData;
  pb->sectHook = pb->fieldHook = pb->varHook = pb->sysFieldHook = pb->gosubHook = nullptr;
  return pb;
}

void bas_ip_transferPb(const BasicParamBlock *pb, BasicParamBlock *caller) {
  caller->state = pb->state;
  caller->exitCode = pb->exitCode;
  caller->stopCode = pb->stopCode;
  caller->msgAttr = pb->msgAttr;
  caller->msgColor = pb->msgColor;
  caller->basicErr = pb->basicErr;
  caller->msgText = pb->msgText;
  caller->errLine = pb->errLine;
  caller->errStmt = pb->errStmt;
  caller->stopData = pb->stopData;
  caller->resumeAction = pb->resumeAction;
}

int bas_ip_nCalls(void) { return bas_root != nullptr ? bas_root->nCalls : 0; }

int bas_ip_enableDebug(void) {
  if (bas_root == nullptr) return 0;
  const int previous = bas_root->debugAllowed;
  bas_root->debugAllowed = 1;
  return previous;
}

int bas_ip_disableDebug(void) {
  if (bas_root == nullptr) return 0;
  const int previous = bas_root->debugAllowed;
  bas_root->debugAllowed = 0;
  return previous;
}

int bas_ip_isEnableDebug(void) { return bas_root != nullptr ? bas_root->debugAllowed : 0; }

}  // extern "C"
