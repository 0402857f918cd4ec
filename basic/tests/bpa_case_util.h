// Table helpers of the statement tests: golden statements of one source
// line with the format number they need, errors with their column, and a
// recorder of what the hooks were told.
#pragma once

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bpa_test_util.h"

// A field table for the statement tests: a numeric and an alpha field.
inline const BPA_FIELD kCaseFields[] = {{"nf", 0}, {"af", 1}, {nullptr, 0}};

struct StmCase {
  const char *src;  // one numbered source line
  Bytes code;       // its statements (line header dropped)
  int format;
};

inline void checkStm(const StmCase *cases, size_t n, int kind = BPA_KIND_SUBR) {
  for (size_t i = 0; i < n; ++i) {
    const StmCase &g = cases[i];
    Compiler c{kind, kCaseFields, 0};
    Bytes out;
    int col = -1;
    ASSERT_EQ(c.compile(g.src, &out, &col), 0) << g.src << " at " << col;
    EXPECT_EQ(Bytes(out.begin() + 4, out.end()), g.code) << g.src;
    EXPECT_EQ(c.format, g.format) << g.src;
  }
}

struct BadCase {
  const char *src;
  int rc, col;
};

inline void checkBad(const BadCase *cases, size_t n, int kind = BPA_KIND_SUBR) {
  for (size_t i = 0; i < n; ++i) {
    Compiler c{kind, kCaseFields, 0};
    EXPECT_EQ(c.err(cases[i].src), std::make_pair(cases[i].rc, cases[i].col)) << cases[i].src;
  }
}

// Every hook report as {hook kind, code, text}.
using Report = std::tuple<int, int, std::string>;
struct HookLog {
  static std::vector<Report> &log() {
    static std::vector<Report> l;
    return l;
  }
  template <int K>
  static int hook(BPA_HOOKREC *rec, BPA_CTX *) {
    log().emplace_back(K, rec->code, std::string(rec->text, rec->end));
    return 0;
  }
  static BPA_HOOKS hooks() {
    BPA_HOOKS h{};
    h.server = hook<BPA_HOOK_SERVER>;
    h.textfile = hook<BPA_HOOK_TEXTFILE>;
    h.object = hook<BPA_HOOK_OBJECT>;
    h.variable = hook<BPA_HOOK_VARIABLE>;
    h.program = hook<BPA_HOOK_PROGRAM>;
    return h;
  }
  // The reports made while src compiled (which must compile).
  static std::vector<Report> of(const std::string &src, int kind = BPA_KIND_SUBR) {
    BPA_HOOKS h = hooks();
    Compiler c{kind, kCaseFields, 0, &h};
    log().clear();
    c.ok(src);
    return log();
  }
};
