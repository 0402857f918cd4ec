// Text section editor: text search. The pattern is compared code by code
// with the text; codes that word wrap put in (attribute 0x40000), fillers
// and the soft line end behind a hyphenation point are not seen, a soft
// line end stands for a blank, and "*" matches any single code but the
// end of a page.
#include "veq/tse.h"

namespace veq::tse {

namespace {

uint8_t lower(uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c; }

// Whether the search passes over the code at p without comparing it.
bool unseen(int32_t p, uint8_t c) {
  if (c == TSE_FILL) return true;
  if ((getatt(p) & 0x40000) != 0) return true;
  return c == TSE_SOFT_LE && p > 0 && (getatt(p - 1) & 0x20000) != 0;
}

// Whether "*" may stand for the code at p.
bool wild_ok(int32_t p, uint8_t c) {
  if (c == TSE_CLOSE2) return false;
  if (c != TSE_CLOSE) return true;
  const Element *pb = get_element(E->pb, p);
  return pb == &E->pb.sent || (pb->page_kind != 1 && pb->page_kind != 3);
}

}  // namespace

int32_t srch_buf(int32_t start, int32_t dir, int32_t ignore_case, const uint8_t *pattern, int32_t length,
                 int32_t *skipped) {
  if (pattern == nullptr || pattern[0] == 0) return -1;
  if (skipped != nullptr) *skipped = 0;
  if (length <= 0) {
    length = 0;
    while (pattern[length] != 0) ++length;
  }
  const int32_t last = E->text_len - 2;
  if (length > last + 1 || start < 0 || start > last) return -1;
  std::vector<uint8_t> pat(pattern, pattern + length);
  if (ignore_case != 0)
    for (uint8_t &c : pat) c = lower(c);
  int32_t p = start;
  if (dir == 0 && start + length > last) p = last - length;
  const int32_t back = dir != 0 ? 1 : -1;
  int32_t step = back, matched = 0, from = -1;
  while (matched < length && p >= 0 && p <= last) {
    uint8_t k = tse_code(p);
    if (unseen(p, k)) {
      p += step;
      continue;
    }
    if (ignore_case != 0) k = lower(k);
    const uint8_t q = pat[static_cast<size_t>(matched)];
    const bool hit = k == q || (q == ' ' && k == TSE_SOFT_LE) || (q == ' ' && k == TSE_HBLANK && ignore_case != 0) ||
                     (q == '*' && wild_ok(p, k));
    if (hit) {
      if (matched++ == 0) {
        from = p;
        step = 1;  // a match is read forwards
      }
    } else if (matched > 0) {
      p = from;
      matched = 0;
      step = back;
    }
    p += step;
  }
  if (matched < length) return -1;
  if (skipped != nullptr) *skipped = p - from - length;
  return from;
}

}  // namespace veq::tse
