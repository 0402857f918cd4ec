// Program ends: exit, err, warn, stop, endstep, gostep and gostate
// (veq/bas_stmt.h). Each ends the running program's code and says in the
// run's state word how far the end reaches.
#include <cstring>
#include <string>

#include "bas_graph.h"
#include "bas_int.h"
#include "veq/bas_expr.h"
#include "veq/bas_stmt.h"
#include "veq/ssm.h"

namespace {

constexpr uint8_t kColourFollows = 0x80;
constexpr uint8_t kKeyType = 12;

// Ends the running program with a block state and a run state.
void end(BAS_FRAME *f, int16_t blockState, int runState) {
  f->pb->state = blockState;
  bas_endCode(f);
  bas_setRunState(runState);
}

// The text operand at p (NUL within the statement): its length, or -1.
ptrdiff_t textAt(const uint8_t *p, const uint8_t *end) {
  if (p >= end) return -1;
  const void *nul = std::memchr(p, 0, static_cast<size_t>(end - p));
  return nul != nullptr ? static_cast<const uint8_t *>(nul) - p : -1;
}

int message(BAS_STATE *state, int16_t blockState) {
  BAS_FRAME *f = bas_frame();
  BasicParamBlock *pb = f->pb;
  const uint8_t *p = state->cursor;
  if (state->end - p < 1) return BAS_E_CODE;
  const uint8_t attr = *p++;
  uint32_t colour = 0;
  if ((attr & kColourFollows) != 0) {
    if (state->end - p < 4) return BAS_E_CODE;
    colour = static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<uint32_t>(p[3]) << 24;
    p += 4;
  }
  state->cursor = p;
  if (const int err = bas_expr(state)) return err;
  pb->msgAttr = attr;
  if ((attr & kColourFollows) != 0) pb->msgColor = colour;
  const BAS_VALUE *v = state->result;
  pb->msgText = bas_keep(std::string(v->text, v->length).c_str());
  end(f, blockState, BAS_CS_END);
  return 0;
}

}  // namespace

namespace basx {

std::string stopData(BAS_STATE *state, int *error) {
  const uint8_t *p = state->cursor, *stop = state->end;
  if (p[0] == '%') {
    // "%%ref": the value of the field reference that starts at the second
    // '%'; "%text": the text.
    const bool field = stop - p > 1 && p[1] == '%';
    const uint8_t *text = p + 1;
    if (textAt(text, stop) < 0) {
      *error = BAS_E_CODE;
      return {};
    }
    const char *t = reinterpret_cast<const char *>(text);
    if (!field) return t;
    const char *value = basx::resolve(t, basx::buffers(state));
    return value != nullptr && value[0] != '%' ? value : "";
  }
  if (p[0] == '0' || p[0] == '4') {
    const ptrdiff_t n = textAt(p + 1, stop);
    if (n < 0) {
      *error = BAS_E_CODE;
      return {};
    }
    std::string data(reinterpret_cast<const char *>(p + 1), static_cast<size_t>(n));
    const int16_t kind = state->kind;
    state->kind = BAS_KIND_EVAL;
    state->cursor = p + n + 2;
    *error = bas_expr(state);
    state->kind = kind;
    if (*error != 0) return {};
    const BAS_VALUE *v = state->result;
    const char *value = v->text;
    uint16_t len = v->length;
    if (v->type == BAS_VT_NUMBER && len > 0 && (value[0] == '+' || value[0] == '-')) ++value, --len;
    data += '[';
    data.append(value, len);
    data += ']';
    return data;
  }
  return {};
}

}  // namespace basx

extern "C" {

int bas_exit(BAS_STATE *state, const uint8_t *, int) {
  if (const int err = bas_expr(state)) return err;
  BAS_FRAME *f = bas_frame();
  f->pb->exitCode = static_cast<uint32_t>(bas_intValue(state->result->text, state->result->length));
  end(f, BAS_ST_EXIT, BAS_CS_END);
  return 0;
}

int bas_err(BAS_STATE *state, const uint8_t *, int) { return message(state, BAS_ST_ERR); }

int bas_warn(BAS_STATE *state, const uint8_t *, int) { return message(state, BAS_ST_WARN); }

int bas_stop(BAS_STATE *state, const uint8_t *stmt, int opcode) {
  state->kind = static_cast<int16_t>(opcode);
  BAS_FRAME *f = bas_frame();
  BasicParamBlock *pb = f->pb;
  pb->stopCode = 0;
  pb->stopData = nullptr;
  const int len = stmt[1];
  if (len == 4 && stmt[2] == '#') {
    pb->stopCode = stmt[3];
  } else if (len > 2) {
    int error = 0;
    const std::string data = basx::stopData(state, &error);
    if (error != 0) return error;
    pb->stopData = bas_keep(data.c_str());
    pb->state = BAS_ST_STOPDATA;
    bs_sres();
  }
  end(f, pb->state == BAS_ST_END ? static_cast<int16_t>(BAS_ST_STOP) : pb->state, BAS_CS_STOP);
  return 0;
}

int bas_endstep(BAS_STATE *, const uint8_t *, int) {
  bas_endCode(bas_frame());
  return 0;
}

int bas_godmi(BAS_STATE *state, const uint8_t *, int opcode) {
  state->kind = static_cast<int16_t>(opcode);
  if (state->end - state->cursor < 1) return BAS_E_CODE;
  uint8_t value = 188;
  bool applies = true;
  switch (state->cursor[0]) {
    case 2: value = 189; break;
    case 3: value = 190; break;
    case 4:
      value = 131;
      applies = ssm_state() != 'V';
      break;
    case 5:
      value = 133;
      applies = ssm_state() != 'E';
      break;
    default: break;
  }
  bs_sres();
  if (!applies) return 0;
  BAS_FRAME *f = bas_frame();
  if (f->pb->keyType != nullptr) *f->pb->keyType = kKeyType;
  if (f->pb->keyValue != nullptr) *f->pb->keyValue = value;
  end(f, BAS_ST_KEY, BAS_CS_KEY);
  return 0;
}

}  // extern "C"
