// Environment of a context: lookup, change, deletion.
//
// A lookup sees first the argument environment, then the context's
// environment vector. The argument environment is the name=value arguments
// before the first argument that begins with '-' and contains 'e' (normally
// "-end"); it is built on the first lookup as a null-terminated vector of
// pointers in the context's memory and kept in the com state. A context that
// was never given an environment vector looks in the process environment.
//
// The vector handed over by comSetenviron belongs to the caller (the com
// state's env_not_copied flag is 1). The first change copies vector and
// strings into the context's memory and clears the flag; from then on the
// context owns them and releases replaced or deleted strings.
#include <unistd.h>

#include <cstring>
#include <string>

#include "com_pkg.h"
#include "veq/env.h"

namespace {

// The environment of a context whose copy was released: empty, never
// written (the next change copies it).
char *g_noEnv[] = {nullptr};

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

// Index of the entry of that name, or -1.
int indexOf(char **vec, const char *name, size_t len) {
  for (int i = 0; vec && vec[i]; ++i)
    if (std::strncmp(vec[i], name, len) == 0 && vec[i][len] == '=') return i;
  return -1;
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

char *dupText(COM_DLL *ctx, const char *a, const char *b = nullptr, const char *c = nullptr) {
  size_t la = std::strlen(a), lb = b ? std::strlen(b) : 0, lc = c ? std::strlen(c) : 0;
  auto *s = static_cast<char *>(commem(ctx, la + lb + lc + 1));
  if (!s) return nullptr;
  std::memcpy(s, a, la);
  if (b) std::memcpy(s + la, b, lb);
  if (c) std::memcpy(s + la + lb, c, lc);
  s[la + lb + lc] = '\0';
  return s;
}

// Makes the context own its environment: copies the handed-over vector (or
// the process environment) with its strings. False when memory runs out;
// the environment is then as before.
bool ownEnv(COM_DLL *ctx, COM_GSTATE *st) {
  if (!st->env_not_copied) return true;
  char **src = ctx->environ ? ctx->environ : ::environ;
  size_t n = 0;
  while (src && src[n]) ++n;
  auto **vec = static_cast<char **>(commem(ctx, sizeof(char *) * (n + 1)));
  if (!vec) return false;
  for (size_t i = 0; i < n; ++i) {
    vec[i] = dupText(ctx, src[i]);
    if (!vec[i]) {
      while (i > 0) comfree(ctx, vec[--i]);
      comfree(ctx, vec);
      return false;
    }
  }
  vec[n] = nullptr;
  ctx->environ = vec;
  st->env_not_copied = 0;
  return true;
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

char *veqgetenv(COM_DLL *ctx, const char *name) {
  return comgenv(ctx ? ctx : comLibCtx(), name);
}

int compenv(COM_DLL *ctx, const char *name, const char *value) {
  COM_GSTATE *st = comGstate(ctx);
  if (!st) return -1;
  comfwopt(ctx, nullptr);  // option letters follow the change
  if (!name) {
    if (!st->env_not_copied) {
      for (char **e = ctx->environ; e && *e; ++e) comfree(ctx, *e);
      comfree(ctx, ctx->environ);
    }
    ctx->environ = g_noEnv;
    st->env_not_copied = 1;
    return 0;
  }
  // An entry is found by the text before its first '=': such a name could
  // never be found again.
  if (!*name || std::strchr(name, '=')) return -1;
  if (!ownEnv(ctx, st)) return -1;
  char *text = dupText(ctx, name, "=", value ? value : "");
  if (!text) return -1;
  char **vec = ctx->environ;
  size_t len = std::strlen(name);
  int at = indexOf(vec, name, len);
  if (at >= 0) {
    comfree(ctx, vec[at]);
    vec[at] = text;
    return 0;
  }
  size_t n = 0;
  while (vec[n]) ++n;
  auto **grown = static_cast<char **>(comremem(ctx, vec, sizeof(char *) * (n + 2)));
  if (!grown) {
    comfree(ctx, text);
    return -1;
  }
  grown[n] = text;
  grown[n + 1] = nullptr;
  ctx->environ = grown;
  return 0;
}

int veqputenv(COM_DLL *ctx, const char *text) {
  if (!text) return 0;
  const char *eq = std::strchr(text, '=');
  if (!eq) return 0;
  std::string name(text, static_cast<size_t>(eq - text));
  compenv(ctx ? ctx : comLibCtx(), name.c_str(), eq + 1);
  return 0;
}

void comdenv(COM_DLL *ctx, const char *name) {
  COM_GSTATE *st = comGstate(ctx);
  if (!st || !name) return;
  comfwopt(ctx, nullptr);
  // The process environment is never changed: a context reading it gets
  // a copy of its own first.
  if (!ctx->environ && !ownEnv(ctx, st)) return;
  char **vec = ctx->environ;
  int at = indexOf(vec, name, std::strlen(name));
  if (at < 0) return;
  comfree(ctx, vec[at]);  // left alone when the context does not own it
  for (int i = at; vec[i]; ++i) vec[i] = vec[i + 1];
}

char **comenv(COM_DLL *ctx) { return ctx ? ctx->environ : nullptr; }

}  // extern "C"
