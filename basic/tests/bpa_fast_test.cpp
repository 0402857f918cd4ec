// The compiler's shortcuts against its plain way: every program is compiled
// by two contexts, one with every shortcut off (ctx->plain), and both must
// give the same result codes, byte code, error positions, format numbers and
// hook calls, in the numbered form line by line and in the label form as
// routines. The programs are a table of lines of every statement kind and
// random programs (statements from templates, token soup and mutations of
// both) whose seed is printed; BPA_TEST_SEED repeats a run.
#include <cstdlib>
#include <iostream>
#include <random>
#include <sstream>

#include "bpa_test_util.h"

namespace bpa_fast {

// What the hooks were told, in order, for the context compiling now.
std::vector<std::string> *gLog = nullptr;

template <int K>
int record(BPA_HOOKREC *rec, BPA_CTX *) {
  if (gLog) {
    std::ostringstream s;
    s << K << ' ' << int(rec->code) << ' ' << std::string(rec->text, rec->end);
    gLog->push_back(s.str());
  }
  // A label of the numbered form named "Ln" stands for line n.
  if (K == BPA_HOOK_LABEL && rec->text[0] == 'L' && bpa_is_digit(static_cast<unsigned char>(rec->text[1])))
    std::memmove(rec->text, rec->text + 1, std::strlen(rec->text));
  return 0;
}

const BPA_HOOKS kFastHooks = {record<BPA_HOOK_LABEL>,  record<BPA_HOOK_SERVER>,   record<BPA_HOOK_TEXTFILE>,
                          record<BPA_HOOK_OBJECT>, record<BPA_HOOK_VARIABLE>, record<BPA_HOOK_PROGRAM>};
const BPA_FIELD kFastFields[] = {{"fa", 1}, {"fn", 0}, {"amount", 0}, {"name", 1}, {nullptr, 0}};

struct Way {
  uint16_t format = 0;
  BPA_CTX *ctx;
  std::vector<std::string> log;
  Way(int kind, bool plain, bool hooks, int fieldType)
      : ctx(bpa_open(hooks ? &kFastHooks : nullptr, kind, &format, kFastFields, fieldType)) {
    ctx->plain = plain ? 1 : 0;
  }
  ~Way() { bpa_close(ctx); }
  Way(const Way &) = delete;
  Way &operator=(const Way &) = delete;

  // Everything a numbered line leaves: code, result, error column, format.
  std::string line(const std::string &src) {
    gLog = &log;
    uint8_t buf[512];
    std::memset(buf, 0xEE, sizeof buf);
    const char *cur = src.c_str();
    int rc = bpa_line(&cur, buf, ctx);
    gLog = nullptr;
    std::ostringstream s;
    s << "rc " << rc << " col " << (cur - src.c_str()) << " format " << format << " code";
    for (int i = 0; i < (rc == 0 ? buf[0] : 0); ++i) s << ' ' << int(buf[i]);
    return s.str();
  }

  // The same for a routine; an error position is told as an offset into
  // the context's line copy or into the text.
  std::string routine(const std::string &text, uint16_t cap) {
    gLog = &log;
    std::vector<uint8_t> out(cap, 0xEE);
    uint16_t size = cap;
    int rc = bpa_routine(text.c_str(), out.data(), &size, ctx);
    gLog = nullptr;
    std::ostringstream s;
    const char *e = ctx->ownCursor;
    s << "rc " << rc << " size " << size << " format " << format << " at ";
    if (e >= ctx->work && e <= ctx->work + sizeof ctx->work) s << "work " << (e - ctx->work);
    else if (e >= text.c_str() && e <= text.c_str() + text.size()) s << "text " << (e - text.c_str());
    else s << (e ? "elsewhere" : "null");
    // The whole area counts: lines in front of an error are written too.
    uint32_t h = 2166136261u;
    for (uint8_t c : out) h = (h ^ c) * 16777619u;
    s << " area " << h << " code";
    for (int i = 0; i < (rc == 0 ? size : 0); ++i) s << ' ' << int(out[size_t(i)]);
    bpa_remove_label_list(ctx);
    return s.str();
  }
};

// Lines of every statement kind, good and bad (numbers are added for the
// numbered form; jumps name labels L0 to L9).
const char *const kFastLines[] = {
    "total = total + amount * 3 - abs(delta) / 2",
    "name = toupper(first) & \" \" & str(count) ; count = count + 1",
    "if total > 1000 and flag = 0 then goto L3",
    "if len(name) < 3 then msg_op write, bz, \"short name \" & name",
    "on choice goto L1, L2",
    "on x + 1 go to L4",
    "gosub lib.check7; rem call the checker",
    "err ul, \"value \" & str(total) & \" out of range\"",
    "#tab[idx + 1] = pos(name, \"x\", 2) + rpos(name, \"y\", 1)",
    "if x <> 0 then return x * 2",
    "let fa = \"x\"",
    "let fn = fa",
    "fn = \"a\" - 1",
    "!inp = x",
    "!fid = 5; !pre = 1",
    "!retc = 1",
    "!guard = 1",
    "$s = \"a\" & $t",
    "%#h = \"a\"",
    "%fa(1:2) = \"q\"",
    "a.b = 1",
    "a.b(x).c[2] = 1",
    "a.b.c(1) = 2",
    "t[i] = 2",
    "t[i](1:2) = \"ab\"",
    "x = (a = 1 or b = 2) and c",
    "x = (a or b) and c > abs(d and e)",
    "x = not a and -b > +c",
    "x = hex(\"41\") & ustr(y) & expand(\"$a\")",
    "x = veqdir(1) + veqfile(2) + day(x) + tim(1) + sys(2) + sgn(-3) + int(2.5)",
    "x = isalpha(a) + isnum(b) & tolower(c) & toname(d)",
    "x = dat(1) + cdv(a) + cdc(b) + num(\"12\") + len(%name)",
    "x = !controlID & !emp",
    "x = \"q\"\"q\" & \"x;y\"",
    "x = ((((((((((((((((((1))))))))))))))))))",
    "if \"abc\" then L5",
    "if a = \"then\" then L7",
    "if x > 1 then if y then L5",
    "if (x > 1 then L5)",
    "goto L9",
    "goto 12",
    "go to L2",
    "go too L2",
    "return",
    "return buf_ref(b)",
    "exit 3",
    "exit",
    "stop",
    "stop !fid",
    "stop fa",
    "sect \"s\" & x",
    "attr set, ul, fa",
    "attr tog, ri, to, ri, !inp",
    "color fg, red, fa",
    "color bg, pink, fa",
    "mode tog, dropdown",
    "call f(\"srv\", struct(s))",
    "call lib.f(1)",
    "call tups(s, pos(a, \",\"))",
    "buf_op create, instance, buf_ref(b), 5",
    "buf_op fread, \"f.buf\" , buf_ref(b), \"g\" & x",
    "key_op refresh_menu, m1, d.m2, v",
    "ups_op get, \"s\", x",
    "msg_op newbox, \"t\", 1, 2, w, h",
    "msg_op ack, dir.msg",
    "sts_op write, ri, s",
    "gostep postproc",
    "gostate execute",
    "os_op system, \"ls\", out",
    "obj_op CreateObject, OLEA, \"Excel.Application\", xl",
    "file_op dir, \"p\", \"*\", v",
    "field_op setattr, fa, a, \"bl\" & x",
    "screencopy \"f.txt\"",
    "dbox_op GetItemContents, \"c\", 1, 2, \"a\", v",
    "dde_op advise, \"c\", \"i\", v, lib.sub",
    "dial_op apply, model, , buf_ref(b)",
    "gtc_op save, lib.g.2, 1, \"a\", fn + 1",
    "event_op enable",
    "clip_op put, \"t\", \"data\", \"x\", \"y\"",
    "var_op list, v",
    "raise \"e\", severe, 1, \"t\"",
    "resume return, x + 1",
    "endstep",
    "tool_op run, \"x\"",
    "rem say \"a;goto 20",
    "rem  word  ;goto L4",
    "L4:",
    "x = 1; L6:",
    "L4:",
    "a = \"abc",
    "a = b(1",
    "a = \x01",
    "x = 1;;y = 2",
    "  ",
    "x = abcdefghijabcdefghijabcdefghijk",
    "%q..#v = 1",
    "x = y z",
    "then = 1",
    "x = 1 2",
    "x = #h(1:2) & !inp(1:2) & %name[1]",
    "if x then",
};

// Random programs.
struct Gen {
  std::mt19937 rng;
  explicit Gen(uint32_t seed) : rng(seed) {}
  int pick(int n) { return int(rng() % uint32_t(n)); }
  template <size_t N>
  const char *one(const char *const (&v)[N]) { return v[pick(int(N))]; }

  std::string operand(int depth) {
    static const char *const simple[] = {
        "x", "total", "amount", "name", "fa", "fn", "%fa", "%name", "#h", "!inp", "!fid", "!pre",
        "!retc", "!guard", "!controlID", "!emp", "$s", "0", "12", "3.5", "007", "\"a\"", "\"x;y\"",
        "\"q\"\"q\"", "\"\"", "lib.obj", "a.b.c", "a.b(x).c[2]", "t[i]", "name(1:2)", "fa(2:1)",
        "buf_ref(b)", "struct(s)", "hex(\"41\")", "then", "to", "red", "@x", "@x.y", "_y", "?z"};
    static const char *const fun1[] = {"abs", "len", "str", "toupper", "ustr", "int", "sgn",
                                       "num", "isalpha", "tolower", "day", "veqdir", "cdc"};
    if (depth > 3) return one(simple);
    switch (pick(7)) {
      case 0: return "(" + expr(depth + 1) + ")";
      case 1: return std::string(one(fun1)) + "(" + expr(depth + 1) + ")";
      case 2: return std::string(pick(2) ? "pos" : "rpos") + "(" + expr(depth + 1) + ", \"x\", " + expr(depth + 1) + ")";
      case 3: return "t[" + expr(depth + 1) + "]";
      default: return one(simple);
    }
  }
  std::string expr(int depth) {
    static const char *const ops[] = {" + ", " - ", " * ", " / ", " & ", " = ", " <> ", " < ",
                                      " > ", " <= ", " >= ", " and ", " or ", " xor "};
    std::string s = pick(8) == 0 ? (pick(2) ? "-" : "not ") : "";
    s += operand(depth);
    for (int n = pick(4); n > 0; --n) s += std::string(one(ops)) + operand(depth);
    return s;
  }
  std::string target() { return "L" + std::to_string(pick(10)); }
  std::string statement() {
    static const char *const lefts[] = {"x", "fa", "fn", "#h", "%#h", "!inp", "!fid", "$s", "a.b",
                                        "t[i]", "a.b.c", "!retc", "total"};
    static const char *const ops[] = {"msg_op write, bz, ", "err ul, ", "warn ", "sect ", "exit ",
                                      "sts_op write, ", "return ", "call f(", "os_op system, "};
    switch (pick(12)) {
      case 0: return std::string(pick(2) ? "let " : "") + one(lefts) + " = " + expr(0);
      case 1: return "if " + expr(0) + " then " + (pick(2) ? target() : statement());
      case 2: return "on " + expr(0) + " goto " + target() + ", " + target();
      case 3: return "goto " + target();
      case 4: return "gosub lib.check" + std::to_string(pick(100));
      case 5: return "rem " + expr(0);
      case 6: { std::string s = one(ops); return s + expr(0) + (s.back() == '(' ? ")" : ""); }
      case 7: return target() + ":";
      case 8: {  // token soup
        static const char *const tok[] = {"x", "1", "\"s\"", "(", ")", "[", "]", ",", ":", ";",
                                          "=", "<", ">", "+", "&", "if", "then", "goto", "rem",
                                          "abs", "a.b", "%", "#", "!", ".", "L1", "on", "buf_ref"};
        std::string s;
        for (int n = 1 + pick(8); n > 0; --n) s += std::string(one(tok)) + (pick(2) ? " " : "");
        return s;
      }
      default: return one(lefts) + std::string(" = ") + expr(0);
    }
  }
  std::string mutate(std::string s) {
    static const char chars[] = "()\"[];,:.%#!$_ x1\t\xc3=<&";
    for (int n = pick(3); n > 0 && !s.empty(); --n) {
      size_t at = size_t(pick(int(s.size())));
      switch (pick(3)) {
        case 0: s.erase(at, 1); break;
        case 1: s.insert(at, 1, chars[pick(int(sizeof chars - 1))]); break;
        default: s.resize(at); break;
      }
    }
    return s;
  }
  std::string line() {
    std::string s = pick(3) == 0 ? kFastLines[pick(int(std::size(kFastLines)))] : statement();
    if (pick(4) == 0) s += "; " + statement();
    if (pick(4) == 0) s = mutate(s);
    if (pick(3) == 0) s = std::string(size_t(pick(4)), ' ') + s;
    return s;
  }
};

uint32_t testSeed() {
  if (const char *e = std::getenv("BPA_TEST_SEED")) return uint32_t(std::strtoul(e, nullptr, 10));
  return std::random_device{}();
}

constexpr int kFastKinds[] = {BPA_KIND_FIELD, BPA_KIND_STEP, BPA_KIND_SUBR, BPA_KIND_GUARD};

// Compiles every line by both ways in the numbered form.
void sameLines(const std::vector<std::string> &lines, const std::string &what) {
  for (int kind : kFastKinds)
    for (bool hooks : {false, true}) {
      Way plain(kind, true, hooks, 1), fast(kind, false, hooks, 1);
      for (size_t i = 0; i < lines.size(); ++i) {
        const std::string src = std::to_string(i + 1) + " " + lines[i];
        ASSERT_EQ(fast.line(src), plain.line(src)) << what << " kind " << kind << ": " << src;
      }
      ASSERT_EQ(fast.log, plain.log) << what << " kind " << kind;
    }
}

// Compiles the lines as routines (in slices, twice each, so that state left
// by one routine reaches the next) by both ways.
void sameRoutines(const std::vector<std::string> &lines, size_t slice, const std::string &what) {
  for (int kind : kFastKinds)
    for (bool hooks : {false, true}) {
      Way plain(kind, true, hooks, 0), fast(kind, false, hooks, 0);
      for (size_t from = 0; from < lines.size(); from += slice) {
        std::string text;
        for (size_t i = from; i < std::min(lines.size(), from + slice); ++i) text += lines[i] + "\n";
        for (uint16_t cap : {uint16_t(65535), uint16_t(300)}) {
          ASSERT_EQ(fast.routine(text, cap), plain.routine(text, cap)) << what << " kind " << kind << ":\n" << text;
        }
      }
      ASSERT_EQ(fast.log, plain.log) << what << " kind " << kind;
    }
}

TEST(BpaFast, TableOfLinesCompilesAlikeBothWays) {
  std::vector<std::string> lines(std::begin(kFastLines), std::end(kFastLines));
  sameLines(lines, "table");
  // Every line alone as a routine, and the table as one routine with and
  // without the lines that fail.
  sameRoutines(lines, 1, "table");
  std::vector<std::string> good;
  for (const std::string &l : lines) {
    Way w(BPA_KIND_SUBR, true, false, 0);
    if (w.routine(l + "\n", 65535).rfind("rc 0 ", 0) == 0) good.push_back(l);
  }
  sameRoutines(good, good.size(), "good lines");
  sameRoutines(lines, lines.size(), "table");
}

TEST(BpaFast, LabelsDefinedTwiceAndLookedUpAlike) {
  // Which of two entries of one name a jump finds depends on the order of
  // the label ring; the lines in front of the refused definition are
  // written into the area all the same.
  const std::vector<std::vector<std::string>> routines = {
      {"goto L2", "L5:", "L2:", "L2:"},
      {"L5:", "goto L2", "L2:", "x = 1", "L2:", "goto L5"},
      {"L2:", "L5:", "goto L2", "L2:"},
      {"L9:", "L1:", "goto L1", "L1:", "on x goto L1, L9"},
      {"L3:", "goto L3", "L4:", "goto L4; goto L3", "L0:", "goto L0"},
  };
  for (const auto &r : routines) sameRoutines(r, r.size(), "routine");
}

TEST(BpaFast, LabelsDefinedOnceFarDownLookedUpAlike) {
  // Labels with line indexes of one to three digits, each defined once,
  // jumped to from behind and from in front (the routine is compiled a
  // second time on the same context, whose label hook is then the
  // compiler's own in both passes).
  std::vector<std::string> lines;
  for (int i = 0; i < 240; ++i) {
    const std::string here = "L" + std::to_string(i / 8), ahead = "L" + std::to_string(i / 8 + 1);
    switch (i % 8) {
      case 0: lines.push_back(here + ":"); break;
      case 1: lines.push_back("if x > " + std::to_string(i) + " then goto " + here); break;
      case 2: lines.push_back("on x goto " + here + ", " + ahead); break;
      case 3: lines.push_back("goto " + ahead); break;
      default: lines.push_back("x = x + " + std::to_string(i)); break;
    }
  }
  sameRoutines(lines, lines.size(), "far labels");
}

TEST(BpaFast, RandomProgramsCompileAlikeBothWays) {
  const uint32_t seed = testSeed();
  std::cout << "BpaFast seed " << seed << " (BPA_TEST_SEED repeats it)\n";
  Gen g(seed);
  for (int round = 0; round < 40; ++round) {
    std::vector<std::string> lines;
    for (int n = 0; n < 60; ++n) lines.push_back(g.line());
    const std::string what = "seed " + std::to_string(seed) + " round " + std::to_string(round);
    sameLines(lines, what);
    sameRoutines(lines, size_t(1 + g.pick(30)), what);
  }
}

TEST(BpaFast, KeywordIndexFindsWhatTheWalkFinds) {
  // Every name of every table, each with a character changed or added, and
  // names no table has.
  std::vector<std::string> names = {"", "x", "lete", "scrEencopy", "screencopyx", "!", "!in", "~", "<<", "=<"};
  for (const BPA_KW *t : {bpa_step, bpa_subr, bpa_field, bpa_guard})
    for (const BPA_KW *e = t; e->name[0]; ++e) {
      std::string n = e->name;
      names.push_back(n);
      names.push_back(n + "x");
      names.push_back(n.substr(0, n.size() - 1));
      std::string m = n;
      m.back() = char(m.back() ^ 0x20);
      names.push_back(m);
    }
  for (const BPA_KW *t : {bpa_step, bpa_subr, bpa_field, bpa_guard})
    for (const std::string &n : names)
      EXPECT_EQ(bpa_kw_find(t, n.c_str(), n.size()), bpa_kw_walk(t, n.c_str(), n.size())) << n;
}

}  // namespace bpa_fast
