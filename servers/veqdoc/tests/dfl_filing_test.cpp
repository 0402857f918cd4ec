// The document filing server through the ambassador: the default folders,
// documents stored, replaced, retrieved and removed, queries, directory
// maintenance and owner data, and requests that are refused.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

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

}  // namespace
