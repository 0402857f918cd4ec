// Line and routine printers, and the label entries of a routine.
//
// Byte-code line (see basic/bpa_code.cpp): [length L][indent][line number,
// 16 bits, machine order] statements; the next line starts at L rounded up
// to even. A routine whose first line has the number 0 is in label form:
// its lines carry no numbers and its jumps name line indexes, which the
// routine's own labels mark. Any other routine is in numbered form.
//
// A routine is printed in two passes. The first prints every line into a
// scratch text only for what the hooks see: in label form the label hook
// records every label (name, line index), in numbered form the jump-target
// hook collects every target in ascending order. The second pass prints the
// lines into the caller's area: in label form every jump target that names
// a line with a label is printed as that label's name; in numbered form
// every target T is printed as "LT", and the line "LT:" stands in front of
// the first line whose number is not below T (targets beyond the last line
// follow it, each with an empty line). Either way the text is in label form,
// which bpa_routine reads back.
#include <cstdio>
#include <cstdlib>
#include <new>

#include "bun_int.h"
#include "veq/bind.h"

namespace {

BUN_LABEL *entry(COM_LINK *l) { return reinterpret_cast<BUN_LABEL *>(l); }

BUN_LABEL *newEntry(BUN_CTX *ctx, uint16_t number, const char *text) {
  void *mem = com_mem(sizeof(BUN_LABEL));
  if (!mem) {
    ctx->labelErr = BUN_E_NOMEM;
    return nullptr;
  }
  BUN_LABEL *e = new (mem) BUN_LABEL{};
  e->number = number;
  std::snprintf(e->text, sizeof e->text, "%s", text);
  return e;
}

// Label form, first pass: a label entry for every label statement, behind
// the first entry (the first label recorded stays first).
int recordLabel(BUN_HOOKMSG *msg, BUN_CTX *ctx) {
  BUN_LABEL *e = newEntry(ctx, ctx->curLine, msg->text);
  if (!e) return 0;
  COM_LINK *head = &ctx->labels;
  com_link(head->next == head ? head : head->next, &e->link);
  return 0;
}

// Numbered form, first pass: every jump target once, in ascending order.
int collectTarget(BUN_HOOKMSG *msg, BUN_CTX *ctx) {
  const unsigned long v = std::strtoul(msg->text, nullptr, 10);
  if (v > 65535) return 0;
  COM_LINK *head = &ctx->labels, *at = head;
  while (at->next != head && entry(at->next)->number < v) at = at->next;
  if (at->next != head && entry(at->next)->number == v) return 0;
  if (BUN_LABEL *e = newEntry(ctx, uint16_t(v), msg->text)) com_link(at, &e->link);
  return 0;
}

// Label form, second pass: a target that names a labelled line is printed
// as the label (the first entry of that line wins).
int renameTarget(BUN_HOOKMSG *msg, BUN_CTX *ctx) {
  char *end;
  const unsigned long v = std::strtoul(msg->text, &end, 10);
  if (*end || end == msg->text) return 0;
  COM_LINK *head = &ctx->labels;
  for (COM_LINK *l = head->next; l != head; l = l->next)
    if (entry(l)->number == v) {
      const size_t n = strnlen(entry(l)->text, BUN_TEXT_MAX);
      std::memcpy(msg->text, entry(l)->text, n);
      msg->text[n] = 0;
      break;
    }
  return 0;
}

// Numbered form, second pass: target T is printed as "LT".
int prefixTarget(BUN_HOOKMSG *msg, BUN_CTX *) {
  const size_t n = strnlen(msg->text, BUN_TEXT_MAX - 1);
  std::memmove(msg->text + 1, msg->text, n);
  msg->text[0] = 'L';
  msg->text[n + 1] = 0;
  return 0;
}

uint16_t lineNumber(const uint8_t *line) {
  uint16_t n;
  std::memcpy(&n, line + 2, 2);
  return n;
}

// The lines of [start, end) from the first even address on; 27 for a line
// whose header or length does not fit before end.
struct Lines {
  const uint8_t *p, *end;
  Lines(const uint8_t *start, const uint8_t *e) : p(start + (reinterpret_cast<uintptr_t>(start) & 1)), end(e) {}
  bool more() const { return p < end; }
  int next(const uint8_t **line) {
    if (end - p < 4 || p[0] < 4 || p[0] > end - p) return BUN_E_CODE;
    *line = p;
    const size_t len = size_t(p[0]) + (p[0] & 1);
    p = size_t(end - p) > len ? p + len : end;
    return BUN_OK;
  }
};

// Writes the remaining label entries of a numbered routine (targets beyond
// its last line), each as a label line and an empty line.
int trailingLabels(BUN_CTX *ctx, BunText &out, size_t size) {
  COM_LINK *head = &ctx->labels;
  while (head->next != head) {
    BUN_LABEL *e = entry(head->next);
    if (size < out.n + BUN_TEXT_MAX) return BUN_E_AREA;
    int rc;
    if ((rc = out.ch('L')) || (rc = out.put(e->text)) || (rc = out.put(":\n\n"))) return rc;
    com_unlink(&e->link);
    com_free(e);
  }
  return BUN_OK;
}

}  // namespace

void bun_l_clear(BUN_CTX *ctx) {
  COM_LINK *head = &ctx->labels;
  while (head->next != head) {
    COM_LINK *l = head->next;
    com_unlink(l);
    com_free(entry(l));
  }
  ctx->labelErr = BUN_OK;
}

int bun_l_line(BUN_CTX *ctx, const uint8_t *line, BunText &t) {
  const unsigned len = line[0];
  if (len < 4) return BUN_E_CODE;
  const uint16_t no = lineNumber(line);
  int rc;
  if (!ctx->secondPass && !ctx->labelForm) {
    char num[8];
    std::snprintf(num, sizeof num, "%5u ", unsigned(no));
    if ((rc = t.put(num))) return rc;
  }
  // The indent: in label form the column the compiler stored (0 to 255);
  // in numbered form a signed column, which the second pass of a routine
  // makes 6 when it is 0 or less.
  int indent = ctx->labelForm ? line[1] : int(int8_t(line[1]));
  if (!ctx->labelForm && ctx->secondPass && indent <= 0) indent = 6;
  static const char kBlanks[] = "                                                                ";
  for (int left = indent; left > 0; left -= int(sizeof kBlanks - 1))
    if ((rc = t.put(kBlanks, size_t(left < int(sizeof kBlanks - 1) ? left : int(sizeof kBlanks - 1)))))
      return rc;
  for (unsigned pos = 4; pos + 1 < len;) {
    const uint8_t *s = line + pos;
    if (s[1] < 2 || pos + s[1] > len) return BUN_E_CODE;
    if ((rc = bun_s_stm(ctx, s, s + s[1], no, t)) > BUN_EMPTY) return rc;
    pos += s[1];
  }
  t.cut(1);  // the separator behind the last statement
  return BUN_OK;
}

int bun_l_routine(BUN_CTX *ctx, const uint8_t *start, const uint8_t *end, BunText &out) {
  bun_l_clear(ctx);
  ctx->secondPass = 0;
  ctx->labelHook = nullptr;
  ctx->targetHook = nullptr;
  const size_t size = out.lim + 1;
  const uint8_t *line;
  int rc;
  {
    Lines first(start, end);
    if (!first.more()) return BUN_OK;
    if ((rc = first.next(&line))) return rc;
    ctx->labelForm = lineNumber(line) == 0;
  }

  // First pass: only the hooks' effects remain.
  if (ctx->labelForm)
    ctx->labelHook = recordLabel;
  else
    ctx->targetHook = collectTarget;
  char scratch[BUN_LINE_AREA];
  for (Lines ls(start, end); ls.more();) {
    if ((rc = ls.next(&line))) return rc;
    BunText t{scratch, BUN_TEXT_MAX, 0, BUN_E_LONG};
    scratch[0] = 0;
    if ((rc = bun_l_line(ctx, line, t)) > BUN_EMPTY) return rc;
    if (ctx->labelErr) return ctx->labelErr;
  }
  ctx->labelHook = nullptr;
  ctx->targetHook = ctx->labelForm ? renameTarget : prefixTarget;

  // Second pass.
  ctx->secondPass = 1;
  out.cut(out.n);
  COM_LINK *head = &ctx->labels;
  for (Lines ls(start, end); ls.more();) {
    if ((rc = ls.next(&line))) return rc;
    if (size < out.n + BUN_TEXT_MAX) return BUN_E_AREA;
    if (!ctx->labelForm) {
      while (head->next != head && entry(head->next)->number <= lineNumber(line)) {
        BUN_LABEL *e = entry(head->next);
        if ((rc = out.ch('L')) || (rc = out.put(e->text)) || (rc = out.put(":\n"))) return rc;
        com_unlink(&e->link);
        com_free(e);
      }
    }
    BunText t{scratch, BUN_TEXT_MAX, 0, BUN_E_LONG};
    scratch[0] = 0;
    if ((rc = bun_l_line(ctx, line, t)) > BUN_EMPTY) return rc;
    if ((rc = out.put(t.p, t.n)) || (rc = out.ch('\n'))) return rc;
  }
  if (!ctx->labelForm && (rc = trailingLabels(ctx, out, size))) return rc;
  bun_l_clear(ctx);
  return BUN_OK;
}
