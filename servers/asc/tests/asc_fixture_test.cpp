// Sample objects of every type the converter handles here, as texts and as
// objects, checked in under tests/data (texts/<name>.<file type>.txt and
// objects/<name>.<file type>) for later tools and tests: text -> object ->
// text gives the same text, object -> text -> object the same bytes, and
// the object reads through the object-file handler as the sample it was
// made from. Objects made by other means come back with the differences the
// text form allows, and no others.
//
// To regenerate after a deliberate format change, run this test with
// VEQ_REGEN_FIXTURES=1: the files are written into the source tree.
#include "asc_test_util.h"

namespace asc_fixture_test {

using namespace asct;

constexpr uint16_t kText = 0xCF00;
constexpr uint16_t kNum = 0xCE00;
constexpr uint16_t kBytes = 0xCC00;
constexpr uint16_t kCons = 0xDC00;

Bytes code(const std::string &src, int kind = BPA_KIND_SUBR) {
  Bytes c;
  EXPECT_EQ(cc::routine(src, &c, kind), 0) << src;
  return newer(c);
}

Bytes keyTable() {
  Bytes t(80, 0);
  t[0] = 32;       // first level: slot 0 at 32 (processor order)
  t[32 + 2] = 64;  // key code 1: its chain at 64
  const Bytes chain = {0x42, 1, 0x34, 0x12, 0, 0, 0, 0};
  std::copy(chain.begin(), chain.end(), t.begin() + 64);
  return t;
}

// The sample data section: three fields (two sharing a picture), code of
// both kinds in the newer form, field and section objects, static text.
Bytes section() {
  const BPA_FIELD table[] = {{"amount", 0}, {"name", 1}, {"total", 0}, {nullptr, 0}};
  auto fieldCode = [&](const std::string &src) {
    Bytes c;
    EXPECT_EQ(cc::routine(src, &c, BPA_KIND_FIELD, 0, table), 0) << src;
    return asct::fieldCode(newer(c));
  };
  DsSpec s;
  s.name = "pay";
  s.rows = 3, s.cols = 26;
  DsField amount{"amount", 0, "ZZZ9.99", 7, 7, 0, 0x0010, 1, 2, {}};
  amount.objects = {{1, fieldCode("if amount<0 then let amount=0\n")}, {8, Bytes{0, 0, 0, 1, 0}}};
  DsField name{"name", 1, "", 20, 20, 0, 0, 2, 2, {}};
  name.objects = {{2, fieldCode("let name=\"x\"\n")}, {7, Bytes{1, 2, 3}}};
  DsField total{"total", 0, "ZZZ9.99", 7, 7, 0, 0, 3, 2, {}};
  s.fields = {amount, name, total};
  s.staticText = {'A', 'm', 'o', 'u', 'n', 't', ':', 0x82, 0x9C, 1, 0x9E, 'N', 'a', 'm', 'e', ':', ' ', 0x9C, 2, 0x9E,
                  0x81, 10, '-', 0x9F};
  s.sectionObjects = {{3, Bytes{9, 8, 7}}, {5, Bytes{1}}};
  return dataSection(s);
}

struct Sample {
  int type;
  const char *name;
  const char *fileType;
  Bytes obj;  // as the object-file handler reads it
};

std::vector<Sample> samples() {
  const Bytes guard = turned(code("if !retc<>0 then return 0\nreturn 1\n", BPA_KIND_GUARD));
  const Bytes step = turned(code("let curr.amount=0\nmsg_op write,bz,\"Welcome\"\n", 3));
  const Bytes post = turned(code("rem leave the step\nlet curr.done=\"yes\"\n", BPA_KIND_STEP));
  const Bytes fee = code(
      "rem fee of a transfer\n"
      "  let fee=num(curr.amount)/100\n"
      "  if fee<2 then let fee=2\n"
      "  return fee\n");
  Bytes cond, leaf;
  EXPECT_EQ(cc::expression("curr.amount>0 and curr.account<>\"\"", &cond), 0);
  EXPECT_EQ(cc::routine("let fee=0\nlet curr.fee=str(fee)\n", &leaf), 0);
  Packet g;
  const Bytes graph = g.open(1024, 1)
                          .leaf(101, 2, cond)
                          .open(4)
                          .leaf(100, 2, leaf)
                          .close()
                          .open(7)
                          .open(0, 2, 0)
                          .leaf(201, 7, text("calc_fee"))
                          .close()
                          .close()
                          .leaf(102, 7, text("calc_fee"))
                          .leaf(110, 4, Bytes{0, 1, 0x9E, 0xFF})
                          .close()
                          .bytes();
  return {
      {'C', "keytab", "CT",
       item(0xD400, "", cat({item(0xA401, "", keyTable()), item(kText, "ti", text("Standard keys"))}))},
      {'F', "form", "FD",
       item(0xB446, "",
            cat({item(kText, "ti", text("Transfer")), item(kBytes, "p", step), item(kBytes, "q", post),
                 item(kBytes, "gf_proc", code("let a=1\n")), item(kBytes, "sz", Bytes{0, 24, 0, 80})}))},
      {'I', "model", "DM",
       item(0xB45E, "",
            cat({item(0xD4FF, "",
                      cat({item(kNum, "vn", text("3")), item(kNum, "fr", text("7")), item(kNum, "u", text("2")),
                           item(kNum, "tc", text("1")), item(kNum, "da", text("980119"))})),
                 item(kCons, "start",
                      cat({item(0xDC00, "d", item(kText, "ui", text("Start"))), item(kText, "c", text("First step")),
                           item(kNum, "u", text("1")), item(kBytes, "g", guard), item(kBytes, "s", step)})),
                 item(0xDC01, "pay",
                      cat({item(0xDC05, "d", item(kText, "ob", text("payment"))), item(kNum, "u", text("2")),
                           item(kBytes, "p", step), item(kBytes, "q", post), item(kText, "cc", text("[the end]"))}))}))},
      {'K', "softkeys", "SK",
       item(0xB462, "",
            cat({item(kText, "f1", text("Help")), item(kText, "f3", text("Exit")),
                 item(kText, "f12", text("Cancel </f12> too"))}))},
      {'M', "list", "LM",
       item(0xB463, "",
            cat({item(kText, "hd", text("Branches")),
                 item(kCons, "rows",
                      cat({item(0xC701, "", text("Centre\tMain street 1")), item(0xC702, "", text("North\nHill road 7"))}))}))},
      {'U', "userkeys", "UK", item(0xB471, "", cat({item(kBytes, "map", Bytes{1, 2, 3, 0x1B, '[', 'A', 0x7F, 0x80})}))},
      {'V', "subs", "BS",
       item(0xB455, "",
            cat({item(0xD4FF, "",
                      cat({item(kNum, "fr", text("7")), item(kNum, "vn", text("2")), item(kNum, "tc", text("1")),
                           item(kNum, "da", text("980119"))})),
                 item(kCons, "", item(0xDC0F, "d", {})),
                 item(0xDC01, "calc_fee",
                      cat({item(0xDC17, "d", {}), item(kText, "c", text("Fee of a transfer")), item(kBytes, "r", fee)}))}))},
      {'X', "graph", "DX", graph},
      {'S', "section", "DS", section()},
  };
}

const fs::path kData = fs::path(VEQ_TEST_DATA);

std::string textOf(const Sample &s) {
  const Result w = s.type == 'X' ? s2a(s.obj) : t2a(s.type == 'S' ? ds2t(s.obj).data : s.obj, s.type);
  EXPECT_EQ(w.rc, 0) << s.name << ": " << w.err.msg;
  return w.text;
}

using AscFixture = ObjectDir;

TEST_F(AscFixture, SamplesAsTextsAndObjects) {
  const bool regen = std::getenv("VEQ_REGEN_FIXTURES") != nullptr;
  for (const Sample &s : samples()) {
    const std::string leaf = std::string(s.name) + "." + s.fileType;
    const std::string text = textOf(s);
    const fs::path txt = root / (leaf + ".txt");
    writeFile(txt, text);
    ASC_CONV cv;
    ASSERT_EQ(asc_asc2obj(txt.c_str(), s.fileType, dir.c_str(), s.name, 0, &cv), 0) << leaf << ": " << cv.err.msg;
    const Bytes obj = readFile(file(leaf));
    // The object reads as the sample, and back into the same text.
    EXPECT_EQ(get(s.type, s.name), s.obj) << leaf;
    const fs::path back = root / (leaf + ".back");
    ASSERT_EQ(asc_obj2asc(back.c_str(), s.type == 'X' ? "x" : s.fileType, dir.c_str(), s.name, &cv), 0) << leaf;
    EXPECT_EQ(readText(back), text) << leaf;
    if (regen) {
      writeFile(kData / "texts" / (leaf + ".txt"), text);
      writeFile(kData / "objects" / leaf, obj);
    }
    EXPECT_EQ(text, readText(kData / "texts" / (leaf + ".txt"))) << leaf << ": differs from the checked-in text";
    EXPECT_EQ(obj, readFile(kData / "objects" / leaf)) << leaf << ": differs from the checked-in object";
  }
}

// The checked-in objects: object -> text -> object gives the same bytes.
TEST_F(AscFixture, CheckedInObjectsComeBackByteForByte) {
  const std::string objects = veq_short_path((kData / "objects").c_str());
  for (const Sample &s : samples()) {
    const std::string leaf = std::string(s.name) + "." + s.fileType;
    ASC_CONV cv;
    const fs::path txt = root / (leaf + ".txt");
    ASSERT_EQ(asc_obj2asc(txt.c_str(), s.fileType, objects.c_str(), s.name, &cv), 0) << leaf << ": " << cv.err.msg;
    ASSERT_EQ(asc_asc2obj(txt.c_str(), s.fileType, dir.c_str(), s.name, 0, &cv), 0) << leaf << ": " << cv.err.msg;
    EXPECT_EQ(readFile(file(leaf)), readFile(kData / "objects" / leaf)) << leaf;
  }
}

// Objects the converter did not write: the common library's samples, and a
// dialogue model with items without the unprotect bit and code of the
// older form. Reading their text back sets the unprotect bit on every item
// and stores code in the newer form; nothing else changes.
TEST_F(AscFixture, ObjectsMadeOtherwise) {
  const std::string common = veq_short_path(veq_tree_path("common/tests/data/objects"));
  const struct {
    const char *name, *type;
    int rc;
    std::string msg;
  } cases[] = {
      {"model", "DM", 0, ""},
      {"keys", "SK", 0, ""},
      {"graph", "DX", 27, "basic unpack error"},  // its code item holds a text, not byte code
      {"section", "DS", 0, ""},
      {"modelp", "DM", 20, "WPH error"},           // protected: not without the permission
  };
  for (const auto &c : cases) {
    ASC_CONV cv;
    const fs::path txt = root / (std::string(c.name) + ".txt");
    const int rc = asc_obj2asc(txt.c_str(), c.type, common.c_str(), c.name, &cv);
    EXPECT_EQ(rc, c.rc) << c.name;
    EXPECT_EQ(cv.err.msg, c.msg) << c.name;
    if (rc) continue;
    ASSERT_EQ(asc_asc2obj(txt.c_str(), c.type, dir.c_str(), c.name, 0, &cv), 0) << c.name;
    const std::string leaf = std::string(c.name) + "." + c.type;
    Bytes expect = readFile(fs::path(common) / leaf);
    if (std::string(c.name) == "section") {
      // Its header and nothing else: the 22 bytes behind it belong to no
      // part of the section, and an empty picture text is written.
      com_pcds(expect.data());
      expect.resize(44);
      expect[42] = expect[43] = 0;
      le16(expect, 6, 44);
      le16(expect, 20, 42);
      com_pcwr(expect.data());
    }
    EXPECT_EQ(readFile(file(leaf)), expect) << c.name;
  }
  // With the permission a protected object reads as its plain one.
  fih_sperm(FIH_PERM_HANDLE | FIH_PERM_UNPROTECT);
  ASC_CONV cv;
  const fs::path plain = root / "plain.txt", prot = root / "prot.txt";
  ASSERT_EQ(asc_obj2asc(plain.c_str(), "DM", common.c_str(), "model", &cv), 0);
  ASSERT_EQ(asc_obj2asc(prot.c_str(), "DM", common.c_str(), "modelp", &cv), 0);
  EXPECT_EQ(readText(prot), readText(plain));
  fih_sperm(0);

  Bytes older;
  ASSERT_EQ(cc::routine("let a=1\nreturn a\n", &older, BPA_KIND_GUARD), 0);
  auto model = [](uint16_t prot, const Bytes &g) {
    return item(0xB45E, "",
                cat({item(0x4F00 | prot, "ti", text("old")),
                     item(0x5C00 | prot, "step", cat({item(0x4C00 | prot, "g", g), item(0x4E00 | prot, "u", text("1"))}))}));
  };
  ASSERT_EQ(put('I', "old", model(0, turned(older))), 0);
  const fs::path txt = root / "old.txt";
  ASSERT_EQ(asc_obj2asc(txt.c_str(), "I", dir.c_str(), "old", &cv), 0) << cv.err.msg;
  ASSERT_EQ(asc_asc2obj(txt.c_str(), "I", dir.c_str(), "new", 0, &cv), 0) << cv.err.msg;
  EXPECT_EQ(readFile(file("new.DM")), model(0x8000, turned(newer(older))));
}

}  // namespace asc_fixture_test
