// Round trips with the compiler: source text compiled, printed back,
// compiled and printed again gives the same text twice and the same byte
// code twice, for every statement kind, operator, built-in function and
// sub-command word that the compiler accepts, For Each heads, dotted chains,
// calls and labels; a text already in the printed form is printed back
// unchanged; and graph programs go from text to packet and back with the
// same text and bytes in the second round.
#include <string>

#include "bun_test_util.h"

namespace {

// compile, print, compile, print; the first printed text.
std::string trip(const std::string &src) {
  Bytes code1, code2;
  int rc = cc::routine(src, &code1);
  EXPECT_EQ(rc, 0) << "source does not compile:\n" << src;
  if (rc) return "";
  Unparser u1, u2;
  const std::string text1 = u1.routine(code1, &rc);
  EXPECT_EQ(rc, 0) << src;
  EXPECT_EQ(cc::routine(text1, &code2), 0) << "printed text does not compile:\n" << text1;
  EXPECT_EQ(code2, code1) << src << "\nprinted as\n" << text1;
  const std::string text2 = u2.routine(code2, &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(text2, text1) << src;
  return text1;
}

// Each source line stands in a routine of its own behind the label "top:",
// which its jumps name.
void tripLines(const char *const *lines, size_t n) {
  for (size_t i = 0; i < n; ++i) trip(std::string("top:\n") + lines[i] + "\n");
}

const char *const kStatements[] = {
    // Assignments and their targets.
    "a = 1", "let a = \"x\"", "nf = 3", "let nf = nf + 1", "af = \"x\"", "#h = 2", "%#h = 1",
    "%v = 1", "q.r = 1", "t[i + 1] = 2", "q.t[2] = 1", "a.b.c = 1", "a.b(1).c[2] = 3",
    "!fid = \"x\"", "!inp = \"y\"", "$s = \"z\"", "!guard = 1", "!controlID = \"c\"",
    // Control flow.
    "goto top", "go to top", "if a = 1 then top", "if a = 1 then goto top",
    "if nf > 1 then x = 1; y = 2", "on n goto top, top", "on n + 1 go to top",
    "gosub lib.check", "gosub ?sub", "gosub dir.obj.sub", "return", "return x * 2",
    "return \"text\"", "stop", "stop af", "exit 1", "endstep", "rem hello world", "rem",
    "rem   spaced  out ;x = 1", "a = 1;;b = 2", ";", "x = 1;",
    // Calls.
    "call ups(\"srv\", \"fn\", a)", "call ups()", "call func(\"f\")", "call tups(\"s\", 1)",
    "call mydll(a, 1)", "call %o(a)", "call lib.fn(1)", "call a.b.c(1, 2)",
    "call calc(struct(v, buf_ref(b)))", "call calc(struct(v))",
    // Buffers.
    "buf_op test, buf_ref(b)", "buf_op update, buf_ref(a), buf_ref(b), \"x\"",
    "buf_op clear, buf_ref(b)", "buf_op create, buf_ref(b), 10", "buf_op create, common, buf_ref(b)",
    "buf_op create, instance, buf_ref(b)", "buf_op create, local, buf_ref(b), 2",
    "buf_op remove, buf_ref(b)", "buf_op fread, \"f.txt\", buf_ref(b), \"g\"",
    "buf_op fwrite, \"f\", buf_ref(b)", "buf_op fremove, \"f\"", "buf_op ftest, \"f\"",
    "buf_op wread, obj1, buf_ref(b)", "buf_op wwrite, obj1, buf_ref(b)", "buf_op wremove, obj1",
    "buf_op wtest, dir.obj1", "buf_op fidlist, buf_ref(b), \"x\", v",
    "buf_op index, buf_ref(a), buf_ref(b), k", "buf_op unindex, buf_ref(a), buf_ref(b), k, \"d\"",
    "buf_op wwrite_noopt, obj1, buf_ref(b)", "buf_op copy, buf_ref(a), buf_ref(b)",
    "buf_op access, \"r\", buf_ref(a), buf_ref(b)", "buf_op setDefault, buf_ref(b)",
    "buf_op resetDefault", "buf_op setLocal, buf_ref(b)", "buf_op resetLocal",
    "buf_op fidveqlist, buf_ref(b), \"x\", v", "buf_op ascii2buf, buf_ref(b), \"t\"",
    "buf_op buf2ascii, buf_ref(b), v", "buf_op buf2ascii, buf_ref(b2), q.v, \"x\"",
    // Servers.
    "ups_op preload, \"s\"", "ups_op close, \"s\"", "ups_op disconnect, \"s\"",
    "ups_op loadcap, \"c\"", "ups_op listcap, \"c\", v", "ups_op test, \"s\"",
    "ups_op getcap, \"a\", \"b\", buf_ref(b)", "ups_op appcap, buf_ref(b), \"a\", \"b\"",
    "ups_op delcap, \"a\", \"b\"", "ups_op listnodes, v", "ups_op getnode, \"n\", buf_ref(b)",
    "ups_op testnode, \"n\"",
    // Screen.
    "sect \"s1\"", "sect a & \"x\"", "attr set, bl, af", "attr res, ri, ul, to, pr, af",
    "attr tog, sp, af", "attr set, sb, to, ul, bl, ri, af", "attr set, pr, sp, af", "attr def, af",
    "attr set, bl, !fid", "attr set, bl, t[1]", "mode set, au", "mode res, gu",
    "mode tog, dropdown", "mode def, au", "screencopy \"f\"",
    "color fg, white, af", "color fg, cyan, af", "color fg, magenta, af", "color fg, blue, af",
    "color fg, yellow, af", "color fg, green, af", "color fg, red, af", "color fg, black, af",
    "color fg, dgrey, af", "color fg, lred, af", "color fg, lgreen, af", "color fg, brown, af",
    "color fg, lblue, af", "color fg, lmagenta, af", "color fg, lcyan, af", "color fg, lgrey, af",
    "color fg, default, af", "color bg, white, af", "color bg, cyan, af", "color bg, magenta, af",
    "color bg, blue, af", "color bg, yellow, af", "color bg, green, af", "color bg, red, af",
    "color bg, black, af", "color bg, default, !inp",
    "field_op setattr, a, b, \"x\"", "field_op getattr, a, b, c", "field_op defattr, a, b",
    "gostep eos", "gostep postproc", "gostep next", "gostate view", "gostate execute",
    // Keys.
    "key_op set, 1, 2", "key_op putbuf, \"k\"", "key_op setconv, tab1", "key_op setconv, tab1, d.tab2",
    "key_op defconv", "key_op setprot, prot1", "key_op remprot", "key_op clearbuf",
    "key_op get_sk, v", "key_op get_skqueue, v", "key_op refresh_menu, m.1",
    "key_op refresh_menu, m.1, d.m.2, v", "key_op screencopy, \"f\"",
    // Messages and exceptions.
    "err \"x\"", "err ul, \"x\" & a", "warn bz, to, \"w\"", "warn bl, ri, \"w\"",
    "msg_op clear", "msg_op write, \"x\"", "msg_op write, bz, to, ul, bl, ri, \"x\"",
    "msg_op ack", "msg_op ack, obj", "msg_op ack, dir.obj.12", "msg_op info, \"i\"",
    "msg_op error, bz, \"e\"", "msg_op warning, \"w\"", "msg_op question, \"q\"",
    "msg_op newbox", "msg_op newbox, \"t\"", "msg_op newbox, \"t\", 1, 2, 3, 4",
    "sts_op clear", "sts_op write, \"s\"", "sts_op write, ul, \"s\"",
    "raise \"e1\", error, 5, \"text\"", "raise e1, fatal, 1, \"t\", buf_ref(b)",
    "raise e, warning, 2, \"w\"", "raise e, info, 3, \"i\"", "resume next", "resume retry",
    "resume stop", "resume return", "resume return, 5", "resume return, \"x\"",
    // System, objects and files.
    "os_op sleep, 1", "os_op signal, 1, 2", "os_op system, \"ls\"", "os_op system, \"ls\", v",
    "os_op chdir, \"d\"", "os_op fstat, \"f\", buf_ref(b)", "os_op testexec, \"p\"",
    "os_op fontlist, v", "os_op fontsize, \"f\", v", "os_op hourglass", "os_op reset_pointer",
    "os_op veqsignal, 1, 2",
    "obj_op test, \"d\", \"o\", \"k\", buf_ref(b)", "obj_op list, \"d\", \"k\", v",
    "obj_op slist, \"d\", \"k\", v, \"m\"", "obj_op llist, \"d\", \"k\", v",
    "obj_op protect, \"d\", \"o\", \"k\"", "obj_op testdir, \"d\", buf_ref(b)",
    "obj_op listdir, v", "obj_op llistdir, v, \"m\"", "obj_op dirpath, \"d\", v",
    "obj_op listbase, v", "obj_op protectdir, \"d\"", "obj_op clearpool",
    "obj_op clearbitmap, \"b\"", "obj_op CreateObject, OLEAutomation, \"x\", o",
    "obj_op GetObject, OLEA, \"x\", o, local", "obj_op LinkObject, OLEA, \"x\", o, common",
    "obj_op GetObjectRef, a, b, c", "obj_op ReleaseObject, a", "obj_op ListProperties, o, v",
    "obj_op ListMethods, o, v, \"m\"", "obj_op GetObjectType, o, v, w",
    "file_op status, \"f\", buf_ref(b)", "file_op dir, \"d\", \"*\", v", "file_op dir, \"d\", \"*\", v, \"a\"",
    "file_op read, \"f\", v", "file_op write, \"x\", \"f\"", "file_op append, \"x\", \"f\"",
    "file_op copy, \"f\", \"g\"", "file_op remove, \"f\"", "file_op mkdir, \"d\"",
    "file_op getdir, v", "file_op setdir, \"d\"", "file_op drives, v", "file_op rename, \"f\", \"g\"",
    "file_op chmod, \"f\", \"r\"",
    // Dialog boxes, DDE, dialogues, controls, events, clipboard, variables, tools.
    "dbox_op setfocus, \"c\"", "dbox_op setfocus, !controlID", "dbox_op reset, \"c\"",
    "dbox_op refresh, \"c\"", "dbox_op getattr, \"c\", \"a\", v", "dbox_op getallattr, \"c\", buf_ref(b)",
    "dbox_op setattr, \"c\", \"a\", \"v\"", "dbox_op setallattr, \"c\", buf_ref(b)",
    "dbox_op getboxattr, buf_ref(b)", "dbox_op getboxattr, \"c\", buf_ref(b)",
    "dbox_op continue, \"c\"", "dbox_op refreshBox", "dbox_op refreshBox, buf_ref(b)",
    "dbox_op InsertLines, \"c\", 1, 2, \"a\", \"b\"", "dbox_op DeleteLine, \"c\", 1",
    "dbox_op DeleteSubLine, \"c\", 1", "dbox_op SetItemContents, \"c\", 1, 2, \"a\", \"b\"",
    "dbox_op GetItemContents, \"c\", 1, 2, \"a\", v", "dbox_op SetProperty, \"c\", 1, 2, \"a\", \"b\"",
    "dbox_op GetProperty, \"c\", 1, 2, \"a\", \"b\"", "dbox_op GetGraphContents, \"c\", \"a\", v",
    "dde_op initiate, v, \"a\", \"t\"", "dde_op advise, \"c\", \"i\", v", "dde_op advise, \"c\", \"i\", v, lib.sub",
    "dde_op advise, \"c\", \"i\", struct(s, buf_ref(b))", "dde_op unadvise, \"c\", \"i\"",
    "dde_op request, \"c\", \"i\", v", "dde_op poke, \"c\", \"i\", \"d\"", "dde_op poke, \"c\", \"i\", struct(s)",
    "dde_op terminate, \"c\"", "dde_op execute, \"c\", \"x\"",
    "dial_op apply, model", "dial_op applyEvent, model, \"e\"", "dial_op applyEvent, d.model, , buf_ref(b)",
    "dial_op applyParallel, model, \"e\", buf_ref(b)", "dial_op applyActivation, \"a\"",
    "dial_op applyNext", "dial_op applyPrevious", "dial_op applyTerminate, \"t\"",
    "gtc_op control, obj.1", "gtc_op format, obj.1, 1, \"x\", buf_ref(b)", "gtc_op retrieve, d.obj.2, v",
    "gtc_op save, obj.1", "gtc_op pack, obj.1", "gtc_op unpack, obj.1",
    "event_op enable", "event_op disable",
    "clip_op open", "clip_op clear", "clip_op close", "clip_op put, \"f\", \"text\"",
    "clip_op put, \"f\", buf_ref(b), \"g\"", "clip_op get, \"f\", v", "clip_op get, \"f\", buf_ref(b), \"g\"",
    "var_op test, v", "var_op remove, v", "var_op copy, a, b", "var_op move, q.a, b", "var_op clear, #h",
    "tool_op AttachFirst, \"b\", bar, Lower", "tool_op AttachLast, \"b\", bar, Upper",
    "tool_op AttachAfter, \"b\", \"c\", d.bar, Left", "tool_op AttachBefore, \"b\", \"c\", bar, Right",
    "tool_op Replace, \"b\", bar, \"c\"", "tool_op Remove, \"b\"", "tool_op Hide, \"b\"",
    "tool_op Show, \"b\"", "tool_op SetSoftkey, \"s\"", "tool_op SetGuidance, \"g\"",
    "tool_op SetStatus, \"s\"", "tool_op SetMessage, \"m\"",
};

const char *const kExpressions[] = {
    // Comparisons, alpha and numeric, and the logical words.
    "if a = \"s\" then top", "if a >= \"s\" then top", "if a > \"s\" then top",
    "if a <= \"s\" then top", "if a < \"s\" then top", "if a <> \"s\" then top",
    "if n = 1 then top", "if n >= 1 then top", "if n > -1 then top", "if n <= 1 then top",
    "if n < 1 then top", "if n <> 1 then top",
    "if a = 1 and b = 2 or c = 3 xor d = 4 then top", "if not a = 1 then top",
    "if a = 1 and not b = 2 then top", "if (a = 1 or b = 2) and c = 3 then top",
    "if isnum(s) = 1 then top",
    // Values.
    "x = a & b & \"c\"", "x = s(1:3)", "x = af(n:2)", "x = str(n)", "x = +n", "x = -n",
    "x = a + b - c / d * e", "x = a * -b", "x = a - -1", "x = (a + b) * c", "x = a - (b - c)",
    "x = ((a))", "x = 1.5", "x = 007",
    "x = abs(n) + int(n) + sgn(n) + tim(n) + day(n) + sys(n) + len(s) + num(s)",
    "x = dat(1, 2) + cdv(1, 2) + pos(s, t) + cdc(1, 2)", "x = veqdir(s)", "x = veqfile(a, b, c)",
    "x = isalpha(s) + isupper(s) + islower(s) + isnum(s) + isalnum(s)",
    "x = toupper(s) & tolower(s) & toname(s)", "x = ustr(n)", "x = expand(s)", "x = hex(4F)",
    "x = pos(s, t, 3) + rpos(s, t, 1)", "x = f(a, 2)", "x = f()", "x = f(g(1), h(2, 3))",
    "x = lib.calc(1)", "x = %o(1)", "x = a.b(1).c", "x = a.b.c(2, 3)", "x = a.b().c",
    "x = t[i]", "x = q.t[1]", "x = t[1](2:3)", "x = t[u[1]]", "x = !inp(1:2)",
    "x = !emp", "x = !retc", "x = !guard", "x = $s", "x = !controlID", "x = #h", "x = q.r",
    "x = nf + 1", "x = af & \"x\"", "x = !fid", "x = !inp", "x = !pre",
    "x = \"say \"\"hi\"\"\"", "x = \"two  blanks   three\"", "x = \"\"",
};

TEST(BunTrip, EveryStatement) { tripLines(kStatements, std::size(kStatements)); }

TEST(BunTrip, EveryOperatorAndFunction) { tripLines(kExpressions, std::size(kExpressions)); }

// Labels, jumps between them, indents and several statements on a line.
TEST(BunTrip, LabelsJumpsAndIndents) {
  trip("start:\n"
       "  let a = 1\n"
       "  if a > 0 then goto done\n"
       "    on a goto start, mid, done\n"
       "mid:;  x = 2;  goto start\n"
       "\t\tif a = 1 then mid\n"
       "done:\n"
       "  return a\n");
  // A line indented beyond column 127 keeps its column.
  trip("top:\n" + std::string(140, ' ') + "goto top\n");
}

// A text already in the printed form prints back unchanged.
TEST(BunTrip, PrintedFormIsAFixedPoint) {
  const char *const texts[] = {
      "top:\nlet a=1\nif a>0 then goto top\n",
      "start:\n  x=a*(b+2)--3\n  msg_op write,bz,\"hello \"\"world\"\"\"\ndone:\n",
      "L1:\ncall ups(\"srv\",\"fn\",a,b[2]);rem note\n  on n goto L1,L1\n",
      "  if not a=1 and b<>\"x\" then y=1;z=2\n",
      "x=a.b(1).c[2];call a.b.c(1,2)\n",
      "buf_op create,common,buf_ref(b);attr set,pr,sp,af\n",
  };
  for (const char *t : texts) EXPECT_EQ(trip(t), t);
}

// A numbered routine prints in label form; that text compiles to the same
// code in label form as the source written with labels.
TEST(BunTrip, NumberedRoutineBecomesLabelForm) {
  // Line numbers from 10, a jump back, a jump forward, one beyond the end.
  Compiler c{BPA_KIND_SUBR, kBunFields, 1};
  Bytes code;
  for (const char *src : {"10 a = 1", "20 if a > 3 then 50", "30 a = a + 1 ; goto 20",
                          "40 on a goto 10, 70"}) {
    Bytes l = c.ok(src);
    if (l.size() & 1) l.push_back(0);
    code.insert(code.end(), l.begin(), l.end());
  }
  Unparser u;
  int rc;
  const std::string text = u.routine(code, &rc);
  ASSERT_EQ(rc, 0);
  const std::string labelled =
      "L10:\n      a=1\nL20:\n      if a>3 then L50\n      a=a+1;goto L20\n"
      "      on a goto L10,L70\nL50:\n";
  EXPECT_EQ(text, labelled + "\nL70:\n\n");
  // In label form the targets beyond the end are lines of their own.
  EXPECT_EQ(trip(text), labelled + "L70:\n");
}

// For Each heads (graph conditions of loop nodes).
TEST(BunTrip, ForEachHeads) {
  for (const char *src : {"x inC list", "x inL q.list", "x inL #h", "x inC a.b.c", "x inC t[1]",
                          "x inC f(1)", "x inC s(1:2)", "each inC #list"}) {
    Bytes code1, code2;
    ASSERT_EQ(cc::expression(src, &code1), 0) << src;
    ASSERT_TRUE(code1[0] == 'N' || code1[0] == 'O') << src;
    Unparser u;
    int rc;
    const std::string text1 = u.expression(code1, &rc);
    EXPECT_EQ(rc, 0) << src;
    ASSERT_EQ(cc::expression(text1, &code2), 0) << text1;
    EXPECT_EQ(code2, code1) << src << " -> " << text1;
    EXPECT_EQ(u.expression(code2, &rc), text1);
  }
}

// Graph programs: text -> packet -> text -> packet; the second round gives
// the same text and the same bytes.
void graphTrip(const std::string &src) {
  Bytes p1, p2;
  long at = -1;
  ASSERT_EQ(cc::graph(src, &p1, &at), 0) << "at: " << (at >= 0 ? src.substr(size_t(at), 40) : "");
  Unparser u;
  int rc;
  const std::string t1 = u.graph(p1, &rc);
  ASSERT_EQ(rc, 0) << src;
  ASSERT_EQ(cc::graph(t1, &p2, &at), 0) << "at: " << (at >= 0 ? t1.substr(size_t(at), 40) : "") << "\n" << t1;
  EXPECT_EQ(p2, p1) << t1;
  const std::string t2 = u.graph(p2, &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(t2, t1);
}

TEST(BunTrip, GraphOfEveryNodeType) {
  graphTrip(
      "# every node type\n"
      "<1024 A>\n"
      "\t<0>\n\t\t<103>main entry\n\t</0>\n"
      "\t<1 P>\n\t\t<101 b>\nn < 3 and not (a = \"x\")\n\t\t<100 b>\nloop:\n  n = n + 1\n  goto loop\n"
      "\t\t<7>\n\t\t\t<0>\n\t\t\t\t<201>inner\n\t\t\t</0>\n\t\t</7>\n\t</1>\n"
      "\t<1>\n\t\t<101 b>\nx inC #list\n\t</1>\n"
      "\t<2>\n\t\t<101 b>\nn = 1\n\t\t<100 b>\ncall ups(\"s\", \"f\")\n\t</2>\n"
      "\t<3 +>\n\t\t<10 n>sel</10>\n\t\t<4>\n\t\t\t<100 b>\nx = 1\n\t\t</4>\n\t</3>\n"
      "\t<4>\n\t\t<100 b>\nx = 1; y = \"two  blanks\"\n\t\t<103>[\\[a comment]\n\t</4>\n"
      "\t<5>\n\t\t<102 c>lib.sub\n\t</5>\n"
      "\t<6 U>\n\t\t<7 s></7>\n\t</6>\n"
      "\t<7>\n\t\t<0>\n\t\t\t<201>calc\n\t\t\t<300 o>\\01\\02[x]\\5c\n\t\t\t<400 p>\\ff\\00\n\t\t</0>\n\t</7>\n"
      "\t<8>\n\t\t<0>\n\t\t\t<201>rec\n\t\t\t<301 n>a.b</301>\n\t\t</0>\n\t</8>\n"
      "\t<9 x>\n\t\t<100 b>\nraise e, error, 1, \"t\"\n\t\t<101 b></101>\n\t</9>\n"
      "</1024>\n");
}

TEST(BunTrip, GraphDataTexts) {
  const std::string long400(400, 'c');
  std::string backslashes = "[" + std::string(290, '\\') + "]";  // bracketed on its line, doubled past 300
  std::string endTag = "a</b" + std::string(296, '\\');
  graphTrip("<1024 A>\n\t<103>[\n" + long400 + "]\n\t<104>[\nline one\nline two\t]\n"
            "\t<105>" + std::string("[") + "\\[" + "\\]" + "x]\n</1024>\n");
  // Data that is bracketed on its own line anyway (a leading '[' or "</")
  // and reaches past column 300 with its doubled backslashes.
  std::string esc;
  for (char c : backslashes) esc += (c == '\\' || c == ']' || c == '[') ? std::string("\\") + c : std::string(1, c);
  graphTrip("<1024 A>\n\t<103>[" + esc + "]\n</1024>\n");
  std::string esc2;
  for (char c : endTag) esc2 += c == '\\' ? std::string("\\\\") : std::string(1, c);
  graphTrip("<1024 A>\n\t<103>[" + esc2 + "]\n\t<5 o>[" + esc2 + "]\n</1024>\n");
}

}  // namespace
