// Host variables and targets outside the request: files below VEQ_SQLFILES
// and the server's environment.
#include "sql_fixture.h"

using namespace sqltest;

namespace {

class SqlFiles : public SqlTest {
 protected:
  void SetUp() override {
    SqlTest::SetUp();
    ok("create table f (k int, a varchar(2000))");
  }
};

TEST_P(SqlFiles, InputFilesStayBelowTheSetting) {
  const std::string files = srv().files();
  std::string content = "line one\nline \xe9two\n";
  std::ofstream(files + "/in.txt", std::ios::binary) << content;
  ::mkdir((files + "/sub").c_str(), 0700);
  std::ofstream(files + "/sub/deep.txt") << "deep";
  std::ofstream(srv().base() + "/outside.txt") << "secret";
  ASSERT_EQ(::symlink((srv().base() + "/outside.txt").c_str(), (files + "/link.txt").c_str()), 0);
  ASSERT_EQ(::symlink(srv().base().c_str(), (files + "/linkdir").c_str()), 0);

  ok("insert into f values (1, :@in.txt)");
  ok("insert into f values (2, :@sub/deep.txt)");
  ok("insert into f values (3, :@./sub\\deep.txt)");
  EXPECT_EQ(sql("select a from f where k = 1").val("a"), content);
  EXPECT_EQ(sql("select count(*) into n from f where a = 'deep'").val("n"), "+2");
  for (const std::string &bad : {files + "/in.txt", std::string("../outside.txt"), std::string("sub/../../outside.txt"),
                                 std::string("link.txt"), std::string("linkdir/outside.txt"), std::string("sub"),
                                 std::string("missing.txt"), std::string("")}) {
    const Reply r = sql("insert into f values (9, :@" + bad + ")");
    EXPECT_EQ(r.sr, 97) << bad;
  }
  EXPECT_EQ(sql("select count(*) into n from f where k = 9").val("n"), "+0");
}

TEST_P(SqlFiles, OutputTargetsStayBelowTheSetting) {
  const std::string files = srv().files();
  ::mkdir((files + "/sub").c_str(), 0700);
  ASSERT_EQ(::symlink((srv().base() + "/victim.txt").c_str(), (files + "/link.txt").c_str()), 0);
  ok("insert into f values (1, 'first \xe9')");
  Reply r = sql("select k, a into :n, @sub/out.txt from f");
  EXPECT_EQ(r.retd, std::vector<std::string>{"n=+1"});
  EXPECT_EQ(readFile(files + "/sub/out.txt"), "first \xe9");
  struct stat st{};
  ASSERT_EQ(stat((files + "/sub/out.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0077, 0u);
  for (const std::string &bad : {std::string("@/tmp/abs.txt"), std::string(":@../escape.txt"), std::string("@link.txt"),
                                 std::string("@nodir/x.txt")}) {
    r = sql("select a into " + bad + " from f");
    EXPECT_EQ(r.sr, 99) << bad;
  }
  EXPECT_EQ(::access((srv().base() + "/victim.txt").c_str(), F_OK), -1);
  EXPECT_EQ(::access((srv().base() + "/escape.txt").c_str(), F_OK), -1);
}

// The files directory is the one of the server's start: a client that sets
// VEQ_SQLFILES through a '$' target moves nothing, for itself or for later
// clients.
TEST_P(SqlFiles, TheDirectoryIsFixedAtTheStart) {
  const std::string files = srv().files();
  std::ofstream(files + "/in.txt") << "inside";
  std::ofstream(srv().base() + "/outside.txt") << "secret";
  ok("insert into f values (1, '" + srv().base() + "')");
  ok("select a into :$VEQ_SQLFILES from f where k = 1");
  EXPECT_EQ(sql("select count(*) into n from f where a = :$VEQ_SQLFILES").val("n"), "+1");
  EXPECT_EQ(sql("insert into f values (3, :@outside.txt)").sr, 97);
  EXPECT_EQ(sql("select count(*) into n from f where k = 3").val("n"), "+0");
  ok("insert into f values (4, :@in.txt)");
  EXPECT_EQ(sql("select a from f where k = 4").val("a"), "inside");
  ok("select a into @out.txt from f where k = 4");
  EXPECT_EQ(readFile(files + "/out.txt"), "inside");
  EXPECT_EQ(::access((srv().base() + "/out.txt").c_str(), F_OK), -1);
}

// A FIFO below the directory is neither waited on nor written: the server
// refuses it at once and serves the next request. A file past the size
// limit (16 MiB) is not read.
TEST_P(SqlFiles, FifosAndOversizedFilesAreRefused) {
  const std::string files = srv().files();
  ASSERT_EQ(::mkfifo((files + "/fifo").c_str(), 0600), 0);
  std::ofstream(files + "/big").close();
  ASSERT_EQ(::truncate((files + "/big").c_str(), (16 << 20) + 1), 0);  // sparse
  ok("insert into f values (1, 'v')");
  EXPECT_EQ(sql("insert into f values (2, :@fifo)").sr, 97);
  EXPECT_EQ(sql("insert into f values (2, :@big)").sr, 98);
  EXPECT_EQ(sql("select a into @fifo from f where k = 1").sr, 99);
  EXPECT_EQ(sql("select a from f where k = 1").val("a"), "v");
}

TEST_P(SqlFiles, EnvironmentValues) {
  ok("insert into f values (1, 'one')");
  ok("insert into f values (2, 'two')");
  // A fetched value goes into the server's environment and comes back as
  // a host variable.
  Reply r = sql("select a into :$SQLTEST_PICK from f where k = 2");
  EXPECT_EQ(r.sr, 0);
  EXPECT_TRUE(r.retd.empty());
  EXPECT_EQ(sql("select k from f where a = :$SQLTEST_PICK").val("k"), "+2");
  // The ambassador's environment reaches the server.
  EXPECT_EQ(sql("select count(*) into n from f where a = :$VEQ_DBBACKEND").val("n"), "+0");
}

SQL_BACKENDS(SqlFiles);

// Without VEQ_SQLFILES no file is read or written.
class SqlNoFiles : public SqlTest {
 protected:
  void SetUp() override { start({{}, {{"VEQ_SQLFILES", ""}}}); }
};

TEST_P(SqlNoFiles, FilesAreRefused) {
  std::ofstream(srv().files() + "/in.txt") << "x";
  ok("create table f (a varchar(5))");
  ok("insert into f values ('v')");
  EXPECT_EQ(sql("insert into f values (:@in.txt)").sr, 97);
  EXPECT_EQ(sql("select a into @out.txt from f").sr, 99);
  EXPECT_EQ(::access((srv().files() + "/out.txt").c_str(), F_OK), -1);
  // A directory set by a client does not give the server one.
  ok("create table g (a varchar(500))");
  ok("insert into g values ('" + srv().files() + "')");
  ok("select a into :$VEQ_SQLFILES from g");
  EXPECT_EQ(sql("insert into f values (:@in.txt)").sr, 97);
  EXPECT_EQ(sql("select a into @out.txt from f").sr, 99);
  EXPECT_EQ(::access((srv().files() + "/out.txt").c_str(), F_OK), -1);
}

SQL_BACKENDS(SqlNoFiles);

}  // namespace
