// Ruler section editor: the rulers, building, checking, loading and writing
// ruler lines, and the section operations (veq/rle.h). The input loop is in
// rle_inp.cpp.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "rle_int.h"
#include "veq/bind_misc.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/rle.h"
#include "veq/tlv.h"
#include "veq/tlv_levl.h"
#include "veq/vth.h"

using veq::tse::Column;
using veq::tse::Ruler;

namespace {

Ruler g_rulers[2];
Ruler *g_cur = nullptr;
Ruler *g_prev = nullptr;
TLV_ADM *g_dfbid = nullptr;  // default ruler texts

constexpr const char *kDefMa = "1 77";
constexpr const char *kDefTp = "5 15 25 35 45 55 65 75";

// A ruler with the template values and one column slot in use.
void templ(Ruler *r, const char *name) {
  *r = Ruler();
  r->rul_value = 0;
  r->ncols = 1;
  for (int i = 0; i < 10; ++i) r->used[i] = i == 0;
  std::snprintf(r->rul_name, sizeof r->rul_name, "%s", name);
  Column &c = r->columns[0];
  c = Column();
  c.col_value = 0;
  c.col_char = '0';
  c.left_col = 0;
  c.col_width = 0;
  c.ntabs = 0;
  std::fill(std::begin(c.tabs), std::end(c.tabs), -1);
  c.margin_kind = '1';
}

const Ruler *current() { return g_cur; }

bool writeTexts(TLV_ADM *buf, const std::string &ma, const std::string &tp) {
  tlv_ditem(buf, TLV_TEXT, "ma");
  tlv_ditem(buf, TLV_TEXT, "tp");
  return tlv_witem(buf, TLV_TEXT, "ma", static_cast<int32_t>(ma.size() + 1), ma.c_str()) != nullptr &&
         tlv_witem(buf, TLV_TEXT, "tp", static_cast<int32_t>(tp.size() + 1), tp.c_str()) != nullptr;
}

char openOf(char kind) { return kind == '0' ? '{' : kind == '2' ? '[' : '('; }
char closeOf(char kind) { return kind == '0' ? '}' : kind == '2' ? ']' : ')'; }
char kindOf(char open) { return open == '{' ? '0' : open == '[' ? '2' : '1'; }
bool isOpen(char c) { return c == '(' || c == '{' || c == '['; }
bool isClose(char c) { return c == ')' || c == '}' || c == ']'; }

// The numbers of a list text separated by blanks. A number past 32 bits
// counts as the largest; anything that is no number refuses the list.
bool numbers(const std::string &text, std::vector<long> *out) {
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    size_t j = i;
    bool neg = false;
    if (text[j] == '-' || text[j] == '+') neg = text[j++] == '-';
    if (j >= text.size() || text[j] < '0' || text[j] > '9') return false;
    long v = 0;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') {
      if (v < 100000000L) v = v * 10 + (text[j] - '0');
      ++j;
    }
    if (j < text.size() && text[j] != ' ') return false;
    out->push_back(neg ? -v : v);
    i = j;
  }
  return true;
}

}  // namespace

namespace rle {

Rle_Sect *rec(SSM_SD *sd) { return sd != nullptr ? static_cast<Rle_Sect *>(sd->editor_data) : nullptr; }

VTH_LS *win(SSM_SD *sd) {
  return sd != nullptr && sd->state == SSM_SHOWN && sd->pd != nullptr && sd->pd->fd != nullptr ? sd->pd->fd->lwin
                                                                                                 : nullptr;
}

void attr(SSM_SD *sd, uint32_t value) {
  if (VTH_LS *ls = win(sd)) vth_puat(ls, 0, value);
}

void ensure() {
  if (g_cur == nullptr) rle_init();
}

void narrow(SSM_SD *sd, int to) {
  if (sd == nullptr || to == sd->cols) return;
  if (sd->pd != nullptr && sd->pd->fd != nullptr) ssm_szw(sd, static_cast<int16_t>(to - sd->cols));
  else sd->cols = static_cast<uint16_t>(std::max(0, to));
}

bool readText(TLV_ADM *buf, uint16_t type, const char *name, std::string *out) {
  const TLV_ITEMREF *r = buf != nullptr ? tlv_sitem(buf, type, name) : nullptr;
  if (r == nullptr || r->value == nullptr) return false;
  const uint8_t *end = reinterpret_cast<const uint8_t *>(r->item) + tlv_length(r->item);
  if (end < r->value) return false;
  const auto *v = reinterpret_cast<const char *>(r->value);
  out->assign(v, strnlen(v, static_cast<size_t>(end - r->value)));
  return true;
}

}  // namespace rle

extern "C" {

namespace {
int zero() { return 0; }
int nullp(SSM_SD *, TLV_ADM *, uint16_t, const char *, int) { return com_nullf(); }
int nullb(SSM_SD *, TLV_ADM *) { return com_nullf(); }
}  // namespace

const SSM_EOPS rle_ftab = {rle_init,   rle_kill,   rle_open,  rle_close, rle_newsec, rle_deatt, rle_oldsec, rle_displ,
                           rle_receiv, rle_send,   rle_delete, rle_pded, rle_uded,   nullp,     nullb};

char rle_scale(int pos) {
  const int i = pos + 1;
  switch (i % 10) {
    case 0: return '0';
    case 9: return static_cast<char>('0' + ((i + 1) % 100) / 10);
    case 8: return (i + 2) / 100 % 10 >= 1 ? static_cast<char>('0' + (i + 2) / 100 % 10) : '-';
    default: return '-';
  }
}

int rle_init(void) {
  templ(&g_rulers[0], "Rulle");
  Column &c = g_rulers[0].columns[0];
  c.col_width = 77;
  c.ntabs = 8;
  for (int t = 0; t < 8; ++t) c.tabs[t] = 4 + 10 * t;
  templ(&g_rulers[1], "ruler2");
  g_cur = &g_rulers[0];
  g_prev = &g_rulers[1];
  if (g_dfbid == nullptr) g_dfbid = tlv_open(nullptr, 128, 0, nullptr, 0, nullptr);
  if (g_dfbid != nullptr) writeTexts(g_dfbid, kDefMa, kDefTp);
  veq::tse::rle_rlinfo = current;
  return 0;
}

int rle_kill(void) {
  if (veq::tse::rle_rlinfo == current) veq::tse::rle_rlinfo = nullptr;
  g_cur = g_prev = nullptr;
  if (g_dfbid != nullptr) tlv_close(g_dfbid);
  g_dfbid = nullptr;
  return 0;
}

int rle_open(void) { return 0; }
int rle_close(void) { return 0; }
int rle_deatt(SSM_SD *, TLV_ADM *) { return 0; }

int rle_rlinfo(const Ruler **cur, const Ruler **prev) {
  rle::ensure();
  if (cur != nullptr) *cur = g_cur;
  if (prev != nullptr) *prev = g_prev;
  return 0;
}

void rle_fill(SSM_SD *sd, char *at, int pos) {
  *at = rle_scale(pos);
  if (sd != nullptr && rle::win(sd) != nullptr) {
    const char one[2] = {*at, 0};
    ssm_geds(sd, 0, pos, one, 1);
  }
}

int rle_valid(char *line, Rle_Sect *rec, SSM_SD *sd) {
  rle::ensure();
  if (rec != nullptr && rec->accepted == 1) return 1;
  if (line == nullptr) return 0;
  Column col;
  col.col_value = 0;
  col.col_char = '0';
  col.ntabs = 0;
  col.col_width = 0;
  std::fill(std::begin(col.tabs), std::end(col.tabs), -1);
  bool in = false;
  int opened = 0;
  const size_t n = std::strlen(line);
  for (size_t p = 0; p < n; ++p) {
    const char c = line[p];
    if (p > 0x7FFE) return 0;  // beyond any column a ruler can hold
    const int pos = static_cast<int>(p);
    if (!in) {
      if (isOpen(c)) {
        if (opened > 0) return 0;
        opened = 1;
        in = true;
        col.margin_kind = kindOf(c);
        col.left_col = static_cast<int16_t>(pos);
      } else if (isClose(c)) {
        return 0;
      } else if (c == '*') {
        rle::attr(sd, 0x10000000u);
        rle_fill(sd, line + p, pos);
        rle::attr(sd, 1);
      }
    } else if (c == '*') {
      if (col.ntabs == 30) return 0;
      col.tabs[col.ntabs++] = pos - col.left_col;
    } else if (c == closeOf(col.margin_kind)) {
      col.col_width = static_cast<int16_t>(pos - col.left_col + 1);
      in = false;
    } else if (isOpen(c) || isClose(c)) {
      return 0;
    }
  }
  if (in || col.ntabs == 0) return 0;
  Ruler *r = g_prev;
  templ(r, "RULLE");
  r->ncols = opened;
  r->columns[0] = col;
  g_prev = g_cur;
  g_cur = r;
  if (rec != nullptr) rec->accepted = 1;
  return 1;
}

int rle_buildrul(SSM_SD *sd) {
  rle::ensure();
  Rle_Sect *rec = rle::rec(sd);
  if (rec == nullptr) return 51;
  const int len = rec->len;
  char *saved = static_cast<char *>(std::malloc(static_cast<size_t>(len) + 1));
  char *work = static_cast<char *>(std::malloc(static_cast<size_t>(len) + 1));
  if (saved == nullptr || work == nullptr) {
    std::free(saved);
    std::free(work);
    return 51;
  }
  for (int p = 0; p < len; ++p) saved[p] = rle_scale(p);
  saved[len] = 0;
  const int ncols = std::clamp<int>(g_cur->ncols, 0, 10);
  for (int i = ncols - 1; i >= 0; --i) {
    const Column &c = g_cur->columns[i];
    const int left = c.left_col;
    if (left < 0 || left >= len - 1) continue;
    saved[left] = openOf(c.margin_kind);
    const int end = std::max(left + 1, std::min(left + c.col_width - 1, len - 1));
    saved[end] = closeOf(c.margin_kind);
    const int nt = std::clamp<int>(c.ntabs, 0, 30);
    for (int t = 0; t < nt; ++t)
      if (c.tabs[t] >= 0 && left + c.tabs[t] < len - 1) saved[left + c.tabs[t]] = '*';
  }
  std::memcpy(work, saved, static_cast<size_t>(len) + 1);
  std::free(rec->saved_line);
  std::free(rec->work_line);
  rec->saved_line = saved;
  rec->work_line = work;
  return 0;
}

int rle_newsec(KOZ_PB *pb, TLV_ADM *, SSM_SD *sd, const char *) {
  if (sd == nullptr) return 51;
  auto *rec = new (std::nothrow) Rle_Sect{};
  if (rec == nullptr) return 51;
  const int width = pb != nullptr ? hoi_pbu16(pb, HOI_SEC_WIDTH) : 0;
  sd->cols = static_cast<uint16_t>(width != 0 ? width : 78);
  rec->len = sd->cols;
  sd->editor_data = rec;
  if (rle_buildrul(sd) != 0) {
    delete rec;
    sd->editor_data = nullptr;
    return 51;
  }
  rec->disp = rec->saved_line;
  rec->accepted = 1;
  sd->rows = sd->max_rows = 1;
  return 0;
}

int rle_oldsec(KOZ_PB *, TLV_ADM *, SSM_SD *sd) {
  Rle_Sect *rec = rle::rec(sd);
  if (rec == nullptr || rec->saved_line == nullptr) return 90;
  rec->disp = rec->saved_line;
  rec->accepted = 0;
  if (rle_valid(rec->saved_line, rec, sd) != 1) return 90;
  const int width = g_cur->columns[0].col_width;
  if (sd->cols < width) rle::narrow(sd, width);
  return 0;
}

int rle_displ(SSM_SD *sd, int, int) {
  Rle_Sect *rec = rle::rec(sd);
  if (rec == nullptr || rec->disp == nullptr) return 0;
  rle::attr(sd, 0x10000000u);
  ssm_geds(sd, 0, 0, rec->disp, 0);
  rle::attr(sd, 1);
  return 0;
}

int rle_delete(SSM_SD *sd) {
  Rle_Sect *rec = rle::rec(sd);
  if (rec != nullptr) {
    std::free(rec->saved_line);
    std::free(rec->work_line);
    delete rec;
  }
  if (sd != nullptr) sd->editor_data = nullptr;
  return 0;
}

int rle_pded(SSM_SD *sd, TLV_ADM *buf) {
  Rle_Sect *rec = rle::rec(sd);
  if (rec == nullptr || rec->saved_line == nullptr || buf == nullptr) return 90;
  std::string ma, tp;
  constexpr size_t kRoom = 253;
  for (size_t p = 0; rec->saved_line[p] != 0; ++p) {
    const char c = rec->saved_line[p];
    std::string *list = isOpen(c) || isClose(c) ? &ma : c == '*' ? &tp : nullptr;
    if (list == nullptr) continue;
    const std::string num = std::to_string(p + 1) + " ";
    if (list->size() + num.size() > kRoom) return 90;
    *list += num;
  }
  if (!ma.empty()) ma.pop_back();
  if (!tp.empty()) tp.pop_back();
  return writeTexts(buf, ma, tp) ? 0 : 90;
}

int rle_uded(SSM_SD *sd, TLV_ADM *buf) {
  if (sd == nullptr) return 90;
  std::string ma, tp;
  if (!rle::readText(buf, TLV_TEXT, "ma", &ma) || !rle::readText(buf, TLV_TEXT, "tp", &tp)) return 90;
  Rle_Sect *rec = rle::rec(sd);
  if (rec == nullptr) {
    rec = new (std::nothrow) Rle_Sect{};
    if (rec == nullptr) return 51;
    sd->editor_data = rec;
  }
  rec->accepted = 0;
  std::vector<long> m, t;
  if (!numbers(ma, &m) || m.empty() || m.size() > 2 || !numbers(tp, &t)) return 90;
  auto clip = [](long v) { return v > 299 ? 300L : v; };
  long left = m.size() == 2 ? clip(m[0]) : 0;
  const long right0 = clip(m.back());
  if (right0 < 1) return 90;  // no right margin on the line
  if (left < 2) left = 1;
  const long right = std::max(left, right0);
  rle::narrow(sd, static_cast<int>(right));
  constexpr size_t kLine = 300;
  std::string work(kLine, '-');
  for (size_t p = 0; p < kLine; ++p) work[p] = rle_scale(static_cast<int>(p));
  work[static_cast<size_t>(right - 1)] = ')';
  work[static_cast<size_t>(left - 1)] = '(';
  bool tab = false;
  for (long v : t) {
    if (v < 1) continue;  // no column before the first
    if (v >= right) break;
    work[static_cast<size_t>(v - 1)] = '*';
    tab = true;
  }
  if (!tab) work[static_cast<size_t>(right - 2 >= 0 ? right - 2 : 0)] = '*';
  char *line = static_cast<char *>(std::malloc(kLine + 1));
  if (line == nullptr) return 51;
  std::memcpy(line, work.c_str(), kLine + 1);
  if (rle_valid(line, rec, sd) != 1) {
    std::free(line);
    return 90;
  }
  if (rec->len < kLine || rec->saved_line == nullptr || rec->work_line == nullptr) {
    char *saved = static_cast<char *>(std::malloc(kLine + 1));
    char *wline = static_cast<char *>(std::malloc(kLine + 1));
    if (saved == nullptr || wline == nullptr) {
      std::free(saved);
      std::free(wline);
      std::free(line);
      return 51;
    }
    std::free(rec->saved_line);
    std::free(rec->work_line);
    rec->saved_line = saved;
    rec->work_line = wline;
    rec->disp = rec->work_line;
  }
  std::memcpy(rec->saved_line, line, kLine + 1);
  std::memcpy(rec->work_line, line, kLine + 1);
  rec->len = kLine;
  std::free(line);
  return 0;
}

int rle_send(KOZ_PB *pb, TLV_ADM *db, SSM_SD *sd, TLV_ADM *) {
  if (sd == nullptr || pb == nullptr) return 90;
  rle::ensure();
  const int width = std::min<int>(hoi_pbu16(pb, HOI_SEC_WIDTH), 300);
  sd->cols = static_cast<uint16_t>(width);
  if (hoi_pbu32(pb, HOI_SUB_FUN) == 8) {
    const std::string ma = "1 " + std::to_string(width);
    std::string tp;
    for (int p = width <= 5 ? 2 : 5; p < width; p += 10) tp += std::to_string(p) + " ";
    if (!tp.empty()) tp.pop_back();
    if (g_dfbid == nullptr || !writeTexts(g_dfbid, ma, tp)) return 51;
    const int rc = rle_uded(sd, g_dfbid);
    writeTexts(g_dfbid, kDefMa, kDefTp);
    sd->exp = 1;
    return rc;
  }
  TLV_ADM *sub = db != nullptr ? tlv_lor(db, rle::kData, nullptr, nullptr) : nullptr;
  if (sub == nullptr) return 90;
  const int rc = rle_uded(sd, sub);
  sd->exp = 2;
  if (TLV_ADM *infb = ssm_infb(sd, 1)) {
    for (const char *name : {"pt", "cs", "fo", "ls", "gr", "tp", "ma"}) {
      std::string v;
      if (!rle::readText(sub, 0xCC00, name, &v)) continue;
      tlv_ditem(infb, 0xCC00, name);
      tlv_witem(infb, 0xCC00, name, static_cast<int32_t>(v.size() + 1), v.c_str());
    }
  }
  tlv_close(sub);
  return rc;
}

}  // extern "C"
