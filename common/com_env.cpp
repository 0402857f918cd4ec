// Environment of a context: variable lookup.
//
// A lookup sees first the argument environment, then the context's
// environment vector. The argument environment is the name=value arguments
// before the first argument that begins with '-' and contains 'e' (normally
// "-end"); it is built on the first lookup as a null-terminated vector of
// pointers in the context's memory and kept in the com state. A context that
// was never given an environment vector looks in the process environment.
#include <unistd.h>

#include <cstring>

#include "com_pkg.h"

namespace {

// The value of name in a vector of name=value strings, or null. The name
// must match the text before '=' exactly.
char *findIn(char **vec, const char *name, size_t len) {
  if (!vec) return nullptr;
  for (; *vec; ++vec) {
    const char *e = *vec;
    if (std::strncmp(e, name, len) == 0 && e[len] == '=') return *vec + len + 1;
  }
  return nullptr;
}

// Builds the argument environment; null when memory runs out. Argument 0,
// the program name, never takes part.
char **argEnv(COM_DLL *ctx, COM_GSTATE *st) {
  if (st->argenv) return st->argenv;
  int end = comfaopt(ctx, "e");
  if (end == 0) end = ctx->argc;
  size_t n = 0;
  for (int i = 1; i < end; ++i)
    if (ctx->argv[i] && std::strchr(ctx->argv[i], '=')) ++n;
  auto **vec = static_cast<char **>(commem(ctx, sizeof(char *) * (n + 1)));
  if (!vec) return nullptr;
  size_t k = 0;
  for (int i = 1; i < end; ++i)
    if (ctx->argv[i] && std::strchr(ctx->argv[i], '=')) vec[k++] = ctx->argv[i];
  vec[k] = nullptr;
  st->argenv = vec;
  return vec;
}

}  // namespace

extern "C" {

char *comgenv(COM_DLL *ctx, const char *name) {
  COM_GSTATE *st = comGstate(ctx);
  if (!name) {
    if (st && st->argenv) {
      comfree(ctx, st->argenv);
      st->argenv = nullptr;
    }
    return nullptr;
  }
  if (!ctx) return nullptr;
  size_t len = std::strlen(name);
  if (st && ctx->argc > 0) {
    char **args = argEnv(ctx, st);
    if (!args) return nullptr;
    if (char *v = findIn(args, name, len)) return v;
  }
  return findIn(ctx->environ ? ctx->environ : ::environ, name, len);
}

}  // extern "C"
