// Object reference compiler: the forms of the five reference types, their
// markers, form errors with their position, and the hook reports.
#include "bpa_test_util.h"

namespace bpa_oref_test {

struct Ref {
  int rc;
  Bytes code;
  int col;
};

Ref compileRef(Compiler &c, const std::string &src, int type) {
  const char *cur = src.c_str();
  c.ctx->cursor = &cur;
  uint8_t out[BPA_CODE_MAX];
  uint16_t len = 0;
  int rc = bpa_p83_ref_to_obj(c.ctx, &cur, src.c_str() + src.size(), type, out, &len);
  return {rc, rc == 0 ? Bytes(out, out + len) : Bytes{}, int(cur - src.c_str())};
}

TEST(BpaOref, Forms) {
  struct Case {
    const char *src;
    int type;
    Bytes code;
  };
  const std::string r30(30, 'r'), o32 = "o" + std::string(31, 'b'), d10(10, 'd');
  const Case cases[] = {
      {"mybuf", 0, cat({{62}, "mybuf"})},
      {"  mybuf.", 0, cat({{62}, "mybuf."})},
      {"##", 0, cat({{62}, "##"})},
      {"report", 1, cat({{62}, "report"})},
      {"?report", 1, cat({{62}, "?report"})},
      {"lib.report", 1, cat({{60}, "lib.report"})},
      {"DIR.lib.report", 1, cat({{60}, "DIR.lib.report"})},
      {"obj", 2, cat({{62}, "obj"})},
      {"dir.obj", 2, cat({{60}, "dir.obj"})},
      {"#count", 3, cat({{62}, "#count"})},
      {"name", 3, cat({{62}, "name"})},
      {"q.name", 3, cat({{60}, "q.name"})},
      {"!inp", 3, B({0, 0}).b},
      {"obj", 4, cat({{60}, "obj"})},
      {"obj.12", 4, cat({{60}, "obj.12"})},
      {"dir.obj", 4, cat({{60}, "dir.obj"})},
      {"dir.obj.7", 4, cat({{60}, "dir.obj.7"})},
      // A '%'-reference names a variable that holds the reference.
      {"%v", 1, cat({{62}, "%v"})},
      {"%v", 2, cat({{60}, "%v"})},
      {"%q..#v", 3, cat({{62}, "%q..#v"})},
      {"%v", 4, cat({{60}, "%v"})},
  };
  for (const Case &k : cases) {
    Compiler c;
    Ref r = compileRef(c, k.src, k.type);
    ASSERT_EQ(r.rc, 0) << k.src << " type " << k.type << " at " << r.col;
    EXPECT_EQ(r.code, k.code) << k.src << " type " << k.type;
    EXPECT_EQ(r.col, int(std::strlen(k.src))) << k.src;
  }
  // The limits of the parts.
  for (const std::string &ok : {r30, "lib." + r30, d10 + "." + o32 + ".r"}) {
    Compiler c;
    EXPECT_EQ(compileRef(c, ok, 1).rc, 0) << ok;
  }
}

TEST(BpaOref, FormErrorsAtTheFailingPart) {
  struct Case {
    std::string src;
    int type, rc, col;
  };
  const std::string r31(31, 'r'), d11(11, 'd');
  const Case cases[] = {
      {"   ", 1, 9, 3},                   // empty: at the end of the range
      {"", 3, 9, 0},
      {r31, 1, 15, 0},                   // routine of 31 characters
      {d11 + ".lib.r", 1, 15, 0},        // directory of 11 characters
      {"lib." + r31, 1, 15, 4},
      {"1lib.r", 1, 15, 0},              // an object begins with a letter
      {"a.b.c.d", 1, 15, 0},
      {"lib-x", 1, 15, 3},
      {"obj.123", 4, 15, 4},             // directory obj, object 123
      {"a.b.c.d", 4, 15, 5},             // at the third dot
      {"obj.", 4, 15, 3},
      {"d.o.123", 4, 15, 4 + 0},         // NN has at most two digits
      {"#count more", 3, 15, 0},         // a '#'-name fills the range
      {"1x", 3, 15, 0},
      {"q.1x", 3, 15, 2},
      {"!input", 3, 15, 0},
      {"1buf", 0, 15, 0},
      {"buf more", 0, 15, 4},            // one word only
      {"%1x", 2, 15, 1},
      {"%a.1", 2, 15, 3},
      {"x.1obj", 2, 15, 2},
  };
  for (const Case &k : cases) {
    Compiler c;
    Ref r = compileRef(c, k.src, k.type);
    EXPECT_EQ(r.rc, k.rc) << k.src << " type " << k.type;
    EXPECT_EQ(r.col, k.col) << k.src << " type " << k.type;
  }
}

std::vector<std::pair<int, std::string>> reports;
int objectHook(BPA_HOOKREC *rec, BPA_CTX *) {
  reports.emplace_back(100 + rec->code, std::string(rec->text, rec->end));
  return 0;
}
int variableHook(BPA_HOOKREC *rec, BPA_CTX *) {
  reports.emplace_back(700 + rec->code, std::string(rec->text, rec->end));
  return 0;
}

// Subroutine references go to the object hook and variables to the
// variable hook, each as written; other types and !inp are not reported.
TEST(BpaOref, HookReports) {
  BPA_HOOKS hooks{};
  hooks.object = objectHook;
  hooks.variable = variableHook;
  Compiler c{BPA_KIND_SUBR, nullptr, -1, &hooks};
  reports.clear();
  EXPECT_EQ(compileRef(c, " lib.sub ", 1).rc, 0);
  EXPECT_EQ(compileRef(c, "%q.v", 3).rc, 0);
  EXPECT_EQ(compileRef(c, "!inp", 3).rc, 0);
  EXPECT_EQ(compileRef(c, "dir.obj", 2).rc, 0);
  EXPECT_EQ(compileRef(c, "buf", 0).rc, 0);
  EXPECT_EQ(compileRef(c, "lib-x", 1).rc, 15);  // refused: not reported
  const std::vector<std::pair<int, std::string>> want = {{104, "lib.sub"}, {704, "%q.v"}};
  EXPECT_EQ(reports, want);
  // bpa_gosub checks a subroutine reference and reports it.
  reports.clear();
  const std::string src = "sub1";
  const char *cur = src.c_str();
  EXPECT_EQ(bpa_gosub(&cur, src.c_str() + src.size(), c.ctx), 0);
  EXPECT_EQ(reports, (std::vector<std::pair<int, std::string>>{{104, "sub1"}}));
  const std::string blank = "  ";
  cur = blank.c_str();
  EXPECT_EQ(bpa_gosub(&cur, blank.c_str() + blank.size(), c.ctx), 9);
  EXPECT_EQ(cur, blank.c_str() + 2);
}

}  // namespace bpa_oref_test
