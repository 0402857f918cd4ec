// Work-file handler: the search lists from VEQ_PRIVATE, VEQ_PATH and
// VEQ_SYSPATH, the order in which reads and writes walk them, versioned
// list entries, directory requests and the buffer registry.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "veq/com.h"
#include "veq/osd.h"
#include "veq/wfh.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// A TLV object: one unnamed bytes item holding text (length counts the
// four header bytes; an odd length gets a pad byte in the buffer only).
Bytes tlvObject(const std::string &text) {
  auto len = static_cast<uint16_t>(4 + text.size());
  Bytes b(4 + text.size());
  b[0] = 0xC4;
  b[1] = 0x00;
  b[2] = static_cast<uint8_t>(len >> 8);
  b[3] = static_cast<uint8_t>(len);
  std::copy(text.begin(), text.end(), b.begin() + 4);
  return b;
}

Bytes slurp(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void put(const fs::path &p, const Bytes &b) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
}

// A context over a fresh directory of the run directory; set() gives the
// context its environment and rebuilds the lists.
class Wfh : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *run = std::getenv("VEQ_RUNDIR");
    fs::path base = run && *run ? run : fs::temp_directory_path();
    fs::create_directories(base);
    std::string tmpl = (base / "wfhXXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root = tmpl;
    ctx = comxOpenDll();
    ASSERT_NE(ctx, nullptr);
    ASSERT_NE(comOpenAll(ctx), nullptr);
  }
  void TearDown() override {
    while (opened-- > 0) wfhclose(ctx);
    comCloseAll(ctx);
    comxCloseDll(ctx);
    fs::remove_all(root);
  }
  std::string dir(const std::string &name) const { return (root / name).string(); }
  void set(std::vector<std::string> e) {
    envs = std::move(e);
    envp.clear();
    for (std::string &s : envs) envp.push_back(s.data());
    envp.push_back(nullptr);
    comSetenviron(ctx, envp.data());
    if (opened == 0) {
      ASSERT_EQ(wfhopen(ctx), 0);
      ++opened;
    }
    ASSERT_EQ(wfhreset(ctx), 0);
  }
  // A registered buffer whose request names the object.
  WFH_REQ *request(const char *type, const char *name, const char *d, uint32_t size = 256) {
    void *buf = nullptr;
    EXPECT_EQ(wfhamem(ctx, 1, size, &buf), 0);
    WFH_BD *bd = wfhfbd(ctx, buf);
    WFH_REQ *req = bd->req;
    std::strcpy(req->type, type);
    std::snprintf(req->name, sizeof req->name, "%s", name);
    std::snprintf(req->dir, sizeof req->dir, "%s", d);
    req->buf = buf;
    req->bufsize = static_cast<uint16_t>(bd->size);
    return req;
  }
  Bytes readObject(const char *name, int flags = 0x2002) {
    WFH_REQ *req = request("DM", name, "objs");
    int rc = wfhfunc(ctx, WFH_OP_OBJECT, flags, req);
    if (rc != 0) return {};
    auto *p = static_cast<const uint8_t *>(req->buf);
    return Bytes(p, p + req->bufsize);
  }
  int writeObject(const char *name, const Bytes &obj, int flags = 0x2001) {
    WFH_REQ *req = request("DM", name, "objs", static_cast<uint32_t>(obj.size()));
    std::memcpy(req->buf, obj.data(), obj.size());
    return wfhfunc(ctx, WFH_OP_OBJECT, flags, req);
  }
  std::string text(const WFH_REQ *req) const { return static_cast<const char *>(req->buf); }

  fs::path root;
  COM_DLL *ctx = nullptr;
  int opened = 0;
  std::vector<std::string> envs;
  std::vector<char *> envp;
};

TEST_F(Wfh, ListsComeFromPrivatePathAndSystemPath) {
  // The application folder is the test's own: by default it lies beside the
  // program, as deep as the build folder, and the object base it gives has
  // a length limit.
  const std::string appl = "VEQAPPL=" + dir("appl");
  set({"VEQ_PRIVATE=P1;P2", "VEQ_PATH=A;B", "VEQ_SYSPATH=S", appl});
  WFH_REQ *req = request("", "", "");
  ASSERT_EQ(wfhfunc(ctx, WFH_OP_DIR, 0x2020, req), 0);
  EXPECT_EQ(text(req), "P1;P2;A;B;S");
  ASSERT_EQ(wfhfunc(ctx, WFH_OP_DIR, 0x1020, req), 0);
  EXPECT_EQ(text(req), "P1;P2;A;B");
  ASSERT_EQ(wfhfunc(ctx, WFH_OP_DIR, 0x0020, req), 0);
  EXPECT_EQ(text(req), "A;B;S");

  // Without VEQ_PRIVATE the full list is the default list; without
  // VEQ_PATH the application's object base stands in for it.
  set({"VEQ_SYSPATH=S", appl});
  ASSERT_EQ(wfhfunc(ctx, WFH_OP_DIR, 0x2020, req), 0);
  char objbase[256];
  ASSERT_NE(osdobjbase(ctx, objbase, sizeof objbase), nullptr);
  EXPECT_EQ(text(req), std::string(objbase) + ";S");
}

TEST_F(Wfh, ReadsFindPrivateThenApplicationThenSystemCopy) {
  set({"VEQ_PRIVATE=" + dir("P"), "VEQ_PATH=" + dir("A"), "VEQ_SYSPATH=" + dir("S")});
  for (const char *where : {"P", "A", "S"}) put(root / where / "objs" / "O1.DM", tlvObject(where));

  EXPECT_EQ(readObject("O1"), tlvObject("P"));
  // The default list has no private entries.
  EXPECT_EQ(readObject("O1", 0x0002), tlvObject("A"));
  fs::remove(root / "P" / "objs" / "O1.DM");
  EXPECT_EQ(readObject("O1"), tlvObject("A"));
  fs::remove(root / "A" / "objs" / "O1.DM");
  EXPECT_EQ(readObject("O1"), tlvObject("S"));
  fs::remove(root / "S" / "objs" / "O1.DM");

  WFH_REQ *req = request("DM", "O1", "objs");
  EXPECT_EQ(wfhfunc(ctx, WFH_OP_OBJECT, 0x2002, req), 11);
  EXPECT_EQ(req->result, 11);
  EXPECT_EQ(req->status, 0);
}

TEST_F(Wfh, WritesSkipPrivateEntriesUnlessTheObjectIsThere) {
  set({"VEQ_PRIVATE=" + dir("P"), "VEQ_PATH=" + dir("A") + ";" + dir("B"),
       "VEQ_SYSPATH=" + dir("S")});
  for (const char *where : {"P", "A", "B", "S"}) fs::create_directories(root / where / "objs");
  put(root / "A" / "objs" / "INA.DM", tlvObject("old"));
  put(root / "P" / "objs" / "INP.DM", tlvObject("old"));

  ASSERT_EQ(writeObject("INA", tlvObject("new-a")), 0);
  EXPECT_EQ(slurp(root / "A" / "objs" / "INA.DM"), tlvObject("new-a"));
  EXPECT_FALSE(fs::exists(root / "P" / "objs" / "INA.DM"));

  ASSERT_EQ(writeObject("INP", tlvObject("new-p")), 0);
  EXPECT_EQ(slurp(root / "P" / "objs" / "INP.DM"), tlvObject("new-p"));

  // A new object goes to the first non-private directory of the list,
  // created with the request's mode (0600).
  ASSERT_EQ(writeObject("NEW", tlvObject("n")), 0);
  EXPECT_EQ(slurp(root / "A" / "objs" / "NEW.DM"), tlvObject("n"));
  EXPECT_FALSE(fs::exists(root / "P" / "objs" / "NEW.DM"));
  struct stat st;
  ASSERT_EQ(stat((root / "A" / "objs" / "NEW.DM").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Only the object's own length is written, not the rest of its buffer.
  Bytes odd = tlvObject("abc");
  ASSERT_EQ(writeObject("ODD", odd), 0);
  EXPECT_EQ(slurp(root / "A" / "objs" / "ODD.DM").size(), 7u);
}

TEST_F(Wfh, WriteWithoutPrivatePathCreatesInFirstDirectoryHoldingIt) {
  set({"VEQ_PATH=" + dir("A") + ";" + dir("B"), "VEQ_SYSPATH=" + dir("S")});
  fs::create_directories(root / "B" / "objs");
  ASSERT_EQ(writeObject("X", tlvObject("b")), 0);
  EXPECT_TRUE(fs::exists(root / "B" / "objs" / "X.DM"));
  fs::create_directories(root / "A" / "objs");
  ASSERT_EQ(writeObject("Y", tlvObject("a")), 0);
  EXPECT_TRUE(fs::exists(root / "A" / "objs" / "Y.DM"));
}

TEST_F(Wfh, VersionedEntryIsTriedFromHighestToLowest) {
  // lib.3--1 stands for lib.3, lib.2, lib.1 in that order.
  set({"VEQ_PATH=" + dir("lib.3--1") + "\\sub", "VEQ_SYSPATH=" + dir("S")});
  put(root / "lib.1" / "sub" / "objs" / "V.DM", tlvObject("v1"));
  put(root / "lib.2" / "sub" / "objs" / "V.DM", tlvObject("v2"));
  EXPECT_EQ(readObject("V"), tlvObject("v2"));
  put(root / "lib.3" / "sub" / "objs" / "V.DM", tlvObject("v3"));
  EXPECT_EQ(readObject("V"), tlvObject("v3"));
  fs::remove_all(root / "lib.3");
  fs::remove_all(root / "lib.2");
  EXPECT_EQ(readObject("V"), tlvObject("v1"));

  struct Case {
    const char *entry;
    bool found;  // with the object only in lib.1
  } cases[] = {
      {"lib.3--", true},   // m absent: down to 1
      {"lib.3--2", false},  // stops at lib.2
      {"lib.1--0", true},
      {"lib.1234--1", false},  // four digits: no version form
  };
  for (const Case &c : cases) {
    set({"VEQ_PATH=" + dir(c.entry) + "\\sub"});
    EXPECT_EQ(!readObject("V").empty(), c.found) << c.entry;
  }
  // Writes do not expand versions.
  set({"VEQ_PATH=" + dir("lib.3--1") + "\\sub"});
  EXPECT_EQ(writeObject("W", tlvObject("w")), 11);
}

TEST_F(Wfh, QueryCollectsTypedNamesFromEveryDirectoryInListOrder) {
  set({"VEQ_PATH=" + dir("A") + ";" + dir("B"), "VEQ_SYSPATH=" + dir("S")});
  put(root / "A" / "objs" / "M2.DM", tlvObject("x"));
  put(root / "A" / "objs" / "M1.DM", tlvObject("x"));
  put(root / "A" / "objs" / "D1.DS", tlvObject("x"));
  put(root / "B" / "objs" / "M3.DM", tlvObject("x"));
  put(root / "S" / "objs" / "_D", tlvObject("x"));
  fs::create_directories(root / "S" / "objs" / "sub");

  WFH_REQ *req = request("DM", "", "objs");
  ASSERT_EQ(wfhfunc(ctx, WFH_OP_DIR, 0x2200 | 0x0400, req), 0);
  EXPECT_EQ(text(req), "M1\nM2\nM3");
  ASSERT_EQ(wfhfunc(ctx, WFH_OP_DIR, 0x2200, req), 0);
  EXPECT_EQ(text(req), "D1.DS\nM1.DM\nM2.DM\nM3.DM\nsub");
  // The result buffer stays registered even when it had to grow.
  EXPECT_NE(wfhfbd(ctx, req->buf), nullptr);

  // A caller's list instead of the full one.
  std::string mine = dir("B");
  req->list = mine.data();
  ASSERT_EQ(wfhfunc(ctx, WFH_OP_DIR, 0x4200 | 0x0400, req), 0);
  EXPECT_EQ(text(req), "M3");

  std::strcpy(req->dir, "none");
  EXPECT_EQ(wfhfunc(ctx, WFH_OP_DIR, 0x2200, req), 11);
}

TEST_F(Wfh, DirectoryAndObjectTests) {
  set({"VEQ_PATH=" + dir("A") + ";" + dir("B")});
  put(root / "B" / "objs" / "T.DM", tlvObject("x"));
  put(root / "B" / "abs" / "T.DM", tlvObject("x"));

  WFH_REQ *req = request("DM", "T", "objs");
  EXPECT_EQ(wfhfunc(ctx, WFH_OP_DIR, 0x2210, req), 0);
  EXPECT_EQ(wfhfunc(ctx, WFH_OP_DIR, 0x2810, req), 0);
  EXPECT_EQ(wfhfunc(ctx, WFH_OP_DIR, 0x2812, req), 0);
  ASSERT_EQ(wfhfunc(ctx, WFH_OP_DIR, 0x0040, req), 0);
  std::string expect = dir("B") + "/objs";
  std::replace(expect.begin(), expect.end(), '/', '\\');
  EXPECT_EQ(text(req), expect);

  std::strcpy(req->name, "NONE");
  EXPECT_EQ(wfhfunc(ctx, WFH_OP_DIR, 0x2810, req), 11);
  EXPECT_EQ(req->status, 0);

  // An absolute directory is used as it stands; the ".koz" ending and
  // what follows a blank in the name are dropped.
  std::snprintf(req->dir, sizeof req->dir, "%s.koz", (root / "B" / "abs").c_str());
  std::strcpy(req->name, "T  trailing");
  EXPECT_EQ(wfhfunc(ctx, WFH_OP_OBJECT, 0x2002, req), 0);
  EXPECT_STREQ(req->name, "T");
  std::snprintf(req->dir, sizeof req->dir, "%s", (root / "A" / "abs").c_str());
  EXPECT_EQ(wfhfunc(ctx, WFH_OP_OBJECT, 0x2002, req), 11);

  // A relative candidate longer than 128 characters is refused.
  std::string longdir(100, 'd');
  std::snprintf(req->dir, sizeof req->dir, "%s", longdir.c_str());
  EXPECT_EQ(wfhfunc(ctx, WFH_OP_DIR, 0x2210, req), 11);
}

TEST_F(Wfh, AppendAndDelete) {
  set({"VEQ_PATH=" + dir("A")});
  put(root / "A" / "objs" / "L.DM", tlvObject("one"));
  ASSERT_EQ(writeObject("L", tlvObject("two"), 0x0008), 0);
  Bytes both = tlvObject("one");
  Bytes two = tlvObject("two");
  both.insert(both.end(), two.begin(), two.end());
  EXPECT_EQ(slurp(root / "A" / "objs" / "L.DM"), both);
  // Appending never creates an object.
  EXPECT_EQ(writeObject("M", tlvObject("x"), 0x0008), 11);

  WFH_REQ *req = request("DM", "L", "objs");
  EXPECT_EQ(wfhfunc(ctx, WFH_OP_OBJECT, 0x0004, req), 0);
  EXPECT_FALSE(fs::exists(root / "A" / "objs" / "L.DM"));
  EXPECT_EQ(wfhfunc(ctx, WFH_OP_OBJECT, 0x0004, req), 11);
}

TEST_F(Wfh, BadObjectsAndBadRequestsAreRefused) {
  set({"VEQ_PATH=" + dir("A")});
  put(root / "A" / "objs" / "K.DM", tlvObject("keep"));
  // A TLV length past the buffer or shorter than the header writes nothing.
  for (Bytes bad : {Bytes{0xC4, 0x00, 0x10, 0x00}, Bytes{0xC4, 0x00, 0x00, 0x02}}) {
    WFH_REQ *req = request("DM", "K", "objs");
    std::memcpy(req->buf, bad.data(), bad.size());
    EXPECT_EQ(wfhfunc(ctx, WFH_OP_OBJECT, 0x2001, req), 47);
    EXPECT_EQ(slurp(root / "A" / "objs" / "K.DM"), tlvObject("keep"));
  }
  // A data section counts the 16-bit length at offset 6; a packet ("DX")
  // its own length field (here the 3-byte form: 253, then 0x0106).
  {
    WFH_REQ *req = request("DS", "SEC", "objs");
    const uint8_t sec[] = {1, 2, 3, 4, 5, 6, 0x00, 0x0A, 9, 10, 11, 12};
    std::memcpy(req->buf, sec, sizeof sec);
    ASSERT_EQ(wfhfunc(ctx, WFH_OP_OBJECT, 0x2001, req), 0);
    EXPECT_EQ(slurp(root / "A" / "objs" / "SEC.DS"), Bytes(sec, sec + 10));

    WFH_REQ *pk = request("DX", "PK", "objs", 400);
    auto *b = static_cast<uint8_t *>(pk->buf);
    std::memset(b, 0x5A, 400);
    b[3] = 253;
    b[4] = 0x01;
    b[5] = 0x06;
    ASSERT_EQ(wfhfunc(ctx, WFH_OP_OBJECT, 0x2001, pk), 0);
    EXPECT_EQ(fs::file_size(root / "A" / "objs" / "PK.DX"), 0x106u);
  }
  WFH_REQ *req = request("DM", "K", "objs");
  EXPECT_EQ(wfhfunc(ctx, 7, 0x2002, req), 99);
  std::strcpy(req->dir, "");
  EXPECT_EQ(wfhfunc(ctx, WFH_OP_OBJECT, 0x2002, req), 11);
  // An empty file reads as a failure, not as an empty object.
  put(root / "A" / "objs" / "E.DM", {});
  EXPECT_TRUE(readObject("E").empty());
}

TEST_F(Wfh, ReadGrowsTheBufferAndItsRecordFollows) {
  set({"VEQ_PATH=" + dir("A")});
  Bytes big = tlvObject(std::string(3996, 'x'));
  put(root / "A" / "objs" / "BIG.DM", big);
  WFH_REQ *req = request("DM", "BIG", "objs", 100);
  void *before = req->buf;
  ASSERT_EQ(wfhfunc(ctx, WFH_OP_OBJECT, 0x2002, req), 0);
  EXPECT_EQ(req->bufsize, 4000);
  EXPECT_EQ(Bytes(static_cast<uint8_t *>(req->buf), static_cast<uint8_t *>(req->buf) + 4000), big);
  WFH_BD *bd = wfhfbd(ctx, req->buf);
  ASSERT_NE(bd, nullptr);
  EXPECT_GE(bd->size, 4000u);
  if (req->buf != before) {
    EXPECT_EQ(wfhfbd(ctx, before), nullptr);
  }
}

TEST_F(Wfh, BufferRegistry) {
  void *buf = nullptr;
  ASSERT_EQ(wfhamem(ctx, 1, 100, &buf), 0);
  EXPECT_EQ(wfhamem(ctx, 4, 0, &buf), 256);
  WFH_BD *bd = wfhfbd(ctx, buf);
  ASSERT_NE(bd, nullptr);
  EXPECT_EQ(bd->req->mode, 0600);
  ASSERT_EQ(wfhamem(ctx, 2, 1000, &buf), 0);
  EXPECT_EQ(wfhamem(ctx, 4, 0, &buf), 1000);
  EXPECT_EQ(wfhfbd(ctx, nullptr), wfhbdroot(ctx));

  int local = 0;
  void *foreign = &local;
  for (int type : {2, 3, 4}) EXPECT_EQ(wfhamem(ctx, type, 10, &foreign), 90) << type;
  EXPECT_EQ(wfhamem(ctx, 5, 10, &buf), 0);
  EXPECT_EQ(wfhamem(ctx, 2, 70000, &buf), 51);

  ASSERT_EQ(wfhamem(ctx, 3, 0, &buf), 0);
  EXPECT_EQ(buf, nullptr);
  EXPECT_EQ(wfhfbd(ctx, foreign), nullptr);
}

TEST_F(Wfh, OpensNestAndRequestsNeedAnOpenHandler) {
  WFH_REQ req;
  wfh_reqinit(&req);
  std::strcpy(req.dir, "objs");
  EXPECT_EQ(wfhfunc(ctx, WFH_OP_DIR, 0x2210, &req), 99);
  EXPECT_EQ(wfhfunc(ctx, WFH_OP_OPEN, 0, &req), 0);
  EXPECT_EQ(wfhfunc(ctx, WFH_OP_OPEN, 0, &req), 0);
  EXPECT_EQ(wfhfunc(ctx, WFH_OP_CLOSE, 0, &req), 0);
  EXPECT_EQ(wfhfunc(ctx, WFH_OP_DIR, 0x2020, &req), 0);  // still open
  EXPECT_EQ(wfhfunc(ctx, WFH_OP_CLOSE, 0, &req), 0);
  EXPECT_EQ(wfhfunc(ctx, WFH_OP_DIR, 0x2210, &req), 99);
  for (int op : {WFH_OP_INIT, WFH_OP_KILL, WFH_OP_MAINT}) EXPECT_EQ(wfhfunc(ctx, op, 0, &req), 0);
}

}  // namespace
