/* A caller of the compiler written in C against the public header alone and
   linked against libveqbpap2 alone, as the form handler, the creators and
   the object utility servers call it: the compile context last. Prints one
   line per call: the entry point, its result and what it handed back. */
#include <stdio.h>
#include <string.h>

#include "veq/bpa.h"

static int object_hook(BPA_HOOKREC *rec, BPA_CTX *ctx) {
  (void)ctx;
  printf("object hook %d %.*s\n", rec->code, (int)(rec->end - rec->text), rec->text);
  return 0;
}

/* Length, line number and the first statement byte of a byte-code line. */
static void print_line(const char *name, uint16_t rc, const uint8_t *line) {
  uint16_t number;
  memcpy(&number, line + 2, 2);
  printf("%s %u length %u number %u\n", name, rc, line[0], number);
}

int main(void) {
  uint16_t format = 0;
  BPA_HOOKS hooks;
  memset(&hooks, 0, sizeof hooks);
  hooks.object = object_hook;
  BPA_CTX *ctx = bpa_open(&hooks, BPA_KIND_SUBR, &format, NULL, -1);
  if (ctx == NULL) return 1;

  uint8_t line[256];
  const char *text = "10 a = 1";
  const char *cur = text;
  print_line("bpa_line", bpa_line(&cur, line, ctx), line);
  text = "20 a = (1";
  cur = text;
  uint16_t rc = bpa_line(&cur, line, ctx);
  printf("bpa_line %u at %d\n", rc, (int)(cur - text));

  uint8_t code[64];
  uint16_t len = sizeof code;
  int type = -1;
  text = "ustr(5)";
  cur = text;
  rc = bpa_expr(&cur, text + strlen(text), 1, &type, code, &len, ctx);
  printf("bpa_expr %u type %d length %u format %u\n", rc, type, len, bpa_formatNo(ctx));
  len = 2;
  type = -1;
  cur = text;
  rc = bpa_expr(&cur, text + strlen(text), 1, &type, code, &len, ctx);
  printf("bpa_expr %u length %u\n", rc, len);
  text = "   ";
  cur = text;
  len = sizeof code;
  rc = bpa_expr(&cur, text + 3, 2, &type, code, &len, ctx);
  printf("bpa_expr %u length %u\n", rc, len);

  text = "v inL lst";
  cur = text;
  len = sizeof code;
  rc = bpa_forEach(&cur, text + strlen(text), code, &len, ctx);
  printf("bpa_forEach %u length %u\n", rc, len);

  text = "sub1";
  cur = text;
  printf("bpa_gosub %u\n", bpa_gosub(&cur, text + strlen(text), ctx));

  type = -7;
  rc = bpa_symbol("  red", &type, ctx);
  printf("bpa_symbol %u type %d\n", rc, type);

  printf("bpa_remrem %s\n", bpa_remrem(1, ctx) == ctx ? "ctx" : "other");
  text = "30 rem gone";
  cur = text;
  print_line("bpa_line", bpa_line(&cur, line, ctx), line);

  /* Label form: the label list first, then the routine. */
  printf("bpa_bld_label_list %u\n", bpa_bld_label_list("a = 1\ndone:", ctx));
  bpa_remove_label_list(ctx);
  uint8_t out[600];
  uint16_t size = sizeof out;
  rc = bpa_routine("goto done\na = 2\ndone:", out, &size, ctx);
  printf("bpa_routine %u size %u\n", rc, size);
  size = 100;
  rc = bpa_routine("a = 1", out, &size, ctx);
  printf("bpa_routine %u size %u\n", rc, size);

  printf("bpa_close %u\n", bpa_close(ctx));
  return 0;
}
