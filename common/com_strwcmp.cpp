// Wildcard matching: strwcmp, strwncomp.
//
// The pattern is matched from the ends backwards. '?' matches one byte; a
// '*' together with every '*' and '?' directly before it matches any run
// (so such a '?' matches nothing of its own). When the text is used up the
// rest of the pattern must be all '*'.
#include <cstring>

#include "veq/str.h"

namespace {

enum Result { MATCH, NOMATCH, ABORT };

// ABORT means the text ran out: giving this pattern prefix an even shorter
// text cannot succeed either, so the callers stop trying shorter prefixes.
// This keeps the backtracking polynomial for patterns with many '*'.
Result match(const unsigned char *p, int pl, const unsigned char *t, int tl, unsigned char fold) {
  while (pl > 0 && tl > 0) {
    const unsigned char pc = p[pl - 1];
    if (pc == '*') {
      while (pl > 0 && (p[pl - 1] == '*' || p[pl - 1] == '?')) --pl;
      if (pl == 0) return MATCH;
      const unsigned char lit = p[pl - 1] | fold;
      for (int k = tl - 1; k >= 0; --k) {
        if ((t[k] | fold) != lit) continue;
        const Result r = match(p, pl, t, k + 1, fold);
        if (r != NOMATCH) return r;
      }
      return ABORT;
    }
    if (pc != '?' && (pc | fold) != (t[tl - 1] | fold)) return NOMATCH;
    --pl, --tl;
  }
  if (tl > 0) return NOMATCH;  // pattern used up, text left
  for (int i = 0; i < pl; ++i)
    if (p[i] != '*') return ABORT;
  return MATCH;
}

}  // namespace

extern "C" {

int strwncomp(const char *pattern, int plen, const char *text, int tlen, int fold) {
  auto *p = reinterpret_cast<const unsigned char *>(pattern);
  auto *t = reinterpret_cast<const unsigned char *>(text);
  if (plen < 0) plen = 0;
  if (tlen < 0) tlen = 0;
  bool negate = false;
  if (plen > 0 && p[0] == '!') {
    negate = true;
    ++p, --plen;
  }
  const bool ok = match(p, plen, t, tlen, static_cast<unsigned char>(fold)) == MATCH;
  return ok != negate ? 0 : -1;
}

int strwcmp(const char *text, const char *pattern) {
  return strwncomp(pattern, static_cast<int>(std::strlen(pattern)), text,
                   static_cast<int>(std::strlen(text)), 0);
}

}  // extern "C"

