// The schemas a statement names (sql_qualifiers), read in one pass over its
// words, against the plain reading: the list of every word, then each
// "q.x" not preceded by a '.'; on a table of statements and on random
// texts of the characters that matter (the seed is printed).
#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "sql_be.h"
#include "sql_fixture.h"

namespace {

using veq::sql::sql_qualifiers;

// The plain reading: every word into a list (identifiers lower case, '.',
// one placeholder for anything else; literals, quoted names and comments
// passed over), then the qualifiers from the list.
struct PlainWord {
  enum Kind { Ident, Dot, Other } kind;
  std::string text;
};

bool plainIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool plainIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

std::vector<PlainWord> plainWords(const std::string &s) {
  std::vector<PlainWord> out;
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    const char c = s[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '\'' || c == '"' || c == '`') {
      for (++i; i < n; ++i)
        if (s[i] == c) {
          if (i + 1 < n && s[i + 1] == c) ++i;
          else break;
        }
      ++i;
      out.push_back({PlainWord::Other, ""});
    } else if (c == '[') {
      while (i < n && s[i] != ']') ++i;
      ++i;
      out.push_back({PlainWord::Other, ""});
    } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
      while (i < n && s[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      const std::size_t e = s.find("*/", i + 2);
      i = e == std::string::npos ? n : e + 2;
    } else if (plainIdentStart(c)) {
      const std::size_t b = i;
      while (i < n && plainIdentChar(s[i])) ++i;
      std::string w = s.substr(b, i - b);
      for (char &ch : w) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      out.push_back({PlainWord::Ident, w});
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      while (i < n && (plainIdentChar(s[i]) || s[i] == '.')) ++i;
      out.push_back({PlainWord::Other, ""});
    } else if (c == '.') {
      ++i;
      out.push_back({PlainWord::Dot, "."});
    } else {
      ++i;
      out.push_back({PlainWord::Other, ""});
    }
  }
  return out;
}

std::vector<std::string> plainQualifiers(const std::string &stmt) {
  const std::vector<PlainWord> l = plainWords(stmt);
  std::vector<std::string> out;
  for (std::size_t k = 0; k + 2 < l.size(); ++k) {
    if (k > 0 && l[k - 1].kind == PlainWord::Dot) continue;
    if (l[k].kind != PlainWord::Ident || l[k + 1].kind != PlainWord::Dot || l[k + 2].kind != PlainWord::Ident)
      continue;
    bool seen = false;
    for (const auto &o : out) seen = seen || o == l[k].text;
    if (!seen) out.push_back(l[k].text);
  }
  return out;
}

TEST(SqlNames, QualifiersAsThePlainReading) {
  struct Case {
    const char *stmt;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases{
      {"SELECT * FROM veqrepos.obj WHERE obje_id = 5", {"veqrepos"}},
      {"select a.x, b.y from S1.t a, s2.u b", {"a", "b", "s1", "s2"}},
      {"INSERT INTO VeqRepos.o7 ( obje_id ) VALUES ( 77 )", {"veqrepos"}},
      {"select * from db.s.t", {"db"}},  // the middle part is a table
      {"select * from a.b.c.d", {"a"}},
      {"x.y", {"x"}},
      {"x.", {}},
      {".x.y", {}},
      {"x . y", {"x"}},
      {"select 1.5, t.c from t", {"t"}},
      {"select 'a.b', \"q\".x, `r`.y, [s].z from u.v", {"u"}},
      {"select 'it''s.x' from w.v", {"w"}},
      {"select -- q.x\n p.y from z.t", {"p", "z"}},
      {"select /* q.x */ p.y", {"p"}},
      {"select /* open q.x", {}},
      {"select 'open q.x", {}},
      {"select [open q.x", {}},
      {"select a$b.c, _u.v from 9x.y", {"a$b", "_u"}},
      {"update s.t set c = s.t.c + 1", {"s"}},
      {"", {}},
      {"veqrepos.a veqrepos.b VEQREPOS.c", {"veqrepos"}},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(sql_qualifiers(c.stmt), c.want) << c.stmt;
    EXPECT_EQ(sql_qualifiers(c.stmt), plainQualifiers(c.stmt)) << c.stmt;
  }
  // Random texts of names, dots, blanks, quotes, brackets, comment marks
  // and digits.
  const unsigned seed = sqltest::testSeed();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng{seed};
  static const char *const pieces[] = {"a", "B", "q1", "_x", "s$", "..", ".", " ", "\n", "'", "''", "\"", "`",
                                       "[", "]", "--", "/*", "*/", "-", "/", "*", "5", "1.2", "9a", ",", "(", "é"};
  constexpr std::size_t kinds = sizeof pieces / sizeof pieces[0];
  for (int k = 0; k < 20000; ++k) {
    std::string s;
    const std::size_t len = rng() % 24;
    for (std::size_t i = 0; i < len; ++i) s += pieces[rng() % kinds];
    ASSERT_EQ(sql_qualifiers(s), plainQualifiers(s)) << "[" << s << "]";
  }
}

}  // namespace
