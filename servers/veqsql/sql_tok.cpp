// The token reader of the statement engine and host variables.
//
// A token is a quoted text (to the matching quote; a doubled quote stays in
// it; an unclosed one runs to the end) or a run of characters up to a blank,
// tab, line end or quote; ',', '(' and ')' end a token and are consumed
// without becoming part of one. Letters A-Z are lowercased unless the
// lowercase switch is off for the token. A token of more than 299 characters
// keeps its first 299 and reads as the end (result 1).
//
// Host variables, while processing is on, are tokens that begin with ':'
// (case kept): ':@' and a relative path reads a file below VEQ_SQLFILES,
// ':$' and a name an environment variable of the context, ':', an optional
// digit d and '.' and a name the item of parameter buffer d. The value joins
// the request's host variables and the token's characters in the statement
// become '?' and blanks, so the value is bound, never written into the text.
#include <cctype>
#include <cstring>

#include "sql_int.h"

namespace veq::sql {

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool ender(char c) { return c == ',' || c == '(' || c == ')'; }

int fail(int code) {
  dz().serverError = code;
  return code;
}

void push(std::string value) {
  DbParam p;
  p.null = value.empty();
  p.text = std::move(value);
  dz().hostVars.push_back(std::move(p));
}

}  // namespace

void tok_start(TokState &t, std::string &text) {
  t = TokState{};
  t.text = &text;
}

int tok_next(TokState &t) {
  const std::string &s = *t.text;
  const std::size_t n = s.size();
  while (t.pos < n && blank(s[t.pos])) ++t.pos;
  t.tooLong = false;
  if (t.pos >= n) {
    t.tok.clear();
    t.start = t.end = n;
    t.lower = true;
    return 1;
  }
  const std::size_t start = t.pos;
  if (s[t.pos] == '\'' || s[t.pos] == '"') {
    const char q = s[t.pos++];
    while (t.pos < n) {
      if (s[t.pos] != q) {
        ++t.pos;
      } else if (t.pos + 1 < n && s[t.pos + 1] == q) {
        t.pos += 2;
      } else {
        ++t.pos;
        break;
      }
    }
    t.end = t.pos;
  } else {
    while (t.pos < n && !blank(s[t.pos]) && s[t.pos] != '\'' && s[t.pos] != '"' && !ender(s[t.pos])) ++t.pos;
    t.end = t.pos;
    if (t.pos < n && ender(s[t.pos])) ++t.pos;
  }
  t.start = start;
  t.tok.assign(s, start, t.end - start);
  const bool lower = t.lower;
  t.lower = true;
  if (t.tok.size() > kTokenMax) {
    t.tok.resize(kTokenMax);
    t.tooLong = true;
  }
  if (lower)
    for (char &c : t.tok)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (t.tooLong) return 1;
  if (t.hv && !t.tok.empty() && t.tok[0] == ':') return tok_push_hv(t, start, t.end - start);
  return 0;
}

int tok_nbr(TokState &t, long &value) {
  if (const int rc = tok_next(t); rc != 0) return rc;
  const std::string &k = t.tok;
  std::size_t i = k[0] == '+' || k[0] == '-' ? 1 : 0;
  if (i == k.size() || k.size() > 10) return 1;
  for (std::size_t j = i; j < k.size(); ++j)
    if (!std::isdigit(static_cast<unsigned char>(k[j]))) return 1;
  value = std::stol(k);
  return 0;
}

int tok_push_hv(TokState &t, std::size_t start, std::size_t length) {
  std::string &s = *t.text;
  const std::string raw = s.substr(start, length);
  std::string value;
  if (raw.size() > 1 && raw[1] == '@') {
    int fd = -1;
    std::size_t size = 0;
    if (osy_open_input(raw.substr(2), fd, size) != 0) return fail(SE_INFILE);
    if (osy_input(fd, value, size) != 0) return fail(SE_READFILE);
  } else if (raw.size() > 1 && raw[1] == '$') {
    const char *v = osy_getenv(raw.substr(2).c_str());
    value = v ? v : "";
  } else {
    std::size_t k = 1;
    int d = 1;
    if (k < raw.size() && raw[k] >= '1' && raw[k] <= '9') d = raw[k++] - '0';
    if (k >= raw.size() || raw[k] != '.') return fail(SE_NODOT);
    switch (veq_host_var(d, raw.substr(k + 1), value)) {
      case 0: break;
      case 1: return fail(SE_NOBUFFER);
      default: return fail(SE_NOITEM);
    }
  }
  push(std::move(value));
  s[start] = '?';
  for (std::size_t i = 1; i < length; ++i) s[start + i] = ' ';
  t.tok = "?";
  return 0;
}

int tok_push_buf(int n) {
  std::string value;
  for (int i = 0;; ++i) {
    switch (veq_field_value(n, i, value)) {
      case 0: push(value); break;
      case 1: return fail(SE_NOBUFFER);
      case 3: return 0;
      default: return fail(SE_NOITEM);
    }
  }
}

std::optional<TargetList> tok_varlist(std::string_view text) {
  TargetList list;
  bool wantName = true;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (blank(c)) {
      ++i;
      continue;
    }
    if (c == ',') {
      if (wantName) return std::nullopt;  // a comma after a comma, or first
      wantName = true;
      ++i;
      continue;
    }
    if (!wantName) return std::nullopt;  // two names without a comma
    std::size_t j = i;
    while (j < text.size() && !blank(text[j]) && text[j] != ',') ++j;
    std::string name(text.substr(i, j - i));
    if (name[0] == ':' || name[0] == '$') name.erase(0, 1);
    if (name.empty()) return std::nullopt;
    list.names.push_back(std::move(name));
    wantName = false;
    i = j;
  }
  if (list.names.empty() || wantName) return std::nullopt;
  return list;
}

}  // namespace veq::sql
