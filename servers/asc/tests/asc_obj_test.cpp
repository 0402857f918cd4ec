// Objects of the converter: reading with the format checks, writing with
// the byte order of key conversion tables, protection and the appended
// version-control id; the object type texts; the file side of mode "file"
// and its errors.
#include "asc_test_util.h"
#include "../asc_int.h"

namespace asc_obj_test {

using namespace asct;

constexpr uint16_t kText = 0xCF00;
constexpr uint16_t kNum = 0xCE00;
constexpr uint16_t kCons = 0xDC00;

Bytes header(const char *fr) { return item(0xD4FF, "", cat({item(kNum, "vn", text("3")), item(kNum, "fr", text(fr))})); }

struct Conv {
  ASC_CONV cv;
  int rc = 0;
  Bytes obj;
};

Conv read(int type, const char *name, const std::string &dir) {
  Conv c;
  uint8_t *obj = nullptr;
  uint32_t len = 0;
  c.rc = asc_rdobj(type, name, dir.c_str(), &obj, &len, &c.cv);
  if (obj) c.obj.assign(obj, obj + len);
  std::free(obj);
  return c;
}

int write(int type, const char *name, const std::string &dir, const Bytes &obj, int protect, ASC_CONV *cv) {
  return asc_wrobj(type, name, dir.c_str(), obj.data(), uint32_t(obj.size()), protect, cv);
}

using AscObj = ObjectDir;

// The format release of dialogue models (at most 9) and subroutine sets (at
// most 8), from the header item or, in older objects, from the first step's
// "d".
TEST_F(AscObj, FormatReleaseChecks) {
  const struct {
    const char *what;
    int type;
    Bytes obj;
    int rc;
  } cases[] = {
      {"model of release 9", 'I', item(0xB45E, "", header("9")), 0},
      {"model of release 10", 'I', item(0xB45E, "", header("10")), 27},
      {"older model, release 10 in the step's d", 'I',
       item(0xB45E, "", item(kCons, "s", item(0xDC03, "d", cat({item(kNum, "fr", text("10"))})))), 27},
      {"older model, release 2", 'I', item(0xB45E, "", item(kCons, "s", item(0xDC03, "d", item(kNum, "fr", text("2"))))), 0},
      {"model without a release", 'I', item(0xB45E, "", item(kText, "ti", text("x"))), 0},
      {"subroutine set of release 8", 'V', item(0xB455, "", header("8")), 0},
      {"subroutine set of release 9", 'V', item(0xB455, "", header("9")), 27},
      {"a model that is no model", 'I', item(0xB462, "", item(kText, "f1", text("x"))), 27},
      {"soft keys: no check", 'K', item(0xB462, "", header("99")), 0},
  };
  for (const auto &c : cases) {
    ASSERT_EQ(put(c.type, "o", c.obj), 0) << c.what;
    const Conv r = read(c.type, "o", dir);
    EXPECT_EQ(r.rc, c.rc) << c.what;
    if (c.rc) {
      EXPECT_EQ(r.cv.err.msg, "object format error") << c.what;
      EXPECT_TRUE(r.obj.empty()) << c.what;
    } else {
      EXPECT_EQ(r.obj, c.obj) << c.what;
    }
  }
}

TEST_F(AscObj, ReadFailures) {
  const Conv missing = read('K', "none", dir);
  EXPECT_EQ(missing.rc, 20);
  EXPECT_EQ(missing.cv.err.msg, "no code");
  writeFile(file("empty.SK"), Bytes{0, 0, 0, 4});
  const Conv empty = read('K', "empty", dir);
  EXPECT_EQ(empty.rc, 20);
  EXPECT_EQ(empty.cv.err.msg, "Empty object");
  Bytes cut = item(0xB462, "", item(kText, "a", text("abc")));
  cut.resize(cut.size() - 4);
  writeFile(file("cut.SK"), cut);
  const Conv truncated = read('K', "cut", dir);
  EXPECT_EQ(truncated.rc, 47);
  EXPECT_EQ(truncated.cv.err.msg, "WPH error");
  // Data sections: a known version reads (into its TLV form), an unknown
  // one is refused.
  Bytes ds(44, 0);
  ds[0] = 'd';
  ds[7] = 44;
  ds[10] = 17 << 3;  // the version: high byte of the word at 10, stored big-endian
  writeFile(file("ds.DS"), ds);
  EXPECT_EQ(read('S', "ds", dir).rc, 0);
  ds[10] = 25 << 3;
  writeFile(file("ds.DS"), ds);
  const Conv newer = read('S', "ds", dir);
  EXPECT_EQ(newer.rc, 27);
  EXPECT_EQ(newer.cv.err.msg, "object format error");
}

// Key conversion tables are written in stored order and read back in the
// processor's; protected objects are written protected; the input
// version-control id goes behind the object.
TEST_F(AscObj, Writing) {
  Bytes table(80, 0);
  table[0] = 32;  // the first-level offset in the processor's order
  table[32 + 2] = 64;  // key 1: its chain at 64
  table[65] = 1;
  const Bytes keys = item(0xD400, "", item(0xA401, "", table));
  ASC_CONV cv;
  ASSERT_EQ(write('C', "t", dir, keys, 0, &cv), 0) << cv.err.msg;
  const Bytes stored = readFile(file("t.CT"));
  EXPECT_EQ(stored[8], 0x00);
  EXPECT_EQ(stored[9], 0x20);
  EXPECT_EQ(read('C', "t", dir).obj, keys);

  const Bytes model = item(0xB45E, "", header("7"));
  ASSERT_EQ(write('I', "p", dir, model, 1, &cv), 0);
  EXPECT_EQ(readFile(file("p.DM"))[0], 0xBC);  // the protection envelope
  EXPECT_EQ(read('I', "p", dir).rc, 20);       // not readable without the permission
  fih_sperm(FIH_PERM_HANDLE | FIH_PERM_UNPROTECT);
  EXPECT_EQ(read('I', "p", dir).obj, model);
  fih_sperm(0);

  cv.inVcid = "v 1.4";
  ASSERT_EQ(write('K', "v", dir, item(0xB462, "", {}), 0, &cv), 0);
  Bytes vcid = item(kText, "vcid", text("v 1.4"));
  vcid.pop_back();  // an odd item appended without its pad byte
  EXPECT_EQ(readFile(file("v.SK")), cat({item(0xB462, "", {}), vcid}));
  Packet p;
  const Bytes graph = p.open(1024, 1).close().bytes();
  ASSERT_EQ(write('X', "g", dir, graph, 0, &cv), 0);
  Packet id;
  EXPECT_EQ(readFile(file("g.DX")), cat({graph, id.leaf(0x6964, 7, bytes("v 1.4"), 3, 0).bytes()}));

  EXPECT_EQ(write('K', "x", (root / "nodir").string(), item(0xB462, "", {}), 0, &cv), 20);
  EXPECT_EQ(cv.err.msg, "no code");
  EXPECT_EQ(write('K', "x", dir, Bytes(70000, 0), 0, &cv), 51);
  EXPECT_EQ(cv.err.msg, "wph alloc error");
}

TEST(AscObjType, LettersAndFileTypes) {
  const struct {
    const char *text;
    int type;
  } cases[] = {{"I", 'I'}, {"i", 'I'}, {"dm", 'I'}, {"Dm", 'I'}, {"x", 'X'}, {"DX", 'X'}, {"ct", 'C'},
               {"BS", 'V'}, {"s", 'S'},  {"Q", 0},    {"XY", 0},   {"DMX", 0}, {"", 0}};
  for (const auto &c : cases) EXPECT_EQ(asc_objtype(c.text), c.type) << c.text;
}

// Mode "file": the text goes to or comes from a file.
TEST_F(AscObj, FileSide) {
  const Bytes keys = item(0xB462, "", cat({item(kText, "f1", text("Help")), item(kText, "f3", text("Exit"))}));
  ASSERT_EQ(put('K', "keys", keys), 0);
  ASC_CONV cv;
  const std::string txt = (root / "keys.txt").string();
  ASSERT_EQ(asc_obj2asc(txt.c_str(), "sk", dir.c_str(), "keys", &cv), 0) << cv.err.msg;
  EXPECT_EQ(readText(txt), "<98 A>\n\t<f1>Help\n\t<f3>Exit\n</98>\n");
  ASSERT_EQ(asc_asc2obj(txt.c_str(), "K", dir.c_str(), "copy", 0, &cv), 0) << cv.err.msg;
  EXPECT_EQ(readFile(file("copy.SK")), keys);
  // Carriage returns are kept as they are.
  writeFile(root / "cr.txt", std::string("<98 A>\n\t<f1>He\rlp\n</98>\n"));
  ASSERT_EQ(asc_asc2obj((root / "cr.txt").c_str(), "K", dir.c_str(), "cr", 0, &cv), 0);
  EXPECT_EQ(get('K', "cr"), item(0xB462, "", item(kText, "f1", text("He\rlp"))));

  writeFile(root / "empty.txt", std::string());
  writeFile(root / "bad.txt", std::string("<98 A>\n\t<f1 q>x\n"));
  const struct {
    const char *what;
    int rc;
    std::string msg;
    int row;
    int run;  // 0 text to object, 1 object to text
    std::string file, type, name;
  } cases[] = {
      {"missing text file", 40, "source file stat error", 0, 0, (root / "none.txt").string(), "K", "x"},
      {"empty text file", 51, "Zero length ascii file!", 0, 0, (root / "empty.txt").string(), "K", "x"},
      {"text refused", 90, "illegal character inside start tag", 2, 0, (root / "bad.txt").string(), "K", "x"},
      {"a directory as text file", 40, "source file read error!", 0, 0, root.string(), "K", "x"},
      {"file name of one character", 90, "", 0, 0, "a", "K", "x"},
      {"unknown type", 90, "", 0, 0, txt, "Q", "x"},
      {"destination cannot be created", 40, "destination file open error", 0, 1, (root / "no/dir/x.txt").string(),
       "K", "keys"},
      {"missing object", 20, "no code", 0, 1, txt, "K", "none"},
  };
  for (const auto &c : cases) {
    ASC_CONV e;
    const int rc = c.run ? asc_obj2asc(c.file.c_str(), c.type.c_str(), dir.c_str(), c.name.c_str(), &e)
                         : asc_asc2obj(c.file.c_str(), c.type.c_str(), dir.c_str(), c.name.c_str(), 0, &e);
    EXPECT_EQ(rc, c.rc) << c.what;
    EXPECT_EQ(e.err.rc, c.rc) << c.what;
    EXPECT_EQ(e.err.msg, c.msg) << c.what;
    EXPECT_EQ(e.err.row, c.row) << c.what;
  }
  EXPECT_FALSE(fs::exists(file("x.SK")));
}

// A locked object: the handler answers 30 with detail 1. One pause of 5
// seconds on the object I/O's clock, then a second try; locked again gives
// "object locked", free the second time the object is read or written.
struct LockedIo {
  static inline int locks = 0, calls = 0;
  static int answer(int32_t **st, bool read, int letter, const char *name, const char *dir, uint8_t **buf) {
    ++calls;
    static int32_t status[2];
    if (locks > 0) {
      --locks;
      status[0] = 0, status[1] = 1;
      *st = status;
      return 30;
    }
    return read ? fih_Read(st, letter, name, dir, buf) : fih_Write(st, letter, name, dir, buf);
  }
  static int read(int32_t **st, int l, const char *n, const char *d, uint8_t **b) { return answer(st, true, l, n, d, b); }
  static int write(int32_t **st, int l, const char *n, const char *d, uint8_t **b) { return answer(st, false, l, n, d, b); }
};

TEST_F(AscObj, LockedObjectIsTriedOnceMoreAfterAPause) {
  veq::kernel::manual_clock clock;
  AscObjIo &io = asc_objio();
  const AscObjIo saved = io;
  io.read = LockedIo::read;
  io.write = LockedIo::write;
  io.clock = &clock;
  const Bytes keys = item(0xB462, "", item(kText, "f1", text("Help")));
  const struct {
    bool read;
    int locks, rc;
    const char *msg;
    int64_t paused_ms;
  } cases[] = {
      {true, 0, 0, "", 0},      {true, 1, 0, "", 5000},      {true, 2, 30, "object locked", 5000},
      {false, 0, 0, "", 0},     {false, 1, 0, "", 5000},     {false, 2, 30, "object locked", 5000},
  };
  for (const auto &c : cases) {
    ASSERT_EQ(put('K', "keys", keys), 0);
    LockedIo::locks = c.locks;
    LockedIo::calls = 0;
    const auto before = clock.now();
    ASC_CONV cv;
    int rc;
    if (c.read) {
      uint8_t *obj = nullptr;
      uint32_t len = 0;
      rc = asc_rdobj('K', "keys", dir.c_str(), &obj, &len, &cv);
      std::free(obj);
    } else {
      rc = asc_wrobj('K', "keys", dir.c_str(), keys.data(), uint32_t(keys.size()), 0, &cv);
    }
    EXPECT_EQ(rc, c.rc) << c.read << c.locks;
    EXPECT_EQ(cv.err.msg, c.msg) << c.read << c.locks;
    EXPECT_EQ(LockedIo::calls, std::min(c.locks, 1) + 1) << c.read << c.locks;
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - before).count(), c.paused_ms);
  }
  io = saved;
}

}  // namespace asc_obj_test
