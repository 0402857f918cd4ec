// Object reference compiler: checks a reference against the form its
// reference type requires and writes the reference operand
//
//   [marker] text NUL    marker '<' (60) qualified, '>' (62) simple
//   [0][0]               !inp as a variable (reference type 3)
//
// where text is the reference exactly as written. Reference types:
//   0 name (a buffer): 1-30 name characters, a letter first, optionally a
//     trailing '.'; or "##"                                         '>'
//   1 subroutine: [?]routine, [?]object.routine, [?]dir.object.routine
//                                          '>' for routine alone, else '<'
//   2 object: object or dir.object                 '>' without dir, else '<'
//   3 variable: #name, !inp, name, qualifier.name  '<' with a qualifier
//   4 object with number: object, dir.object, object.NN, dir.object.NN  '<'
//   any type, written %name or %name.name (a variable holding the
//     reference): '<' for types 2 and 4, else '>'
// Part limits: dir 1-10, object 1-32 (a letter first), routine and names
// 1-30, NN one or two digits. A reference is one word; text behind it in
// the range is refused.
#include "bpa_int.h"

namespace {

constexpr int kDirMax = 10, kObjMax = 32;

struct Word {
  const char *b, *e;  // [b, e)
  size_t len() const { return size_t(e - b); }
};

bool nameChar(char c) { return bpa_is_namechar(static_cast<unsigned char>(c)); }
bool letter(char c) { return bpa_is_letter(static_cast<unsigned char>(c)); }

// The first character of [b, e) that is no name character, or e.
const char *badChar(const char *b, const char *e) {
  while (b < e && nameChar(*b)) ++b;
  return b;
}

// An object name: 1-32 name characters, a letter first.
bool objectName(const char *b, const char *e) {
  return e > b && e - b <= kObjMax && letter(*b) && badChar(b, e) == e;
}
// A directory name: 1-10 name characters.
bool dirName(const char *b, const char *e) {
  return e > b && e - b <= kDirMax && badChar(b, e) == e;
}
bool number(const char *b, const char *e) {
  if (e - b < 1 || e - b > 2) return false;
  for (const char *p = b; p < e; ++p)
    if (!bpa_is_digit(static_cast<unsigned char>(*p))) return false;
  return true;
}

// Counts the dots of [b, e) and stores the first three positions.
int dots(const char *b, const char *e, const char *at[3]) {
  int n = 0;
  for (const char *p = b; p < e; ++p)
    if (*p == '.') {
      if (n < 3) at[n] = p;
      ++n;
    }
  return n;
}

// %name or %name.name; two dots in a row count as one separator.
int percentRef(BPA_CTX *ctx, Word w) {
  const char *b = w.b + 1;
  const char *dot = static_cast<const char *>(std::memchr(b, '.', w.len() - 1));
  const char *second = b;
  if (dot) {
    if (dot == b || dot - b > BPA_NAME_MAX || !letter(*b) || badChar(b, dot) != dot)
      return bpa_fail(ctx, b, BPA_E_FORM);
    second = dot + 1;
    if (second < w.e && *second == '.') ++second;
  }
  const char c = second < w.e ? *second : 0;
  if (second >= w.e || w.e - second > BPA_NAME_MAX ||
      !(letter(c) || c == '?' || c == '#' || c == '!' || c == '_') ||
      badChar(second + 1, w.e) != w.e)
    return bpa_fail(ctx, second, BPA_E_FORM);
  return BPA_OK;
}

int type0(BPA_CTX *ctx, Word w) {
  if (w.len() == 2 && w.b[0] == '#' && w.b[1] == '#') return BPA_OK;
  const char *e = (w.len() > 1 && w.e[-1] == '.') ? w.e - 1 : w.e;
  if (e - w.b > BPA_NAME_MAX || !letter(*w.b) || badChar(w.b, e) != e)
    return bpa_fail(ctx, w.b, BPA_E_FORM);
  return BPA_OK;
}

int type1(BPA_CTX *ctx, Word w, bool *qualified) {
  const char *b = w.b + (*w.b == '?' ? 1 : 0);
  for (const char *p = b; p < w.e; ++p)
    if (!nameChar(*p) && *p != '.') return bpa_fail(ctx, p, BPA_E_FORM);
  const char *at[3];
  const int n = dots(b, w.e, at);
  *qualified = n > 0;
  if (n > 2) return bpa_fail(ctx, w.b, BPA_E_FORM);  // a directory holds no '.'
  const char *routine = n ? at[n - 1] + 1 : b;
  if (w.e - routine < 1 || w.e - routine > BPA_NAME_MAX)
    return bpa_fail(ctx, n ? routine : w.b, BPA_E_FORM);
  if (n == 1 && !objectName(b, at[0])) return bpa_fail(ctx, w.b, BPA_E_FORM);
  if (n == 2) {
    if (!dirName(b, at[0])) return bpa_fail(ctx, w.b, BPA_E_FORM);
    if (!objectName(at[0] + 1, at[1])) return bpa_fail(ctx, at[0] + 1, BPA_E_FORM);
  }
  return BPA_OK;
}

int type2(BPA_CTX *ctx, Word w, bool *qualified) {
  const char *dot = nullptr;
  for (const char *p = w.b; p < w.e; ++p) {
    if (*p == '.') dot = p;
    else if (!nameChar(*p)) return bpa_fail(ctx, p, BPA_E_FORM);
  }
  *qualified = dot != nullptr;
  if (!dot) return objectName(w.b, w.e) ? BPA_OK : bpa_fail(ctx, w.b, BPA_E_FORM);
  if (!objectName(dot + 1, w.e)) return bpa_fail(ctx, dot + 1, BPA_E_FORM);
  if (!dirName(w.b, dot)) return bpa_fail(ctx, w.b, BPA_E_FORM);
  return BPA_OK;
}

int type3(BPA_CTX *ctx, Word w, bool *qualified) {
  const char *dot = static_cast<const char *>(std::memchr(w.b, '.', w.len()));
  *qualified = dot != nullptr;
  const char *qe = dot ? dot : w.e;
  // The name, or the qualifier in front of the '.'.
  if (!letter(*w.b)) return bpa_fail(ctx, w.b, BPA_E_FORM);
  if (const char *bad = badChar(w.b, qe); bad != qe) return bpa_fail(ctx, bad, BPA_E_FORM);
  if (qe - w.b > BPA_NAME_MAX) return bpa_fail(ctx, w.b, BPA_E_FORM);
  if (!dot) return BPA_OK;
  const char *n = dot + 1;
  if (n >= w.e || !(letter(*n) || *n == '.')) return bpa_fail(ctx, n, BPA_E_FORM);
  for (const char *p = n; p < w.e; ++p)
    if (!nameChar(*p) && *p != '.') return bpa_fail(ctx, p, BPA_E_FORM);
  return BPA_OK;
}

int type4(BPA_CTX *ctx, Word w) {
  const char *at[3];
  const int n = dots(w.b, w.e, at);
  if (n > 2) return bpa_fail(ctx, at[2], BPA_E_FORM);
  for (int i = 0; i < n; ++i)
    if (at[i] + 1 >= w.e || at[i][1] == '.') return bpa_fail(ctx, at[i], BPA_E_FORM);
  const char *dirE = nullptr, *objB = w.b, *objE = w.e, *numB = nullptr;
  if (n == 1) {
    if (number(at[0] + 1, w.e)) {
      objE = at[0];
      numB = at[0] + 1;
    } else {
      dirE = at[0];
      objB = at[0] + 1;
    }
  } else if (n == 2) {
    dirE = at[0];
    objB = at[0] + 1;
    objE = at[1];
    numB = at[1] + 1;
  }
  if (dirE && !dirName(w.b, dirE)) return bpa_fail(ctx, w.b, BPA_E_FORM);
  if (!objectName(objB, objE)) return bpa_fail(ctx, objB, BPA_E_FORM);
  if (numB && !number(numB, w.e)) return bpa_fail(ctx, numB, BPA_E_FORM);
  return BPA_OK;
}

}  // namespace

int bpa_p83_ref_to_obj(BPA_CTX *ctx, const char **cursor, const char *end, int type,
                       uint8_t *out, uint16_t *outLength) {
  *outLength = 0;
  const char *p = bpa_skip_white(*cursor, end);
  if (p >= end) return bpa_fail(ctx, end, BPA_E_SYNTAX);
  Word w{p, p};
  while (w.e < end && !bpa_is_white(static_cast<unsigned char>(*w.e))) ++w.e;
  if (const char *rest = bpa_skip_white(w.e, end); rest < end)
    return bpa_fail(ctx, *w.b == '#' && type == 3 ? w.b : rest, BPA_E_FORM);

  if (type == 3 && w.len() == 4 && std::memcmp(w.b, "!inp", 4) == 0) {
    out[0] = BPA_X_SYSVAL;
    out[1] = 0;
    *outLength = 2;
    *cursor = w.e;
    return BPA_OK;
  }

  bool qualified = false;
  int rc;
  if (*w.b == '%') {
    rc = percentRef(ctx, w);
    qualified = type == 2 || type == 4;
  } else {
    switch (type) {
      case 0: rc = type0(ctx, w); break;
      case 1: rc = type1(ctx, w, &qualified); break;
      case 2: rc = type2(ctx, w, &qualified); break;
      case 3:
        if (*w.b == '#') {
          rc = (w.len() >= 2 && w.len() <= size_t(BPA_NAME_MAX) && badChar(w.b + 1, w.e) == w.e)
                   ? BPA_OK : bpa_fail(ctx, w.b, BPA_E_FORM);
        } else {
          rc = type3(ctx, w, &qualified);
        }
        break;
      case 4: rc = type4(ctx, w); qualified = true; break;
      default: rc = bpa_fail(ctx, w.b, BPA_E_SYNTAX); break;
    }
  }
  if (rc) return rc;
  if (w.len() + 2 > size_t(BPA_CODE_MAX) || w.len() >= size_t(BPA_SYM_SIZE))
    return bpa_fail(ctx, w.b, BPA_E_LONG);

  out[0] = qualified ? BPA_X_QREF : BPA_X_LITNAME;
  std::memcpy(out + 1, w.b, w.len());
  out[w.len() + 1] = 0;
  *outLength = uint16_t(w.len() + 2);

  // The hooks get the text in a work buffer of their own.
  if (type == 1 || type == 3) {
    char text[BPA_SYM_SIZE];
    std::memcpy(text, w.b, w.len());
    text[w.len()] = 0;
    bpa_call_hook(ctx, type == 1 ? BPA_HOOK_OBJECT : BPA_HOOK_VARIABLE, 4, text, text + w.len());
  }
  *cursor = w.e;
  return BPA_OK;
}
