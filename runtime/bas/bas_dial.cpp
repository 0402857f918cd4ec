// dial_op (op 39): requests that start, switch or end parallel dialogues,
// queued on the dialogue-model request queues; every queued request wakes
// the window handler's event loop. The result is published as "!basrc",
// an evaluator error too (the program goes on).
//
//   sub-operation byte, operands ending with opcode 1:
//   1 applyEvent, 2 applyParallel  model reference, optional reference
//                                  name (byte 1 alone: omitted), optional
//                                  buffer name
//   3 applyActivation              reference name
//   4 applyNext, 5 applyPrevious   -
//   6 applyTerminate               optional reference name
#include <string>

#include "bas_int.h"
#include "bas_opnd.h"
#include "veq/bas_ip.h"
#include "veq/bas_var.h"
#include "veq/bind_tbid.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_ddModQ.h"
#include "veq/vth.h"

namespace {

using basst::Operands;
using basst::Value;

// The directory of the running program without its ".koz" extension.
std::string programDir(const BAS_STATE *state) {
  BAS_FRAME *f = bas_frame();
  std::string d = f != nullptr && f->dir != nullptr ? f->dir : state->progName != nullptr ? state->progName : "";
  const size_t n = d.size();
  if (n >= 4 && (d.compare(n - 4, 4, ".koz") == 0 || d.compare(n - 4, 4, ".KOZ") == 0)) d.erase(n - 4);
  return d;
}

// The model reference as queued: as written when it holds '.', else the
// program's directory, '.', and the name.
std::string modelReference(const BAS_STATE *state, const std::string &model) {
  if (model.find('.') != std::string::npos) return model.substr(0, 113);
  return programDir(state) + "." + model.substr(0, 32);
}

int start(BAS_STATE *state, HOI_MODQ *queue) {
  Operands ops(state);
  Value model, ref, buffer;
  if (!ops.next(model)) return ops.err();
  if (ops.more() && *state->cursor == 1) {
    ++state->cursor;
  } else if (!ops.next(ref)) {
    return ops.err();
  }
  if (!ops.next(buffer)) return ops.err();
  const std::string text = modelReference(state, model.text);
  const std::string caller = ref.text.substr(0, 32);
  TLV_ADM *param = buffer.text.empty() ? nullptr : com_gbid(buffer.c_str(), 0, nullptr);
  if (hoi_ddModQ_dialOp(queue, text.c_str(), bas_ip_nCalls(), caller.c_str(), param) == 0) return 1;
  vth_evme_dialOp();
  return 0;
}

}  // namespace

extern "C" {

int bas_dial(BAS_STATE *state, const uint8_t *, int opcode) {
  state->kind = static_cast<int16_t>(opcode);
  int sub = 0;
  if (!basst::subOperation(state, &sub)) return BAS_E_CODE;
  Operands ops(state);
  Value name;
  int rc = 0;
  switch (sub) {
    case 1: rc = start(state, hoi_ddModQ_cur()); break;
    case 2: rc = start(state, hoi_ddModQ_para()); break;
    case 3:
      if (!ops.next(name)) {
        rc = ops.err();
        break;
      }
      rc = hoi_ddModQ_switchDial(name.c_str()) != 0 ? 0 : 1;
      if (rc == 0) vth_evme_dialOp();
      break;
    case 4:
    case 5:
      rc = (sub == 4 ? hoi_ddModQ_nextDial() : hoi_ddModQ_prevDial()) != 0 ? 0 : 1;
      if (rc == 0) vth_evme_dialOp();
      break;
    case 6:
      if (!ops.next(name)) {
        rc = ops.err();
        break;
      }
      if (!name.text.empty() && hoi_ddge_refName(name.c_str()) == nullptr) {
        rc = 1;
        break;
      }
      rc = hoi_ddModQ_close(name.text.empty() ? nullptr : name.c_str()) != 0 ? 0 : 1;
      if (rc == 0) vth_evme_dialOp();
      break;
    default: return BAS_E_NOTIMPL;
  }
  return basst::publish(rc);
}

}  // extern "C"
