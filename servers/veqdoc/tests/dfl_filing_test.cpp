// The document filing server through the ambassador: the default folders,
// documents stored, replaced, retrieved and removed, queries, directory
// maintenance and owner data, and requests that are refused.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "../../upx/upx_int.h"
#include "../../usk/tests/usk_client.h"

using namespace usktest;
namespace fs = std::filesystem;

namespace {

std::string base() {
  static const std::string b = scratch("dfl");
  return b;
}

class Filing : public ServerTest {
 protected:
  Filing() : ServerTest({{"VEQ_DBDIR", base()}, {"VEQ_CABINET", "Cab\\ignored"}, {"VEQ_DRAWER", "AVeryLongDrawerName"}}) {}
  void SetUp() override {
    ServerTest::SetUp();
    std::system(("rm -rf '" + base() + "'/* && mkdir -p '" + base() + "'").c_str());
  }
  Reply doc(const Fields &f) { return call("veqdoc", {f}, {"veqdoc"}); }
  std::string rc(const Fields &f) { return doc(f).get("veqdoc", "rc"); }
  static bool there(const std::string &rel) { return fs::exists(base() + "/" + rel); }
};

TEST_F(Filing, InitMakesTheDefaultAndWorkFolders) {
  const Reply r = doc({{"mf", "init"}});
  EXPECT_EQ(r.sr, 0);
  EXPECT_EQ(r.get("veqdoc", "rc"), "0");
  EXPECT_TRUE(there("DOCBASE/_D/_D/_D"));
  EXPECT_TRUE(there("DOCBASE/Cab/AVeryLongDr/FOLDER")) << "cut at '\\' and to 11 characters";
  const Fields want = {{"rc", "0"}, {"xc", "0"}, {"db", "DOCBASE"}, {"ca", "Cab"}, {"dr", "AVeryLongDr"},
                       {"fo", "FOLDER"}, {"do", ""}};
  EXPECT_EQ(r.items("veqdoc"), want);
  // open answers the default location; an unknown word runs init.
  EXPECT_EQ(doc({{"mf", "open"}, {"ca", "X"}}).get("veqdoc", "ca"), "Cab");
  EXPECT_EQ(rc({{"mf", "open"}, {"sf", "store"}}), "0") << "open has no sub-functions in its table";
  EXPECT_EQ(rc({{"mf", "nonsense"}}), "0");
}

TEST_F(Filing, DocumentsStoredRetrievedAndRemoved) {
  const Fields d = {{"mf", "cont"}, {"db", "DB"}, {"ca", "C"}, {"dr", "D"}, {"fo", "F"}, {"do", "letter"}};
  ASSERT_EQ(rc({{"mf", "fmaint"}, {"sf", "create dbase"}, {"db", "DB"}}), "0");
  // force makes the missing cabinet, drawer, folder and document.
  auto with = [&](const char *sf) {
    Fields f = d;
    f.emplace_back("sf", sf);
    return f;
  };
  Reply r = doc(with("force"));
  EXPECT_EQ(r.get("veqdoc", "rc"), "0");
  EXPECT_TRUE(there("DB/C/D/F/letter"));
  EXPECT_EQ(rc(with("store")), "1") << "already there";
  r = doc(with("retr"));
  EXPECT_EQ(r.get("veqdoc", "rc"), "2");
  EXPECT_EQ(r.get("veqdoc", "xc"), "23");
  EXPECT_EQ(r.get("veqdoc", "dp"), "<none>");
  std::ofstream(base() + "/DB/C/D/F/letter/rus") << "text";
  r = doc(with("retr"));
  EXPECT_EQ(r.get("veqdoc", "rc"), "0");
  EXPECT_EQ(r.get("veqdoc", "dp"), base() + "\\DB\\C\\D\\F\\letter\\rus");
  EXPECT_EQ(rc(with("repl")), "0");
  // rem takes the document with everything in it, but never follows a link.
  fs::create_directory(base() + "/keep");
  std::ofstream(base() + "/keep/precious") << "x";
  fs::create_directory_symlink(base() + "/keep", base() + "/DB/C/D/F/letter/link");
  EXPECT_EQ(rc(with("rem")), "0");
  EXPECT_FALSE(there("DB/C/D/F/letter"));
  EXPECT_TRUE(there("keep/precious"));
  // store of a new document makes its directory only.
  r = doc(with("store"));
  EXPECT_EQ(r.get("veqdoc", "rc"), "0");
  EXPECT_EQ(r.get("veqdoc", "dp").substr(r.get("veqdoc", "dp").size() - 4), "\\rus");
  EXPECT_TRUE(there("DB/C/D/F/letter"));
  EXPECT_EQ(rc(with("store")), "1");
  EXPECT_EQ(rc(with("store runit")), "99");
  EXPECT_EQ(rc(with("nothing")), "99");
}

TEST_F(Filing, RefusedRequests) {
  struct Case {
    const char *what;
    Fields f;
    const char *rc;
    const char *made;
  } cases[] = {
      {"empty document", {{"mf", "cont"}, {"sf", "store"}, {"do", ""}}, "95", "DOCBASE"},
      {"long name", {{"mf", "cont"}, {"sf", "force"}, {"do", "thirteenchars"}}, "90", "DOCBASE/CABINET"},
      {"slash", {{"mf", "cont"}, {"sf", "force"}, {"do", "a/b"}}, "90", "DOCBASE/CABINET"},
      {"backslash", {{"mf", "fmaint"}, {"sf", "create dbase"}, {"db", "..\\x"}}, "90", "x"},
      {"dot dot", {{"mf", "fmaint"}, {"sf", "create cabinet"}, {"ca", ".."}}, "90", "DOCBASE"},
      {"colon", {{"mf", "fmaint"}, {"sf", "create dbase"}, {"db", "c:x"}}, "90", "c:x"},
      {"control character", {{"mf", "fmaint"}, {"sf", "create dbase"}, {"db", "a\tb"}}, "90", "a\tb"},
      {"another base", {{"mf", "fmaint"}, {"sf", "create dbase"}, {"db", "X"}, {"dbdir", "/tmp"}}, "90", "X"},
      {"base by dot dot", {{"mf", "fmaint"}, {"sf", "create dbase"}, {"db", "X"}, {"dbdir", base() + "/../x"}}, "90",
       "X"},
      {"copy", {{"mf", "fmaint"}, {"sf", "copy folder"}}, "99", "DOCBASE"},
      {"no level", {{"mf", "fmaint"}, {"sf", "create"}}, "99", "DOCBASE"},
      {"the default docbase", {{"mf", "fmaint"}, {"sf", "delete dbase"}, {"db", "DOCBASE"}}, "90", "nothing"},
      {"doc level alone", {{"mf", "query"}, {"sf", "doc"}}, "99", "DOCBASE"},
      {"ddescr", {{"mf", "ddescr"}}, "99", "DOCBASE"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(rc(c.f), c.rc);
    EXPECT_FALSE(there(c.made));
  }
  // The default docbase is not deleted.
  ASSERT_EQ(rc({{"mf", "fmaint"}, {"sf", "create dbase"}, {"db", "DOCBASE"}}), "0");
  EXPECT_EQ(rc({{"mf", "fmaint"}, {"sf", "delete dbase"}, {"db", "DOCBASE"}}), "90");
  EXPECT_TRUE(there("DOCBASE"));
  // A base below the server's own is taken.
  fs::create_directory(base() + "/sub");
  EXPECT_EQ(rc({{"mf", "fmaint"}, {"sf", "create dbase"}, {"db", "Y"}, {"dbdir", base() + "/sub"}}), "0");
  EXPECT_TRUE(there("sub/Y"));
  // No buffer, or a second parameter: 90 and no reply.
  for (const auto &args : {std::vector<Arg>{"text"}, std::vector<Arg>{Fields{{"mf", "init"}}, "x"}, std::vector<Arg>{}}) {
    const Reply r = call("veqdoc", args, {"veqdoc"});
    EXPECT_EQ(r.sr, 90);
    EXPECT_TRUE(r.items("veqdoc").empty());
  }
}

TEST_F(Filing, QueriesAndMaintenance) {
  ASSERT_EQ(rc({{"mf", "init"}}), "0");
  EXPECT_EQ(rc({{"mf", "query"}, {"sf", "exists folder"}}), "0");
  EXPECT_EQ(rc({{"mf", "query"}, {"sf", "exists folder"}, {"fo", "NONE"}}), "2");
  // Without "mf" the previous main function (query) runs again.
  EXPECT_EQ(rc({{"sf", "exists folder"}, {"fo", "FOLDER"}}), "0");
  EXPECT_EQ(rc({{"sf", "accwr doc"}, {"do", "none"}}), "2");
  // fmaint create twice, delete of another docbase removes its tree.
  EXPECT_EQ(rc({{"mf", "fmaint"}, {"sf", "create dbase"}, {"db", "OTHER"}}), "0");
  const Reply twice = doc({{"mf", "fmaint"}, {"sf", "create dbase"}, {"db", "OTHER"}});
  EXPECT_EQ(twice.get("veqdoc", "rc"), "1");
  EXPECT_EQ(twice.get("veqdoc", "xc"), "16");
  EXPECT_EQ(rc({{"mf", "fmaint"}, {"sf", "create cabinet"}, {"db", "OTHER"}, {"ca", "CAB"}}), "0");
  EXPECT_EQ(rc({{"mf", "fmaint"}, {"sf", "delete dbase"}, {"db", "OTHER"}}), "0");
  EXPECT_FALSE(there("OTHER"));
  // expand at folder level lists the documents' files.
  for (const char *d : {"a", "b"}) fs::create_directory(base() + "/DOCBASE/Cab/AVeryLongDr/FOLDER/" + d);
  const Reply e = doc({{"mf", "query"}, {"sf", "expand folder"}, {"db", "DOCBASE"}, {"ca", "Cab"}});
  const std::string f = base() + "\\DOCBASE\\Cab\\AVeryLongDr\\FOLDER\\";
  const std::string dp = e.get("veqdoc", "dp");
  EXPECT_NE(dp.find(f + "a\\rus\n"), std::string::npos) << dp;
  EXPECT_NE(dp.find(f + "b\\rus\n"), std::string::npos) << dp;
  EXPECT_EQ(doc({{"mf", "query"}, {"sf", "expand drawer"}}).get("veqdoc", "dp"),
            base() + "\\DOCBASE\\Cab\\AVeryLongDr\\rus");
  // Owner data.
  const Reply g = doc({{"mf", "modown"}, {"sf", "get folder"}});
  EXPECT_EQ(g.get("veqdoc", "rc"), "0");
  EXPECT_EQ(g.get("veqdoc", "uid"), std::to_string(getuid()));
  // Modes are the owner's; a directory that can be read can be entered.
  EXPECT_EQ(rc({{"mf", "modown"}, {"sf", "set folder"}, {"mode", "457"}}), "0");
  EXPECT_EQ(doc({{"mf", "modown"}, {"sf", "get folder"}}).get("veqdoc", "mode"), "40500");
  struct stat st{};
  ASSERT_EQ(stat((base() + "/DOCBASE/Cab/AVeryLongDr/FOLDER").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0500u);
  EXPECT_EQ(rc({{"mf", "modown"}, {"sf", "set folder"}, {"mode", "700"}}), "0");
  EXPECT_EQ(rc({{"mf", "modown"}, {"sf", "folder"}}), "90");
  EXPECT_EQ(rc({{"mf", "modown"}, {"sf", "get folder"}, {"fo", "NONE"}}), "2");
}

TEST_F(Filing, ListingsHoldAtMost198Entries) {
  ASSERT_EQ(rc({{"mf", "init"}}), "0");
  for (int i = 0; i < 199; ++i) fs::create_directory(base() + "/DOCBASE/Cab/AVeryLongDr/FOLDER/d" + std::to_string(i));
  const Reply r = doc({{"mf", "query"}, {"sf", "folder"}});
  EXPECT_EQ(r.get("veqdoc", "rc"), "0");
  const std::string list = r.get("veqdoc", "LIST"), all = r.get("veqdoc", "KOZ_B06");
  size_t items = 0, lines = 0;
  for (size_t p = 0; (p = list.find("<li>", p)) != std::string::npos; p += 4) ++items;
  for (char ch : all) lines += ch == '\n';
  EXPECT_EQ(items, 198u);
  EXPECT_GE(lines + (all.empty() || all.back() == '\n' ? 0 : 1), 199u);
}

// ---------------------------------------------------------------------------
// Links a client plants in the store never lead the server outside it.

// A folder beside the server's base, and everything in it: kind, mode,
// size, content or link target, by path.
std::string outside() { return base() + "_outside"; }

std::map<std::string, std::string> snapshot(const std::string &top) {
  std::map<std::string, std::string> all;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(top, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    struct stat st{};
    const std::string p = it->path().string();
    if (lstat(p.c_str(), &st) != 0) continue;
    std::ostringstream v;
    v << std::oct << st.st_mode << std::dec << " " << st.st_size << " " << st.st_mtim.tv_sec << "." << st.st_mtim.tv_nsec;
    if (S_ISLNK(st.st_mode)) v << " -> " << fs::read_symlink(p).string();
    if (S_ISREG(st.st_mode)) {
      std::ifstream in(p);
      v << " " << std::string(std::istreambuf_iterator<char>(in), {});
    }
    all[p.substr(top.size())] = v.str();
  }
  return all;
}

class Links : public Filing {
 protected:
  void SetUp() override {
    Filing::SetUp();
    std::system(("rm -rf '" + outside() + "'").c_str());
    // Outside, a tree shaped like the store's: following a link into it
    // would find, change or remove something.
    fs::create_directories(outside() + "/CAB/DRW/FLD/DOC");
    std::ofstream(outside() + "/CAB/DRW/FLD/DOC/rus") << "outside";
    fs::create_directories(outside() + "/tgt2");
    chmod((outside() + "/tgt2").c_str(), 0755);
    before_ = snapshot(outside());
  }
  void TearDown() override {
    EXPECT_EQ(snapshot(outside()), before_) << "the tree outside changed";
    Filing::TearDown();
  }
  static void plant(const std::string &target, const std::string &link) {
    fs::create_directories(fs::path(base() + "/" + link).parent_path());
    fs::create_symlink(target, base() + "/" + link);
  }
  std::map<std::string, std::string> before_;
};

// The two requests of the report: a cabinet that is a link, and a document
// that is a link.
TEST_F(Links, ForceThroughALinkedCabinetCreatesNothingOutside) {
  plant(outside(), "DOCBASE/LNKC");
  const Reply r = doc({{"mf", "cont"}, {"sf", "force"}, {"db", "DOCBASE"}, {"ca", "LNKC"}, {"dr", "NDR"}, {"fo", "NFO"},
                       {"do", "NDO"}, {"mo", "493"}});
  EXPECT_EQ(r.get("veqdoc", "rc"), "2");
  EXPECT_EQ(r.get("veqdoc", "xc"), "23");
  EXPECT_EQ(r.get("veqdoc", "dp"), "<none>");
  EXPECT_FALSE(fs::exists(outside() + "/NDR"));
}

TEST_F(Links, ModeOfALinkedDocumentIsNotChanged) {
  plant(outside() + "/tgt2", "DOCBASE/CAB/DRW/FLD/LNKD");
  const Reply r = doc({{"mf", "modown"}, {"sf", "set doc"}, {"db", "DOCBASE"}, {"ca", "CAB"}, {"dr", "DRW"},
                       {"fo", "FLD"}, {"do", "LNKD"}, {"mode", "0"}});
  EXPECT_EQ(r.get("veqdoc", "rc"), "2");
  struct stat st{};
  ASSERT_EQ(stat((outside() + "/tgt2").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
}

// A link at every level of the store, and every request that reaches
// through it: each answers "already exists" (creating the link's own name)
// or "not found", hands out no path, and nothing outside changes.
TEST_F(Links, EveryRequestThroughALinkAtEveryLevel) {
  struct Level {
    const char *what;
    int level;            // 1 docbase ... 5 document, 6 the document's file
    const char *link;     // planted below the base
    const char *target;   // in the outside tree
  } levels[] = {
      {"docbase", 1, "LNK", ""},
      {"cabinet", 2, "DB/LNK", "/CAB"},
      {"drawer", 3, "DB/CAB/LNK", "/CAB/DRW"},
      {"folder", 4, "DB/CAB/DRW/LNK", "/CAB/DRW/FLD"},
      {"document", 5, "DB/CAB/DRW/FLD/LNK", "/CAB/DRW/FLD/DOC"},
      {"document file", 6, "DB/CAB/DRW/FLD/DOC/rus", "/CAB/DRW/FLD/DOC/rus"},
  };
  struct Request {
    const char *mf, *sf;
    int level;     // the deepest level the request reaches
    int made;      // the level whose directory the request creates, or 0
  } requests[] = {
      {"cont", "store", 5, 5},          {"cont", "repl", 6, 0},         {"cont", "retr", 6, 0},
      {"cont", "rem", 5, 0},           {"cont", "force", 6, 0},         {"open", "", 1, 0},
      {"query", "exists dbase", 1, 0}, {"query", "exists cabinet", 2, 0},
      {"query", "exists drawer", 3, 0}, {"query", "exists folder", 4, 0}, {"query", "exists doc", 5, 0},
      {"query", "accwr folder", 4, 0},  {"query", "accrd doc", 5, 0},    {"query", "expand drawer", 3, 0},
      {"query", "expand doc", 6, 0},    {"query", "dbase", 1, 0},        {"query", "cabinet", 2, 0},
      {"query", "drawer", 3, 0},        {"query", "folder", 4, 0},
      {"fmaint", "create dbase", 1, 1},  {"fmaint", "create cabinet", 2, 2}, {"fmaint", "create drawer", 3, 3},
      {"fmaint", "create folder", 4, 4}, {"fmaint", "delete dbase", 1, 0}, {"fmaint", "delete cabinet", 2, 0},
      {"fmaint", "delete drawer", 3, 0}, {"fmaint", "delete folder", 4, 0},
      {"modown", "get cabinet", 2, 0},  {"modown", "get doc", 5, 0},     {"modown", "set cabinet", 2, 0},
      {"modown", "set drawer", 3, 0},   {"modown", "set folder", 4, 0},  {"modown", "set doc", 6, 0},
  };
  for (const Level &l : levels) {
    for (const Request &q : requests) {
      if (q.level < l.level || (std::string(q.mf) == "open" && l.level != 1)) continue;
      SCOPED_TRACE(std::string(l.what) + ": " + q.mf + " " + q.sf);
      std::system(("rm -rf '" + base() + "'/*").c_str());
      fs::create_directories(base() + "/DB/CAB/DRW/FLD/DOC");
      if (l.level < 6) std::ofstream(base() + "/DB/CAB/DRW/FLD/DOC/rus") << "inside";
      plant(outside() + l.target, l.link);
      const char *names[] = {"DB", "CAB", "DRW", "FLD", "DOC"};
      Fields f = {{"mf", q.mf}, {"sf", q.sf}, {"mode", "0"}};
      const char *items[] = {"db", "ca", "dr", "fo", "do"};
      for (int i = 0; i < 5; ++i) f.emplace_back(items[i], i + 1 == l.level ? "LNK" : names[i]);
      if (std::string(q.mf) == "open") fs::rename(base() + "/LNK", base() + "/DOCBASE");
      const Reply r = doc(f);
      // Creating the link's own name finds it there (force ignores that and
      // does not find the document); open misses its
      // default docbase.
      const std::string want = q.made == l.level ? "1" : std::string(q.mf) == "open" ? "95" : "2";
      EXPECT_EQ(r.get("veqdoc", "rc"), want);
      EXPECT_EQ(r.get("veqdoc", "dp"), "<none>");
      EXPECT_EQ(snapshot(outside()), before_);
    }
  }
}

// A folder's listing of documents leaves out links among them; the names
// listing still names them (a name leads nowhere).
TEST_F(Links, ExpandLeavesOutLinkedDocuments) {
  fs::create_directories(base() + "/DB/CAB/DRW/FLD/real");
  plant(outside() + "/CAB/DRW/FLD/DOC", "DB/CAB/DRW/FLD/linked");
  fs::create_directories(base() + "/DB/CAB/DRW/FLD/badrus");
  plant(outside() + "/CAB/DRW/FLD/DOC/rus", "DB/CAB/DRW/FLD/badrus/rus");
  std::ofstream(base() + "/DB/CAB/DRW/FLD/plain") << "x";
  const Fields at = {{"db", "DB"}, {"ca", "CAB"}, {"dr", "DRW"}, {"fo", "FLD"}};
  Fields f = at;
  f.insert(f.end(), {{"mf", "query"}, {"sf", "expand folder"}});
  const Reply r = doc(f);
  EXPECT_EQ(r.get("veqdoc", "rc"), "0");
  const std::string dp = r.get("veqdoc", "dp"), folder = base() + "\\DB\\CAB\\DRW\\FLD\\";
  EXPECT_NE(dp.find(folder + "real\\rus\n"), std::string::npos) << dp;
  EXPECT_NE(dp.find(folder + "plain\\rus\n"), std::string::npos) << "a file is listed as before: " << dp;
  EXPECT_EQ(dp.find("linked"), std::string::npos) << dp;
  EXPECT_EQ(dp.find("badrus"), std::string::npos) << dp;
  f = at;
  f.insert(f.end(), {{"mf", "query"}, {"sf", "folder"}});
  EXPECT_NE(doc(f).get("veqdoc", "LIST").find("<li>linked"), std::string::npos);
  // A folder that is a file is not found, as before.
  std::ofstream(base() + "/DB/CAB/DRW/FILE") << "x";
  const Reply notDir = doc({{"mf", "query"}, {"sf", "folder"}, {"fo", "FILE"}});
  EXPECT_EQ(notDir.get("veqdoc", "rc"), "2");
  EXPECT_EQ(notDir.get("veqdoc", "xc"), "23");
}

// A base named by "dbdir" through a link is another base; removing a tree
// removes links inside it, not what they name.
TEST_F(Links, BaseThroughALinkAndTreesWithLinksInside) {
  plant(outside(), "sub");
  EXPECT_EQ(rc({{"mf", "fmaint"}, {"sf", "create dbase"}, {"db", "X"}, {"dbdir", base() + "/sub"}}), "90");
  EXPECT_EQ(rc({{"mf", "init"}, {"dbdir", base() + "/sub"}}), "90");
  plant(outside(), "real/inner");
  EXPECT_EQ(rc({{"mf", "fmaint"}, {"sf", "create dbase"}, {"db", "X"}, {"dbdir", base() + "/real/inner/"}}), "90");
  fs::create_directories(base() + "/DB/CAB/deep");
  plant(outside() + "/CAB", "DB/CAB/deep/l1");
  plant(outside() + "/CAB/DRW/FLD/DOC/rus", "DB/CAB/l2");
  EXPECT_EQ(rc({{"mf", "fmaint"}, {"sf", "delete cabinet"}, {"db", "DB"}, {"ca", "CAB"}}), "0");
  EXPECT_FALSE(there("DB/CAB"));
}

// Bad names in every path item: "..", absolute names, separators, 4,096
// bytes; nothing is made inside or outside.
TEST_F(Links, BadNamesInEveryPathItem) {
  const std::string big(4096, 'a');
  const std::string bad[] = {"..", "../" + outside().substr(outside().rfind('/') + 1), outside(), "/", "a/..", big,
                             "x\\..\\..", "."};
  for (const char *item : {"db", "ca", "dr", "fo", "do"}) {
    for (const std::string &name : bad) {
      SCOPED_TRACE(std::string(item) + "=" + name.substr(0, 40));
      for (const char *sf : {"force", "store"}) {
        Fields f = {{"mf", "cont"}, {"sf", sf}, {"db", "D"}, {"ca", "C"}, {"dr", "R"}, {"fo", "F"}, {"do", "O"}};
        for (auto &kv : f)
          if (kv.first == item) kv.second = name;
        EXPECT_EQ(rc(f), "90");
      }
      EXPECT_EQ(rc({{"mf", "fmaint"}, {"sf", "create dbase"}, {item, name}}), "90");
      EXPECT_TRUE(fs::is_empty(base()));
    }
  }
  for (const std::string &dir : {std::string("/"), outside(), base() + "/../" + outside().substr(outside().rfind('/') + 1),
                                 base() + "/" + big, std::string(".."), big}) {
    SCOPED_TRACE("dbdir=" + dir.substr(0, 40));
    EXPECT_EQ(rc({{"mf", "cont"}, {"sf", "force"}, {"do", "O"}, {"dbdir", dir}}), "90");
    EXPECT_TRUE(fs::is_empty(base()));
  }
}

// A NUL inside a path item: the request road carries a text up to its
// first NUL, so the server sees the name cut there ("N", or the base
// itself) and files nothing (force makes no docbase, and "D" or "N" is not
// there), inside or outside.
TEST_F(Links, NulInsideEveryPathItem) {
  for (const char *item : {"db", "ca", "dr", "fo", "do", "dbdir"}) {
    SCOPED_TRACE(item);
    const bool dir = std::string(item) == "dbdir";
    const std::string value = dir ? base() + std::string("\0/..", 4) : std::string("N\0/../x", 7);
    const Fields f = {{"mf", "cont"}, {"sf", "force"}, {"db", "D"}, {"ca", "C"}, {"dr", "R"}, {"fo", "F"}, {"do", "O"}};
    for (const auto &kv : f)
      if (kv.first != item) upx_pfld(1, kv.first.c_str(), kv.second.c_str());
    ASSERT_EQ(upx_init(), 0);
    ASSERT_EQ(upi_papar(upx::state().pb, item, value.c_str(), TLV_TEXT, static_cast<uint16_t>(value.size() + 1), 1), 0);
    const Reply r = call("veqdoc", {}, {"veqdoc"});
    EXPECT_EQ(r.get("veqdoc", "rc"), "0");
    if (!dir) {
      EXPECT_EQ(r.get("veqdoc", item), "N");
    }
    EXPECT_TRUE(fs::is_empty(base()));
  }
}

// init makes the default and work folders under fixed names: a link in
// their place at any level is left as it is (init reports no failure).
TEST_F(Links, InitLeavesLinkedDefaultFoldersAlone) {
  for (const char *link : {"DOCBASE", "DOCBASE/_D", "DOCBASE/_D/_D", "DOCBASE/Cab", "DOCBASE/Cab/AVeryLongDr"}) {
    SCOPED_TRACE(link);
    std::system(("rm -rf '" + base() + "'/*").c_str());
    plant(outside(), link);
    EXPECT_EQ(rc({{"mf", "init"}}), "0");
    EXPECT_EQ(snapshot(outside()), before_);
  }
}

}  // namespace
