// DLL contexts: creation, package states, the process's list of contexts and
// the library's own context, and the hooks and arguments a context carries.
//
// The list of contexts and the first-call flag exist once per process and
// take no lock: contexts are opened and closed by a module's start and end.
#include <cstdio>
#include <new>

#include "com_pkg.h"
#include "veq/bind.h"
#include "veq/env.h"
#include "veq/osd.h"

namespace {

// Process-wide: the list of contexts (empty at start) and the first-call flag.
struct CtxList {
  COM_LINK head{&head, &head};
  bool first = true;
};
CtxList &ctxList() {
  static CtxList list;
  return list;
}

// The vector comSetenviron stores for a null environment. It is never
// written: the first change of an environment copies it.
char *g_emptyEnv[] = {nullptr};

// Opens the library's own context once per process, through the library's
// private copy of the binding library (which calls comxOpenDll again).
void openLibCtx() {
  CtxList &l = ctxList();
  if (l.first) {
    l.first = false;
    comOpenDll();
  }
}

bool inList(COM_DLL *ctx) {
  COM_LINK *head = &ctxList().head;
  for (COM_LINK *p = head->next; p != head; p = p->next)
    if (p == &ctx->link) return true;
  return false;
}

}  // namespace

COM_DLL *comLibCtx() {
  openLibCtx();
  return comGetDllHandle();
}

extern "C" {

COM_DLL *comxOpenDll(void) {
  openLibCtx();
  auto *ctx = new (std::nothrow) COM_DLL{};
  if (!ctx) return nullptr;
  ctx->pid = osd_process_getId();
  com_link(&ctxList().head, &ctx->link);
  ctx->fprintf_hook = fprintf;
  ctx->vfprintf_hook = vfprintf;
  ctx->pipcmd_hook = com_pipcmd;
  return ctx;
}

void *comOpenAll(COM_DLL *ctx) {
  if (!ctx) return nullptr;
  using Alloc = int (*)(COM_DLL *);
  using Free = void (*)(COM_DLL *);
  static constexpr struct {
    Alloc alloc;
    Free free;
  } pkgs[] = {{comgAlloc, comgFree}, {ftsAlloc, ftsFree}, {tlvAlloc, tlvFree},
              {osdAlloc, osdFree},   {wfhAlloc, wfhFree}, {fihAlloc, fihFree}};
  constexpr int n = sizeof pkgs / sizeof pkgs[0];
  for (int i = 0; i < n; ++i) {
    if (pkgs[i].alloc(ctx) != 0) {
      // A context with a missing package is unusable: undo what was made.
      for (int j = i; j >= 0; --j) pkgs[j].free(ctx);
      return nullptr;
    }
  }
  return *comDllFih(ctx);
}

void comCloseAll(COM_DLL *ctx) {
  if (!ctx) return;
  if (ctx->argv) comfree(ctx, ctx->argv);
  ctx->argv = nullptr;
  ctx->argc = 0;
  fihFree(ctx);
  wfhFree(ctx);
  osdFree(ctx);
  tlvFree(ctx);
  ftsFree(ctx);
  comgFree(ctx);
}

COM_DLL *comxCloseDll(COM_DLL *ctx) {
  if (!ctx) return nullptr;
  if (!inList(ctx)) return ctx;
  com_unlink(&ctx->link);
  delete ctx;
  return nullptr;
}

COM_DLL *comxSetDllHandle(COM_DLL *ctx) {
  comSetDllHandle(ctx);
  return ctx;
}

void **comDllOsd(COM_DLL *ctx) { return comDllSlot(ctx, COM_SLOT_OSD); }

int comgAlloc(COM_DLL *ctx) {
  // The mutex is made with the state (a private, re-entrant mutex).
  auto *st = new (std::nothrow) COM_GSTATE;
  *comDllCom(ctx) = st;
  return st ? 0 : 51;
}

void comgFree(COM_DLL *ctx) {
  COM_GSTATE *st = comGstate(ctx);
  if (!st) return;
  com_mfall(st);
  delete st;
  *comDllCom(ctx) = nullptr;
}

int ftsAlloc(COM_DLL *ctx) {
  auto *fts = new (std::nothrow) COM_FTS;
  *comDllFts(ctx) = fts;
  return fts ? 0 : 51;
}

void ftsFree(COM_DLL *ctx) {
  delete comFts(ctx);
  *comDllFts(ctx) = nullptr;
}

COM_DLL *comSetenviron(COM_DLL *ctx, char **env) {
  if (!ctx) return ctx;
  // A copy the context made on an earlier change is its own: release it.
  if (COM_GSTATE *st = comGstate(ctx); st && !st->env_not_copied) compenv(ctx, nullptr, nullptr);
  ctx->environ = env ? env : g_emptyEnv;
  if (COM_GSTATE *st = comGstate(ctx)) {
    st->env_not_copied = 1;
    comfwopt(ctx, nullptr);  // option letters follow the new environment
  }
  return ctx;
}

COM_DLL *comSetarg(COM_DLL *ctx, int argc, char **argv) {
  if (!ctx) return ctx;
  if (ctx->argv) comfree(ctx, ctx->argv);
  ctx->argv = nullptr;
  ctx->argc = 0;
  if (argc > 0 && argv) {
    auto **copy = static_cast<char **>(commem(ctx, sizeof(char *) * static_cast<size_t>(argc)));
    if (copy) {
      for (int i = 0; i < argc; ++i) copy[i] = argv[i];
      ctx->argv = copy;
      ctx->argc = argc;
    }
  }
  // Lookups and option letters follow the new arguments.
  comgenv(ctx, nullptr);
  comfwopt(ctx, nullptr);
  return ctx;
}

COM_DLL *comSetpipcmd(COM_DLL *ctx, COM_PIPCMD fn) {
  if (ctx) ctx->pipcmd_hook = fn;
  return ctx;
}

COM_DLL *comSetfprintf(COM_DLL *ctx, COM_FPRINTF fn) {
  if (ctx) ctx->fprintf_hook = fn;
  return ctx;
}

COM_DLL *comSetvfprintf(COM_DLL *ctx, COM_VFPRINTF fn) {
  if (ctx) ctx->vfprintf_hook = fn;
  return ctx;
}

int comproc(COM_DLL *ctx, int hook, COM_HOOK fn) {
  COM_GSTATE *st = comGstate(ctx);
  if (st && hook >= 0 && hook <= 5) st->hook[hook] = fn;
  return 0;
}

int comtstamp(COM_DLL *ctx) {
  COM_GSTATE *st = comGstate(ctx);
  return st ? ++st->stamp : 0;
}

}  // extern "C"
