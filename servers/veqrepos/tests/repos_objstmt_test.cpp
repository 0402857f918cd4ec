// Object statements against a recording SQL server in the test's own
// process: the texts each dialect gets for the object listing and the
// search conditions, the statements of an object store, the errors of an
// object read, and the object cache (its index by name against a plain
// scan of the list, on a table of steps and on random steps).
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <random>

#include "../../veqsql/tests/sql_fixture.h"
#include "repos_recorder.h"

using rtest::Recorder;
using rtest::reply;

namespace {

class ObjStmt : public ::testing::Test {
 protected:
  void SetUp() override { rtest::serverContext(); }
  void TearDown() override { dd_reset(); }
  void dialect(Recorder &r, const std::string &sqlKind = "") {
    c.sql_kind = sqlKind;
    dd_db_reset();
    ddsql000();
    ASSERT_EQ(c.e.err, 0) << dd_component();
    r.sent.clear();
  }
  ddat_rec &attr(int32_t id, const std::string &name, const std::string &datatype) {
    return rtest::memAttr(id, name, datatype);
  }
  static std::vector<std::string> stmts(const Recorder &r) {
    std::vector<std::string> out;
    for (const auto &s : r.sent)
      if (s != "COMMIT" && s != "ROLLBACK" && s != "BEGIN WORK") out.push_back(s);
    return out;
  }
  static ddob_sel sel(int32_t attr, int16_t cls, int16_t op, std::string value) {
    ddob_sel s;
    s.attr_id = attr;
    s.cls = cls;
    s.op = op;
    s.value = std::move(value);
    return s;
  }
  dd_context &c = dd_ctx();
};

const std::string kHead = "DECLARE cursor026 CURSOR for SELECT o.obje_id, o.type_id, o.obje_name FROM ";

TEST_F(ObjStmt, ListingTextsPerDialect) {
  struct Case {
    const char *product, *sqlKind;
    std::string all, selected;
  } cases[] = {
      {"DB2/2 1.0", "",
       kHead + "veqrepos.obj o WHERE o.type_id = 7 AND o.obje_name IS NOT NULL ORDER BY o.type_id, o.obje_name ",
       kHead + "veqrepos.obj o,veqrepos.o7 ot WHERE o.type_id = 7 AND o.obje_name IS NOT NULL AND o.obje_name <> "
               "'x''y' AND ot.obje_id = o.obje_id AND ot.a3 LIKE 'ab%_'"},
      {"INFORMIX-OnLine", "", kHead + "obj o WHERE o.type_id = 7 AND o.obje_name IS NOT NULL",
       kHead + "obj o,o7 ot WHERE o.type_id = 7 AND o.obje_name IS NOT NULL AND o.obje_name != 'x''y' AND ot.obje_id "
               "= o.obje_id AND ot.a3 LIKE 'ab%_'"},
      {"SQLBase 5", "",
       kHead + "obj o WHERE o.type_id = 7 AND o.obje_name IS NOT NULL ORDER BY o.type_id, o.obje_name ",
       kHead + "obj o,o7 ot WHERE o.type_id = 7 AND o.obje_name IS NOT NULL AND o.obje_name != 'x''y' AND ot.obje_id "
               "= o.obje_id AND ot.a3 LIKE 'ab%_' ORDER BY o.type_id, o.obje_name "},
      {"Microsoft_SQL_Server", "",
       kHead + "obj o WHERE o.type_id = 7 AND o.obje_name IS NOT NULL ORDER BY o.type_id, o.obje_name ",
       kHead + "obj o,o7 ot WHERE o.type_id = 7 AND o.obje_name IS NOT NULL AND o.obje_name != 'x''y' AND ot.obje_id "
               "= o.obje_id AND ot.a3 LIKE 'ab%_'"},
      {"Vbx 2", "", kHead + "obj o WHERE o.type_id = 7 AND o.obje_name IS NOT NULL ORDER BY o.type_id, o.obje_name ",
       kHead + "obj o,o7 ot WHERE o.type_id = 7 AND o.obje_name IS NOT NULL AND o.obje_name <> 'x''y' AND ot.obje_id "
               "= o.obje_id AND ot.a3 LIKE 'ab%_'"},
      {"Anything", "ODBC_Ansi",
       kHead + "obj o WHERE o.type_id = 7 AND o.obje_name IS NOT NULL ORDER BY o.type_id, o.obje_name ",
       kHead + "obj o,o7 ot WHERE o.type_id = 7 AND o.obje_name IS NOT NULL AND o.obje_name <> 'x''y' AND ot.obje_id "
               "= o.obje_id AND ot.a3 LIKE 'ab%_'"},
  };
  const std::vector<ddob_sel> s{sel(0, 0, 5, "x'y"), sel(3, 3, 2, "ab*?")};
  for (const auto &k : cases) {
    Recorder r(k.product);
    dialect(r, k.sqlKind);
    ASSERT_TRUE(ddsql_selection(7, nullptr)) << k.product;
    EXPECT_EQ(dd_db().stmt, k.all) << k.product;
    ASSERT_TRUE(ddsql_selection(7, &s)) << k.product;
    EXPECT_EQ(dd_db().stmt, k.selected) << k.product;
    EXPECT_TRUE(r.sent.empty()) << k.product;
  }
}

TEST_F(ObjStmt, SearchConditions) {
  Recorder r;
  dialect(r);
  const std::string base = kHead + "veqrepos.obj o WHERE o.type_id = 2 AND o.obje_name IS NOT NULL";
  const std::string join = kHead + "veqrepos.obj o,veqrepos.o2 ot WHERE o.type_id = 2 AND o.obje_name IS NOT NULL";
  const std::string lines =
      "( SELECT obje_id FROM veqrepos.ovl ov WHERE ov.obje_id = o.obje_id AND ov.attr_id = 4 AND ov.seq > 0";
  struct Case {
    ddob_sel s;
    std::string want;
  } cases[] = {
      {sel(0, 0, 2, "a*"), base + " AND o.obje_name LIKE 'a%'"},
      {sel(5, 2, 6, "17"), join + " AND ot.obje_id = o.obje_id AND ot.a5 > 17"},
      {sel(5, 2, 6, "1 OR 1=1"), join + " AND ot.obje_id = o.obje_id AND ot.a5 > null"},
      {sel(6, 6, 9, ddda_date_text(1234)), join + " AND ot.obje_id = o.obje_id AND ot.a6 >= 1234"},
      {sel(7, 1, 0, ""), join + " AND ot.obje_id = o.obje_id AND ot.a7 IS NOT NULL "},
      {sel(8, 3, 4, "it's"), join + " AND ot.obje_id = o.obje_id AND ot.a8 = 'it''s'"},
      {sel(4, 4, 0, ""), base + " AND EXISTS " + lines + " )"},
      {sel(4, 4, 1, ""), base + " AND NOT EXISTS " + lines + " )"},
      {sel(4, 4, 2, "*ab*"), base + " AND o.obje_id IN " + lines + " AND ov.txt LIKE '%ab%' )"},
      {sel(4, 4, 3, "*ab*"),
       base + " AND EXISTS " + lines + " ) AND o.obje_id NOT IN " + lines + " AND ov.txt LIKE '%ab%' )"},
  };
  for (const auto &k : cases) {
    const std::vector<ddob_sel> s{k.s};
    ASSERT_TRUE(ddsql_selection(2, &s)) << k.want;
    EXPECT_EQ(dd_db().stmt, k.want);
  }
  // Past 2,048 characters: (243, n) by the part that would pass it.
  struct Long {
    std::vector<ddob_sel> s;
    int n;
  } longs[] = {
      {{sel(0, 0, 4, std::string(2000, 'n'))}, 9001},
      {{sel(5, 2, 4, "1"), sel(3, 3, 4, std::string(1990, 'v'))}, 9003},
      {{sel(4, 4, 0, ""), sel(4, 4, 2, "*" + std::string(1900, 'v') + "*")}, 9005},
  };
  for (const auto &l : longs) {
    dd_clear_error();
    EXPECT_FALSE(ddsql_selection(2, &l.s));
    EXPECT_EQ(c.e.err, 1);
    EXPECT_EQ(c.e.D1, 243);
    EXPECT_EQ(c.e.D2, l.n);
  }
}

TEST_F(ObjStmt, StoreStatements) {
  ddat_rec &title = attr(1, "title", "char(20)");
  ddat_rec &size = attr(2, "size", "numeric(5)");
  ddat_rec &note = attr(3, "note", "char(10)[4]");
  ddat_rec &when = attr(4, "when", "stamp(CCYY-MM-DD)");
  ddat_rec &changed = attr(5, "changed", "modify(CCYY-MM-DD)");
  std::list<ddta_rec> plain{{1, &title}, {2, &note}};
  std::list<ddta_rec> modified{{1, &title}, {2, &changed}};
  {
    // DB2/2: a new object with a char value, a null number and lines; no
    // modify attribute, so only the given column is set.
    Recorder r;
    dialect(r);
    r.script("SELECT obje_max", reply(0, {{"obje_max", "+12"}}));
    r.script("SELECT rema_max", reply(0, {{"rema_max", "+3"}}));
    ddob_rec o;
    o.type_id = 7;
    o.name = "it's";
    ddob_rec target;
    target.id = 40;
    target.type_id = 8;
    const ddob_attrs attrs{&title, &size, &note, &when};
    const ddob_values values{"T'x", "", "ab\ncd", ddda_date_text(0)};
    ddob_rels rels;
    rels.list.push_back({&target, "\n" + std::string(299, 'c')});
    ddsql025(o, &attrs, &values, &rels, plain);
    ASSERT_EQ(c.e.err, 0) << dd_component();
    EXPECT_EQ(o.id, 12);
    const std::vector<std::string> want{
        "UPDATE veqrepos.max_ids SET obje_max = obje_max + 1",
        "SELECT obje_max FROM veqrepos.max_ids",
        "INSERT INTO veqrepos.obj ( obje_id, type_id, obje_name) VALUES ( 12, 7, 'it''s' )",
        "INSERT INTO veqrepos.o7 ( obje_id ) VALUES ( 12 )",
        "UPDATE veqrepos.o7 SET a1 = 'T''x', a2 = null, a4 = null WHERE obje_id = 12",
        "DELETE FROM veqrepos.ovl WHERE obje_id = 12 AND attr_id = 3 AND seq > 0",
        "INSERT INTO veqrepos.ovl ( obje_id, attr_id, seq, txt ) VALUES ( 12, 3, 1, 'ab~cd~' )",
        "DELETE FROM veqrepos.rem WHERE obje_id = 12",
        "DELETE FROM veqrepos.rel WHERE obje_id = 12",
        "UPDATE veqrepos.max_ids SET rema_max = rema_max + 1",
        "SELECT rema_max FROM veqrepos.max_ids",
        "INSERT INTO veqrepos.rel ( rema_id, obje_id, subj_id, remark ) VALUES ( 3, 12, 40, '~' )",
        "INSERT INTO veqrepos.rem ( rema_id, obje_id, subj_id, seq, txt ) VALUES ( 3, 12, 40, 1, '~" +
            std::string(127, 'c') + "' )",
        "INSERT INTO veqrepos.rem ( rema_id, obje_id, subj_id, seq, txt ) VALUES ( 3, 12, 40, 2, '" +
            std::string(128, 'c') + "' )",
        "INSERT INTO veqrepos.rem ( rema_id, obje_id, subj_id, seq, txt ) VALUES ( 3, 12, 40, 3, '" +
            std::string(44, 'c') + "~' )",
    };
    EXPECT_EQ(stmts(r), want);
  }
  {
    // INFORMIX: ids from sqlerrd1; an existing object with only a modify
    // attribute gets its day; mode 0 skips a target already related; a
    // new target is stored first.
    Recorder r("INFORMIX-OnLine");
    dialect(r);
    ddupx_reply inserted = reply(0);
    inserted.stat.emplace_back("sqlerrd1", "+77");
    r.script("INSERT INTO obj", inserted);
    ddupx_reply rel = reply(0);
    rel.stat.emplace_back("sqlerrd1", "+5");
    r.script("INSERT INTO rel", rel);
    r.script("SELECT count(*) INTO cnt FROM rel WHERE obje_id = 9", reply(0, {{"cnt", "1"}}));
    r.script("FETCH cursor_rel", reply(0, {{"rema_id", "1"}, {"obje_id", "9"}, {"subj_id", "50"}, {"remark", " "}}));
    r.script("FETCH cursor_rel", reply(100));
    r.script("SELECT obje_id, type_id, obje_name FROM obj WHERE obje_id = 50",
             reply(0, {{"obje_id", "50"}, {"type_id", "8"}, {"obje_name", "old   "}}));
    c.cmd_time = 100000;
    ddob_rec o;
    o.id = 9;
    o.type_id = 7;
    o.name = "x";
    ddob_rec *old = ddob_lookup_ID(50);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->name, "old");
    ddob_rec fresh;
    fresh.type_id = 7;
    fresh.name = "new";
    ddob_rels rels;
    rels.mode = 0;
    rels.list.push_back({old, "again"});
    rels.list.push_back({&fresh, ""});
    r.sent.clear();
    ddsql025(o, nullptr, nullptr, &rels, modified);
    ASSERT_EQ(c.e.err, 0) << dd_component();
    ddos_convert_time(100000);
    ddos_parts().hour = ddos_parts().minute = ddos_parts().second = 0;
    const std::string day = std::to_string(ddos_convert_timestamp());
    const std::vector<std::string> want{
        "UPDATE o7 SET a5 = " + day + " WHERE obje_id = 9",
        "SELECT count(*) INTO cnt FROM rel WHERE obje_id = 9",
        "DECLARE cursor_rel CURSOR FOR SELECT rema_id, obje_id, subj_id, remark FROM rel WHERE obje_id = 9 ORDER BY "
        "rema_id",
        "OPEN cursor_rel",
        "FETCH cursor_rel",
        "FETCH cursor_rel",
        "CLOSE cursor_rel",
        "INSERT INTO obj ( obje_id, type_id, obje_name) VALUES ( 0, 7, 'new' )",
        "INSERT INTO o7 ( obje_id ) VALUES ( 77 )",
        "INSERT INTO rel ( rema_id, obje_id, subj_id, remark ) VALUES ( 0, 9, 77, '' )",
    };
    EXPECT_EQ(stmts(r), want);
    EXPECT_EQ(fresh.id, 77);
  }
}

TEST_F(ObjStmt, ReadErrorsAndValues) {
  Recorder r;
  dialect(r);
  ddat_rec &title = attr(1, "title", "char(20)");
  ddat_rec &size = attr(2, "size", "numeric(5)");
  ddat_rec &when = attr(4, "when", "stamp(CCYY-MM-DD)");
  ddob_rec o;
  o.id = 3;
  o.type_id = 7;
  const ddob_attrs attrs{&title, &size, &when};
  ddob_values values;
  // A null column reads as the empty value; numbers lose their '+'.
  r.script("SELECT * FROM veqrepos.o7",
           reply(0, {{"obje_id", "3"}, {"a1", "ab   "}, {"a2", "+42"}, {"a4", "5000"}}));
  ddsql027(o, attrs, values, nullptr, ' ');
  ASSERT_EQ(c.e.err, 0) << dd_component();
  EXPECT_EQ(values, (ddob_values{"ab", "42", ddda_date_text(5000)}));
  r.script("SELECT * FROM veqrepos.o7", reply(0, {{"obje_id", "3"}, {"a1", ""}, {"a9", "x"}}));
  ddsql027(o, attrs, values, nullptr, ' ');
  EXPECT_EQ(c.e.err, 1);
  EXPECT_EQ(c.e.D1, 204);
  EXPECT_EQ(c.e.D2, 2704);
}

TEST_F(ObjStmt, ObjectCache) {
  Recorder r;
  dialect(r);
  // A missing object leaves an entry with id 0, which a store fills in.
  r.script("select obje_id, type_id, obje_name from veqrepos.obj where type_id = 7 AND obje_name = 'a'", reply(100));
  ddob_rec *a = ddob_lookup_OBJE(7, "a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->id, 0);
  r.script("SELECT obje_max", reply(0, {{"obje_max", "5"}}));
  ddsql025(*a, nullptr, nullptr, nullptr, {});
  ASSERT_EQ(c.e.err, 0) << dd_component();
  EXPECT_EQ(ddob_lookup_ID(5), a);
  // The lookup by name reads the id afresh.
  r.script("select obje_id, type_id, obje_name from veqrepos.obj where type_id = 7 AND obje_name = 'a'",
           reply(0, {{"obje_id", "5"}}));
  EXPECT_EQ(ddob_lookup_OBJE(7, "a"), a);
  EXPECT_EQ(c.cache.size(), 1u);
  // A flush keeps only the entries locked by "obje_get_lock".
  for (int i = 0; i < 5; ++i) {
    r.script("select obje_id", reply(0, {{"obje_id", std::to_string(10 + i)}}));
    ddob_rec *e = ddob_lookup_OBJE(8, "o" + std::to_string(i));
    if (i % 2) e->lock = 1;
  }
  EXPECT_EQ(c.cache_count, 6);
  ddob_flush();
  EXPECT_EQ(c.cache.size(), 2u);
  EXPECT_EQ(c.cache_count, 2);
  for (const ddob_rec &e : c.cache) EXPECT_EQ(e.lock, 1) << e.name;
}


// The object cache as a plain list scanned in order: what the look-ups by
// name and by id and the flush leave, step by step.
class PlainCache {
 public:
  // The entry found by name (made when missing) and its place in the list.
  std::size_t byName(int32_t type, const std::string &name, int32_t id) {
    auto it = std::find_if(list_.begin(), list_.end(),
                           [&](const ddob_rec &e) { return e.type_id == type && e.name == name; });
    if (it == list_.end()) list_.push_front(entry(0, type, name));
    else list_.splice(list_.begin(), list_, it);
    list_.front().id = id;
    return 0;
  }
  // By id: the cached entry, else one read (type 0: none).
  bool byId(int32_t id, int32_t type, const std::string &name) {
    auto it = std::find_if(list_.begin(), list_.end(), [id](const ddob_rec &e) { return e.id == id && id != 0; });
    if (it != list_.end()) {
      list_.splice(list_.begin(), list_, it);
      return true;
    }
    if (type == 0) return false;
    list_.push_front(entry(id, type, name));
    return true;
  }
  void flush() {
    list_.remove_if([](const ddob_rec &e) { return e.lock == 0; });
  }
  void push(const ddob_rec &e) { list_.push_front(e); }
  ddob_rec &front() { return list_.front(); }
  const std::list<ddob_rec> &list() const { return list_; }

 private:
  static ddob_rec entry(int32_t id, int32_t type, const std::string &name) {
    ddob_rec e;
    e.id = id;
    e.type_id = type;
    e.name = name;
    return e;
  }
  std::list<ddob_rec> list_;
};

std::string cacheText(const std::list<ddob_rec> &l) {
  std::string out;
  for (const ddob_rec &e : l)
    out += std::to_string(e.id) + "/" + std::to_string(e.type_id) + "/" + e.name + "/" + std::to_string(e.lock) + " ";
  return out;
}

// One step on both caches: 'n' a look-up by name (the database answers
// `id`, 0 for none), 'i' one by id (the database answers type and name, type
// 0 for none), 'l' a lock on the front entry, 'f' a flush, 'p' an entry put
// into the list from outside (as a session's locked object is).
struct CacheStep {
  char op;
  int32_t type;
  std::string name;
  int32_t id;
};

void cacheStep(Recorder &r, PlainCache &plain, const CacheStep &s) {
  dd_context &c = dd_ctx();
  switch (s.op) {
    case 'n': {
      r.script("select obje_id, type_id, obje_name from veqrepos.obj where type_id = ",
               s.id ? reply(0, {{"obje_id", std::to_string(s.id)}}) : reply(100));
      ddob_rec *e = ddob_lookup_OBJE(s.type, s.name);
      plain.byName(s.type, s.name, s.id);
      ASSERT_EQ(e, &c.cache.front());
      break;
    }
    case 'i': {
      r.script("SELECT obje_id, type_id, obje_name FROM veqrepos.obj WHERE obje_id = ",
               s.type ? reply(0, {{"obje_id", std::to_string(s.id)},
                                  {"type_id", std::to_string(s.type)},
                                  {"obje_name", s.name}})
                      : reply(100));
      ddob_rec *e = ddob_lookup_ID(s.id);
      const bool found = plain.byId(s.id, s.type, s.name);
      ASSERT_EQ(e != nullptr, found);
      if (e) {
        ASSERT_EQ(e, &c.cache.front());
      }
      r.clearScript();
      break;
    }
    case 'l':
      if (!c.cache.empty()) c.cache.front().lock = 1, plain.front().lock = 1;
      break;
    case 'f':
      ddob_flush();
      plain.flush();
      break;
    case 'p': {
      ddob_rec e;
      e.id = s.id;
      e.type_id = s.type;
      e.name = s.name;
      e.lock = 1;
      c.cache.push_front(e);
      plain.push(e);
      break;
    }
  }
  ASSERT_EQ(cacheText(c.cache), cacheText(plain.list())) << "after " << s.op << " " << s.type << " " << s.name;
}

TEST_F(ObjStmt, ObjectCacheIndexMatchesScan) {
  {
    // Names of two types, a name read twice by id (two entries of one
    // name: the most recent one answers), entries from outside, flushes.
    Recorder r;
    dialect(r);
    PlainCache plain;
    const std::vector<CacheStep> steps{
        {'n', 7, "a", 0},  {'n', 8, "a", 3},  {'n', 7, "a", 4},  {'n', 7, "b", 5},  {'i', 7, "a", 9},
        {'n', 7, "a", 4},  {'i', 7, "a", 4},  {'n', 7, "a", 0},  {'p', 7, "b", 6},  {'n', 7, "b", 6},
        {'n', 7, "b", 7},  {'l', 0, "", 0},   {'f', 0, "", 0},   {'n', 7, "b", 8},  {'n', 8, "a", 0},
        {'i', 0, "", 12},  {'p', 9, "z", 20}, {'p', 9, "z", 21}, {'n', 9, "z", 22}, {'n', 9, "zz", 0},
        {'f', 0, "", 0},   {'n', 9, "z", 23}, {'n', 7, "", 0},   {'n', 7, "a b", 0},
        // A flush that empties the list, then as many entries read by id
        // as it held before: the names flushed are not found.
        {'f', 0, "", 0},   {'n', 7, "c", 0},  {'n', 7, "d", 0},  {'n', 7, "e", 0},  {'f', 0, "", 0},
        {'i', 7, "f", 30}, {'i', 7, "g", 31}, {'i', 7, "h", 32}, {'i', 7, "k", 33}, {'i', 7, "m", 34},
        {'i', 7, "s", 35}, {'n', 7, "c", 0},  {'n', 7, "d", 0},  {'n', 7, "g", 31},
    };
    for (const CacheStep &s : steps) {
      cacheStep(r, plain, s);
      if (HasFatalFailure()) return;
    }
    dd_reset();
    rtest::serverContext();
  }
  // Random steps over few names, so that names repeat, come twice into
  // the list and go with flushes.
  const unsigned seed = sqltest::testSeed();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng{seed};
  Recorder r;
  dialect(r);
  PlainCache plain;
  const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  for (int k = 0; k < 3000; ++k) {
    const int w = pick(100);
    CacheStep s{'n', 7 + pick(2), "o" + std::to_string(pick(12)), pick(3) == 0 ? 0 : 1 + pick(20)};
    if (w < 20) s.op = 'i', s.type = pick(4) == 0 ? 0 : s.type;
    else if (w < 25) s.op = 'l';
    else if (w < 28) s.op = 'f';
    else if (w < 31) s.op = 'p';
    cacheStep(r, plain, s);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
