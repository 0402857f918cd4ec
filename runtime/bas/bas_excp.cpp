// The raise and resume statements (veq/bas_stmt.h).
//
//   45 raise   name expression, category byte (0 fatal, 1 error, 2 warning,
//              3 info), number expression, comment expression, optional
//              buffer-name expression; each expression ends with opcode 1
//   46 resume  sub-operation byte (0 next, 1 retry, 2 stop, 3 return), then
//              for stop the operand of a stop statement, for return an
//              optional value expression
#include <cstring>
#include <string>

#include "bas_graph.h"
#include "bas_opnd.h"
#include "veq/bas_expr.h"
#include "veq/bas_stmt.h"
#include "veq/bas_var.h"
#include "veq/bind_tbid.h"
#include "veq/stk_except.h"

namespace {

constexpr uint16_t kCategories[4] = {STK_EXC_FATAL, STK_EXC_ERROR, STK_EXC_WARNING, STK_EXC_INFO};

// Resume actions.
constexpr int16_t kNext = 0, kRetry = BAS_ST_RETRY, kStop = BAS_ST_STOP, kStopData = BAS_ST_STOPDATA,
                  kReturn = BAS_ST_RETURN;

int notRaised() {
  bas_sbasrc(-5);
  return BAS_E_MEMORY;
}

}  // namespace

extern "C" {

int bas_raise(BAS_STATE *state, const uint8_t *, int) {
  basst::Operands ops(state);
  basst::Value name, number, comment, buffer;
  if (!ops.next(name)) return ops.err();
  if (state->cursor >= state->end) return BAS_E_CODE;
  const uint8_t severity = *state->cursor++;
  if (!ops.next(number) || !ops.next(comment) || !ops.next(buffer)) return ops.err();
  const uint16_t category = kCategories[severity & 3];
  const int32_t n = bas_intValue(number.c_str(), static_cast<uint16_t>(number.text.size()));
  TLV_ADM *extra = buffer.text.empty() ? nullptr : com_gbid(buffer.c_str(), 0, nullptr);
  if (stk_except_pushExceptBasrc(nullptr, name.c_str(), category, static_cast<int16_t>(n), comment.c_str(), 0,
                                 extra) != 1)
    return notRaised();
  return BAS_E_EXCEPT;
}

int bas_resume(BAS_STATE *state, const uint8_t *stmt, int opcode) {
  BAS_FRAME *f = bas_frame();
  if (f == nullptr) return BAS_E_CODE;
  BasicParamBlock *pb = f->pb;
  int code = 0;
  if (!basst::subOperation(state, &code)) return BAS_E_CODE;
  pb->stopCode = 0;
  pb->stopData = nullptr;
  switch (code) {
    case 0: pb->resumeAction = kNext; break;
    case 1: pb->resumeAction = kRetry; break;
    case 2:
      if (stmt[1] < 4) {
        pb->resumeAction = kStop;
      } else {
        int error = 0;
        state->kind = static_cast<int16_t>(opcode);
        const std::string data = basx::stopData(state, &error);
        if (error != 0) return error;
        pb->stopData = bas_keep(data.c_str());
        pb->resumeAction = kStopData;
        bs_sres();
      }
      break;
    case 3:
      if (state->cursor < state->end) {
        if (const int err = bas_expr(state)) return err;
        const BAS_VALUE *v = state->result;
        const std::string value(v->text != nullptr ? v->text : "", v->length);
        stk_except_setRetValue(nullptr, value.c_str());
      }
      pb->resumeAction = kReturn;
      break;
    default: return BAS_E_CODE;
  }
  bas_endCode(f);
  bas_setRunState(BAS_CS_STOP);
  pb->state = BAS_ST_STOP;
  return 0;
}

}  // extern "C"
