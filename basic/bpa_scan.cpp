// Symbol scanner: reads the next symbol of a source range, classifies it by
// the keyword table of the program kind and by its form, and raises the
// format number for the forms that need a newer interpreter.
//
// Forms of names decided here: plain names, '%'-names, '#'-, '!'-, '$'-,
// '_'- and '@'-names, qualified names a.b, the substring or call form
// name(...) ("_:"), indexed fields name[index] ("~:"), and multi-dot
// references a.b(x).c[i] ("~."). For "_:" and "~:" the symbol ends in front
// of the bracket, so that the form's compiler starts at it.
#include "bpa_int.h"

namespace {

bool startsWith(const char *s, const char *prefix) {
  return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

// Copies [from, to) into text as a symbol; false when it is too long.
bool setText(char *text, const char *from, const char *to) {
  size_t n = size_t(to - from);
  if (n >= size_t(BPA_SYM_SIZE)) return false;
  std::memcpy(text, from, n);
  text[n] = 0;
  return true;
}

// First character of the part behind the '.' of a qualified name.
bool qualStart(unsigned char c) { return bpa_is_letter(c) || c == '#' || c == '?' || c == '_'; }

const char *skipName(const char *p, const char *end) {
  while (p < end && bpa_is_namechar(static_cast<unsigned char>(*p))) ++p;
  return p;
}

// True when a ':' lies in [from, end) (the '%'-name rule for "_:" forms).
bool colonBehind(const char *from, const char *end) {
  return std::memchr(from, ':', size_t(end - from)) != nullptr;
}

struct Scan {
  BPA_CTX *ctx;
  const char *start;  // symbol start
  const char *end;
  const char **next;
  char *text;
  int *type;
  const BPA_KW **entry;

  int fail(const char *pos, int code) { return bpa_fail(ctx, pos, code); }

  void form(const char *name) {
    *entry = bpa_kw_lookup(ctx, name, std::strlen(name));
    *type = *entry ? int((*entry)->type) : int(BPA_S_NONE);
  }

  // The "_:" form; text from start to the '(' (index included), next at it.
  int call(const char *paren) {
    if (!setText(text, start, paren)) return fail(start, BPA_E_LONG);
    *next = paren;
    form("_:");
    return BPA_OK;
  }
  // The "~:" form; text is the name, next at the '['.
  int indexed(const char *nameEnd) {
    if (!setText(text, start, nameEnd)) return fail(start, BPA_E_LONG);
    *next = nameEnd;
    form("~:");
    return BPA_OK;
  }
  // The "~." form from start up to stop.
  int muldot(const char *stop) {
    if (!setText(text, start, stop)) return fail(start, BPA_E_LONG);
    *next = stop;
    form("~.");
    return BPA_OK;
  }
};

}  // namespace

const BPA_KW *bpa_p84_get_symbol_helper(BPA_CTX *ctx, const char *name) {
  return bpa_kw_lookup(ctx, name, std::strlen(name));
}

int bpa_match_bracket(BPA_CTX *ctx, const char *open, const char *end, const char **close) {
  const char o = *open, c = (o == '(') ? ')' : ']';
  int depth = 0;
  const char *p = open;
  while (p < end) {
    if (*p == '"') {
      const char *q = bpa_p85_override_alpha_const(p, end);
      if (!q) break;
      p = q;
      continue;
    }
    if (*p == o) {
      ++depth;
    } else if (*p == c && --depth == 0) {
      *close = p;
      return BPA_OK;
    }
    ++p;
  }
  return bpa_fail(ctx, open + 1, BPA_E_SYNTAX);
}

int bpa_muldot_tail(BPA_CTX *ctx, const char *dot, const char *end, const char **stop) {
  const char *p = dot;
  while (p < end && *p == '.') {
    p = skipName(p + 1, end);
    if (p < end && (*p == '(' || *p == '[')) {
      const char *close;
      int rc = bpa_match_bracket(ctx, p, end, &close);
      if (rc) return rc;
      p = close + 1;
    }
  }
  *stop = p;
  return BPA_OK;
}

namespace {

// The scanner itself, inlined into bpa_scan, which every compiler calls for
// each symbol, and into bpa_p84_get_symbol.
[[gnu::always_inline]] inline int getSymbol(BPA_CTX *ctx, const char **cursor, const char *end,
                                            const char **next, char *text, int *type,
                                            const BPA_KW **entry, int options) {
  *type = BPA_S_NONE;
  *entry = nullptr;
  text[0] = 0;
  const char *p = *cursor < end ? bpa_skip_white(*cursor, end) : end;
  if (p >= end) {
    *cursor = *next = end;
    return BPA_OK;
  }
  *cursor = p;
  Scan s{ctx, p, end, next, text, type, entry};
  const unsigned char c = static_cast<unsigned char>(*p);

  // Operators and punctuation: one character, or two for <=, >=, <>.
  if (!bpa_is_letter(c) && !bpa_is_digit(c)) {
    // (A NUL character ends the name, as in a C string.)
    char one[3] = {char(c), 0, 0};
    if (const BPA_KW *e = bpa_kw_lookup(ctx, one, c ? 1 : 0)) {
      const char *q = p + 1;
      if (e->type == BPA_S_COMPARE && q < end) {
        one[1] = *q;
        if (const BPA_KW *e2 = bpa_kw_lookup(ctx, one, one[1] ? 2 : 1)) {
          e = e2;
          ++q;
        } else {
          one[1] = 0;
        }
      }
      text[0] = one[0];
      text[1] = one[1];
      text[2] = 0;
      *entry = e;
      *type = e->type;
      *next = q;
      return BPA_OK;
    }
  }

  // A word, read by its first character. dotAt: the first '.' of a
  // qualified name, or null.
  const char *q = p + 1;
  const char *dotAt = nullptr;
  const bool pct = c == '%';
  if (bpa_is_letter(c) || pct) {
    if (pct) {
      if (q >= end || !(bpa_is_letter(static_cast<unsigned char>(*q)) || *q == '?' || *q == '_' || *q == '#'))
        return s.fail(q, BPA_E_FORM);
      ++q;
      if (q < end && *q == '#') {
        ++q;
        if (q >= end || !bpa_is_namechar(static_cast<unsigned char>(*q))) return s.fail(q, BPA_E_FORM);
      }
    }
    q = skipName(q, end);
    if (!pct && q < end && *q == '.') {
      dotAt = q;
      const char *r = q + 1;
      if (r >= end || !qualStart(static_cast<unsigned char>(*r))) return s.fail(r, BPA_E_FORM);
      q = skipName(r + 1, end);
      if (q < end && *q == '.') {
        const char *stop;
        int rc = bpa_muldot_tail(ctx, q, end, &stop);
        if (rc) return rc;
        return s.muldot(stop);
      }
    }
  } else if (c == '#' && q < end && *q == '#') {
    if (q + 1 >= end || !bpa_is_namechar(static_cast<unsigned char>(q[1]))) return s.fail(q + 1, BPA_E_FORM);
    q = skipName(q + 1, end);
  } else if (c == '!' || c == '#' || c == '_' || c == '?' || c == '$') {
    if (q >= end || !bpa_is_namechar(static_cast<unsigned char>(*q))) return s.fail(q, BPA_E_FORM);
    q = skipName(q, end);
  } else if (c == '@') {
    q = skipName(q, end);
    if (q < end && *q == '.') {
      dotAt = q;
      const char *r = q + 1;
      if (r >= end || !qualStart(static_cast<unsigned char>(*r))) return s.fail(r, BPA_E_FORM);
      q = skipName(r + 1, end);
    }
  } else if (c == '"') {
    // String literal: a doubled quote gives one quote; an unterminated
    // literal runs to the end of the range.
    size_t n = 0;
    while (q < end) {
      if (*q == '"') {
        if (q + 1 < end && q[1] == '"') {
          ++q;
        } else {
          ++q;
          break;
        }
      }
      if (n + 1 >= size_t(BPA_SYM_SIZE)) return s.fail(p, BPA_E_LONG);
      text[n++] = *q++;
    }
    text[n] = 0;
    *type = BPA_S_STRING;
    *next = q;
    return BPA_OK;
  } else if (bpa_is_digit(c)) {
    while (q < end && bpa_is_digit(static_cast<unsigned char>(*q))) ++q;
    if (q + 1 < end && *q == '.' && bpa_is_digit(static_cast<unsigned char>(q[1]))) {
      q += 2;
      while (q < end && bpa_is_digit(static_cast<unsigned char>(*q))) ++q;
    }
    if (!setText(text, p, q)) return s.fail(p, BPA_E_LONG);
    *type = BPA_S_NUMBER;
    *next = q;
    return BPA_OK;
  } else {
    return s.fail(p, BPA_E_FORM);
  }

  // Classify the name [p, q).
  if (!setText(text, p, q)) return s.fail(p, BPA_E_LONG);
  *next = q;
  const char *name = pct ? text + 1 : text;
  const size_t len = size_t(q - p) - (pct ? 1 : 0);
  const bool paren = q < end && *q == '(';
  const bool bracket = q < end && *q == '[';
  int rc = BPA_OK;

  if (const BPA_KW *e = bpa_kw_lookup(ctx, name, len);
      e && (e->type != BPA_S_OPTION || options == 1)) {
    if (e->type == BPA_S_DENIED) return s.fail(p, BPA_E_SYNTAX);
    if (e->type == BPA_S_CURFLD && paren) {
      rc = s.call(q);
    } else {
      *entry = e;
      *type = e->type;
    }
    if (name[0] == '!') {
      if (std::strcmp(name, "!guard") == 0 || std::strcmp(name, "!retc") == 0) bpa_raise_format(ctx, 3);
      if (std::strcmp(name, "!controlID") == 0) bpa_raise_format(ctx, 7);
    }
  } else if (int ft = ctx->fields->name ? bpa_p89_find_field_type(ctx, name) : BPA_T_ANY; ft != -1) {
    if (paren) {
      if (pct && colonBehind(q, end)) return s.fail(q, BPA_E_FORM);
      rc = s.call(q);
    } else if (bracket) {
      if (pct) return s.fail(q, BPA_E_FORM);
      const char *close;
      if ((rc = bpa_match_bracket(ctx, q, end, &close))) return rc;
      rc = (close + 1 < end && close[1] == '(') ? s.call(close + 1) : s.indexed(q);
    } else if (!pct) {
      *type = BPA_S_FIELD;
    } else if (ft == BPA_T_ALPHA) {
      *type = BPA_S_NAME;
    } else {
      return s.fail(p, BPA_E_OPERATOR);
    }
  } else if (name[0] == '$') {
    if (paren) rc = s.call(q); else *type = BPA_S_ASYS;
    bpa_raise_format(ctx, 3);
  } else if (const char *dot = dotAt ? text + (dotAt - p) : nullptr;
             (bpa_is_letter(static_cast<unsigned char>(name[0])) || name[0] == '@') && dot) {
    if (dot - name > BPA_NAME_MAX) return s.fail(p, BPA_E_FORM);
    if (std::strlen(dot + 1) > size_t(BPA_NAME_MAX)) return s.fail(p + (dot - text), BPA_E_FORM);
    const char *close = nullptr;
    if (paren || bracket) {
      if (pct) return s.fail(q, BPA_E_FORM);
      if ((rc = bpa_match_bracket(ctx, q, end, &close))) return rc;
      const char *behind = close + 1;
      if (behind < end && *behind == '.') {
        const char *stop;
        if ((rc = bpa_muldot_tail(ctx, behind, end, &stop))) return rc;
        rc = s.muldot(stop);
      } else if (paren) {
        rc = s.call(q);
      } else {
        rc = (behind < end && *behind == '(') ? s.call(behind) : s.indexed(q);
      }
    } else {
      *type = BPA_S_QUAL;
    }
    bpa_raise_format(ctx, startsWith(name, "step") || startsWith(name, "dial") || startsWith(name, "sect") ? 2 : 3);
  } else if (bpa_is_letter(static_cast<unsigned char>(name[0])) && q + 1 == end && *q == ':') {
    *type = BPA_S_LABEL;
    *next = end;
  } else {
    const char f = name[0];
    if (!(bpa_is_letter(static_cast<unsigned char>(f)) || f == '#' || f == '!' || f == '_'))
      return s.fail(p, BPA_E_FORM);
    if (len > size_t(pct ? BPA_NAME_MAX + 1 : BPA_NAME_MAX) || (f == '!' && std::strcmp(name, "!controlID") == 0))
      return s.fail(p, BPA_E_FORM);
    if (paren) {
      if (pct && colonBehind(q, end)) return s.fail(q, BPA_E_FORM);
      rc = s.call(q);
    } else if (bracket) {
      if (pct) return s.fail(q, BPA_E_FORM);
      const char *close;
      if ((rc = bpa_match_bracket(ctx, q, end, &close))) return rc;
      rc = (close + 1 < end && close[1] == '(') ? s.call(close + 1) : s.indexed(q);
    } else {
      *type = f == '#' ? BPA_S_HASH : BPA_S_NAME;
    }
    if (f == '!') bpa_raise_format(ctx, 3);
  }
  if (rc) return rc;
  if (pct) bpa_raise_format(ctx, 2);
  return BPA_OK;
}

}  // namespace

int bpa_p84_get_symbol(BPA_CTX *ctx, const char **cursor, const char *end, const char **next,
                       char *text, int *type, const BPA_KW **entry, int options) {
  return getSymbol(ctx, cursor, end, next, text, type, entry, options);
}

int bpa_scan(BPA_CTX *ctx, const char *from, const char *end, BPA_SYM &sym, int options) {
  sym.start = from;
  int rc = getSymbol(ctx, &sym.start, end, &sym.next, sym.text, &sym.type, &sym.kw, options);
  if (rc) sym.next = sym.start;
  return rc;
}
