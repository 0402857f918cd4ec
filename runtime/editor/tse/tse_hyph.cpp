// Text section editor: hyphenation. A hyphenation point is a code whose
// attribute carries 0x20000; word wrap may break the line behind it. The
// points are set by hand (set_hyph) or in the hyphenation mode, which walks
// through a range, proposes a split for the first word of each line that
// could move up to the line before, lets the operator move the split and
// sets the point when it is accepted. The split comes from a fixed set of
// English word rules (hyph_split).
#include <algorithm>
#include <cstring>
#include <vector>

#include "veq/hoi_cust.h"
#include "veq/mlh.h"
#include "veq/tse.h"
#include "veq/vth.h"
#include "veq/vth_key.h"

namespace veq::tse {

namespace {

constexpr uint32_t kHyphVarBits = 0x80000 | 0x100000;
constexpr uint32_t kPoint = 0x20000;

void hyphAlarm() { vth_bekb(0); }
int32_t hyph_cur_pos() { return tse_pos(E->cur_line, E->cur_col); }
bool closing(int16_t l) { return (E->lines[l].flags & (0x100 | 0x400)) != 0; }
bool one_of(uint8_t c, const char *set) { return c != 0 && std::strchr(set, c) != nullptr; }
bool vowel(uint8_t c) { return one_of(c, "aeiouy"); }
uint8_t lower(uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c; }
int16_t ind_level(int32_t pos) {
  const Element *r = get_element(E->ind, pos);
  return r != &E->ind.sent ? r->level : 0;
}

// The split of the consonant rules: letters in front of it, or -1 when no
// rule applies.
int consonant_rules(const uint8_t *w, int n) {
  auto at = [w, n](int i) -> uint8_t { return i >= 0 && i < n ? w[i] : 0; };
  for (const char letter : {'h', 'k', 'l', 'n', 'p', 's', 't', 'w', 'x', 'v', 'c'}) {
    int i = n - 1;
    while (i >= 0 && w[i] != static_cast<uint8_t>(letter)) --i;
    if (i < 0) continue;
    const int p = i + 1;  // counted from 1
    const uint8_t y1 = at(i - 1), y2 = at(i - 2), y3 = at(i - 3), z = at(i + 1);
    if (std::strchr("hklnpstw", letter) != nullptr && p <= 1) continue;
    switch (letter) {
      case 'h': return one_of(y1, "cpsw") ? p - 2 : one_of(y1, "gt") ? p : p - 1;
      case 'k': return y1 == 'c' ? p : p - 1;
      case 'l': return one_of(y1, "cfp") ? p - 2 : p - 1;
      case 'n': return vowel(y1) ? p : p - 1;
      case 'p':
        if (p > 3 && y2 == 'i' && y1 == 's' && (y3 == 'd' || y3 == 'm')) return p - 1;
        if (p > 2 && y2 == 'e' && y1 == 's') return p - 2;
        if (p > 2 && y1 == 's' && vowel(y2)) return p;
        return p - 1;
      case 's':
        if (p > 2 && y1 == 'i' && (y2 == 'd' || y2 == 'm')) return p;
        if (p > 3 && y2 == 'c' && y1 == 'i') return p - 3;
        if (p > 2 && y1 == 'i') return p - 2;
        return p - 1;
      case 't':
        if (p > 3 && y1 == 's') return vowel(y2) ? p - 1 : p - 2;
        if (p > 3 && y2 == 'g' && y1 == 'h') return p;
        return p - 1;
      case 'w': return vowel(y1) && y1 != 'y' ? p - 2 : p - 1;
      case 'x': return p - 1;
      case 'v':
        if (p < n && one_of(z, "bcdfgmnsz")) return p - 1;
        continue;
      case 'c':
        if (p < n && one_of(z, "bcdfgmnsz")) return p;
        continue;
      default: break;
    }
  }
  return -1;
}

bool ends_with(const uint8_t *w, int n, const char *end) {
  const int k = static_cast<int>(std::strlen(end));
  return n >= k && std::memcmp(w + n - k, end, static_cast<size_t>(k)) == 0;
}

// The rules of the word's ending: the split, or -1 for the consonant rules.
int ending_rules(const uint8_t *w, int n) {
  auto x = [w, n](int len, int k) -> uint8_t {
    const int i = n - len - k;
    return i >= 0 ? w[i] : 0;
  };
  if (n >= 6 && ends_with(w, n, "ing")) {
    const uint8_t x1 = x(3, 1), x2 = x(3, 2), x3 = x(3, 3);
    if (x1 == x2 && one_of(x1, "bdgmnprt")) return n - 4;
    if ((x3 == 'e' || x3 == 'y') && x2 == 't' && x1 == 'h') return n - 5;
    if (x3 == 'c' && x2 == 'k' && x1 == 'l') return n - 4;
    if (x1 == 'l' && one_of(x2, "bcdfgkptz")) return n - 5;
    if (x1 == 'l' && x2 == 'r') return n - 4;
    return n - 3;
  }
  if (n >= 6 && ends_with(w, n, "ed")) {
    const uint8_t x1 = x(2, 1), x2 = x(2, 2), x3 = x(2, 3);
    if (x1 == x2 && (x1 == 'd' || x1 == 't')) return n - 3;
    if (x1 == 'l' && x2 == 'k') return x3 == 'c' ? n - 3 : n - 2;
    if (x1 == 'l' && one_of(x2, "bcdfgptz")) return n - 4;
    return -1;
  }
  if (n >= 5 && ends_with(w, n, "le")) {
    const uint8_t x1 = x(2, 1), x2 = x(2, 2);
    if (one_of(x1, "bcdglptz")) return n - 3;
    if (x1 == 'k') return x2 == 'c' ? n - 2 : n - 3;
    return -1;
  }
  if (n >= 5 && ends_with(w, n, "er")) {
    const uint8_t x1 = x(2, 1), x2 = x(2, 2), x3 = x(2, 3);
    if (x1 == x2 && one_of(x1, "bdgmnprt")) return n - 3;
    if (x1 == 't' && x2 == 's') return vowel(x3) ? n - 3 : n - 4;
    return -1;
  }
  if (n >= 4 && ends_with(w, n, "ly")) {
    const uint8_t x1 = x(2, 1), x2 = x(2, 2);
    if (x1 == 'b' || (x1 == x2 && one_of(x1, "gdp"))) return n - 3;
    return n - 2;
  }
  return -1;
}

// The codes from p on up to white space or a line end; -1 when one of them
// belongs to a text variable.
int32_t letters_from(int32_t p) {
  int32_t n = 0;
  while (p + n <= E->text_len - 2) {
    const uint8_t c = tse_code(p + n);
    if (is_white(c) || is_line_end(c) || c == TSE_CLOSE || c == TSE_CLOSE2) break;
    if ((getatt(p + n) & kHyphVarBits) != 0) return -1;
    ++n;
  }
  return n;
}

// The codes in front of e (e included) back to white space; -1 with a
// variable's code among them.
int32_t letters_back(int32_t e, int32_t floor) {
  int32_t n = 0;
  while (e - n >= floor) {
    const uint8_t c = tse_code(e - n);
    if (is_white(c) || is_line_end(c)) break;
    if ((getatt(e - n) & kHyphVarBits) != 0) return -1;
    ++n;
  }
  return n;
}

bool ends_hyphenated(int16_t q) {
  const int32_t next = E->lines[q + 1].start;
  return next >= 2 && tse_code(next - 1) == TSE_SOFT_LE && (getatt(next - 2) & kPoint) != 0;
}

void hyphGuide(const char *key) { mlh_guid(key != nullptr ? hoi_custom(key) : nullptr); }


// Removes the highlights of the proposal shown.
void clear_highlights() {
  const int16_t l = E->hyph_line;
  if (l <= 0 || l >= E->nlines - 1) return;
  const int32_t *r = E->hyph_range;
  if (r[0] >= 0 && r[1] >= r[0]) {
    const int16_t up = static_cast<int16_t>(l - 1);
    do_reversed(2, up, r[0], up, r[1]);
    chg_atts(0, tse_pos(up, r[0]), tse_pos(up, r[1]), 0x10);
  }
  if (r[2] >= 0 && r[3] >= r[2]) {
    do_reversed(2, l, r[2], l, r[3]);
    chg_atts(0, tse_pos(l, r[2]), tse_pos(l, r[3]), 0x10);
  }
}

}  // namespace

int hyph_split(const uint8_t *word, int32_t len) {
  if (word == nullptr || len <= 0) return 0;
  std::vector<uint8_t> w(word, word + len);
  for (uint8_t &c : w) c = lower(c);
  const int n = static_cast<int>(len);
  int s = ending_rules(w.data(), n);
  if (s < 0) s = consonant_rules(w.data(), n);
  return s < 0 ? n : s;
}

void set_hyph() {
  const int16_t l = E->cur_line;
  const int32_t p = hyph_cur_pos();
  const uint8_t c = p <= E->text_len - 2 ? tse_code(p) : TSE_PARA_END;
  const uint32_t old = p <= E->text_len - 2 ? getatt(p) : 0;
  if (is_white(c) || is_line_end(c) || (c >= 128 && c <= 159) || tse_lmargin(l) + E->cur_col < E->cur_scol ||
      (old & kHyphVarBits) != 0) {
    hyphAlarm();
    return;
  }
  uint32_t att = old | (E->type_att & 0x10000);
  E->ww_line = l;
  E->ww_request = 4;
  if ((old & kPoint) != 0) {
    att &= ~kPoint;
  } else {
    att |= kPoint;
    E->lines[l].flags &= ~0x0804;
    E->dirty_after = E->dirty_before = 1;
    if (l > 0 && !closing(static_cast<int16_t>(l - 1))) {
      const int32_t s = E->lines[l].start;
      const uint8_t before = tse_code(s - 1);
      if (before != TSE_PARA_END && before != TSE_HARD_LE &&
          tse_colwidth(static_cast<int16_t>(l - 1)) >= E->cur_col + s - E->lines[l - 1].start - ind_level(p)) {
        E->ww_request = 8;
        E->ww_line = static_cast<int16_t>(l - 1);
      }
    }
  }
  rplatt(p, 1, att);
  E->modified = 1;
}

int16_t find_hy_pt(int32_t scan_end, int32_t *pos, int16_t *line) {
  const int32_t *min = D->hyph_min;
  for (int16_t q = std::max<int16_t>(E->hyph_line, 0); q + 1 < E->nlines; ++q) {
    const int32_t qs = E->lines[q].start, ns = E->lines[q + 1].start;
    if (qs < 0 || qs >= E->text_len - 2 || ns > scan_end) return -1;
    if (closing(q) || closing(static_cast<int16_t>(q + 1)) || tse_code(ns - 1) != TSE_SOFT_LE) continue;
    const bool hyphenated = ends_hyphenated(q);
    if (!hyphenated) {
      int after = 0;
      while (q + 1 + after < E->nlines - 1 && ends_hyphenated(static_cast<int16_t>(q + 1 + after))) ++after;
      int run = after;
      for (int16_t b = static_cast<int16_t>(q - 1); b >= 0 && ends_hyphenated(b); --b) ++run;
      if (run >= min[2]) {
        if (after >= min[2]) q = static_cast<int16_t>(q + after);
        continue;
      }
    }
    const int32_t qlen = ns - qs;
    int32_t room = tse_colwidth(q) - qlen, k = 0;
    if (hyphenated) {
      k = letters_back(ns - 2, qs);
      if (k < 0) continue;
      ++room;
    }
    if (room <= 0 || k + room < min[0]) continue;
    const int16_t lvl = ind_level(ns - 1);
    const int32_t from = ns + (tse_code(ns) == TSE_FILL ? lvl : 0);
    const int32_t n = letters_from(from);
    if (n < 0 || k + n < min[3] || n < min[1]) continue;
    const int32_t g = qlen - 2;
    int32_t *r = E->hyph_range;
    r[3] = n - min[1] - 1 < room ? lvl + n - min[1] - 1 : lvl + room - 1;
    r[0] = r[1] = -1;
    if (k == 0) {
      r[2] = lvl + min[0] - 1;
    } else if (k < min[0]) {
      r[2] = lvl + min[0] - k - 1;
    } else {
      r[0] = min[0] + g - k;
      r[1] = g;
      r[2] = lvl;
    }
    std::vector<uint8_t> word;
    for (int32_t i = 0; i < k; ++i) word.push_back(tse_code(ns - 1 - k + i));
    for (int32_t i = 0; i < n; ++i) word.push_back(tse_code(from + i));
    const int32_t s = hyph_split(word.data(), static_cast<int32_t>(word.size()));
    const auto lower_line = static_cast<int16_t>(q + 1);
    if (s > k) {
      int32_t c = s + lvl - k - 1;
      if (c < r[2] || c > r[3]) c = r[3];
      *line = lower_line;
      *pos = c;
    } else if (s >= min[0]) {
      *line = q;
      *pos = s + g - k;
    } else {
      *line = lower_line;
      *pos = r[3];
    }
    return lower_line;
  }
  return -1;
}

void show_hyph(int draw, int16_t line, int16_t col) {
  hyphGuide(tse_cm_hyph());
  E->cur_line = line;
  E->cur_col = col;
  E->cur_scol = static_cast<int16_t>(col + tse_lmargin(line));
  if (tse_screen != nullptr) disp_screen(draw != 0 ? 250 : 32);
  const int16_t l = E->hyph_line;
  const int32_t *r = E->hyph_range;
  if (r[0] >= 0 && r[1] >= r[0] && l > 0) {
    const auto up = static_cast<int16_t>(l - 1);
    if (draw != 0) do_reversed(1, up, r[0], up, r[1]);
    chg_atts(1, tse_pos(up, r[0]), tse_pos(up, r[1]), 0x10);
  }
  if (r[2] >= 0 && r[3] >= r[2]) {
    if (draw != 0) do_reversed(1, l, r[2], l, r[3]);
    chg_atts(1, tse_pos(l, r[2]), tse_pos(l, r[3]), 0x10);
  }
  E->glyph_att &= ~0x10u;
}

void end_hyph() {
  if (E->hyph_line >= 0) clear_highlights();
  E->offs[TSE_OFFS_HYPH].pos[0] = E->offs[TSE_OFFS_HYPH].pos[1] = -1;
  E->hyph_line = -1;
  std::fill(std::begin(E->hyph_range), std::end(E->hyph_range), -1);
  if (D->next_mode != -1) D->next_mode = 0;
}

void do_hyph() {
  hyphGuide(tse_hy_look());
  if (E->hyph_line >= 0) clear_highlights();
  const int32_t scan_end = E->offs[TSE_OFFS_HYPH].pos[1];
  int32_t col = 0;
  int16_t line = 0;
  const int16_t found = scan_end < 0 ? -1 : find_hy_pt(scan_end, &col, &line);
  E->hyph_line = found;
  if (found < 0) {
    end_hyph();
    return;
  }
  show_hyph(1, line, static_cast<int16_t>(col));
}

void move_hyph() {
  const int16_t l = E->hyph_line;
  if (l <= 0) {
    hyphAlarm();
    return;
  }
  const int32_t *r = E->hyph_range;
  const bool upper = E->cur_line == l - 1;
  if (D->cmd_code == 262) {
    if (upper && E->cur_col <= r[0]) {
      hyphAlarm();
      return;
    }
    if (!upper && E->cur_col <= r[2]) {
      if (r[0] < 0) {
        hyphAlarm();
        return;
      }
      E->cur_line = static_cast<int16_t>(l - 1);
      E->cur_col = static_cast<int16_t>(r[1]);
    } else {
      --E->cur_col;
    }
  } else {
    if (!upper && E->cur_col >= r[3]) {
      hyphAlarm();
      return;
    }
    if (upper && E->cur_col >= r[1]) {
      if (r[3] < r[2]) {
        hyphAlarm();
        return;
      }
      E->cur_line = l;
      E->cur_col = static_cast<int16_t>(r[2]);
    } else {
      ++E->cur_col;
    }
  }
  E->cur_scol = static_cast<int16_t>(E->cur_col + tse_lmargin(E->cur_line));
}

void put_hyph() {
  const int16_t l = E->hyph_line;
  if (l <= 0) {
    hyphAlarm();
    return;
  }
  clear_highlights();
  int32_t *r = E->hyph_range;
  const int32_t m = D->hyph_min[0];
  const auto up = static_cast<int16_t>(l - 1);
  int16_t next_line = E->cur_line;
  int32_t next_col = E->cur_col;
  if (r[0] < 0) {
    r[3] -= E->cur_col - r[2] + m;
    r[0] = E->lines[l].start - E->lines[up].start + m - 1;
    r[1] = E->cur_col + r[0] - r[2];
    r[2] -= m - 1;
    next_line = up;
    next_col = r[1];
  } else if (E->cur_line == l) {
    const int32_t g = E->cur_col - r[2] + 1;
    r[1] += g;
    r[3] -= g;
    next_line = up;
    next_col = r[1];
  } else if (E->cur_col == r[1]) {
    int32_t q = -1;
    for (int32_t c = r[1] - 1; c >= r[0] && c >= 0; --c) {
      const int32_t p = tse_pos(up, c);
      if (is_white(tse_code(p))) break;
      if ((getatt(p) & kPoint) != 0) {
        q = c;
        break;
      }
    }
    if (q >= 0) {
      r[3] += r[1] - q;
      r[1] = q;
      next_line = l;
      next_col = E->cur_col + r[2] - q - 1;
    } else {
      r[3] += r[1] - r[0] + m;
      r[2] += m - 1;
      next_line = l;
      next_col = E->cur_col + r[2] - r[0];
      r[0] = r[1] = -1;
    }
  }
  set_hyph();
  if (E->ww_request != 0) ww();
  next_line = std::clamp<int16_t>(next_line, 0, static_cast<int16_t>(E->nlines - 2));
  next_col = std::clamp<int32_t>(next_col, 0, E->lines[next_line + 1].start - E->lines[next_line].start - 1);
  show_hyph(0, next_line, static_cast<int16_t>(next_col));
}

}  // namespace veq::tse
