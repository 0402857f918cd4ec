// Data section editor: the field navigation index (veq/dse.h).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "veq/dse.h"

namespace {

constexpr uint32_t kHead = 42, kEntry = 24;
constexpr uint16_t kNameList = 0xC402;

uint32_t indexRd16(const uint8_t *o, uint32_t off) { return o[off] | uint32_t(o[off + 1]) << 8; }

int16_t *position(int flags, DSE_IX *ix) {
  if (flags & DSE_XCUR) return &ix->cur;
  if (flags & DSE_XWALK) return &ix->walk;
  return nullptr;
}

// Makes room for n entries and the closing one: false without memory.
bool reserve(DSE_IX *ix, uint32_t n) {
  const uint32_t bytes = std::max<uint32_t>(n, 32) * 8 + 24;
  if (ix->e != nullptr && bytes <= ix->bytes) return true;
  auto *block = static_cast<DSE_IE *>(std::calloc(1, bytes));
  if (block == nullptr) return false;
  std::free(ix->e);
  ix->e = block;
  ix->bytes = bytes;
  return true;
}

}  // namespace

extern "C" {

int dse_dflst(SSM_SD *sd, uint32_t fd) {
  const uint8_t *opt = dse_dfo_g(sd, fd, 9);
  if (opt == nullptr) return 0;
  const uint32_t len = indexRd16(opt, 0);
  if (len < 4 || opt[3] != '\'') return 0;
  const std::string text(reinterpret_cast<const char *>(opt + 4), len - 4);
  return text.find(">dl") != std::string::npos || text.find(">dm") != std::string::npos ? 1 : 0;
}

void dse_xbval(DSE_IX *ix) {
  if (ix == nullptr) return;
  ix->min_row = 32767;
  ix->max_row = ix->first_in = ix->last_in = -1;
  for (int i = 0; i <= ix->last; ++i) {
    const DSE_IE &e = ix->e[i];
    if ((e.flags & DSE_IEF_INPUT) == 0) continue;
    if (e.row < ix->min_row) ix->min_row = e.row;
    if (static_cast<int>(e.row) > ix->max_row) ix->max_row = static_cast<int16_t>(e.row);
    if (ix->first_in < 0) ix->first_in = static_cast<int16_t>(i);
    ix->last_in = static_cast<int16_t>(i);
  }
}

int dse_xopen(TLV_ADM *list, SSM_SD *sd) {
  if (dse_cur == nullptr) return 51;
  DSE_IX *ix = &dse_cur->index;
  const auto *sr = sd != nullptr ? static_cast<const DSE_SR *>(sd->editor_data) : nullptr;
  const uint32_t n = sr != nullptr && sr->obj != nullptr ? indexRd16(sr->obj, 30) : 0;
  if (n == 0) return 11;
  std::vector<int> order;
  try {
    if (list == nullptr) {
      for (uint32_t i = 1; i <= n; ++i) order.push_back(static_cast<int>(i));
    } else {
      const TLV_ITEMREF *r = tlv_sitem(list, kNameList, nullptr);
      if (r == nullptr) return 11;
      const uint32_t len = (uint32_t(r->item[2]) << 8 | r->item[3]) - static_cast<uint32_t>(r->value - r->item);
      const std::string names(reinterpret_cast<const char *>(r->value), len);
      for (size_t at = 0; at < names.size();) {
        size_t end = names.find('\0', at);
        if (end == std::string::npos) end = names.size();
        const std::string name = names.substr(at, end - at);
        at = end + 1;
        if (name.empty()) break;
        if (const int no = dse_dfi_g(sd, name.c_str()); no > 0) order.push_back(no);
      }
    }
  } catch (...) {
    return 51;
  }
  if (!reserve(ix, static_cast<uint32_t>(order.size()))) return 51;
  const uint8_t *tab = dse_refa();
  int last = -1;
  for (const int no : order) {
    if (tab == nullptr) break;
    const uint8_t *fa = tab + 4 + (no - 1) * kEntry;
    const uint16_t row = static_cast<uint16_t>(indexRd16(fa, DSE_FA_ROW));
    if (dse_cur->form_no == 0 && row != 0) continue;
    DSE_IE &e = ix->e[++last];
    e.row = row;
    e.col = static_cast<uint16_t>(indexRd16(fa, DSE_FA_COL));
    e.width = static_cast<uint16_t>(indexRd16(fa, DSE_FA_WIDTH));
    e.field = static_cast<uint8_t>(no);
    e.flags = fa[DSE_FA_ORIGIN] != DSE_O_NOKB ? DSE_IEF_INPUT : 0;
    if (dse_dflst(sd, kHead + static_cast<uint32_t>(no - 1) * kEntry)) {
      e.flags |= fa[DSE_FA_ORIGIN] == DSE_O_FUNC ? DSE_IEF_DLFUNC : DSE_IEF_DL;
    }
  }
  ix->e[last + 1] = DSE_IE{};
  ix->last = static_cast<int16_t>(last);
  ix->cur = ix->walk = ix->saved = 0;
  dse_xbval(ix);
  dse_cur->index_kind = list == nullptr ? 1 : 2;
  return last < 0 ? 11 : 0;
}

int dse_xclose(void) {
  if (dse_cur == nullptr) return 0;
  std::free(dse_cur->index.e);
  dse_cur->index = DSE_IX{};
  dse_cur->index.last = -1;
  dse_cur->index_kind = 0;
  return 0;
}

DSE_IX *dse_xsort(int order, DSE_IX *ix) {
  if (ix == nullptr || ix->last < 1) return ix;
  auto less = [order](const DSE_IE &a, const DSE_IE &b) {
    if (order == 1) return a.col != b.col ? a.col < b.col : a.row < b.row;
    return a.row != b.row ? a.row < b.row : a.col < b.col;
  };
  std::stable_sort(ix->e, ix->e + ix->last + 1, less);
  dse_xbval(ix);
  return ix;
}

int dse_xstat(DSE_IX *ix, int pos, DSE_IE **out) {
  if (out != nullptr) *out = nullptr;
  if (ix == nullptr || pos < 0 || pos > ix->last + 1 || ix->e == nullptr) return DSE_XS_NONE;
  if (out != nullptr) *out = &ix->e[pos];
  if (pos > ix->last) return 0;  // the closing entry
  const DSE_IE &e = ix->e[pos];
  int st = 0;
  if (pos == 0) st |= DSE_XS_FIRST;
  if (pos == ix->last) st |= DSE_XS_LAST;
  if (pos == ix->first_in) st |= DSE_XS_FIRSTIN;
  if (pos == ix->last_in) st |= DSE_XS_LASTIN;
  if (e.row == ix->min_row) st |= DSE_XS_MINROW;
  if (ix->max_row >= 0 && static_cast<int>(e.row) >= ix->max_row) st |= DSE_XS_MAXROW;
  return st;
}

int dse_xcurr(int flags, DSE_IX *ix, DSE_IE **out) {
  const int16_t *p = ix != nullptr ? position(flags, ix) : nullptr;
  return dse_xstat(ix, p != nullptr ? *p : -1, out);
}

int dse_xmove(int flags, DSE_IX *ix, DSE_IE **out) {
  if (ix == nullptr) return DSE_XS_NONE;
  if (flags & DSE_XCUR) {
    if (ix->walk >= 0) ix->cur = ix->walk;
    return dse_xstat(ix, ix->cur, out);
  }
  if (flags & DSE_XWALK) {
    ix->walk = ix->cur;
    return dse_xstat(ix, ix->walk, out);
  }
  return dse_xstat(ix, -1, out);
}

int dse_xnix(int flags, DSE_IX *ix, DSE_IE **out) {
  int16_t *p = ix != nullptr ? position(flags, ix) : nullptr;
  if (p == nullptr) return dse_xstat(ix, -1, out);
  if (*p >= ix->last) {
    dse_xstat(ix, *p, out);
    return DSE_XS_NOFWD;
  }
  ++*p;
  return dse_xstat(ix, *p, out);
}

int dse_xpix(int flags, DSE_IX *ix, DSE_IE **out) {
  int16_t *p = ix != nullptr ? position(flags, ix) : nullptr;
  if (p == nullptr) return dse_xstat(ix, -1, out);
  if (*p <= 0) {
    dse_xstat(ix, *p, out);
    return DSE_XS_NOBACK;
  }
  --*p;
  return dse_xstat(ix, *p, out);
}

namespace {
int setPos(int flags, DSE_IX *ix, int value, DSE_IE **out) {
  int16_t *p = ix != nullptr ? position(flags, ix) : nullptr;
  if (p == nullptr) return dse_xstat(ix, -1, out);
  *p = static_cast<int16_t>(value);
  return dse_xstat(ix, *p, out);
}
}  // namespace

int dse_xfix(int flags, DSE_IX *ix, DSE_IE **out) { return setPos(flags, ix, 0, out); }
int dse_xlix(int flags, DSE_IX *ix, DSE_IE **out) { return setPos(flags, ix, ix != nullptr ? ix->last : -1, out); }
int dse_xfstp(int flags, DSE_IX *ix, DSE_IE **out) {
  return setPos(flags, ix, ix != nullptr ? ix->first_in : -1, out);
}
int dse_xaix(int flags, DSE_IX *ix) { return setPos(flags, ix, ix != nullptr ? ix->last + 1 : -1, nullptr); }

int dse_xsrch(int flags, DSE_IX *ix, int field, DSE_IE **out) {
  if (out != nullptr) *out = nullptr;
  if (ix == nullptr) return DSE_XS_NONE;
  for (int i = 0; i <= ix->last; ++i) {
    if (ix->e[i].field == field) return setPos(flags, ix, i, out);
  }
  return DSE_XS_NONE;
}

int dse_xrc(int flags, DSE_IX *ix, int row, int col, DSE_IE **out) {
  if (ix == nullptr || position(flags, ix) == nullptr) return dse_xstat(ix, -1, out);
  int best = -1, bestDy = 0, bestM = 0;
  for (int i = 0; i <= ix->last; ++i) {
    const DSE_IE &e = ix->e[i];
    if ((e.flags & DSE_IEF_INPUT) == 0) continue;
    const int a = e.col, b = e.col + std::max<int>(e.width, 1) - 1;
    const int m = col >= a && col <= b ? 0 : std::min(std::abs(col - a), std::abs(col - b));
    const int dy = std::abs(row - static_cast<int>(e.row));
    if (dy == 0 && m == 0) return setPos(flags, ix, i, out);
    if (best < 0 || dy < bestDy || (dy == bestDy && m < bestM)) {
      best = i;
      bestDy = dy;
      bestM = m;
    }
  }
  return setPos(flags, ix, best < 0 ? 0 : best, out);
}

int dse_xcmp(DSE_IX *ix) { return ix != nullptr ? ix->cur - ix->walk : 0; }

void dse_xsave(int flags, DSE_IX *ix) {
  const int16_t *p = ix != nullptr ? position(flags, ix) : nullptr;
  if (p != nullptr) ix->saved = *p;
}

void dse_xrst(int flags, DSE_IX *ix) {
  int16_t *p = ix != nullptr ? position(flags, ix) : nullptr;
  if (p != nullptr) *p = ix->saved;
}

}  // extern "C"
