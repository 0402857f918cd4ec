// Picture objects of entry fields and combination boxes: the kind of the
// picture text, the numbers a numeric picture is made of, the match of a
// candidate text, and the conversions of a value into the display form
// (laid out by the box's edit template), the buffer form (the normalised
// number) and the unformatted form (the plain number the user edits).
//
// In a picture '.' always marks the decimal point and ',' a digit group; the
// box's decimal separator (its edit template's) is what the user sees and
// types, the group character is the other of '.' and ','.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "dbr_int.h"

namespace {

bool is_sign(char c) { return c == '+' || c == '-'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_pic_digit(char c) { return c == '9' || c == '0' || c == 'Z'; }
char group_of(char sep) { return sep == ',' ? '.' : ','; }

// '.' and ',' exchanged.
std::string swap_seps(std::string s) {
  for (char &c : s) c = c == '.' ? ',' : c == ',' ? '.' : c;
  return s;
}

}  // namespace

// ---- Alphanumeric and numeric parts ------------------------------------------------

dbr_alphapict *dbr_alphaNumPictNew(const char *text) {
  auto *a = new (std::nothrow) dbr_alphapict;
  if (!a || !text) return a;
  if (text[0] == 'X' && text[1] == '(') {
    errno = 0;
    long n = std::strtol(text + 2, nullptr, 10);
    a->length = static_cast<int32_t>(std::clamp<long>(n, 0, INT32_MAX));
  } else {
    a->length = static_cast<int32_t>(std::min<size_t>(std::strlen(text), INT32_MAX));
  }
  return a;
}

int dbr_alphaNumPictMatch(const dbr_alphapict *a, const char *text) {
  if (!a) return 1;
  size_t n = text ? std::strlen(text) : 0;
  size_t len = static_cast<size_t>(a->length);
  return n == len ? 4 : n > len ? 2 : 0;
}

void dbr_alphaNumPictDelete(dbr_alphapict *a) { delete a; }

dbr_numpict *dbr_numPictNew(const char *text) {
  auto *n = new (std::nothrow) dbr_numpict;
  if (!n || !text) return n;
  size_t len = std::strlen(text);
  const char *point = std::strchr(text, '.');
  for (const char *p = text; *p && p != point; ++p)
    if (is_pic_digit(*p)) ++n->integers;
  if (text[0] == '*' || text[0] == '$') ++n->integers;
  if (text[0] == '.') n->integers = 0;
  if (point) {
    for (const char *p = point + 1; *p; ++p)
      if (is_pic_digit(*p)) ++n->decimals;
    n->points = 1;
    n->hasPoint = 1;
    n->floating = point[1] == 0 || is_sign(point[1]);
  }
  char first = len ? text[0] : 0, last = len ? text[len - 1] : 0;
  n->sign = first == '+' || last == '+' ? '+' : first == '-' || last == '-' ? '-' : ' ';
  return n;
}

int dbr_numPictIntegers(const dbr_numpict *n) { return n ? n->integers : 0; }
int dbr_numPictDecimals(const dbr_numpict *n) { return n ? n->decimals : 0; }
int dbr_numPictDecimalSeparators(const dbr_numpict *n) { return n ? n->points : 0; }
int dbr_numPictSignCharacter(const dbr_numpict *n) { return n ? n->sign : 0; }
int dbr_numPictFloatingPoint(const dbr_numpict *n) { return n ? n->floating : 0; }
void dbr_numPictDelete(dbr_numpict *n) { delete n; }

int dbr_numPictMatch(const dbr_numpict *n, const char *text, char sep, int decimalEntered) {
  if (!n) return 1;
  std::string t = text ? text : "";
  size_t len = t.size();
  for (size_t i = 0; i < len; ++i) {
    char c = t[i];
    if (is_digit(c) || is_sign(c) || c == sep) continue;
    if (c == ' ' && n->sign == '-' && (i == 0 || i == len - 1) && len > 1) continue;
    return 5;
  }
  auto seps = static_cast<int>(std::count(t.begin(), t.end(), sep));
  if (decimalEntered ? seps > n->points : seps > 0) return 6;
  int signs = 0;
  for (size_t i = 0; i < len; ++i) {
    if (!is_sign(t[i])) continue;
    if ((i != 0 && i != len - 1) || ++signs > 1) return 7;
    if (t[i] == '+' && n->sign != '+') return 7;
    if (t[i] == '-' && n->sign != '+' && n->sign != '-') return 7;
  }
  size_t at = t.find(sep);
  int ni = 0, nd = 0;
  for (size_t i = 0; i < len; ++i)
    if (is_digit(t[i])) (at != std::string::npos && i > at ? nd : ni)++;
  if (!decimalEntered) {
    int have = ni + nd, want = n->integers + n->decimals;
    return have == want ? 4 : have > want ? 2 : 0;
  }
  if (n->floating) return ni + nd == n->integers ? 4 : ni + nd > n->integers ? 2 : 0;
  if (n->hasPoint) {
    if (nd == n->decimals && ni == n->integers) return 4;
    if (nd >= n->decimals && ni >= n->integers) return 2;
    if (nd > n->decimals || ni > n->integers) return 3;
    return 0;
  }
  return ni == n->integers ? 4 : ni > n->integers ? 2 : 0;
}

// ---- Picture objects ---------------------------------------------------------------

dbr_pict *dbr_pictNew(const char *text) {
  auto *p = new (std::nothrow) dbr_pict;
  if (!p) return nullptr;
  p->code = text;
  if (!text) return p;
  bool allX = std::strspn(text, "X") == std::strlen(text);
  if (allX || (text[0] == 'X' && text[1] == '(')) {
    p->type = 1;
    p->alpha = dbr_alphaNumPictNew(text);
    if (!p->alpha) {
      delete p;
      return nullptr;
    }
    return p;
  }
  p->type = 2;
  p->num = dbr_numPictNew(text);
  if (!p->num) {
    delete p;
    return nullptr;
  }
  return p;
}

int dbr_pictType(const dbr_pict *p) { return p ? p->type : 0; }
const char *dbr_pictCode(const dbr_pict *p) { return p ? p->code : nullptr; }

int dbr_pictMatch(const dbr_pict *p, const char *text, char sep, int decimalEntered) {
  if (!p) return 1;
  switch (p->type) {
    case 1: return dbr_alphaNumPictMatch(p->alpha, text);
    case 2: return dbr_numPictMatch(p->num, text, sep, decimalEntered);
    default: return 0;
  }
}

void dbr_pictDelete(dbr_pict *p) {
  if (!p) return;
  dbr_alphaNumPictDelete(p->alpha);
  dbr_numPictDelete(p->num);
  delete p;
}

// ---- Conversions ------------------------------------------------------------------

namespace {

// The value with implied decimals: the last k characters of w (without its
// sign) become decimals.
std::string implied_decimals(const std::string &w, int k, char sep) {
  int n = static_cast<int>(w.size());
  // One sign: '+' is looked for before '-', at the start before the end.
  bool signFirst = false, signLast = false;
  for (char c : {'+', '-'}) {
    if (signFirst || signLast || n == 0) break;
    if (w[0] == c) signFirst = true;
    else if (w.back() == c) signLast = true;
  }
  bool signed_ = signFirst || signLast;
  if (signed_) --n;
  if (n <= 0 || k <= 0) return w;
  int t, z = 0;
  if (k < n) {
    t = n + 1 + (signed_ ? 1 : 0);
  } else {
    t = k + 2 + (signed_ ? 1 : 0);
    z = t - n;
  }
  int sepAt = t - k - 1;
  if (signLast) {
    --sepAt;
    if (k >= n) --z;
  }
  std::string out(static_cast<size_t>(t), ' ');
  size_t next = signFirst ? 1 : 0;
  for (int i = 0; i < t; ++i) {
    if (signFirst && i == 0) out[0] = w[0];
    else if (signLast && i == t - 1) out[static_cast<size_t>(i)] = w.back();
    else if (i == sepAt) out[static_cast<size_t>(i)] = sep;
    else if (i < z) out[static_cast<size_t>(i)] = '0';
    else out[static_cast<size_t>(i)] = next < w.size() ? w[next++] : '0';
  }
  return out;
}

// Steps shared by the display and the buffer form: the value prepared and
// copied into the work field by the picture (K' in the box's template).
struct work_field {
  std::string picture;  // K'
  std::string work;
};

bool copy_value(const char *value, const dbr_pict *p, int decimalEntered, int automatic, FET_TEMPLATE *t,
                work_field &f) {
  char sep = t->dsep;
  std::string w = value;
  for (char &c : w)
    if (c == group_of(sep)) c = ' ';
  if (!decimalEntered && !automatic) {
    const char *point = std::strchr(p->code, '.');
    int k = 0;
    for (const char *q = point ? point + 1 : ""; *q; ++q)
      if (is_pic_digit(*q)) ++k;
    w = implied_decimals(w, k, sep);
  }
  f.picture = sep == ',' ? swap_seps(p->code) : p->code;
  fet_mfd(t, f.picture.c_str(), 0);
  if (!std::strpbrk(value, "0123456789")) t->kind = 0;
  size_t room = std::max(f.picture.size(), w.size()) + 4;
  room = std::max(room, static_cast<size_t>(t->workLen) + 1);
  f.work.assign(room, '\0');
  fet_fcopy(static_cast<int>(w.size()), w.c_str(), t->kind, t->workLen, f.work.data(), t->hasDec, t->varDec,
            t->decimals, t->dsep);
  return true;
}

// The checks both formatted forms begin with: false with *out and the
// answer set (1: the value itself, 2: none) when there is nothing to format.
bool numeric_picture(const char *value, const dbr_pict *p, int *out, char **answer) {
  if (!p || p->type != 2) {
    *out = 1;
    *answer = const_cast<char *>(value);
    return false;
  }
  if (!p->code) {
    *out = 2;
    *answer = nullptr;
    return false;
  }
  return true;
}

}  // namespace

char *dbr_newText(const std::string &s) {
  auto *c = new (std::nothrow) char[s.size() + 1];
  if (c) std::memcpy(c, s.c_str(), s.size() + 1);
  return c;
}

char *dbr_edit_getFormatedCtrlData(const char *value, const dbr_pict *p, int decimalEntered, int automatic,
                                   FET_TEMPLATE *t, int *out) {
  if (!value) value = "";
  char *answer = nullptr;
  if (!numeric_picture(value, p, out, &answer)) return answer;
  try {
    work_field f;
    copy_value(value, p, decimalEntered, automatic, t, f);
    std::string edited(f.picture.size() + 4, '\0');
    FET_EDRES *r = fet_edfld(t, f.work.c_str(), f.picture.c_str(), edited.data());
    if (!r) {
      *out = 4;
      return nullptr;
    }
    std::string display(edited.data(), r->end);
    std::string result;
    if (!display.empty()) {
      const std::string k = p->code;
      char group = group_of(t->dsep);
      int m = static_cast<int>(k.size()) - static_cast<int>(display.size());
      size_t next = 0;
      auto take = [&] { return next < display.size() ? display[next++] : ' '; };
      for (size_t i = 0; i < k.size(); ++i) {
        if (m > 0) {
          if (is_sign(k[i]) && i + 1 < k.size() && k[i + 1] == '0') {
            result.push_back(take());
          } else {
            result.push_back(k[i] == '0' ? '0' : k[i] == ',' && i > 0 && k[i - 1] == '0' ? group : ' ');
            --m;
          }
        } else {
          result.push_back(take());
        }
      }
    }
    char *c = dbr_newText(result);
    *out = c ? 0 : 4;
    return c;
  } catch (const std::bad_alloc &) {
    *out = 4;
    return nullptr;
  }
}

void dbr_edit_freeFormatedCtrlData(const char *value, char *data) {
  if (data != value) delete[] data;
}

char *dbr_edit_getFormatedBufferData(const char *value, const dbr_pict *p, int decimalEntered, int automatic,
                                     FET_TEMPLATE *t, int *out) {
  if (!value || !*value) {
    *out = 3;
    return const_cast<char *>(value ? value : "");
  }
  char *answer = nullptr;
  if (!numeric_picture(value, p, out, &answer)) return answer;
  try {
    work_field f;
    copy_value(value, p, decimalEntered, automatic, t, f);
    std::string w(f.work.c_str());
    if (t->dsep == ',') w = swap_seps(w);
    char *c = dbr_newText(w);
    *out = c ? 0 : 4;
    return c;
  } catch (const std::bad_alloc &) {
    *out = 4;
    return nullptr;
  }
}

void dbr_edit_freeFormatedBufferData(const char *value, char *data) {
  if (data != value) delete[] data;
}

char *dbr_edit_getUnformatedCtrlData(const char *text, const dbr_pict *p, int *owned) {
  *owned = 0;
  if (!text || !*text || !p || p->type != 2 || !p->code || !*p->code) return const_cast<char *>(text);
  const char *k = p->code;
  if (is_sign(k[0]) || is_sign(k[std::strlen(k) - 1])) return const_cast<char *>(text);
  std::string s = text;
  if (is_sign(s[0])) s.erase(0, 1);
  else if (is_sign(s.back())) s.pop_back();
  else return const_cast<char *>(text);
  char *c = dbr_newText(s);
  if (!c) return nullptr;
  *owned = 1;
  return c;
}

void dbr_edit_freeUnformatedCtrlData(char *data, int owned) {
  if (owned) delete[] data;
}

// ---- Selection mapping ---------------------------------------------------------------

int isSignFirstValidChar(const char *text, char sep) {
  for (const char *p = text; p && *p; ++p) {
    if (is_sign(*p)) return 1;
    if (is_digit(*p) || *p == sep) return 0;
  }
  return 0;
}

int allValidCharsSelected(const char *k, const char *f, int32_t s, int32_t e, char sep) {
  size_t klen = k ? std::strlen(k) : 0, flen = std::strlen(f);
  for (int32_t i = 0; i < s && static_cast<size_t>(i) < flen; ++i) {
    char c = f[i];
    char kc = static_cast<size_t>(i) < klen ? k[i] : 0;
    if (c != ' ' && kc != ',' && !(c == '0' && kc == '0')) return 0;
  }
  for (size_t i = static_cast<size_t>(std::max(e, 0)); i < flen; ++i)
    if (is_digit(f[i]) || f[i] == sep || is_sign(f[i])) return 0;
  return 1;
}

int updateSelPos(DbrBox *, const char *f, const char *u, const dbr_pict *p, char sep, int32_t *s, int32_t *e) {
  if (!p || p->type == 0) return 0;
  if (p->type == 1) return 1;
  const char *k = p->code ? p->code : "";
  if (allValidCharsSelected(k, f, *s, *e, sep)) {
    *s = 0;
    *e = static_cast<int32_t>(std::strlen(u));
    return 1;
  }
  size_t klen = std::strlen(k), flen = std::strlen(f);
  const char *firstSep = std::strchr(f, sep);
  auto count = [&](int32_t upto) {
    int32_t n = 0;
    for (int32_t i = 0; i < upto && static_cast<size_t>(i) < flen; ++i) {
      char c = f[i];
      if (!(is_digit(c) || c == sep || is_sign(c))) continue;
      bool beforeSep = !firstSep || f + i < firstSep;
      if (c == '0' && static_cast<size_t>(i) < klen && k[i] == '0' && beforeSep) continue;
      ++n;
    }
    return n;
  };
  int32_t ns = count(*s), ne = count(*e);
  if (u[0] == '-') ++ns, ++ne;
  if (isSignFirstValidChar(f, sep)) ns = std::max(ns - 1, 0), ne = std::max(ne - 1, 0);
  *s = ns;
  *e = ne;
  return 1;
}
