// Objects and relations end to end on both back ends: "obje_put" and
// "obje_get" with their locks, copies and removes through veqrepos
// requests, the rows of obj, the type tables, ovl, rel and rem as the back
// end's own client shows them, and the object unload that "dict_load"
// replays.
#include <algorithm>
#include <tuple>

#include "repos_dict_fixture.h"

using namespace sqltest;
using namespace rdict;

namespace {

using Attrs = std::vector<std::pair<std::string, std::string>>;
using Rels = std::vector<std::tuple<std::string, std::string, std::string>>;

class Obj : public Dict {
 protected:
  // "obje_put" with the options, the object and its values and relations.
  static RReply put(const std::string &opts, const std::string &type, const std::string &name, const Attrs &attrs = {},
                    const Rels &rels = {}) {
    upx_pstr(1, "obje_put");
    upx_pstr(2, opts.c_str());
    if (!type.empty()) upx_pfld(3, "type_name", type.c_str());
    if (!name.empty()) upx_pfld(3, "obje_name", name.c_str());
    if (opts.find('a') != std::string::npos) {
      upx_pfld(3, "attr_cnt", std::to_string(attrs.size()).c_str());
      int i = 0;
      for (const auto &[n, v] : attrs) {
        ++i;
        upx_pfld(3, ("attr_name[" + std::to_string(i) + "]").c_str(), n.c_str());
        upx_pfld(3, n.c_str(), v.c_str());
      }
    }
    if (opts.find_first_of("rR") != std::string::npos) {
      upx_pfld(3, "rel_cnt", std::to_string(rels.size()).c_str());
      int i = 0;
      for (const auto &[t, o, c] : rels) {
        const std::string x = "[" + std::to_string(++i) + "]";
        upx_pfld(3, ("rel_type" + x).c_str(), t.c_str());
        upx_pfld(3, ("rel_obje" + x).c_str(), o.c_str());
        upx_pfld(3, ("rel_comm" + x).c_str(), c.c_str());
      }
    }
    if (type.empty() && name.empty() && opts.find_first_of("arR") == std::string::npos) upx_pfld(3, "x", "");
    return exchange();
  }
  // doc (type 1): title char(20), size numeric(5), note char(10)[4], when
  // stamp(CCYY-MM-DD), changed modify(CCYY-MM-DD); lib (type 2): title. doc relates
  // to doc and lib.
  void schema() {
    create();
    ok({"type_put", "doc"});
    ok({"type_put", "lib"});
    attr("title", "char(20)");
    attr("size", "numeric(5)");
    attr("note", "char(10)[4]");
    attr("when", "stamp(CCYY-MM-DD)");
    attr("changed", "modify(CCYY-MM-DD)");
    for (const char *a : {"title", "size", "note", "when", "changed"}) ok({"tatt_put", "doc", a});
    ok({"tatt_put", "lib", "title"});
    ok({"trel_put", "doc", "doc"});
    ok({"trel_put", "doc", "lib"});
    ok({"dict_release"});
  }
  // The values "obje_get" returns, "name=value" in the type's order.
  std::string get(const std::string &type, const std::string &name) {
    const RReply r = ok({"obje_get", "retd", type, name});
    std::string out;
    const int n = std::atoi(r.r("attr_cnt").c_str());
    for (int i = 1; i <= n; ++i) {
      const std::string a = r.r("attr_name[" + std::to_string(i) + "]");
      out += a + "=" + r.r(a) + ";";
    }
    return out;
  }
  // The relations of an object as the tables hold them: "to remark" lines.
  std::string rels(const std::string &name) {
    return sql("select s.obje_name || ' ' || r.remark from %rel r, %obj o, %obj s where r.obje_id = o.obje_id and "
               "s.obje_id = r.subj_id and o.obje_name = '" +
               name + "' order by r.rema_id");
  }
};

TEST_P(Obj, StoreReadAndRows) {
  schema();
  // A new object: obj row, type-table row, values; the modify date is the
  // request's day even without a value.
  const RReply p = put("oa", "doc", "d1", {{"title", "First"}, {"size", "42"}, {"note", "ab\ncd"}, {"when", "1998-03-05"}});
  ASSERT_EQ(p.sr, 0) << p.s("component");
  EXPECT_EQ(p.r("objeID"), "1");
  EXPECT_EQ(sql("select obje_id, type_id, obje_name from %obj"), "1|1|d1\n");
  EXPECT_EQ(sql("select obje_max from %max_ids"), "1\n");
  EXPECT_EQ(sql("select obje_id, seq, txt from %ovl where attr_id = 3"), "1|1|ab~cd~\n");
  EXPECT_EQ(sql("select a1, a2 from %o1"), "First|42\n");
  EXPECT_NE(sql("select a5 from %o1"), "\n");
  const RReply g = ok({"obje_get", "retd", "doc", "d1"});
  EXPECT_EQ(g.r("objeID"), "1");
  EXPECT_EQ(g.r("rel_cnt"), "");
  EXPECT_EQ(g.r("note"), "ab\ncd\n");
  EXPECT_EQ(g.r("when"), "1998-03-05");
  EXPECT_EQ(g.r("title"), "First");
  EXPECT_EQ(g.r("size"), "42");

  // Empty values are stored as null.
  ASSERT_EQ(put("oa", "doc", "d1", {{"title", ""}, {"size", ""}, {"when", ""}}).sr, 0);
  EXPECT_EQ(sql("select count(*) from %o1 where a1 is null and a2 is null and a4 is null"), "1\n");
  EXPECT_EQ(get("doc", "d1").rfind("title=;size=;note=ab\ncd\n;when=;changed=", 0), 0u);

  // Errors of a read and a put.
  struct Bad {
    std::vector<std::string> request;
    int sr, U;
  } bad[] = {
      {{"obje_get", "retd", "doc", "nosuch"}, 229, 5313},
      {{"obje_get", "retd", "nosuch", "d1"}, 222, 5302},
      {{"obje_remove", "doc", "nosuch"}, 229, 5403},
      {{"obje_copy", "doc", "d1", "d1"}, 230, 5306},
      {{"obje_release_soft"}, 261, 5399},
  };
  for (const auto &b : bad) {
    const RReply r = repos(b.request);
    EXPECT_EQ(r.sr, b.sr) << b.request[0];
    EXPECT_EQ(r.s("component"), "U " + std::to_string(b.U) + " O 0 0 C 0 0 D 0 0") << b.request[0];
  }
  struct BadPut {
    std::string opts, type, name;
    Attrs attrs;
    int sr, U;
  } badPuts[] = {
      {"a", "", "", {{"title", "x"}}, 218, 5112},
      {"oa", "doc", std::string(129, 'n'), {}, 153, 5109},
      {"oa", "doc", "d2", {{"nosuch", "x"}}, 204, 5118},
      {"oa", "lib", "d2", {{"size", "1"}}, 246, 5118},
      {"oa", "doc", "d2", {{"size", "12x"}}, 140, 5118},
      {"oa", "doc", "d2", {{"note", "a\nb\nc\nd\ne"}}, 140, 5118},
  };
  for (const auto &b : badPuts) {
    const RReply r = put(b.opts, b.type, b.name, b.attrs);
    EXPECT_EQ(r.sr, b.sr) << b.opts << " " << b.name.substr(0, 10);
    EXPECT_EQ(r.s("component").substr(0, 6), "U " + std::to_string(b.U)) << b.opts << " " << b.name.substr(0, 10);
  }
  // Nothing of the refused puts reached the tables.
  EXPECT_EQ(sql("select count(*) from %obj"), "1\n");
}

TEST_P(Obj, Relations) {
  schema();
  const std::string c300(300, 'c');
  const std::string c128(128, 'k');
  // Two relations to one object with one comment store one; a relation to
  // a new object stores that object first.
  ASSERT_EQ(put("or", "doc", "a", {}, {{"doc", "b", "same"}, {"doc", "b", "same"}, {"lib", "L", c300}}).sr, 0);
  EXPECT_EQ(rels("a"), "b s\nL c\n");
  EXPECT_EQ(sql("select o.obje_name, t.obje_id from %obj o, %o2 t where t.obje_id = o.obje_id"), "L|3\n");
  EXPECT_EQ(sql("select seq, length(txt) from %rem where substr(txt, 1, 1) = 'c' order by seq"), "1|128\n2|128\n3|45\n");
  // Two comments: two relations; "r" replaces them.
  ASSERT_EQ(put("or", "doc", "a", {}, {{"doc", "b", "one"}, {"doc", "b", "two"}, {"doc", "e", c128}}).sr, 0);
  EXPECT_EQ(rels("a"), "b o\nb t\ne k\n");
  EXPECT_EQ(sql("select seq, txt from %rem where substr(txt, 1, 1) <> 'k' order by rema_id, seq"), "1|one~\n1|two~\n2|~\n");
  // "R" adds only relations to objects not related yet.
  ASSERT_EQ(put("oR", "doc", "a", {}, {{"doc", "b", "three"}, {"doc", "a", "self"}}).sr, 0);
  EXPECT_EQ(rels("a"), "b o\nb t\ne k\na s\n");
  // A relation to a type that is not related.
  ok({"dict_lock"});
  ok({"type_put", "app"});
  ok({"dict_release"});
  const RReply bad = put("or", "lib", "L", {}, {{"app", "x", ""}});
  EXPECT_EQ(bad.sr, 247);
  EXPECT_EQ(bad.r("ERR_FROM_TYPE"), "lib");
  EXPECT_EQ(bad.r("ERR_TO_TYPE"), "app");
  EXPECT_EQ(bad.r("ERR_REL_OBJ"), "x");
  EXPECT_EQ(put("or", "doc", "a", {}, {{"nosuch", "x", ""}}).sr, 259);
  EXPECT_EQ(put("or", "doc", "a", {}, {{"doc", "x", std::string(4097, 'c')}}).sr, 152);

  // A copy takes values and relations; a remove takes the relations from
  // and to the object.
  ok({"obje_copy", "doc", "a", "a2"});
  EXPECT_EQ(rels("a2"), "b o\nb t\ne k\na s\n");
  ok({"obje_remove", "doc", "a"});
  EXPECT_EQ(rels("a2"), "b o\nb t\ne k\n");
  EXPECT_EQ(sql("select count(*) from %obj where obje_name = 'a'"), "0\n");
  EXPECT_EQ(sql("select count(*) from %rem where obje_id = 1 or subj_id = 1"), "0\n");
}

TEST_P(Obj, LocksAndOptions) {
  schema();
  ASSERT_EQ(put("oa", "doc", "d", {{"title", "t"}}).sr, 0);
  // Option letters are checked in order by the request layer, which
  // leaves its code in C; the command then finds no options (232).
  for (const auto &[opts, c] : std::vector<std::pair<std::string, std::string>>{
           {"oll", "C 130 1002"}, {"oao", "C 131 1003"}, {"oaa", "C 132 1004"}, {"orR", "C 133 1006"},
           {"ox", "C 134 1007"}}) {
    const RReply r = put(opts, "doc", "d");
    EXPECT_EQ(r.sr, 232) << opts;
    EXPECT_EQ(r.s("component"), "U 5100 O 0 0 " + c + " D 0 0") << opts;
  }
  // "a" writes to the locked object.
  ok({"obje_get_lock", "retd", "doc", "d"});
  ASSERT_EQ(put("a", "", "", {{"title", "locked"}}).sr, 0);
  EXPECT_EQ(get("doc", "d").substr(0, 13), "title=locked;");
  EXPECT_EQ(put("ol", "doc", "other").sr, 129);
  ok({"obje_release"});
  EXPECT_EQ(put("a", "", "", {{"title", "x"}}).sr, 218);

  // A soft lock of a missing object creates it; another session's soft
  // lock blocks a remove.
  const RReply s = ok({"obje_get_lock_soft", "retd", "doc", "new", "editing"});
  EXPECT_EQ(s.r("sess_cnt"), "0");
  EXPECT_EQ(s.r("sessions"), "<none>");
  EXPECT_EQ(s.r("objeID"), sql("select obje_id from %obj where obje_name = 'new'").substr(0, 1));
  Child other;
  EXPECT_EQ(other.ask({"obje_remove", "doc", "new"}), "217 U 5404 O 0 0 C 0 0 D 0 0");
  ok({"obje_release_soft"});
  EXPECT_EQ(other.ask({"obje_remove", "doc", "new"}).substr(0, 2), "0 ");
}

TEST_P(Obj, Components) {
  schema();
  ok({"dict_lock"});
  attr("component", "char(20)");
  attr("version", "char(8)");
  ok({"tatt_put", "doc", "component"});
  ok({"tatt_put", "doc", "version"});
  ok({"dict_release"});
  ASSERT_EQ(put("oar", "doc", "A::x", {{"title", "x"}}, {{"doc", "A::y", "to y"}}).sr, 0);
  ASSERT_EQ(put("oa", "doc", "Q::name", {{"title", "q"}}).sr, 0);
  const RReply w = ok({"obje_get_with_component", "retd", "doc", "name", "<li>P<li>Q"});
  EXPECT_EQ(w.r("title"), "q");
  EXPECT_EQ(repos({"obje_get_with_component", "retd", "doc", "name", "<li>P"}).sr, 229);
  ok({"obje_copy_component", "A", "B.2"});
  const RReply c = ok({"obje_get", "retd", "doc", "B.2::x"});
  EXPECT_EQ(c.r("component"), "B.2");
  EXPECT_EQ(c.r("version"), "2.1");
  EXPECT_EQ(rels("B.2::x"), "B.2::y t\n");
  ok({"obje_remove_component", "B.2"});
  EXPECT_EQ(sql("select obje_name from %obj order by obje_name"), "A::x\nA::y\nQ::name\n");
}

TEST_P(Obj, UnloadRoundTrip) {
  schema();
  const std::string c300 = std::string(290, 'c') + " end here";
  ASSERT_EQ(put("oar", "doc", "we\"ird 'one;", {{"title", "T"}, {"note", "l1\nl2"}, {"when", "2001-02-03"}},
                {{"doc", "b c", c300}, {"lib", "L", std::string(128, 'k')}, {"doc", "plain", "two\nlines"}})
                .sr,
            0);
  ASSERT_EQ(put("oa", "doc", "plain", {{"size", "-7"}}).sr, 0);
  ok({"dict_lock"});
  ok({"dict_unload", "all1", "{file_comment=@}"});
  const std::string first = readFile(files() + "/all1");
  EXPECT_NE(first.find("obje_put oar doc \"we\"\"ird ''one;\"\n5\ttitle \"T\"\n\tsize \"\"\n\tnote \"l1' 'l2\""),
            std::string::npos)
      << first;
  ok({"dict_remove"});
  ok({"dict_create"});
  ok({"dict_load", "all1"});
  ok({"dict_unload", "all2", "{file_comment=@}"});
  EXPECT_EQ(readFile(files() + "/all2"), first);
  ok({"dict_release"});
  const RReply g = ok({"obje_get", "retd", "doc", "we\"ird 'one;"});
  EXPECT_EQ(g.r("note"), "l1\nl2\n");
  EXPECT_EQ(rels("we\"ird ''one;"), "b c c\nL k\nplain t\n");
  EXPECT_EQ(sql("select count(*) from %rem where substr(txt, length(txt) - 9) = ' end here~'"), "1\n");
}

// The sorted lines of a list text "a;b;c;".
std::vector<std::string> sorted(const std::string &text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string l; std::getline(in, l, ';');) out.push_back(l);
  std::sort(out.begin(), out.end());
  return out;
}

using V = std::vector<std::string>;

TEST_P(Obj, ListsBrowseAndXref) {
  schema();
  for (int i = 1; i <= 5; ++i) {
    const std::string n = std::to_string(i);
    ASSERT_EQ(put("oa", "doc", "d" + n, {{"size", n}, {"note", i % 2 ? "ab\nx" + n : "zz"}}).sr, 0);
  }
  ASSERT_EQ(put("oa", "doc", "d6", {{"size", "6"}}).sr, 0);
  ASSERT_EQ(put("or", "doc", "d1", {}, {{"doc", "d2", ""}}).sr, 0);
  ASSERT_EQ(put("or", "doc", "d3", {}, {{"doc", "d2", ""}, {"lib", "L", ""}}).sr, 0);

  // Without a selection, ordered by name; maximum 0 lists up to 100 and
  // "obj_max" counts every hit.
  RReply r = ok({"obje_list", "retd", "0", "doc", "{format=%N;}"});
  EXPECT_EQ(r.r("obj_list"), "d1;d2;d3;d4;d5;d6;");
  EXPECT_EQ(r.r("obj_max"), "6");
  r = ok({"obje_list", "retd", "2", "doc", "{attribute=size,format=%N=%A;}"});
  EXPECT_EQ(r.r("obj_list"), "d1=1;d2=2;");
  EXPECT_EQ(r.r("obj_cnt"), "2");
  EXPECT_EQ(r.r("obj_max"), "6");
  EXPECT_EQ(r.r("max_list"), "5");
  // Selections.
  struct Sel {
    std::string attr, op, operand;
    V want;
  } sels[] = {
      {"size", ">=", "4", {"d4", "d5", "d6"}},
      {"|name", "MATCH", "d?", {"d1", "d2", "d3", "d4", "d5", "d6"}},
      {"|name", "<>", "d1", {"d2", "d3", "d4", "d5", "d6"}},
      {"note", "NO MATCH", "*ab*", {"d2", "d4"}},
      {"note", "MATCH", "*x3*", {"d3"}},
      {"note", "NOT EXIST", "", {"d6"}},
      {"size", "NOT EXIST", "", {}},
  };
  for (const auto &c : sels) {
    r = ok({"obje_list", "retd", "0", "doc",
            "{format=%N;,sel_cnt=1,attr_name[1]=" + c.attr + ",operator[1]=" + c.op + ",operand[1]=" + c.operand + "}"});
    EXPECT_EQ(sorted(r.r("obj_list") == "<none>" ? "" : r.r("obj_list")), c.want) << c.attr << " " << c.op;
  }
  r = repos({"obje_list", "retd", "0", "doc", "{format=%N;,sel_cnt=1,attr_name[1]=size,operator[1]=MATCH,operand[1]=1*}"});
  EXPECT_EQ(r.sr, 142);
  EXPECT_EQ(r.s("component"), "U 5208 O 0 0 C 0 0 D 0 0");

  // The unnamed browse list.
  EXPECT_EQ(repos({"obje_browse", "retd", "1", "2", "size", "%N;"}).sr, 111);
  r = ok({"obje_browse_begin", "retd", "2", "doc"});
  EXPECT_EQ(r.r("obj_max"), "3");
  r = ok({"obje_browse", "retd", "2", "5", "size", "%N=%A;"});
  EXPECT_EQ(r.r("obj_list"), "d2=2;d3=3;");
  ok({"obje_browse_end"});
  EXPECT_EQ(repos({"obje_browse_end"}).sr, 111);

  // Named lists: lines only with form attributes.
  r = ok({"browse_begin", "retd", "object", "{max_count=0,type_name=doc,position=1,portion=2,listId=L1,format=%N;}"});
  EXPECT_EQ(r.r("obj_list"), "<none>");
  EXPECT_EQ(r.r("obj_cnt"), "2");
  EXPECT_EQ(r.r("obj_max"), "6");
  r = ok({"browse", "retd", "{position=5,portion=0,listId=L1,attr_cnt=2,form_attr[1]=size,form_attr[2]=nosuch,format=%N=%A%A2;}"});
  EXPECT_EQ(r.r("obj_list"), "d5=5 ;d6=6 ;");
  EXPECT_EQ(r.r("obj_cnt"), "2");
  EXPECT_EQ(repos({"browse", "retd", "{listId=never,format=%N}"}).sr, 111);
  ok({"browse_end", "never"});
  ok({"browse_end", "L1"});
  EXPECT_EQ(repos({"browse", "retd", "{listId=L1,format=%N}"}).sr, 111);
  r = repos({"browse_begin", "retd", "ref", "{max_count=0,type_name=doc,obje_name=d2,direction=sideways,format=%N}"});
  EXPECT_EQ(r.sr, 268);
  r = ok({"browse_begin", "retd", "ref",
          "{max_count=0,type_name=doc,obje_name=d3,direction=lower,listId=R,attr_cnt=1,form_attr[1]=size,format=%T/%N;}"});
  EXPECT_EQ(sorted(r.r("obj_list")), (V{"doc/d2", "lib/L"}));
  EXPECT_EQ(r.r("obj_max"), "2");
  // A form count of 0 is form mode too: lines of type and name (the
  // repository load server lists relations so, counts with a sign).
  r = ok({"browse_begin", "retd", "ref",
          "{max_count=+9999,type_name=doc,obje_name=d3,direction=lower,listId=R,position=+1,portion=300,attr_cnt=+0,"
          "format=%T/%N;}"});
  EXPECT_EQ(sorted(r.r("obj_list")), (V{"doc/d2", "lib/L"}));

  // Cross-reference: the objects that refer to d2, with d2 itself first
  // once it refers to itself; a filter type.
  r = ok({"obje_xref", "retd", "0", "doc", "d2", "1", "0", "size", "%N;", ""});
  EXPECT_EQ(sorted(r.r("xref_list")), (V{"d1", "d3"}));
  ASSERT_EQ(put("oR", "doc", "d2", {}, {{"doc", "d2", ""}}).sr, 0);
  r = ok({"obje_xref", "retd", "0", "doc", "d2", "1", "0", "size", "%N;", ""});
  EXPECT_EQ(r.r("xref_name[1]"), "d2");
  EXPECT_EQ(sorted(r.r("xref_list")), (V{"d1", "d2", "d3"}));
  r = ok({"obje_xref", "retd", "0", "doc", "d3", "0", "1", "size", "%N;", "!lib"});
  EXPECT_EQ(r.r("xref_list"), "d2;");
  r = ok({"obje_xref", "retd", "0", "doc", "d3", "0", "1", "size", "%N;", "lib"});
  EXPECT_EQ(r.r("xref_list"), "L;");
  EXPECT_EQ(repos({"obje_xref", "retd", "0", "doc", "d3", "0", "0", "size", "%N;", ""}).sr, 146);
}

TEST_P(Obj, AShellThatCreatesTheDictionaryLeavesNoLock) {
  // The shell creates the dictionary, defines a type and an object and
  // ends; a server request then finds the dictionary free and its
  // metadata loaded. A shell "obje_get" shows the values and no relation
  // line.
  const std::string cmds = srv_->base() + "/create.cmd";
  std::ofstream(cmds) << "dict_lock ;\ndict_create ;\ntype_put doc ;\nattr_put title char(20) ;\n"
                         "tatt_put doc title ;\ndict_release ;\nobje_put oa doc d1 1 title \"a b\" ;\n"
                         "obje_get doc d1 ;\n";
  const std::string out = runShell(cmds);
  EXPECT_EQ(out.find("#\terror"), std::string::npos) << out;
  EXPECT_NE(out.find("1 attributes\ntitle            \"a b\"\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("relations"), std::string::npos) << out;
  EXPECT_EQ(sql("select count(*) from %sess"), "0\n");
  EXPECT_EQ(ok({"type_get", "retd"}).r("type_name[1]"), "doc");
  EXPECT_EQ(get("doc", "d1"), "title=a b;");
  ok({"dict_lock"});
  ok({"dict_release"});
}

TEST_P(Obj, ReportAndBadInput) {
  schema();
  ASSERT_EQ(put("oar", "doc", "a", {{"title", "A"}}, {{"doc", "b", ""}, {"lib", "L", "x"}}).sr, 0);
  ASSERT_EQ(put("oa", "doc", "c", {{"title", "C"}}).sr, 0);
  // The report of one type: header, one line per object and per relation
  // from it, footer with the number of objects.
  ok({"dict_list", "rep", "{attribute=title,direction=-,file_comment=@,type_cnt=1,type_name[1]=doc}"});
  EXPECT_EQ(readFile(files() + "/rep"), "Type doc\n    1 a A\n\tdoc b\n\tlib L\n    2 b \n    3 c C\n\n");
  ok({"dict_list", "rep2",
      "{attribute=@,direction=+,header=[%T],object=%N<%A>,subject=<-%N,footer=(%c),file_comment=@,type_cnt=1,"
      "type_name[1]=doc}"});
  EXPECT_EQ(readFile(files() + "/rep2"), "[doc]a<>b<><-ac<>(3)");

  // Bad input in a command file: each gives its own number and U.
  const std::string cmds = srv_->base() + "/bad.cmd";
  std::ofstream(cmds) << "obje_put oa doc x -1 ;\nobje_put oa doc x 1x ;\nobje_put or doc x -2 ;\n"
                         "obje_put or doc x 1 doc \"" + std::string(129, 'n') + "\" \"\" ;\n"
                         "obje_put oll doc x ;\nobje_put oao doc x ;\nobje_get doc ;\nobje_xref 0 doc a -1 0 t f ;\n"
                         "obje_xref 0 doc a 0 x t f ;\nobje_browse -3 10 t f ;\nobje_list -1 doc ;\n"
                         "obje_list 0 doc title f 1 size MATCH 1* ;\n";
  ok({"dict_lock"});
  ok({"dict_release"});
  const std::string out = runShell(cmds);
  for (const char *want : {"error 127 U 5115 ", "error 127 U 5115 ", "error 128 U 5120 ", "error 154 U 5123 ",
                           "error 130 U 5101 ", "error 131 U 5102 ", "error 234 U 5301 ", "error 144 U 5607 ",
                           "error 145 U 5609 ", "error 156 U 5051 ", "error 135 U 5201 ", "error 142 U 5208 "}) {
    EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;
  }
  EXPECT_EQ(sql("select count(*) from %obj"), "4\n");
}

TEST_P(Obj, ASessionEndReleasesItsLocks) {
  schema();
  ASSERT_EQ(put("oa", "doc", "d", {{"title", "t"}}).sr, 0);
  {
    Child other;
    EXPECT_EQ(other.ask({"obje_get_lock_soft", "retd", "doc", "d", "mine"}).substr(0, 2), "0 ");
    EXPECT_EQ(other.ask({"obje_browse_begin", "retd", "0", "doc"}).substr(0, 2), "0 ");
    EXPECT_EQ(repos({"obje_remove", "doc", "d"}).sr, 217);
    EXPECT_EQ(sql("select count(*) from %sess where oper_id = 'mine'"), "1\n");
  }
  // The other client has ended: its session row and soft lock are gone.
  for (int i = 0; i < 100 && sql("select count(*) from %sess where oper_id = 'mine'") != "0\n"; ++i) usleep(50000);
  EXPECT_EQ(sql("select count(*) from %sess where oper_id = 'mine'"), "0\n");
  ok({"obje_remove", "doc", "d"});
}

TEST_P(Obj, BrowseListsKeepMaximumPlusOne) {
  schema();
  // 2,100 objects of doc written by the back end's own client, named
  // n00001 ... n02100.
  if (srv_->pg()) {
    EXPECT_EQ(sql("insert into %obj select g, 1, 'n' || lpad(g::text, 5, '0') from generate_series(1, 2100) g; "
                  "insert into %o1 (obje_id) select obje_id from %obj; update %max_ids set obje_max = 2100"),
              "");
  } else {
    EXPECT_EQ(sql("with recursive g(n) as (select 1 union all select n + 1 from g where n < 2100) insert into obj "
                  "select n, 1, 'n' || substr('0000' || n, -5) from g; insert into o1 (obje_id) select obje_id from "
                  "obj; update max_ids set obje_max = 2100"),
              "");
  }
  EXPECT_EQ(ok({"obje_browse_begin", "retd", "100", "doc"}).r("obj_max"), "101");
  EXPECT_EQ(ok({"obje_browse", "retd", "101", "5", "", "%N;"}).r("obj_list"), "n00101;");
  EXPECT_EQ(ok({"obje_browse_begin", "retd", "2000", "doc"}).r("obj_max"), "2001");
  struct Page {
    std::string position, want;
  } pages[] = {{"1025", "n01025;n01026;"}, {"1024", "n01024;n01025;"}, {"0", "n00001;n00002;"},
               {"2001", "n02001;"}};
  for (const auto &p : pages)
    EXPECT_EQ(ok({"obje_browse", "retd", p.position, "2", "", "%N;"}).r("obj_list"), p.want) << p.position;
  // An object removed since the begin is skipped.
  ok({"obje_remove", "doc", "n01025"});
  EXPECT_EQ(ok({"obje_browse", "retd", "1024", "2", "", "%N;"}).r("obj_list"), "n01024;n01026;");
  const RReply bad = repos({"obje_browse", "retd", "-1", "2", "", "%N;"});
  EXPECT_EQ(bad.sr, 156);
}

SQL_BACKENDS(Obj);

}  // namespace
