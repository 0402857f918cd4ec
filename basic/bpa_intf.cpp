// Compiler interface: the compile context, the exported entry points, the
// hooks, the format number and the label list.
//
// Label list: a ring of entries (name, line index of the defining line),
// built by a pass over the whole routine before its lines are compiled. The
// head is the first entry ever inserted; a new entry goes behind the first
// entry whose name is not smaller, the walk never comparing with the last
// entry of the ring. A name defined twice has two entries, which lets the
// compile pass refuse the first definition.
#include <cstdio>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "bpa_int.h"
#include "veq/bind.h"

namespace {

const BPA_FIELD kNoFields[1] = {{nullptr, 0}};

// The library's common-library context is opened by the first bpa_open of
// the process (and again by a later one if that failed); contexts and label
// entries come from its memory.
bool commonOpen() {
  static std::mutex m;
  std::lock_guard<std::mutex> lock(m);
  return comGetDllHandle() || comOpenDll();
}

// Points the cursor holder at the context's own text pointer.
void holdOwn(BPA_CTX *ctx, const char *text) {
  ctx->ownCursor = text;
  ctx->cursor = &ctx->ownCursor;
}

const BPA_KW *tableOf(int kind) {
  switch (kind) {
    case BPA_KIND_FIELD: return bpa_field;
    case 2: case 3: case 4: return bpa_step;
    case BPA_KIND_GUARD: return bpa_guard;
    default: return bpa_subr;
  }
}

// The lines of a routine text, split at '\n' (the last may lack it).
struct Lines {
  const char *p;
  bool more() const { return *p != 0; }
  // The next line as [from, to); p moves behind its '\n'.
  void next(const char **from, const char **to) {
    *from = p;
    const char *nl = std::strchr(p, '\n');
    *to = nl ? nl : p + std::strlen(p);
    p = nl ? nl + 1 : *to;
  }
};

// Copies a source line into the context's work copy; false when it is
// longer than a source line may be.
bool workCopy(BPA_CTX *ctx, const char *from, const char *to) {
  size_t n = size_t(to - from);
  if (n > size_t(BPA_LINE_MAX)) return false;
  std::memcpy(ctx->work, from, n);
  ctx->work[n] = 0;
  return true;
}

// Reads the next line of ls into the context's line copy, compiled as line
// index; false, with the error position held, when it is too long.
bool takeLine(BPA_CTX *ctx, Lines &ls, uint16_t index, const char **from, const char **to) {
  ls.next(from, to);
  if (!workCopy(ctx, *from, *to)) {
    holdOwn(ctx, *from + BPA_LINE_MAX);
    return false;
  }
  ctx->lineIndex = index;
  holdOwn(ctx, ctx->work);
  return true;
}

void linkBehind(BPA_LABEL *at, BPA_LABEL *e) {
  e->prev = at;
  e->next = at->next;
  at->next->prev = e;
  at->next = e;
}

// An index of the label list by name: per name the number of entries and
// the first one made. A name with one entry is found without a walk of the
// ring; a name with more is walked for, as the ring's order decides which
// entry is met first.
class LabelIndex {
 public:
  // Counts e in; false when memory ran out (the index is then dropped).
  bool add(const BPA_LABEL *e) {
    try {
      if ((used_ + 1) * 2 > slots_.size()) grow();
    } catch (const std::bad_alloc &) {
      return false;
    }
    Slot &s = find(e->name, hashOf(e->name));
    if (!s.first) {
      s.first = e;
      s.hash = hashOf(e->name);
      ++used_;
    }
    ++s.count;
    return true;
  }
  // The entries named name: their number, and the first made.
  uint32_t count(const char *name, const BPA_LABEL **first) const {
    if (slots_.empty()) return 0;
    const Slot &s = const_cast<LabelIndex *>(this)->find(name, hashOf(name));
    *first = s.first;
    return s.count;
  }

 private:
  struct Slot {
    const BPA_LABEL *first = nullptr;
    uint32_t count = 0;
    uint32_t hash = 0;
  };
  static uint32_t hashOf(const char *name) {
    uint32_t h = 2166136261u;
    for (; *name; ++name) h = (h ^ static_cast<unsigned char>(*name)) * 16777619u;
    return h;
  }
  Slot &find(const char *name, uint32_t h) {
    const size_t mask = slots_.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
      Slot &s = slots_[i];
      if (!s.first || (s.hash == h && std::strcmp(s.first->name, name) == 0)) return s;
    }
  }
  void grow() {
    std::vector<Slot> old(slots_.empty() ? 64 : slots_.size() * 2);
    old.swap(slots_);
    for (const Slot &o : old) {
      if (!o.first) continue;
      Slot &s = find(o.first->name, o.hash);
      s = o;
    }
  }
  std::vector<Slot> slots_;
  size_t used_ = 0;
};

// The context's index, or null when there is none to trust (the plain way,
// or memory ran out while it was built).
const LabelIndex *indexOf(const BPA_CTX *ctx) {
  return ctx->plain || ctx->labelIndexLost ? nullptr : static_cast<const LabelIndex *>(ctx->labelIndex);
}

// Lines of the label pass kept for the compile pass. A line that compiled
// without error and without a hook call compiles to the same bytes in the
// compile pass: what differs between the passes (the label list, the label
// hook and the label-definition hook) is read only through hooks and by
// label definitions, which call one; the format number only rises. So does
// a line whose only hook calls were look-ups through the compiler's own
// label hook (a look-up that finds nothing leaves a name, which fails as a
// target) when, once the pass has read every definition, each label looked
// up is defined once: the compile pass finds the same entry. Such a line is
// copied instead of compiled again.
struct PassCache {
  std::vector<uint8_t> code;   // the kept lines, one behind the other
  std::vector<int32_t> at;     // per source line: offset of its code, or -1
  // Labels the kept lines looked up: source line, name.
  std::vector<std::pair<size_t, std::string>> looked;
  bool on = true;              // false once memory ran out: nothing kept
  // The line compiling now and its label look-ups.
  size_t line = 0;
  uint32_t lookups = 0;

  void begin(size_t n) {
    line = n;
    lookups = 0;
  }
  void lookup(const char *name) {
    ++lookups;
    if (!on) return;
    try {
      looked.emplace_back(line, name);
    } catch (const std::bad_alloc &) {
      on = false;
    }
  }
  void keep(const uint8_t *code_, bool kept) {
    if (!on) return;
    try {
      if (at.size() <= line) at.resize(line + 1, -1);
      if (kept) {
        at[line] = int32_t(code.size());
        code.insert(code.end(), code_, code_ + code_[0]);
      }
    } catch (const std::bad_alloc &) {
      on = false;
    }
  }
  // After the pass: lines that looked up a label defined more than once
  // are compiled again.
  void check(const BPA_CTX *ctx) {
    for (const auto &[n, name] : looked)
      if (n < at.size() && at[n] >= 0 && bpa_label_count(ctx, name.c_str()) != 1) at[n] = -1;
  }
  const uint8_t *find(size_t n) const {
    return on && n < at.size() && at[n] >= 0 ? code.data() + at[n] : nullptr;
  }
};

// The compiler's own label hook while the label pass keeps lines: tells
// the cache what was looked up.
int noteLabel(BPA_HOOKREC *rec, BPA_CTX *ctx) {
  auto *cache = static_cast<PassCache *>(ctx->passCache);
  cache->lookup(rec->text);
  return bpa_chg_label(rec, ctx);
}

// The label pass: every line compiled once with the compiler's own
// label-definition hook, which builds the label list; the result codes do
// not count (the compile pass reports them). cache, when given, keeps the
// lines the compile pass may copy.
uint16_t labelPass(const char *text, BPA_CTX *ctx, PassCache *cache) {
  // The label-definition hook is the compiler's own only during this pass,
  // whichever way the pass ends; so is the noting label hook.
  struct Restore {
    BPA_CTX *ctx;
    BPA_HOOK saved;
    ~Restore() {
      ctx->labelDefHook = saved;
      if (ctx->labelHook == noteLabel) ctx->labelHook = bpa_chg_label;
      ctx->passCache = nullptr;
    }
  } restore{ctx, ctx->labelDefHook};
  ctx->labelDefHook = bpa_no_to_label;
  ctx->labelMode = 1;
  if (cache && ctx->labelHook == bpa_chg_label) {
    ctx->labelHook = noteLabel;
    ctx->passCache = cache;
  }

  uint8_t scratch[BPA_LINE_MAX + 6];
  uint16_t index = 0;
  size_t n = 0;
  for (Lines ls{text ? text : ""}; ls.more(); ++n) {
    const char *from, *to;
    if (!takeLine(ctx, ls, index, &from, &to)) return BPA_E_LONG;
    const uint32_t calls = ctx->hookCalls;
    if (cache) cache->begin(n);
    const int rc = bpa_p00_pack(ctx, &ctx->ownCursor, scratch);
    if (rc != BPA_EMPTY) ++index;
    if (cache) cache->keep(scratch, rc == BPA_OK && ctx->hookCalls - calls == cache->lookups);
  }
  if (cache) cache->check(ctx);
  ctx->labelHook = bpa_chg_label;
  return BPA_OK;
}

}  // namespace

int bpa_fail(BPA_CTX *ctx, const char *pos, int code) {
  if (ctx->cursor) *ctx->cursor = pos;
  return code;
}

void bpa_raise_format(BPA_CTX *ctx, int level) {
  if (*ctx->formatNo < level) *ctx->formatNo = uint16_t(level);
}

// ---------------------------------------------------------------------------
// Context.

BPA_CTX *bpa_open(const BPA_HOOKS *hooks, int kind, uint16_t *formatNo,
                  const BPA_FIELD *fieldTable, int32_t fieldType) {
  if (!commonOpen()) return nullptr;
  void *mem = com_mem(sizeof(BPA_CTX));
  if (!mem) return nullptr;
  BPA_CTX *ctx = new (mem) BPA_CTX{};
  ctx->kwtab = tableOf(kind);
  ctx->kind = kind;
  ctx->formatNo = formatNo ? formatNo : &ctx->ownFormat;
  *ctx->formatNo = 1;
  ctx->fields = fieldTable ? fieldTable : kNoFields;
  ctx->fieldType = fieldType;
  if (hooks) {
    ctx->labelHook = hooks->label;
    ctx->serverHook = hooks->server;
    ctx->textHook = hooks->textfile;
    ctx->objectHook = hooks->object;
    ctx->varHook = hooks->variable;
    ctx->progHook = hooks->program;
  }
  holdOwn(ctx, nullptr);
  return ctx;
}

// The label list goes with the context: nobody could free it afterwards.
uint16_t bpa_close(BPA_CTX *ctx) {
  if (!ctx) return BPA_E_NOCTX;
  bpa_remove_label_list(ctx);
  delete static_cast<LabelIndex *>(ctx->labelIndex);
  for (BpaCode *c : ctx->codePool) delete c;
  com_free(ctx);
  return BPA_OK;
}

uint16_t bpa_formatNo(BPA_CTX *ctx) { return ctx ? *ctx->formatNo : 0; }

BPA_CTX *bpa_remrem(int flag, BPA_CTX *ctx) {
  if (ctx) ctx->dropRem = flag;
  return ctx;
}

int bpa_call_hook(BPA_CTX *ctx, int kind, int code, char *text, char *end) {
  if (!ctx) return 0;
  BPA_HOOK h = nullptr;
  switch (kind) {
    case BPA_HOOK_LABEL: h = ctx->labelHook; break;
    case BPA_HOOK_SERVER: h = ctx->serverHook; break;
    case BPA_HOOK_TEXTFILE: h = ctx->textHook; break;
    case BPA_HOOK_OBJECT: h = ctx->objectHook; break;
    case BPA_HOOK_PROGRAM: h = ctx->progHook; break;
    case BPA_HOOK_LABELDEF: h = ctx->labelDefHook; break;
    case BPA_HOOK_VARIABLE: h = ctx->varHook; break;
    default: break;
  }
  if (!h) return 0;
  ++ctx->hookCalls;
  BPA_HOOKREC rec{uint8_t(code), text, end};
  return h(&rec, ctx);
}

// ---------------------------------------------------------------------------
// Label list.

int bpa_no_to_label(BPA_HOOKREC *rec, BPA_CTX *ctx) {
  void *mem = com_mem(sizeof(BPA_LABEL));
  if (!mem) return BPA_E_NOMEM;
  BPA_LABEL *e = new (mem) BPA_LABEL{};
  std::strncpy(e->name, rec->text, BPA_SYM_SIZE - 1);
  e->index = ctx->lineIndex;
  if (!ctx->labelIndexLost) {
    auto *ix = static_cast<LabelIndex *>(ctx->labelIndex);
    if (!ix) ctx->labelIndex = ix = new (std::nothrow) LabelIndex;
    if (!ix || !ix->add(e)) ctx->labelIndexLost = 1;
  }
  BPA_LABEL *head = ctx->labels;
  if (!head) {
    e->next = e->prev = e;
    ctx->labels = e;
    return BPA_OK;
  }
  BPA_LABEL *last = head->prev, *at = head;
  while (at != last && std::strcmp(e->name, at->name) > 0) {
    at = at->next;
    if (at == last) break;
  }
  linkBehind(at, e);
  return BPA_OK;
}

int bpa_chg_label(BPA_HOOKREC *rec, BPA_CTX *ctx) {
  BPA_LABEL *head = ctx->labels;
  if (!head) return 0;
  if (const LabelIndex *ix = indexOf(ctx)) {
    const BPA_LABEL *first = nullptr;
    const uint32_t n = ix->count(rec->text, &first);
    if (n == 0) return 0;
    if (n == 1) {
      // The digits snprintf's "%d" writes, without its format parsing.
      char digits[8];
      int k = 0;
      unsigned v = first->index;
      do digits[k++] = char('0' + v % 10); while ((v /= 10) != 0);
      for (char *t = rec->text; k > 0;) *t++ = digits[--k], *t = 0;
      return 0;
    }
  }
  BPA_LABEL *e = head;
  do {
    if (std::strcmp(e->name, rec->text) == 0) {
      std::snprintf(rec->text, BPA_SYM_SIZE, "%d", int(e->index));
      return 0;
    }
    e = e->next;
  } while (e != head);
  return 0;
}

int bpa_label_count(const BPA_CTX *ctx, const char *name) {
  const BPA_LABEL *head = ctx->labels;
  if (!head) return 0;
  if (const LabelIndex *ix = indexOf(ctx)) {
    const BPA_LABEL *first = nullptr;
    return int(ix->count(name, &first));
  }
  int n = 0;
  const BPA_LABEL *e = head;
  do {
    if (std::strcmp(e->name, name) == 0) ++n;
    e = e->next;
  } while (e != head);
  return n;
}

void bpa_remove_label_list(BPA_CTX *ctx) {
  if (!ctx || !ctx->labels) return;
  BPA_LABEL *e = ctx->labels;
  e->prev->next = nullptr;
  while (e) {
    BPA_LABEL *n = e->next;
    com_free(e);
    e = n;
  }
  ctx->labels = nullptr;
  delete static_cast<LabelIndex *>(ctx->labelIndex);
  ctx->labelIndex = nullptr;
  ctx->labelIndexLost = 0;
}

uint16_t bpa_bld_label_list(const char *text, BPA_CTX *ctx) {
  if (!ctx) return BPA_E_NOCTX;
  return labelPass(text, ctx, nullptr);
}

// ---------------------------------------------------------------------------
// Compiling.

uint16_t bpa_line(const char **cursor, uint8_t *lineOut, BPA_CTX *ctx) {
  if (!ctx || !cursor || !*cursor || !lineOut) return BPA_E_NOCTX;
  ctx->cursor = cursor;
  return uint16_t(bpa_p00_pack(ctx, cursor, lineOut));
}

int bpa_stm(const char **cursor, const char *end, uint8_t *line, BPA_CTX *ctx) {
  if (!ctx) return BPA_E_NOCTX;
  ctx->cursor = cursor;
  int rc = bpa_p21_statement_to_obj(ctx, *cursor, end, line);
  if (rc == BPA_OK) *cursor = end;
  return rc;
}

uint16_t bpa_routine(const char *text, uint8_t *out, uint16_t *size, BPA_CTX *ctx) {
  if (!ctx || !out || !size) return BPA_E_NOCTX;
  PassCache cache;
  int rc = labelPass(text, ctx, ctx->plain ? nullptr : &cache);
  if (rc) return uint16_t(rc);
  if (!text || !*text) return BPA_EMPTY;

  const size_t cap = *size;
  size_t used = 0;
  uint16_t index = 0;
  // Each line is compiled into a scratch line and copied out with its pad
  // byte, so that a line never writes past the caller's area.
  uint8_t line[BPA_LINE_MAX + 6];
  size_t n = 0;
  for (Lines ls{text}; ls.more(); ++n) {
    if (cap < used + BPA_LINE_MAX) return BPA_E_AREA;
    const char *from, *to;
    if (!takeLine(ctx, ls, index, &from, &to)) return BPA_E_LONG;
    if (const uint8_t *kept = cache.find(n)) {
      std::memcpy(line, kept, kept[0]);
      ctx->ownCursor = ctx->work + (to - from);  // where compiling it leaves the cursor
      rc = BPA_OK;
    } else {
      rc = bpa_p00_pack(ctx, &ctx->ownCursor, line);
    }
    if (rc == BPA_EMPTY) continue;
    if (rc != BPA_OK) return uint16_t(rc);
    size_t len = bpa_line_pad(line);
    if (cap < used + len) return BPA_E_AREA;
    std::memcpy(out + used, line, len);
    used += len;
    ++index;
  }
  *size = uint16_t(used);
  bpa_remove_label_list(ctx);
  return BPA_OK;
}

uint16_t bpa_expr(const char **cursor, const char *end, int flags, int *type, uint8_t *out,
                  uint16_t *outLen, BPA_CTX *ctx) {
  if (!ctx || !cursor || !*cursor || !end || !type || !out || !outLen) return BPA_E_NOCTX;
  ctx->cursor = cursor;
  const uint16_t cap = *outLen;
  if (bpa_skip_white(*cursor, end) >= end) {
    *outLen = 0;
    return BPA_OK;
  }
  BpaCode code;
  int rc;
  if (bpa_expr_isForEach(*cursor, end))
    rc = bpa_p8c_foreach_to_obj(ctx, cursor, end, code.b, &code.n);
  else
    rc = bpa_p80_expression_to_obj(ctx, cursor, end, flags, type, code.b, &code.n);
  if (rc) return uint16_t(rc);
  // A ')' that closed the expression early leaves text behind it.
  if (const char *rest = bpa_skip_white(*cursor, end); rest < end)
    return uint16_t(bpa_fail(ctx, rest, BPA_E_PAREN));
  if (code.n > cap) return BPA_E_AREA;
  std::memcpy(out, code.b, code.n);
  *outLen = code.n;
  return BPA_OK;
}

uint16_t bpa_forEach(const char **cursor, const char *end, uint8_t *out, uint16_t *outLen,
                     BPA_CTX *ctx) {
  if (!ctx || !cursor || !*cursor || !end || !out || !outLen) return BPA_E_NOCTX;
  ctx->cursor = cursor;
  const uint16_t cap = *outLen;
  if (bpa_skip_white(*cursor, end) >= end) {
    *outLen = 0;
    return BPA_OK;
  }
  BpaCode code;
  int rc = bpa_p8c_foreach_to_obj(ctx, cursor, end, code.b, &code.n);
  if (rc) return uint16_t(rc);
  if (code.n > cap) return BPA_E_AREA;
  std::memcpy(out, code.b, code.n);
  *outLen = code.n;
  return BPA_OK;
}

uint16_t bpa_gosub(const char **cursor, const char *end, BPA_CTX *ctx) {
  if (!ctx || !cursor || !*cursor || !end) return BPA_E_NOCTX;
  ctx->cursor = cursor;
  BpaCode code;
  return uint16_t(bpa_p83_ref_to_obj(ctx, cursor, end, 1, code.b, &code.n));
}

uint16_t bpa_symbol(const char *text, int *type, BPA_CTX *ctx) {
  if (!ctx || !text) return BPA_E_NOCTX;
  holdOwn(ctx, text);
  const char *next;
  char sym[BPA_SYM_SIZE];
  const BPA_KW *entry;
  int t;
  int rc = bpa_p84_get_symbol(ctx, &ctx->ownCursor, text + std::strlen(text), &next, sym, &t,
                              &entry, 1);
  if (type) *type = t;
  return uint16_t(rc);
}

