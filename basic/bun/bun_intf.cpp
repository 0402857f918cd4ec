// Unparser interface: the unparse context, the exported entry points and the
// hooks.
//
// The exports check their arguments, run the printers and copy what these
// wrote into the unparser's own bounded texts over to the caller's area,
// never past its size. Memory errors of the printers' containers are caught
// here and answered with 51, so that no exception leaves the library.
#include <cstdlib>
#include <mutex>
#include <new>

#include "bun_int.h"
#include "veq/bind.h"

namespace {

// The library's common-library context is opened by the first bun_open of
// the process (and again by a later one if that failed); contexts and label
// entries come from its memory.
bool commonOpen() {
  static std::mutex m;
  std::lock_guard<std::mutex> lock(m);
  return comGetDllHandle() || comOpenDll();
}

// Runs f, answering 51 when it runs out of memory.
template <class F>
int guarded(F f) {
  try {
    return f();
  } catch (const std::bad_alloc &) {
    return BUN_E_NOMEM;
  }
}

// The caller's area as a bounded text: its existing text kept (append) or
// cleared. false when the area cannot even hold its NUL or holds no NUL.
bool callerText(char *out, uint16_t size, bool append, BunText *t) {
  if (!out || size == 0) return false;
  size_t n = 0;
  if (append) {
    const void *nul = std::memchr(out, 0, size);
    if (!nul) return false;
    n = size_t(static_cast<const char *>(nul) - out);
  } else {
    out[0] = 0;
  }
  *t = BunText{out, size_t(size) - 1, n, BUN_E_AREA};
  return true;
}

}  // namespace

void bun_hook(BUN_CTX *ctx, BUN_HOOK h, int code, char *area) {
  if (!h) return;
  BUN_HOOKMSG msg{uint8_t(code), area};
  h(&msg, ctx);
  area[BUN_HOOK_AREA - 1] = 0;
}

// ---------------------------------------------------------------------------
// Context.

BUN_CTX *bun_open(const BUN_HOOKS *hooks, BUN_FIELDNAME fieldName) {
  if (!commonOpen()) return nullptr;
  void *mem = com_mem(sizeof(BUN_CTX));
  if (!mem) return nullptr;
  BUN_CTX *ctx = new (mem) BUN_CTX{};
  ctx->fieldName = fieldName;
  if (hooks) {
    ctx->stmHook = hooks->statement;
    ctx->operandHook = hooks->operand;
    ctx->operatorHook = hooks->oper;
    ctx->bufrefHook = hooks->bufref;
  }
  com_ilink(&ctx->labels);
  return ctx;
}

uint16_t bun_close(BUN_CTX *ctx) {
  if (!ctx) return BUN_E_NOCTX;
  bun_l_clear(ctx);
  ctx->~BUN_CTX();
  com_free(ctx);
  return BUN_OK;
}

int bun_stmtype(BUN_CTX *ctx) { return ctx ? ctx->lastOp : 255; }

void bun_call_hook(BUN_CTX *ctx, int kind, int code, char *text) {
  if (!ctx) return;
  // A declared name ('H' function, 'I' structure) sets the name mode that
  // bun_stmtype tells the hook, as the graph printer does.
  if (kind == BUN_HOOK_OPERAND && (code == 'H' || code == 'I')) ctx->lastOp = uint8_t(code);
  BUN_HOOK h = nullptr;
  switch (kind) {
    case BUN_HOOK_TARGET: h = ctx->targetHook; break;
    case BUN_HOOK_STATEMENT: h = ctx->stmHook; break;
    case BUN_HOOK_OPERAND: h = ctx->operandHook; break;
    case BUN_HOOK_OPERATOR: h = ctx->operatorHook; break;
    case BUN_HOOK_LABEL: h = ctx->labelHook; break;
    case BUN_HOOK_BUFREF: h = ctx->bufrefHook; break;
    default: break;
  }
  if (!h) return;
  BUN_HOOKMSG msg{uint8_t(code), text};
  h(&msg, ctx);
}

void bun_free(char *text) { std::free(text); }

// ---------------------------------------------------------------------------
// Printing.

uint16_t bun_line(const uint8_t *line, char *out, uint16_t size, BUN_CTX *ctx) {
  if (!ctx) return BUN_E_NOCTX;
  BunText dst;
  if (!line) return BUN_E_NOCTX;
  if (!callerText(out, size, false, &dst)) return BUN_E_AREA;
  return uint16_t(guarded([&] {
    char buf[BUN_LINE_AREA];
    BunText t{buf, BUN_TEXT_MAX, 0, BUN_E_LONG};
    buf[0] = 0;
    if (int rc = bun_l_line(ctx, line, t); rc > BUN_EMPTY) return rc;
    return dst.put(t.p, t.n);
  }));
}

uint16_t bun_stm(const uint8_t *stm, char *out, uint16_t size, BUN_CTX *ctx) {
  if (!ctx) return BUN_E_NOCTX;
  BunText dst;
  if (!stm) return BUN_E_NOCTX;
  if (!callerText(out, size, true, &dst)) return BUN_E_AREA;
  return uint16_t(guarded([&] {
    if (stm[1] < 2) return int(BUN_E_CODE);
    char buf[BUN_LINE_AREA];
    BunText t{buf, BUN_TEXT_MAX, 0, BUN_E_LONG};
    buf[0] = 0;
    if (int rc = bun_s_stm(ctx, stm, stm + stm[1], 0, t); rc > BUN_EMPTY) return rc;
    return dst.put(t.p, t.n);
  }));
}

namespace {

uint16_t expression(const uint8_t **cursor, const uint8_t *end, char *out, uint16_t size,
                    BUN_CTX *ctx, bool forEach) {
  if (!ctx) return BUN_E_NOCTX;
  if (!cursor || !*cursor || !end || *cursor > end) return BUN_E_NOCTX;
  BunText dst;
  if (!callerText(out, size, true, &dst)) return BUN_E_AREA;
  if (*cursor == end) return BUN_EMPTY;
  return uint16_t(guarded([&] {
    char buf[BUN_TEXT_MAX + 1];
    BunText t{buf, BUN_TEXT_MAX, 0, BUN_E_LONG};
    buf[0] = 0;
    const uint8_t *p = *cursor;
    const int rc = bun_x_into(ctx, &p, end, t, forEach);
    if (rc > BUN_EMPTY) return rc;
    if (int w = dst.put(t.p, t.n)) return w;
    *cursor = p;
    return rc;
  }));
}

}  // namespace

uint16_t bun_expr(const uint8_t **cursor, const uint8_t *end, char *out, uint16_t size,
                  BUN_CTX *ctx) {
  return expression(cursor, end, out, size, ctx, false);
}

uint16_t bun_forEach(const uint8_t **cursor, const uint8_t *end, char *out, uint16_t size,
                     BUN_CTX *ctx) {
  return expression(cursor, end, out, size, ctx, true);
}

uint16_t bun_routine(const uint8_t *start, const uint8_t *end, char *out, uint16_t size,
                     BUN_CTX *ctx) {
  if (!ctx) return BUN_E_NOCTX;
  if (!start || !end || start > end) return BUN_E_NOCTX;
  BunText dst;
  if (!callerText(out, size, false, &dst)) return BUN_E_AREA;
  return uint16_t(guarded([&] {
    const int rc = bun_l_routine(ctx, start, end, dst);
    if (rc > BUN_EMPTY) bun_l_clear(ctx);
    return rc;
  }));
}
