// The back end chosen by VEQ_DBBACKEND, and what the implementations share:
// plain names, declared column types, and the schemas a statement names.
#include <cctype>
#include <cstdlib>
#include <string>

#include "sql_be.h"

namespace veq::sql {

namespace {

bool identStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool beIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

std::string beLower(std::string s) {
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The words of a statement as far as schemas matter: identifiers (lower
// case), '.', and one placeholder for anything else. Literals, quoted names
// and comments are passed over.
struct Lex {
  enum Kind { Ident, Dot, Other } kind;
  std::string text;
};

// Reads the words of `s` in order: emit(kind, begin, end) for each, the
// span of an identifier as written.
template <class Emit>
void scanWords(const std::string &s, Emit emit) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    const char c = s[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '\'' || c == '"' || c == '`') {
      // A doubled quote continues the literal or name.
      for (++i; i < n; ++i)
        if (s[i] == c) {
          if (i + 1 < n && s[i + 1] == c) ++i;
          else break;
        }
      ++i;
      emit(Lex::Other, i, i);
    } else if (c == '[') {
      while (i < n && s[i] != ']') ++i;
      ++i;
      emit(Lex::Other, i, i);
    } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
      while (i < n && s[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      const std::size_t e = s.find("*/", i + 2);
      i = e == std::string::npos ? n : e + 2;
    } else if (identStart(c)) {
      const std::size_t b = i;
      while (i < n && beIdentChar(s[i])) ++i;
      emit(Lex::Ident, b, i);
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      while (i < n && (beIdentChar(s[i]) || s[i] == '.')) ++i;
      emit(Lex::Other, i, i);
    } else if (c == '.') {
      ++i;
      emit(Lex::Dot, i, i);
    } else {
      ++i;
      emit(Lex::Other, i, i);
    }
  }
}

std::vector<Lex> lex(const std::string &s) {
  std::vector<Lex> out;
  scanWords(s, [&](Lex::Kind kind, std::size_t b, std::size_t e) {
    if (kind == Lex::Ident) out.push_back({kind, beLower(s.substr(b, e - b))});
    else out.push_back({kind, kind == Lex::Dot ? "." : ""});
  });
  return out;
}

bool isWord(const std::vector<Lex> &l, std::size_t k, const char *w) {
  return k < l.size() && l[k].kind == Lex::Ident && l[k].text == w;
}

// The qualifier of a name "q.x" starting at k, else "".
std::string qualifierAt(const std::vector<Lex> &l, std::size_t k) {
  if (k + 2 < l.size() && l[k].kind == Lex::Ident && l[k + 1].kind == Lex::Dot && l[k + 2].kind == Lex::Ident)
    return l[k].text;
  return {};
}

int number(const std::string &s, std::size_t &i) {
  while (i < s.size() && !std::isdigit(static_cast<unsigned char>(s[i])) && s[i] != ')') ++i;
  int v = -1;
  if (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
    v = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) v = v * 10 + (s[i++] - '0');
  }
  return v;
}

}  // namespace

std::unique_ptr<DbBackend> dbs_backend(const std::string &kind, const BackendSettings &settings) {
  if (kind.empty() || kind == "sqlite") return lite_backend(settings);
  if (kind == "pgsql") return pg_backend(settings);
  return nullptr;
}

bool sql_plainName(const std::string &name) {
  if (name.empty() || !identStart(name[0])) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

bool sql_declType(const std::string &decl, DbColumn &col) {
  std::string d = decl;
  for (char &c : d) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::size_t paren = d.find('(');
  std::string head = d.substr(0, paren);
  while (!head.empty() && std::isspace(static_cast<unsigned char>(head.back()))) head.pop_back();
  std::size_t i = paren == std::string::npos ? d.size() : paren + 1;
  const int a1 = number(d, i);
  const int a2 = paren == std::string::npos ? -1 : number(d, i);
  // "TEXT DECIMAL(p,s)": an exact decimal of the SQLite back end.
  if (head.rfind("TEXT ", 0) == 0) {
    const std::string rest = head.substr(5);
    if (rest == "DEC" || rest == "DECIMAL" || rest == "NUMERIC" || rest == "NUM") head = rest;
  }
  const auto has = [&](const char *w) { return head.find(w) != std::string::npos; };
  if (has("LONG") || has("CLOB") || head == "TEXT") {
    col.type = SQLT_LONGVARCHAR;
    col.length = a1 > 0 ? a1 : 32700;
  } else if (has("VARCHAR") || has("VARYING")) {
    col.type = SQLT_VARCHAR;
    col.length = a1 > 0 ? a1 : 0;
  } else if (head == "CHAR" || head == "CHARACTER") {
    col.type = SQLT_CHAR;
    col.length = a1 > 0 ? a1 : 1;
  } else if (head == "DEC" || head == "DECIMAL" || head == "NUMERIC" || head == "NUM") {
    col.type = SQLT_DECIMAL;
    col.length = a1 > 0 ? a1 : 5;
    col.scale = a2 > 0 ? a2 : 0;
  } else if (head == "SMALLINT") {
    col.type = SQLT_SMALLINT;
  } else if (head == "BIGINT") {
    col.type = SQLT_BIGINT;
  } else if (head == "INT" || head == "INTEGER") {
    col.type = SQLT_INTEGER;
  } else if (head == "FLOAT" || head == "DOUBLE" || head == "DOUBLE PRECISION" || head == "REAL") {
    col.type = SQLT_FLOAT;
  } else if (head == "DATE") {
    col.type = SQLT_DATE;
    col.length = 10;
  } else if (head == "TIME") {
    col.type = SQLT_TIME;
    col.length = 8;
  } else if (head == "TIMESTAMP") {
    col.type = SQLT_TIMESTAMP;
    col.length = 26;
  } else if (head == "BLOB") {
    col.type = SQLT_BLOB;
  } else {
    return false;
  }
  return true;
}

std::vector<std::string> sql_qualifiers(const std::string &stmt) {
  // One pass over the words, the last four kept: a word is a qualifier when
  // a '.' and an identifier follow it and no '.' comes before it (the
  // middle part of a three-part name is a table, not a schema). Only a
  // qualifier gets its lower-case copy.
  struct Word {
    Lex::Kind kind = Lex::Other;
    std::size_t begin = 0, end = 0;
  };
  Word w[4];
  std::vector<std::string> out;
  scanWords(stmt, [&](Lex::Kind kind, std::size_t b, std::size_t e) {
    w[0] = w[1];
    w[1] = w[2];
    w[2] = w[3];
    w[3] = {kind, b, e};
    if (w[1].kind != Lex::Ident || w[2].kind != Lex::Dot || w[3].kind != Lex::Ident || w[0].kind == Lex::Dot) return;
    std::string q = beLower(stmt.substr(w[1].begin, w[1].end - w[1].begin));
    bool seen = false;
    for (const auto &o : out) seen = seen || o == q;
    if (!seen) out.push_back(std::move(q));
  });
  return out;
}

std::string sql_createSchema(const std::string &stmt) {
  const std::vector<Lex> l = lex(stmt);
  std::size_t k = 0;
  if (!isWord(l, k++, "create")) return {};
  if (isWord(l, k, "unique")) ++k;
  if (isWord(l, k, "table") || isWord(l, k, "view")) return qualifierAt(l, k + 1);
  if (!isWord(l, k++, "index")) return {};
  if (qualifierAt(l, k).empty()) ++k;  // an unqualified index name
  else k += 3;
  if (!isWord(l, k++, "on")) return {};
  return qualifierAt(l, k);
}

}  // namespace veq::sql
