// The value stack of the expression evaluator: the expression context, the
// memory block with its string heap, item stack and work area, pushes, pops
// and growth. Layout: veq/bas_expr.h.
#include <cstdlib>
#include <cstring>

#include "bas_int.h"
#include "veq/bas_ip.h"
#include "veq/bind.h"
#include "veq/hoi_cust.h"

BAS_XCTX *bas_xcur = nullptr;

BAS_STATE basx::g_noState{};

namespace {

constexpr int32_t kReserve = basx::kHeapReserve;  // room kept between heap and items

// A customizing number: leading blanks, an optional sign and digits; 0 for
// anything else. Large values stop at limit.
long customNumber(const char *key, long limit) {
  const char *t = hoi_custom(key);
  if (t == nullptr) return 0;
  while (*t == ' ') ++t;
  bool negative = false;
  if (*t == '+' || *t == '-') negative = *t++ == '-';
  long v = 0;
  for (; *t >= '0' && *t <= '9'; ++t) {
    v = v * 10 + (*t - '0');
    if (v > limit) v = limit;
  }
  return negative ? -v : v;
}

void resetStack(BAS_XCTX &x) {
  x.sp = x.top;
  x.heapEnd = -2;
  x.waStart = 2;
  x.waEnd = x.sp;
}

// bs_pop on a stack with a block.
[[gnu::always_inline]] inline bool popTop(BAS_XCTX &x, BAS_VALUE *slot) {
  if (x.sp >= x.top) [[unlikely]] {
    resetStack(x);
    return false;
  }
  basx::trace(0, 0, 0, nullptr, 0);
  BAS_VALUE v;
  std::memcpy(&v, x.base + x.sp + BAS_ITEM, sizeof v);
  x.sp += BAS_ITEM;
  if ((v.flags & BAS_VF_HEAP) != 0) {
    uint16_t link;
    std::memcpy(&link, x.base + basx::align2(x.heapEnd), sizeof link);
    x.heapEnd -= link;
  }
  if (slot != nullptr) *slot = v;
  return true;
}

}  // namespace

namespace basx {

BAS_XCTX g_xctx{};

char kEmptyText[1] = {'\0'};

BAS_XCTX &xcInit() {
  bas_xpinit();
  return *bas_xcur;
}

int fail(int code) {
  BAS_XCTX &x = xc();
  if (x.cur != nullptr && x.cur->error == 0) x.cur->error = code;
  return -1;
}

BAS_VALUE itemAt(int32_t off) {
  BAS_VALUE v;
  std::memcpy(&v, xc().base + off, sizeof v);
  return v;
}

void putItem(int32_t off, const BAS_VALUE &v) { std::memcpy(xc().base + off, &v, sizeof v); }

bool inBlock(const void *p) {
  const BAS_XCTX &x = xc();
  const auto a = reinterpret_cast<uintptr_t>(p), b = reinterpret_cast<uintptr_t>(x.base);
  return x.base != nullptr && a >= b && a - b < x.capacity;
}

void setEmpty(BAS_VALUE *slot) { *slot = BAS_VALUE{BAS_VF_EMPTY, BAS_VT_TEXT, 0, kEmptyText}; }

void callTrace(int push, int flags, int type, const char *text, int length) {
  OtherCode other;
  if (auto hook = hookAs<BAS_STACKTRACE>(bas_root->hook[5])) hook(push, flags, type, text, length);
}

int tracedPush(const BAS_VALUE &v) {
  trace(1, v.flags, v.type, v.text, v.length);
  return keepReserve(xc());
}

int growForReserve() {
  if (!grow(kReserve)) return fail(BAS_XE_STACK);
  return 0;
}

// pushText and pushCopy where the context is still to be set up, the block
// is missing, the text too long or null, or the heap must grow first: out
// of line, so that the common push saves no registers.
[[gnu::noinline]] int pushTextSlow(uint8_t type, const char *text, size_t len, uint8_t flags) {
  BAS_XCTX &x = xc();
  if (x.base == nullptr || len > 0xFFFF) return fail(BAS_XE_STACK);
  return pushItem(x, BAS_VALUE{static_cast<uint8_t>(flags & ~BAS_VF_HEAP), type, static_cast<uint16_t>(len),
                               const_cast<char *>(text != nullptr ? text : kEmptyText)});
}

[[gnu::noinline]] int pushCopySlow(uint8_t type, const char *text, size_t len, uint8_t flags) {
  BAS_XCTX &x = xc();
  if (x.base == nullptr || len > 0xFFFF) return fail(BAS_XE_STACK);
  char *src = const_cast<char *>(text != nullptr ? text : kEmptyText);
  const auto n = static_cast<int32_t>(len);
  while (!basx::heapFits(x, n))
    if (!grow(n, &src, 1)) return fail(BAS_XE_STACK);
  shortMove(x.base + align2(x.heapEnd + 4), src, len);
  return pushHeapText(x, type, n, flags);
}

int pushText(uint8_t type, const char *text, size_t len, uint8_t flags) {
  return pushTextInline(type, text, len, flags);
}

int pushEmpty() { return pushText(BAS_VT_TEXT, kEmptyText, 0, BAS_VF_EMPTY); }

int pushCopy(uint8_t type, const char *text, size_t len, uint8_t flags) {
  return pushCopyInline(type, text, len, flags);
}

int pushWritten(uint8_t type, size_t len) { return pushWrittenInline(type, len); }

void popOperand(BAS_VALUE *slot) {
  BAS_XCTX &x = xc();
  if (x.base == nullptr || !popTop(x, slot)) setEmpty(slot);
}

void popOperands() {
  BAS_XCTX &x = xc();
  if (x.base == nullptr || !popTop(x, x.right)) setEmpty(x.right);
  if (x.base == nullptr || !popTop(x, x.left)) setEmpty(x.left);
  setWorkArea(x);
}

bool grow(int32_t n, char **extra, int count) {
  BAS_XCTX &x = xc();
  const int32_t cap = x.capacity;
  int32_t g = n + 1024;
  if (cap / 4 + kReserve > g) g = cap / 4 + kReserve;
  if (g > BAS_BLOCK_MAX - cap) g = BAS_BLOCK_MAX - cap;
  g &= ~int32_t{15};
  if (x.base == nullptr || g < n || g <= 0) return false;

  // What lies from here up moves with the block's end.
  int32_t split = x.waEnd;
  const int32_t heapTop = align2(x.heapEnd) + 2;
  if (split < heapTop) split = heapTop;
  if (split > x.sp) split = x.sp;
  const auto oldBase = reinterpret_cast<uintptr_t>(x.base);
  auto *nb = static_cast<uint8_t *>(com_remem(x.base, static_cast<size_t>(cap + g)));
  if (nb == nullptr) return false;
  std::memmove(nb + split + g, nb + split, static_cast<size_t>(cap - split));
  auto move = [&](char *&p) {
    const auto a = reinterpret_cast<uintptr_t>(p);
    if (a < oldBase || a - oldBase >= static_cast<uintptr_t>(cap)) return;
    auto off = static_cast<int32_t>(a - oldBase);
    if (off >= split) off += g;
    p = reinterpret_cast<char *>(nb + off);
  };
  x.base = nb;
  x.capacity = static_cast<uint16_t>(cap + g);
  x.sp += g;
  x.top += g;
  x.waEnd = (x.waEnd >= split ? x.waEnd : split) + g;
  if (x.waEnd > x.sp) x.waEnd = x.sp;
  x.waStart = align2(x.heapEnd + 4);
  // Item texts are moved as offsets of the old block (the pointers are only
  // compared as numbers).
  for (int32_t off = x.sp + BAS_ITEM; off <= x.top; off += BAS_ITEM) {
    BAS_VALUE v = itemAt(off);
    move(v.text);
    putItem(off, v);
  }
  for (BAS_VALUE &s : x.slot) move(s.text);
  for (int i = 0; i < count; ++i) move(extra[i]);
  return true;
}

int32_t lowMark() {
  BAS_XCTX &x = xc();
  int32_t low = x.waStart;
  for (const BAS_VALUE &s : x.slot) {
    if (!inBlock(s.text)) continue;
    const auto off = static_cast<int32_t>(s.text - reinterpret_cast<char *>(x.base));
    const int32_t end = off + s.length + 1;
    if (off > x.heapEnd && off < x.waEnd && end > low) low = end;
  }
  return low;
}

bool waEnsure(int32_t n) {
  BAS_XCTX &x = xc();
  for (;;) {
    const int32_t room = x.waEnd - lowMark();
    if (room >= n) return true;
    if (!grow(n - (room > 0 ? room : 0))) {
      fail(BAS_XE_STACK);
      return false;
    }
  }
}

void *tempAlloc(size_t n) { return com_mem(n); }
void tempFree(void *p) { com_free(p); }

char *waTake(int32_t n) {
  BAS_XCTX &x = xc();
  x.waEnd -= n;
  return reinterpret_cast<char *>(x.base + x.waEnd);
}

}  // namespace basx

extern "C" {

void bas_xpinit(void) {
  BAS_XCTX &x = basx::g_xctx;
  if (x.base != nullptr) com_free(x.base);
  x = BAS_XCTX{};
  bas_xcur = &x;
  x.cur = &basx::g_noState;
  x.left = &x.slot[0];
  x.right = &x.slot[1];
  x.third = &x.slot[2];
  for (BAS_VALUE &s : x.slot) basx::setEmpty(&s);
  const long d = customNumber("ba2", 0x7FFF);
  x.decimals = static_cast<int16_t>(d > 0 ? d : BAS_BA2_DEFAULT);
}

uint8_t *bs_all(void) {
  BAS_XCTX &x = basx::xc();
  if (x.base != nullptr) com_free(x.base);
  long cap = customNumber("ba1", BAS_BLOCK_MAX);
  if (cap <= 256) cap = BAS_BA1_DEFAULT;
  x.base = static_cast<uint8_t *>(com_mem(static_cast<size_t>(cap)));
  x.capacity = x.base != nullptr ? static_cast<uint16_t>(cap) : 0;
  x.top = x.capacity - BAS_ITEM;
  resetStack(x);
  return x.base;
}

void bas_xpkill(void) {
  if (bas_xcur == nullptr) return;
  BAS_XCTX &x = *bas_xcur;
  if (x.base != nullptr) com_free(x.base);
  x.base = nullptr;
  x.capacity = 0;
  x.top = -BAS_ITEM;
  resetStack(x);
  for (BAS_VALUE &s : x.slot) basx::setEmpty(&s);
}

BAS_STATE *bas_xpbSetPB(BAS_STATE *state) {
  BAS_XCTX &x = basx::xc();
  BAS_STATE *prev = x.cur;
  x.cur = state != nullptr ? state : &basx::g_noState;
  return prev;
}

BAS_STATE *bas_xpbSetErr(BAS_STATE *state) {
  BAS_STATE *prev = bas_xpbSetPB(state);
  basx::xc().cur->error = 0;
  return prev;
}

int bs_push(int flags, int type, const char *text, int length) {
  if ((flags & BAS_VF_HEAP) != 0)
    return basx::pushCopy(static_cast<uint8_t>(type), text, text != nullptr ? std::strlen(text) : 0,
                          static_cast<uint8_t>(flags & ~BAS_VF_HEAP));
  return basx::pushText(static_cast<uint8_t>(type), text, length > 0 ? static_cast<size_t>(length) : 0,
                        static_cast<uint8_t>(flags));
}

int bs_pop(BAS_VALUE *slot) {
  BAS_XCTX &x = basx::xc();
  if (x.base == nullptr) return -1;
  return popTop(x, slot) ? 0 : -1;
}

void bs_sres(void) {
  BAS_XCTX &x = basx::xc();
  if (x.base != nullptr) resetStack(x);
}

void bs_wa(void) { basx::setWorkArea(basx::xc()); }

uint8_t *bs_reall(int bytes) { return basx::grow(bytes) ? basx::xc().base : nullptr; }

}  // extern "C"
