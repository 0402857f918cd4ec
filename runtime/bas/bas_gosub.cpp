// The gosub statement: finds the routine (in a Basic object read through
// the interpreter's pool, or through the block's gosub-lookup hook) and
// either pushes a program frame for it into the running loop or, for a
// graph routine, runs it nested (veq/bas_stmt.h).
#include <cstring>
#include <new>
#include <string>

#include "bas_int.h"
#include "veq/bas_expr.h"
#include "veq/bas_stmt.h"
#include "veq/bind_pool.h"
#include "veq/bind_rtb.h"
#include "veq/com_pool.h"
#include "veq/sdp.h"
#include "veq/tlv_levl.h"
#include "veq/stk_veq.h"
#include "veq/vth_pool.h"

namespace {

constexpr uint16_t kBasicObject = 0xB455;
constexpr uint16_t kControlItem = 0xD4FF;
constexpr int kRoutineNumber = 1;
constexpr size_t kObjectName = 32;  // longer names name no object
constexpr int kLastFormat = 8;      // "fr" above it: a layout this interpreter does not know

struct Reference {
  std::string dir, obj, routine;
};

// Splits routine, object.routine or dir.object.routine; the directory gets
// ".koz". Object and routine are the last two parts, so a directory path
// may hold dots of its own. Parts the reference leaves out come from the
// running frame.
bool split(const std::string &ref, const BAS_FRAME *f, Reference &r) {
  const size_t last = ref.rfind('.');
  if (last == std::string::npos) {
    r.routine = ref;
    if (f->dir != nullptr) r.dir = f->dir;
    if (f->obj != nullptr) r.obj = f->obj;
    return !r.routine.empty();
  }
  const size_t prev = last == 0 ? std::string::npos : ref.rfind('.', last - 1);
  if (prev == std::string::npos) {
    r.obj = ref.substr(0, last);
    r.routine = ref.substr(last + 1);
    if (f->dir != nullptr) r.dir = f->dir;
  } else {
    r.dir = ref.substr(0, prev) + ".koz";
    r.obj = ref.substr(prev + 1, last - prev - 1);
    r.routine = ref.substr(last + 1);
  }
  return !r.obj.empty() && !r.routine.empty();
}

// The value of a named item of h as text, up to its NUL or its end.
std::string valueOf(TLV_ITEMREF *ref) {
  const auto len = static_cast<size_t>(tlv_length(ref->item) - (ref->value - ref->item));
  const auto *v = reinterpret_cast<const char *>(ref->value);
  return std::string(v, strnlen(v, len));
}

// A control item allows the items behind it when its "fr" is a number of
// at most 8 (or it has none).
bool formatKnown(TLV_ADM *inner, TLV_ITEM *control) {
  if (tlv_ireop(inner, control) != 0) return false;
  TLV_ITEMREF *fr = tlv_sitem(inner, TLV_BYTES, "fr");
  if (fr == nullptr) return true;
  const std::string text = valueOf(fr);
  size_t i = text.find_first_not_of(' ');
  if (i != std::string::npos && text[i] == '+') ++i;
  if (i == std::string::npos || i >= text.size() || text[i] < '0' || text[i] > '9') return false;
  long v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && v <= kLastFormat; ++i) v = v * 10 + (text[i] - '0');
  return v <= kLastFormat;
}

// The name of a named item, when it ends within the item.
bool named(TLV_ITEM *item, const std::string &name) {
  if (tlv_typeFid(item) == 0) return false;
  const uint16_t len = tlv_length(item);
  if (len <= 4) return false;
  const auto *n = reinterpret_cast<const char *>(item + 4);
  const void *nul = std::memchr(n, 0, len - 4u);
  return nul != nullptr && static_cast<size_t>(static_cast<const char *>(nul) - n) == name.size() &&
         std::memcmp(n, name.data(), name.size()) == 0;
}

// The code of the routine in the Basic object obj: item "r" of the routine
// item; false when there is none.
bool findRoutine(BAS_CONTEXT *c, uint8_t *obj, const std::string &routine, const uint8_t **code,
                 int32_t *length) {
  if (tlv_ireop(c->work, obj) != 0) return false;
  for (TLV_ITEMREF *r = tlv_sstart(c->work); r != nullptr; r = tlv_snext(c->work)) {
    const uint16_t type = tlv_typeGet(r->item);
    if (type == kControlItem) {
      if (!formatKnown(c->inner, r->item)) return false;
      continue;
    }
    if ((type & 0xFF) != kRoutineNumber || tlv_typeConstructor(r->item) == 0 || !named(r->item, routine)) continue;
    if (tlv_ireop(c->inner, r->item) != 0) return false;
    TLV_ITEMREF *rr = tlv_sitem(c->inner, TLV_BYTES, "r");
    if (rr == nullptr) return false;
    *code = rr->value;
    *length = static_cast<int32_t>(tlv_length(rr->item) - (rr->value - rr->item));
    return true;
  }
  return false;
}

// Reads the object through the pool and finds the routine: 0, or
// BAS_E_NOTFOUND (nothing stays referenced).
int readRoutine(BAS_CONTEXT *c, const Reference &r, const uint8_t **code, int32_t *length, uint8_t **buf,
                bool *noDebug) {
  if (r.obj.size() > kObjectName || c->pool == nullptr) return BAS_E_NOTFOUND;
  COM_POOLRQ *req = c->pool;
  req->dir = const_cast<char *>(r.dir.c_str());
  req->name = const_cast<char *>(r.obj.c_str());
  int rc = vth_pool_readObject(3, req);
  if (rc == 0) {
    uint8_t *obj = req->buf;
    const bool basic = obj != nullptr && (obj[0] << 8 | obj[1]) == kBasicObject;
    if (!basic) {
      com_pool(6, req);
      com_pool(4, req);
      rc = BAS_E_NOTFOUND;
    } else if (!findRoutine(c, obj, r.routine, code, length)) {
      com_pool(6, req);
      rc = BAS_E_NOTFOUND;
    } else {
      *buf = obj;
      *noDebug = req->prot != 0;
    }
  } else {
    rc = BAS_E_NOTFOUND;
  }
  req->dir = req->name = nullptr;
  return rc;
}

void release(BAS_CONTEXT *c, uint8_t *buf) {
  if (buf == nullptr || c->pool == nullptr) return;
  c->pool->buf = buf;
  com_pool(7, c->pool);
}

char *gosubCopy(const std::string &s) {
  char *p = new (std::nothrow) char[s.size() + 1];
  if (p != nullptr) std::memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

// A graph routine runs nested with a copy of the block; its results come
// back into the running block.
int runGraph(BAS_FRAME *f, const Reference &r, const std::string &ref, const uint8_t *code,
             int32_t length, int16_t debug) {
  BasicParamBlock *pb = f->pb;
  BasicParamBlock local = *pb;
  local.codeStart = code;
  local.codeEnd = code + length;
  local.debug = debug;
  local.userData = const_cast<char *>(ref.c_str());
  char *dir = f->dir, *obj = f->obj;
  const int16_t marker = f->graphSub;
  std::string d = r.dir, o = r.obj;
  f->dir = d.data();
  f->obj = o.data();
  f->graphSub = 1;
  const int pushed = stk_veq_pushNuskSubr(nullptr, r.dir.c_str(), r.obj.c_str(), r.routine.c_str());
  bas_ip_subr(&local);
  if (pushed != 0) stk_veq_popDebug(nullptr);
  f->dir = dir;
  f->obj = obj;
  f->graphSub = marker;
  bas_ip_transferPb(&local, pb);
  if (pb->state == BAS_ST_RETURN) {
    pb->state = BAS_ST_END;
    return 0;
  }
  switch (pb->state) {
    case BAS_ST_ERR:
    case BAS_ST_WARN:
    case BAS_ST_ERROR:
    case BAS_ST_STOPDATA:
    case BAS_ST_KEY:
    case BAS_ST_STOP: bas_endCode(f); break;
    default:
      if (pb->exitCode != 0) bas_endCode(f);
      break;
  }
  // A Basic error of the routine stops the caller with it.
  return pb->state == BAS_ST_ERROR ? pb->basicErr : 0;
}

// A byte-code routine gets a frame of its own on top of the running one.
int pushFrame(BAS_STATE *state, BAS_FRAME *f, const Reference &r, const std::string &ref, const uint8_t *code,
              int32_t length, uint8_t *buf, bool local, int16_t debug) {
  BAS_CONTEXT *c = bas_root;
  BasicParamBlock *pb = f->pb;
  auto *nf = new (std::nothrow) BAS_FRAME{};
  if (nf == nullptr) return BAS_E_MEMORY;
  nf->pb = pb;
  nf->codeStart = nf->line = code;
  nf->codeEnd = code + length;
  nf->ref = gosubCopy(ref);
  nf->userData = nf->ref;
  bool ok = nf->ref != nullptr;
  if (ok && !r.obj.empty()) {
    nf->obj = gosubCopy(r.obj);
    nf->ownObj = 1;
    ok = nf->obj != nullptr;
  }
  if (ok && !r.dir.empty()) {
    if (state->progName != nullptr && r.dir == state->progName) {
      nf->dir = const_cast<char *>(state->progName);
    } else {
      nf->dir = gosubCopy(r.dir);
      nf->ownDir = 1;
      ok = nf->dir != nullptr;
    }
  }
  if (!ok) {
    if (nf->ownDir != 0) delete[] nf->dir;
    if (nf->ownObj != 0) delete[] nf->obj;
    delete[] nf->ref;
    delete nf;
    return BAS_E_MEMORY;
  }
  nf->objBuf = buf;
  nf->debug = debug;
  nf->state = *state;
  bs_sres();
  const int named = local ? stk_veq_pushLocalSubr(nullptr, r.routine.c_str())
                          : stk_veq_pushStdSubr(nullptr, r.dir.c_str(), r.obj.c_str(), r.routine.c_str());
  nf->pushed = static_cast<uint8_t>(named != 0 ? 1 : 0);
  // The routine sees the block's buffers and the parameter buffer it was
  // called with.
  TLV_ADM *param = stk_veq_paramId(nullptr);
  if (stk_veq_pushBufferSetNoParam(nullptr, pb->dial, pb->sect, pb->step, pb->sect) != 0) {
    ++nf->pushed;
    stk_veq_setParamId(nullptr, param);
  }
  com_link(&c->run->frames, &nf->link);
  bas_setRunState(BAS_CS_PUSHED);
  return 0;
}

}  // namespace

extern "C" {

int bas_basdeb(void) {
  constexpr int kQuery = 4, kBasicDebug = 8;
  const COM_RTBRIDGE *b = comGetRtBridge();
  return b != nullptr && b->slhSwitch != nullptr && b->slhSwitch(kQuery, kBasicDebug) > 0 ? 1 : 0;
}

int bas_gosub(BAS_STATE *state, const uint8_t *stmt, int opcode) {
  state->kind = static_cast<int16_t>(opcode);
  if (stmt[1] < 3) return 0;
  if (const int err = bas_expr(state)) return err;
  const BAS_VALUE *v = state->result;
  if (v->length == 0) return 0;
  std::string ref(v->text, v->length);
  if (ref[0] == '%') ref = basx::resolve(ref.c_str(), basx::buffers(state));

  BAS_CONTEXT *c = bas_root;
  BAS_FRAME *f = bas_frame();
  Reference r;
  if (!split(ref, f, r)) return BAS_E_NOTFOUND;
  const uint8_t *code = nullptr;
  int32_t length = 0;
  uint8_t *buf = nullptr;
  bool noDebug = false;
  const bool local = r.obj.empty();
  if (!local) {
    if (r.dir.empty() && state->progName != nullptr) r.dir = state->progName;
    if (const int rc = readRoutine(c, r, &code, &length, &buf, &noDebug)) return rc;
  } else {
    const auto lookup = basx::hookAs<BAS_GOSUBLOOKUP>(state->gosubLookup);
    if (lookup == nullptr) return 0;
    lookup(r.routine.c_str(), &code, &length);
    if (code == nullptr || length <= 0) return 0;
  }
  const int16_t debug =
      static_cast<int16_t>(noDebug || bas_ip_isEnableDebug() == 0 ? 0 : bas_basdeb());
  if (length >= 4 && sdp_gbasic(code) != 0) {
    const int rc = runGraph(f, r, ref, code, length, debug);
    release(c, buf);
    return rc;
  }
  const int rc = pushFrame(state, f, r, ref, code, length, buf, local, debug);
  if (rc != 0) release(c, buf);
  return rc;
}

}  // extern "C"
