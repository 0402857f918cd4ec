// Tree dump (sgm_new .. sgm_clrState). Every line is flushed when written,
// so a write that fails (a full disk) is seen at once and stops the dump.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "com_pkg.h"
#include "veq/osd.h"
#include "veq/sgm.h"

namespace {

constexpr int kMaxIndent = 20;

}  // namespace

struct SGM {
  uint8_t state;  // 0 fine, 1 a write failed
  char *indent;   // up to 20 tabs, 21 bytes of the library's own context
  FILE *out;
};

namespace {

int indentLen(const SGM *h) { return int(std::strlen(h->indent)); }

// Runs one write and records its failure; false when the dump has stopped.
bool writing(SGM *h) { return h && h->state == 0; }

void check(SGM *h, int printed) {
  if (printed < 0 || std::fflush(h->out) != 0 || std::ferror(h->out)) h->state = 1;
}

void vleaf(SGM *h, const char *name, const char *format, va_list ap) {
  if (!writing(h)) return;
  int a = std::fprintf(h->out, "%s<%s> ", h->indent, name);
  int b = a < 0 ? a : std::vfprintf(h->out, format, ap);
  int c = b < 0 ? b : std::fputc('\n', h->out);
  check(h, c == EOF ? -1 : b);
}

void leaf(SGM *h, const char *name, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  vleaf(h, name, format, ap);
  va_end(ap);
}

}  // namespace

extern "C" {

SGM *sgm_new(const char *path) {
  if (!path) return nullptr;
  char mapped[4096];
  if (!osd_path_map(path, mapped, int(sizeof mapped))) return nullptr;
  COM_DLL *ctx = comLibCtx();
  auto *h = static_cast<SGM *>(comimem(ctx, sizeof(SGM), 0));
  if (!h) return nullptr;
  h->indent = static_cast<char *>(comimem(ctx, kMaxIndent + 1, 0));
  h->out = h->indent ? std::fopen(mapped, "a") : nullptr;
  if (!h->out) {
    comfree(ctx, h->indent);
    comfree(ctx, h);
    return nullptr;
  }
  return h;
}

int sgm_delete(SGM *h) {
  if (!h) return 0;
  std::fclose(h->out);
  COM_DLL *ctx = comLibCtx();
  comfree(ctx, h->indent);
  comfree(ctx, h);
  return 0;
}

void sgm_beginNode(SGM *h, const char *name) {
  if (!writing(h)) return;
  check(h, std::fprintf(h->out, "%s<%s>\n", h->indent, name));
  int n = indentLen(h);
  if (h->state == 0 && n < kMaxIndent) h->indent[n] = '\t';
}

void sgm_endNode(SGM *h, const char *name) {
  if (!writing(h)) return;
  int n = indentLen(h);
  if (n > 0) h->indent[n - 1] = '\0';
  check(h, std::fprintf(h->out, "%s</%s>\n", h->indent, name));
}

void sgm_formLeaf(SGM *h, const char *name, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  vleaf(h, name, format, ap);
  va_end(ap);
}

void sgm_strLeaf(SGM *h, const char *name, const char *text) { leaf(h, name, "\"%s\"", text); }

void sgm_numLeaf(SGM *h, const char *name, long number) { leaf(h, name, "%ld", number); }

void sgm_boolLeaf(SGM *h, const char *name, int flag) { leaf(h, name, "%s", flag ? "yes" : "no"); }

int sgm_getState(SGM *h) { return h ? h->state : 2; }

void sgm_clrState(SGM *h) {
  if (h) h->state = 0;
}

}  // extern "C"
