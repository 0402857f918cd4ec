// The dictionary's metadata end to end on both back ends: attributes, types,
// type attributes and type relations through veqrepos requests, their
// object tables and columns as the back end's own client shows them, the
// stored values after a change of data type (objects written and read with
// sqlite3 or psql), and the unload script that "dict_load" replays.
#include "repos_dict_fixture.h"

using namespace sqltest;
using namespace rdict;

namespace {

class Meta : public Dict {
 protected:
  // The entries base[1], base[2], ... of a reply.
  static std::vector<std::string> list(const RReply &r, const std::string &base) {
    std::vector<std::string> out;
    for (int i = 1;; ++i) {
      const std::string v = r.r(base + "[" + std::to_string(i) + "]");
      if (v == "<none>") return out;
      out.push_back(v);
    }
  }
  std::vector<std::string> types() { return list(ok({"type_get", "retd"}), "type_name"); }
  std::vector<std::string> tatts(const std::string &t) { return list(ok({"tatt_get", "retd", t}), "attr_name"); }
  std::vector<std::string> trels(const std::string &t) { return list(ok({"trel_get", "retd", t}), "trel_name"); }
  // The columns of a table in their order, "name type", typed alike on
  // both back ends.
  std::string columns(const std::string &t) {
    if (srv_->pg())
      return tool(
          "select column_name || ' ' || case when data_type = 'character varying' then 'varchar(' || "
          "character_maximum_length || ')' when data_type = 'integer' then 'int' else data_type end from "
          "information_schema.columns where table_schema = 'veqrepos' and table_name = '" +
          t + "' order by ordinal_position");
    return tool("select name || ' ' || replace(lower(type), 'integer', 'int') from pragma_table_info('" + t + "')");
  }
  // Objects 10, 11 and 12 of type 1.
  void objects() {
    EXPECT_EQ(sql("insert into %obj values (10, 1, 'x'), (11, 1, 'y'), (12, 1, 'z')"), "");
    EXPECT_EQ(sql("insert into %o1 (obje_id) values (10), (11), (12)"), "");
  }
};

TEST_P(Meta, AttributesAndTheirColumns) {
  create();
  // A name only: char(12) with an empty option.
  attr("a", "");
  attr("b", "char(10)");
  attr("c", "numeric(16)");
  attr("d", "stamp(Y-M-D)");
  attr("e", "boolean");
  attr("l", "char(30)[4]");
  RReply got = ok({"attr_get", "retd"});
  EXPECT_EQ(got.r("attr_list"), "<li>a,char(12),<li>b,char(10),<li>c,numeric(16),<li>d,stamp(Y-M-D),<li>e,boolean,"
                                "<li>l,char(30)[4],");
  // Renaming b to z moves it behind the others.
  ok({"attr_rename", "b", "z"});
  EXPECT_EQ(list(ok({"attr_get", "retd"}), "attr_name"), (std::vector<std::string>{"a", "c", "d", "e", "l", "z"}));
  EXPECT_EQ(sql("select attr_id, attr_name, datatype from %att order by attr_id"),
            "1|a|char(12)\n2|z|char(10)\n3|c|numeric(16)\n4|d|stamp(Y-M-D)\n5|e|boolean\n6|l|char(30)[4]\n");
  // Names that are refused.
  struct Bad {
    std::string name;
    int sr, U;
  } bad[] = {{std::string(33, 'n'), 150, 1401}, {"|x", 150, 1401}};
  for (const auto &b : bad) {
    const RReply r = repos({"attr_put", "{attr_name=" + b.name + ",datatype=,attr_option=}"});
    EXPECT_EQ(r.sr, b.sr) << b.name;
    EXPECT_EQ(r.s("component"), "U " + std::to_string(b.U) + " O 0 0 C 0 0 D 0 0") << b.name;
  }

  // Each type's table: "o" and the type id, one column per column
  // attribute, typed by class.
  ok({"type_put", "doc"});
  ok({"type_put", "app"});
  for (const char *a : {"a", "c", "d", "e", "l", "z"}) ok({"tatt_put", "doc", a});
  ok({"tatt_put", "app", "z"});
  EXPECT_EQ(columns("o1"), "obje_id int\na1 varchar(12)\na3 bigint\na4 int\na5 varchar(1)\na2 varchar(10)\n");
  EXPECT_EQ(columns("o2"), "obje_id int\na2 varchar(10)\n");
  EXPECT_EQ(list(ok({"attr_usage", "retd", "z"}), "type_name"), (std::vector<std::string>{"app", "doc"}));
  // Removing an attribute that two types have drops its column from both.
  ok({"attr_remove", "z"});
  EXPECT_EQ(columns("o1"), "obje_id int\na1 varchar(12)\na3 bigint\na4 int\na5 varchar(1)\n");
  EXPECT_EQ(columns("o2"), "obje_id int\n");
  EXPECT_EQ(sql("select type_id, seq, attr_id from %tat order by type_id, seq"), "1|1|1\n1|2|3\n1|3|4\n1|4|5\n1|5|6\n");
  // Sixteen digits fit.
  EXPECT_EQ(sql("insert into %o1 (obje_id, a3) values (10, 9999999999999999)"), "");
  EXPECT_EQ(sql("select a3 from %o1"), "9999999999999999\n");

  // The metadata is loaded when a program opens the dictionary: the shell
  // in its own process, through the same ambassador.
  EXPECT_EQ(sql("insert into %obj values (10, 1, 'x')"), "");
  ok({"dict_release"});
  const std::string cmds = srv_->base() + "/meta.cmd";
  std::ofstream(cmds) << "type_get ;\ntatt_get doc ;\ndict_info ;\n";
  const std::string out = runShell(cmds);
  EXPECT_EQ(out.find("#\terror"), std::string::npos) << out;
  EXPECT_NE(out.find("app\ndoc\n"), std::string::npos) << out;
  EXPECT_NE(out.find("c                numeric(16) \n"), std::string::npos) << out;
  EXPECT_NE(out.find("2 types, 5 attributes, 5 type attributes, 0 type relations\n"
                     "Type                             objects  relations from  relations to\n"
                     "app                                    0               0             0\n"
                     "doc                                    1               0             0\n"
                     "Total                                  1               0             0\n"),
            std::string::npos)
      << out;
}

TEST_P(Meta, TypesAndTypeAttributes) {
  create();
  for (const char *t : {"alpha", "beta", "gamma"}) ok({"type_put", t});
  ok({"type_put", "beta"});
  EXPECT_EQ(types(), (std::vector<std::string>{"alpha", "beta", "gamma"}));
  ok({"type_rename", "alpha", "omega"});
  EXPECT_EQ(types(), (std::vector<std::string>{"beta", "gamma", "omega"}));
  EXPECT_EQ(sql("select type_id, type_name from %typ order by type_id"), "1|omega\n2|beta\n3|gamma\n");

  for (const char *a : {"x", "y", "w"}) attr(a, "char(5)");
  for (const char *a : {"x", "y", "w"}) ok({"tatt_put", "beta", a});
  // Already there, no position: nothing changes.
  ok({"tatt_put", "beta", "x"});
  EXPECT_EQ(tatts("beta"), (std::vector<std::string>{"x", "y", "w"}));
  // Before a reference: the entry moves, the rows are numbered 1 to n.
  ok({"tatt_put", "beta", "w", "before", "x"});
  EXPECT_EQ(tatts("beta"), (std::vector<std::string>{"w", "x", "y"}));
  EXPECT_EQ(sql("select seq, attr_id from %tat where type_id = 2 order by seq"), "1|3\n2|1\n3|2\n");
  ok({"tatt_put", "beta", "w", "after", "y"});
  EXPECT_EQ(tatts("beta"), (std::vector<std::string>{"x", "y", "w"}));
  const RReply self = repos({"tatt_put", "beta", "w", "before", "w"});
  EXPECT_EQ(self.sr, 225);
  EXPECT_EQ(self.s("component"), "U 3505 O 0 0 C 0 0 D 0 0");
  ok({"tatt_remove", "beta", "y"});
  EXPECT_EQ(columns("o2"), "obje_id int\na1 varchar(5)\na3 varchar(5)\n");
  // The list made exactly the one given, then empty.
  ok({"tatt_put_all", "{type_name=beta,tatt_cnt=2,attr_name[1]=y,attr_name[2]=x}"});
  EXPECT_EQ(tatts("beta"), (std::vector<std::string>{"y", "x"}));
  EXPECT_EQ(columns("o2"), "obje_id int\na1 varchar(5)\na2 varchar(5)\n");
  ok({"tatt_put_all", "{type_name=beta,tatt_cnt=0}"});
  EXPECT_TRUE(tatts("beta").empty());
  EXPECT_EQ(columns("o2"), "obje_id int\n");
  EXPECT_EQ(sql("select count(*) from %tat"), "0\n");

  // Usage: gamma -> beta -> omega.
  ok({"trel_put", "gamma", "beta"});
  ok({"trel_put", "beta", "omega"});
  struct Usage {
    const char *up, *down;
    std::vector<std::string> names;
  } usage[] = {{"1", "0", {"gamma"}}, {"0", "1", {"omega"}}, {"1", "1", {"gamma", "omega"}}};
  for (const auto &u : usage)
    EXPECT_EQ(list(ok({"type_usage", "retd", "beta", u.up, u.down}), "type_name"), u.names) << u.up << u.down;
  EXPECT_EQ(list(ok({"type_usage", "retd", "omega", "2", "0"}), "type_name"), (std::vector<std::string>{"beta", "gamma"}));
  const RReply zero = repos({"type_usage", "retd", "beta", "0", "0"});
  EXPECT_EQ(zero.sr, 146);
  EXPECT_EQ(zero.s("component"), "U 2606 O 0 0 C 0 0 D 0 0");
  // Removing a type drops it from the relations of the others, and its
  // table.
  ok({"type_remove", "beta"});
  EXPECT_TRUE(trels("gamma").empty());
  EXPECT_EQ(sql("select count(*) from %tyt"), "0\n");
  EXPECT_EQ(types(), (std::vector<std::string>{"gamma", "omega"}));
  EXPECT_EQ(columns("o2"), "");
}

TEST_P(Meta, TypeRelations) {
  create();
  for (const char *t : {"a", "b", "c"}) ok({"type_put", t});
  ok({"trel_put", "a", "b"});
  ok({"trel_put", "a", "c"});
  ok({"trel_put", "a", "b"});
  EXPECT_EQ(trels("a"), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(sql("select otype, stype from %tyt order by stype"), "1|2\n1|3\n");
  const RReply missing = repos({"trel_remove", "b", "a"});
  EXPECT_EQ(missing.sr, 222);
  EXPECT_EQ(missing.s("component"), "U 4503 O 0 0 C 0 0 D 0 0");
  // Objects related both ways: count 0 removes the type's relations and
  // the object relations from its objects to those of b and c.
  EXPECT_EQ(sql("insert into %obj values (10, 1, 'x'), (11, 2, 'y'), (12, 3, 'z')"), "");
  EXPECT_EQ(sql("insert into %rel values (1, 10, 11, ''), (2, 11, 10, ''), (3, 10, 12, '')"), "");
  ok({"trel_put_all", "{type_name=a,trel_cnt=0}"});
  EXPECT_TRUE(trels("a").empty());
  EXPECT_EQ(sql("select count(*) from %tyt"), "0\n");
  EXPECT_EQ(sql("select rema_id from %rel"), "2\n");
  ok({"trel_put_all", "{type_name=c,trel_cnt=2,trel_name[1]=b,trel_name[2]=a}"});
  EXPECT_EQ(trels("c"), (std::vector<std::string>{"b", "a"}));
  ok({"trel_remove", "c", "b"});
  EXPECT_EQ(trels("c"), (std::vector<std::string>{"a"}));
  // Bad input through the request layouts.
  struct Bad {
    std::vector<std::string> request;
    int sr;
    const char *component;
  } bad[] = {
      {{"type_usage", "retd", "a", "1", "-1"}, 145, "U 2605 O 0 0 C 0 0 D 0 0"},
      {{"type_usage", "retd", "a", "x", "1"}, 144, "U 2603 O 0 0 C 0 0 D 0 0"},
      {{"type_put", std::string(33, 't')}, 150, "U 2300 O 0 0 C 0 0 D 0 0"},
      {{"tatt_put", "a", "nosuch"}, 204, "U 3507 O 0 0 C 0 0 D 0 0"},
      {{"trel_put", "a", "nosuch"}, 222, "U 4403 O 0 0 C 0 0 D 0 0"},
      {{"attr_put", "{attr_name=n,datatype=numeric(17),attr_option=}"}, 136, "U 1403 O 0 0 C 0 0 D 0 0"},
  };
  for (const auto &b : bad) {
    const RReply r = repos(b.request);
    EXPECT_EQ(r.sr, b.sr) << b.request[0];
    EXPECT_EQ(r.s("component"), b.component) << b.request[0];
  }
  EXPECT_EQ(sql("select count(*) from %att"), "0\n");
}

// A type attribute whose column cannot be made: the request fails as the
// column's statement fails and the type keeps its rows, on every path the
// type's rows take (one commit per row after the first, one unit of work
// later).
TEST_P(Meta, AColumnThatCannotBeMadeLeavesTheTypeAsItWas) {
  create();
  ok({"type_put", "t"});
  objects();
  attr("p", "char(10)");
  attr("q", "char(10)");
  attr("r", "char(10)");
  ok({"tatt_put", "t", "p"});
  ok({"tatt_put", "t", "r"});
  // The column of q exists already.
  EXPECT_EQ(sql("alter table %o1 add a2 varchar(3)"), "");
  for (const char *where : {"", "before"}) {
    std::vector<std::string> request{"tatt_put", "t", "q"};
    if (*where) request.insert(request.end(), {where, "r"});
    const RReply r = repos(request);
    EXPECT_EQ(r.sr, 1) << where;
    EXPECT_EQ(r.s("component"), "U 3509 O 0 0 C 0 0 D -1 1900") << where;
    EXPECT_EQ(r.s("DatabaseError"), srv_->pg() ? "Database Error: -1  column \"a2\" of relation \"o1\" already exists"
                                               : "Database Error: -1  duplicate column name: a2")
        << where;
    EXPECT_EQ(tatts("t"), (std::vector<std::string>{"p", "r"})) << where;
    EXPECT_EQ(sql("select attr_id, seq from %tat order by seq"), "1|1\n3|2\n") << where;
  }
  // Another attribute goes in as before.
  attr("s", "char(10)");
  ok({"tatt_put", "t", "s", "before", "r"});
  EXPECT_EQ(tatts("t"), (std::vector<std::string>{"p", "s", "r"}));
  EXPECT_EQ(sql("select attr_id, seq from %tat order by seq"), "1|1\n4|2\n3|3\n");
  EXPECT_EQ(columns("o1"), "obje_id int\na1 varchar(10)\na3 varchar(10)\na2 varchar(3)\na4 varchar(10)\n");
}

TEST_P(Meta, ValuesFollowTheDataType) {
  create();
  ok({"type_put", "t"});
  objects();
  // A modify date: every object gets the request's day at 00:00:00.
  attr("m", "modify(Y-M-D)");
  const auto today = [] {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return std::to_string(((tm.tm_year + 1900 - 1990) * 372L + tm.tm_mon * 31 + tm.tm_mday - 1) * 86400 + 1);
  };
  const std::string before = today();
  ok({"tatt_put", "t", "m"});
  const std::string after = today();
  const std::string days = sql("select distinct a1 from %o1");
  EXPECT_TRUE(days == before + "\n" || days == after + "\n") << days << " " << before;
  EXPECT_EQ(sql("select count(*) from %o1 where a1 is null"), "0\n");

  // Removing a line attribute deletes its lines and leaves the table.
  attr("l", "char(20)[3]");
  ok({"tatt_put", "t", "l"});
  EXPECT_EQ(sql("insert into %ovl values (10, 2, 1, 'ab~cd~'), (11, 2, 1, 'x~'), (11, 1, 1, 'other~')"), "");
  ok({"tatt_remove", "t", "l"});
  EXPECT_EQ(sql("select obje_id, attr_id, txt from %ovl"), "11|1|other~\n");
  EXPECT_EQ(columns("o1"), "obje_id int\na1 int\n");

  // char(10) to numeric(4): converted numbers, nulls stay null.
  attr("n", "char(10)");
  ok({"tatt_put", "t", "n"});
  EXPECT_EQ(sql("update %o1 set a3 = case obje_id when 10 then '12345' when 11 then '-7' else null end"), "");
  attr("n", "numeric(4)");
  EXPECT_EQ(sql("select obje_id, a3 from %o1 order by obje_id"), "10|2345\n11|-7\n12|\n");
  EXPECT_EQ(columns("o1"), "obje_id int\na1 int\na3 bigint\n");

  // Every change of class keeps the converted values: the old value as
  // the column's text or the lines ("" for none), the new one the same
  // way.
  struct Change {
    const char *from, *to;
    const char *oldValue;
    const char *newValue;
  } changes[] = {
      {"char(20)[3]", "char(3)[2]", "abcdef~xy~z~", "abc~xy~"},
      {"char(10)", "char(20)[2]", "hello", "hello~"},
      {"char(20)[2]", "char(10)", "ab~cd~", "ab"},
      {"numeric(4)", "char(10)", "42", "+42"},
      {"boolean", "char(4)", "1", "1"},
      {"char(10)", "boolean", "yes", "1"},
      {"char(10)", "char(3)", "it's long", "it'"},
  };
  int id = 3;
  for (const auto &k : changes) {
    const std::string name = "c" + std::to_string(++id);
    const std::string col = "a" + std::to_string(id);
    attr(name, k.from);
    ok({"tatt_put", "t", name});
    const bool oldLines = std::string(k.from).find('[') != std::string::npos;
    const bool newLines = std::string(k.to).find('[') != std::string::npos;
    std::string quoted = k.oldValue;
    for (std::size_t at = 0; (at = quoted.find('\'', at)) != std::string::npos; at += 2) quoted.insert(at, "'");
    if (oldLines)
      EXPECT_EQ(sql("insert into %ovl values (10, " + std::to_string(id) + ", 1, '" + quoted + "')"), "");
    else
      EXPECT_EQ(sql("update %o1 set " + col + " = '" + quoted + "' where obje_id = 10"), "");
    attr(name, k.to);
    const std::string lines = sql("select txt from %ovl where attr_id = " + std::to_string(id) + " order by seq");
    const std::string cols = columns("o1");
    if (newLines) {
      EXPECT_EQ(lines, std::string(k.newValue) + "\n") << k.from << " " << k.to;
      EXPECT_EQ(cols.find(col + " "), std::string::npos) << cols;
    } else {
      EXPECT_EQ(lines, "") << k.from << " " << k.to;
      EXPECT_EQ(sql("select " + col + " from %o1 where obje_id = 10"), std::string(k.newValue) + "\n")
          << k.from << " " << k.to;
    }
  }
  // The table keeps its unique index on obje_id.
  EXPECT_NE(sql("insert into %o1 (obje_id) values (10)"), "");
}

TEST_P(Meta, UnloadAndLoadGiveTheSameScript) {
  create();
  attr("size", "numeric(5)");
  attr("title", "char(40)");
  ok({"attr_put", "{attr_name=when,datatype=stamp(D.M.Y h:m),attr_option=shown}"});
  for (const char *t : {"doc", "app", "lib"}) ok({"type_put", t});
  ok({"tatt_put", "doc", "title"});
  ok({"tatt_put", "doc", "when"});
  ok({"tatt_put", "app", "size"});
  ok({"trel_put", "app", "lib"});
  ok({"trel_put", "app", "doc"});
  ok({"dict_unload_meta", "meta1", "{file_comment=@}"});
  const std::string first = readFile(files() + "/meta1");
  EXPECT_EQ(first,
            "dict_lock ;\ntype_put app ;\ntype_put doc ;\ntype_put lib ;\n"
            "attr_put size numeric(5)  ;\nattr_put title char(40)  ;\nattr_put when \"stamp(D.M.Y h:m)\" shown ;\n"
            "trel_put app lib ;\ntrel_put app doc ;\ntatt_put app size ;\n"
            "tatt_put doc title ;\ntatt_put doc when ;\ndict_release ;\n\n");
  // One type: its related types, its attributes, itself.
  ok({"dict_unload_meta", "meta_app", "{file_comment=app only,type_cnt=1,type_name[1]=app}"});
  EXPECT_EQ(readFile(files() + "/meta_app"),
            "# app only\ndict_lock ;\ntype_put lib ;\ntype_put doc ;\nattr_put size numeric(5)  ;\ntype_put app ;\n"
            "trel_put app lib ;\ntrel_put app doc ;\ntatt_put app size ;\ndict_release ;\n\n");
  const RReply unknown = repos({"dict_unload", "x", "{file_comment=@,type_cnt=1,type_name[1]=nosuch}"});
  EXPECT_EQ(unknown.sr, 222);
  EXPECT_EQ(unknown.s("component"), "U 6402 O 0 0 C 0 0 D 0 0");

  ok({"dict_remove"});
  ok({"dict_create"});
  EXPECT_TRUE(types().empty());
  ok({"dict_load", "meta1"});
  ok({"dict_unload_meta", "meta2", "{file_comment=@}"});
  EXPECT_EQ(readFile(files() + "/meta2"), first);
  EXPECT_EQ(columns("o1"), "obje_id int\na1 bigint\n");
  EXPECT_EQ(columns("o2"), "obje_id int\na2 varchar(40)\na3 int\n");
  // "dict_unload" writes the same metadata (the objects come with the
  // object commands).
  ok({"dict_unload", "all", "{file_comment=@}"});
  EXPECT_EQ(readFile(files() + "/all"), first);
}

SQL_BACKENDS(Meta);

}  // namespace
