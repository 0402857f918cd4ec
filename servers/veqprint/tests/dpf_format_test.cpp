// document_print in-process on the recording back end: the model walker,
// documents, rulers, forms and fonts, page composition, section images and
// the text renderer. Models, forms and documents are written from tagged
// text into a private object directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dpf.h"
#include "dpf_dima.h"
#include "dpf_glyph.h"
#include "dpf_tagged.h"
#include "prn_testutil.h"
#include "tdp_fixture.h"
#include "tdp_int.h"
#include "tdp_prt.h"
#include "veq/bind_fih.h"
#include "veq/bind_mbox.h"
#include "veq/pm_gpi.h"

namespace {

namespace fs = std::filesystem;
using namespace veq::tdp;
using prntest::count;
using prntest::slurp;
using tdptest::Image;

std::vector<uint8_t> tagged(const std::string &text) {
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(dpf_tagged(text, out, error)) << error;
  return out;
}

// A text element of the document behind "do".
std::string element(const std::string &name, int nid, const std::string &text, const std::string &d = "<rx>body\n") {
  return "<" + name + " " + std::to_string(nid) + ">\n<d>\n" + d + "</d>\n<tu>" + text + "\n</" + name + ">\n";
}
std::string pageBreak(const std::string &name) { return "<" + name + " 6>\n</" + name + ">\n"; }

// The layout of a model: root "r" with the form "fi" and the elements
// below it (level and type each).
std::string model(const std::string &elements, const std::string &rootName = "r") {
  return "<" + rootName + ">\n<d 12>\n<fi>A4\n</d>\n</" + rootName + ">\n" + elements;
}
std::string el(const std::string &name, int level, int type, const std::string &d = "") {
  return "<" + name + " " + std::to_string(level) + ">\n<d " + std::to_string(type) + ">\n" + d + "</d>\n</" + name +
         ">\n";
}
// A page with a body in an iteration.
const std::string kPages = el("it", 1, 3) + el("pg", 2, 13) + el("bo", 3, 14, "<sc>bo\n");

// The left margin without form object and the width of a Courier
// character of 10 points, in pels.
constexpr int kLeft = 144, kWidth = 25;

class DpfFormat : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *run = std::getenv("VEQ_RUNDIR");
    dir = fs::path(run ? run : "/tmp") / ("dpfformat-" + std::to_string(getpid()));
    fs::remove_all(dir);
    for (const char *d : {"objs/veq", "objs/m", "objs/veqform", "objs/veqsymb", "docs"}) fs::create_directories(dir / d);
    std::ofstream(dir / "queues") << "lab;Lab;;1\n";
    setenv("VEQ_PRINT_QUEUES", (dir / "queues").c_str(), 1);
    setenv("VEQ_PRINT_DIR", dir.c_str(), 1);
    setenv("VEQ_PRINT", "record", 1);
    setenv("VEQ_PATH", (dir / "objs").c_str(), 1);
    setenv("VEQ_SYSPATH", (dir / "objs").c_str(), 1);
    for (const char *v : {"VEQ_EXTPATH", "VEQ_DIR", "DPF_PAGE", "VEQ_PRIVATE"}) unsetenv(v);
    com_boxtext(1);
    ASSERT_NE(comOpenDll(), nullptr);
    TdpNewParm(statParm);
    pReq = PrintRequest{};
    fs::copy_file(fs::path(DPF_OBJECTS) / "veq" / "TPF_PL.DM", dir / "objs" / "veq" / "TPF_PL.DM");
  }
  void TearDown() override {
    TdpDelParm(statParm);
    comCloseDll();
    for (const char *v : {"VEQ_PRINT_QUEUES", "VEQ_PRINT_DIR", "VEQ_PRINT", "VEQ_PATH", "VEQ_SYSPATH", "DPF_PAGE"})
      unsetenv(v);
    if (!std::getenv("DPF_KEEP")) fs::remove_all(dir);
  }
  // Writes an object of kind letter wrapped in its object item.
  void object(int letter, const char *objDir, const char *name, const std::vector<uint8_t> &items) {
    std::vector<uint8_t> obj{static_cast<uint8_t>(letter == 'I' ? 0xB4 : 0xB4), static_cast<uint8_t>(letter == 'I' ? 0x5E : 0x56), 0, 0};
    obj.insert(obj.end(), items.begin(), items.end());
    obj[2] = static_cast<uint8_t>(obj.size() >> 8);
    obj[3] = static_cast<uint8_t>(obj.size());
    int32_t *st = nullptr;
    ASSERT_EQ(fih_Open(&st), 0);
    uint8_t *buf = nullptr;
    ASSERT_EQ(fih_BufAlloc(static_cast<uint16_t>(obj.size()), &buf), 0);
    std::copy(obj.begin(), obj.end(), buf);
    EXPECT_EQ(fih_Write(&st, letter, name, objDir, &buf), 0);
    fih_BufFree(&buf);
    fih_Close();
  }
  void modelObject(const std::string &name, const std::string &text) { object('I', "m", name.c_str(), tagged(text)); }
  // A document of the model "M" of "m" (unless pl says otherwise) with the
  // rulers and elements given.
  fs::path document(const std::string &elements, const std::string &pl = "<ob>M\n<fn>m\n",
                    const std::string &rulers = "", const std::string &name = "doc", const std::string &db = "") {
    const std::string text = "<dd>\n<ob>M\n<fn>m\n</dd>\n<pl>\n" + pl + "</pl>\n<db>\n" + db + "<x>1\n</db>\n<de>\n" +
                             "<r1 5>\n<d>\n<rx>body\n<ls>40\n<cs>24\n</d>\n</r1>\n" + rulers + "</de>\n<do>\n" + elements;
    const std::vector<uint8_t> bytes = tagged(text);
    std::ofstream(dir / "docs" / name, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return dir / "docs" / name;
  }
  int print(const std::string &paths, const Image::Items &extra = {}) {
    Image::Items items{{"qu", "x"}, {"pf", "x"}, {"dp", paths}};
    items.insert(items.end(), extra.begin(), extra.end());
    Image request(items);
    fs::remove(dir / "print.log");
    return TdpDocprintRequest(request.data(), nullptr);
  }
  std::string log() const { return slurp(dir / "print.log"); }
  // The texts of the log, in order: x, y (from the sheet's bottom), text.
  struct Text {
    int x, y;
    std::string text;
  };
  std::vector<Text> texts() const {
    std::vector<Text> out;
    std::istringstream in(log());
    for (std::string l; std::getline(in, l);) {
      if (l.rfind("text ", 0) != 0) continue;
      std::istringstream f(l.substr(5));
      Text t{};
      f >> t.x >> t.y;
      const std::size_t q = l.rfind(" \"");
      t.text = l.substr(q + 2, l.size() - q - 3);
      out.push_back(t);
    }
    return out;
  }
  // The characters drawn per line (fixed-pitch fonts draw one at a time),
  // lines from the top, sheets separated by "|".
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::istringstream in(log());
    std::map<int, std::string> sheet;
    auto flush = [&] {
      for (auto it = sheet.rbegin(); it != sheet.rend(); ++it) out.push_back(it->second);
      sheet.clear();
    };
    for (std::string l; std::getline(in, l);) {
      if (l.rfind("newframe", 0) == 0) {
        flush();
        out.push_back("|");
        continue;
      }
      if (l.rfind("text ", 0) != 0) continue;
      std::istringstream f(l.substr(5));
      int x = 0, y = 0;
      f >> x >> y;
      const std::size_t q = l.rfind(" \"");
      // Characters are placed by their column, so blanks that are only
      // advanced over show.
      std::string &line = sheet[y];
      const std::size_t col = x >= kLeft ? static_cast<std::size_t>((x - kLeft + kWidth / 2) / kWidth) : 0;
      if (line.size() < col) line.resize(col, ' ');
      line += l.substr(q + 2, l.size() - q - 3);
    }
    flush();
    // The job's end ejects its last sheet.
    if (!out.empty() && out.back() == "|") out.pop_back();
    for (std::string &line : out) line.erase(0, line.find_first_not_of(' ') == std::string::npos ? line.size() : 0);
    return out;
  }
  fs::path dir;
};

TEST_F(DpfFormat, TheWalkerPrintsPagesAfterTheModel) {
  // One page element under the root: one page, then 99 while content is left.
  modelObject("M", model(el("pg", 1, 13) + el("bo", 2, 14)));
  EXPECT_EQ(print(document(element("a", 2, "first") + pageBreak("b") + element("c", 2, "second")).string()), kGipLeft);

  // Inside an iteration the page repeats until the document ends (4).
  modelObject("M", model(kPages));
  ASSERT_EQ(print(document(element("a", 2, "first") + pageBreak("b") + element("c", 2, "second") + pageBreak("d") +
                           element("e", 2, "third"))
                      .string()),
            kOk);
  EXPECT_EQ(lines(), (std::vector<std::string>{"first", "|", "second", "|", "third"}));

  // A selection whose "si" names no component is skipped; one that names a
  // component runs only that one.
  modelObject("M", model(el("se", 1, 2, "<si>none\n") + el("x", 2, 13) + el("xb", 3, 14) + kPages));
  ASSERT_EQ(print(document(element("a", 2, "only")).string()), kOk);
  EXPECT_EQ(lines(), (std::vector<std::string>{"only"}));
  modelObject("M", model(el("se", 1, 2, "<si>b\n") + el("a", 2, 13) + el("ah", 3, 14, "<sc>he\n<ob>nosuch\n") +
                         el("ab", 3, 14) + el("b", 2, 13) + el("bb", 3, 14)));
  ASSERT_EQ(print(document(element("a", 2, "chosen")).string()), kOk);
  EXPECT_EQ(count(log(), "HEADER/FOOTER MISSING"), 0u) << "the page \"a\" with a header did not run";
}

TEST_F(DpfFormat, TheWalkerRefusesBrokenModels) {
  struct Case {
    const char *why;
    std::string model;
    int want;
  } cases[] = {
      {"no root of type 12", el("r", 0, 5) + el("pg", 1, 13), kGipNoRoot},
      {"an element without \"d\"", model("<pg 1>\n<c>x\n</pg>\n"), kGipNoRoot},
      {"nested past level 11", model(el("l", 12, 5)), kGipNoRoot},
      {"an iteration that never composes a page", model(el("it", 1, 3) + el("sq", 2, 5)), kGipLeft},
      {"an iteration without components", model(el("it", 1, 3)), kGipLeft},
      {"an element type without row", model(el("odd", 1, 77)), kGipLeft},
  };
  for (const Case &c : cases) {
    modelObject("M", c.model);
    // The named model that cannot be attached falls back to TPF_PL, so the
    // walk is tried on the object directly.
    std::vector<uint8_t> obj{0xB4, 0x5E, 0, 0};
    const std::vector<uint8_t> items = tagged(c.model);
    obj.insert(obj.end(), items.begin(), items.end());
    obj[2] = static_cast<uint8_t>(obj.size() >> 8), obj[3] = static_cast<uint8_t>(obj.size());
    gip_init();
    gip_open();
    int rc = gip_atta({}, obj);
    if (rc == kOk) {
      struct H : GipHandler {
        int page(const DpfItem &, const DpfItem &) override { return 0; }
        int frame(const DpfItem &, const DpfItem &) override { return 0; }
        int compose() override { return 0; }
        bool finished() const override { return false; }
      } h;
      rc = gip_gpro(h);
    }
    EXPECT_EQ(rc, c.want) << c.why;
    gip_clos();
    gip_kill();
  }
  struct Never : GipHandler {
    int page(const DpfItem &, const DpfItem &) override { return 0; }
    int frame(const DpfItem &, const DpfItem &) override { return 0; }
    int compose() override { return 0; }
    bool finished() const override { return false; }
  } h;
  EXPECT_EQ(gip_gpro(h), kGipNoModel);
  EXPECT_EQ(gip_dele(), kGipNoModel);
  // Damaged bytes: the object item, a top-level item, a component.
  EXPECT_EQ(gip_atta({}, {0xB4, 0x5E, 0x00, 0x40}), 15001);
  std::vector<uint8_t> bad = {0xB4, 0x5E, 0, 8, 0xDC, 0x00, 0x00, 0x20};
  EXPECT_EQ(gip_atta({}, bad), 15002);
  std::vector<uint8_t> good = tagged(model(""));
  std::vector<uint8_t> withBad{0xB4, 0x5E, 0, 0};
  withBad.insert(withBad.end(), good.begin(), good.end());
  withBad.insert(withBad.end(), {0xDC, 0x01, 0x00, 0x40});
  withBad[2] = static_cast<uint8_t>(withBad.size() >> 8), withBad[3] = static_cast<uint8_t>(withBad.size());
  EXPECT_EQ(gip_atta({}, withBad), 15003);
}

TEST_F(DpfFormat, DocumentsRulersFormsAndFonts) {
  // A "pl" naming no model prints after TPF_PL: one body at the 12 mm
  // margins (no form object "A4"), 144 pels at 12 pels per mm.
  ASSERT_EQ(print(document(element("a", 2, "fallback"), "<ob>NONE\n<fn>m\n").string()), kOk);
  ASSERT_EQ(texts().size(), 8u);
  EXPECT_EQ(texts()[0].x, 144);
  const int firstY = texts()[0].y;

  // A form object moves the margins: 1/1200 inch, truncated to mm.
  object('F', "veqform", "A4",
         tagged("<a4>\n<formid>A4\n<orient>Portrait\n<formheight>14031\n<formwidth>9921\n<topmarg>709\n"
                "<leftmarg>945\n<rightmarg>709\n<bottmarg>709\n</a4>\n"));
  ASSERT_EQ(print(document(element("a", 2, "form")).string(), {}), kOk) << "the model M does not exist: TPF_PL";
  EXPECT_EQ(texts()[0].x, 20 * 12);
  EXPECT_EQ(firstY - texts()[0].y, 3 * 12) << "15 mm from the top instead of 12";
  object('F', "veqform", "A4", tagged("<a4>\n<formid>A4\n<topmarg>709\n</a4>\n"));
  EXPECT_EQ(print(document(element("a", 2, "form")).string()), kDpfFormItem);

  // Rulers: "ls" and "cs" give the spacing between lines; "cs" 0, negative
  // or no number keeps 10 points.
  fs::remove(dir / "objs" / "veqform" / "A4.FD");
  struct Case {
    const char *ls, *cs;
    int spacing;
  } cases[] = {
      {"47", "24", 60},  // 5 lpi at 10 points: 25 / 5 * 12
      {"45", "24", 50},  // any other pitch: 6 lpi
      {"30", "24", 37},  // 8 lpi
      {"40", "20", 49},  // 12 points: 300 * 12 / 72.281
      {"40", "0", 50},   {"40", "-3", 50}, {"40", "x", 50},
  };
  for (const Case &c : cases) {
    const std::string ruler = std::string("<r2 5>\n<d>\n<rx>t\n<ls>") + c.ls + "\n<cs>" + c.cs + "\n</d>\n</r2>\n";
    ASSERT_EQ(print(document(element("a", 2, "one\\ntwo", "<rx>t\n"), "<ob>NONE\n<fn>m\n", ruler).string()), kOk)
        << c.ls << " " << c.cs;
    const std::vector<Text> t = texts();
    ASSERT_EQ(t.size(), 6u);
    EXPECT_EQ(t[0].y - t[3].y, c.spacing) << "ls " << c.ls << " cs " << c.cs;
  }
  // The substitution table changes every Courier ruler of 6 lpi and 10
  // points; a value without two commas changes nothing.
  object('F', "veqsymb", "fontsub", tagged("<fontsub>\n<courier_6_10>Helvetica,8,12\n<courier_5_10>Times\n</fontsub>\n"));
  ASSERT_EQ(print(document(element("a", 2, "one\\ntwo"), "<ob>NONE\n<fn>m\n").string()), kOk);
  ASSERT_EQ(texts().size(), 2u) << "Helvetica is drawn as whole runs";
  EXPECT_EQ(texts()[0].y - texts()[1].y, 49) << "12 points";
  EXPECT_NE(log().find("\"Helvetica\""), std::string::npos);

  // The face of the weight and slant, sized by the character box: 10
  // points at 300 pels per inch an em of 42 pels, 12 points 50.
  object('F', "veqsymb", "fontsub", tagged("<fontsub>\n</fontsub>\n"));
  struct Face {
    const char *gr, *cs, *want;
  } faces[] = {
      {"nm", "24", "\"Courier\" 42 \"o\""},
      {"bl", "24", "\"Courier Bold\" 42 \"o\""},
      {"it", "20", "\"Courier Italic\" 50 \"o\""},
      {"bi", "24", "\"Courier Bold Italic\" 42 \"o\""},
  };
  for (const Face &f : faces) {
    const std::string ruler = std::string("<r2 5>\n<d>\n<rx>t\n<ls>40\n<cs>") + f.cs + "\n<gr>" + f.gr + "\n</d>\n</r2>\n";
    ASSERT_EQ(print(document(element("a", 2, "o", "<rx>t\n"), "<ob>NONE\n<fn>m\n", ruler).string()), kOk);
    EXPECT_NE(log().find(f.want), std::string::npos) << f.gr << "\n" << log();
  }

  // Codes of the document.
  EXPECT_EQ(print((dir / "docs" / "none").string()), kDpfNoDoc);
  std::ofstream(dir / "docs" / "big", std::ios::binary) << std::string(65532, '\0');
  EXPECT_EQ(print((dir / "docs" / "big").string()), kDpfNoDoc) << "a 16-bit item cannot hold it";
  const std::vector<uint8_t> noDd = tagged("<pl>\n<ob>M\n</pl>\n");
  std::ofstream(dir / "docs" / "nodd", std::ios::binary).write(reinterpret_cast<const char *>(noDd.data()), 8);
  EXPECT_EQ(print((dir / "docs" / "nodd").string()), kDpfBadDoc);
  const std::vector<uint8_t> noPl = tagged("<dd>\n<ob>M\n</dd>\n");
  std::ofstream(dir / "docs" / "nopl", std::ios::binary)
      .write(reinterpret_cast<const char *>(noPl.data()), static_cast<std::streamsize>(noPl.size()));
  EXPECT_EQ(print((dir / "docs" / "nopl").string()), kDpfBadItem);
  const std::vector<uint8_t> noDo = tagged("<dd>\n<ob>M\n</dd>\n<pl>\n<oi>r\n</pl>\n<de>\n</de>\n");
  std::ofstream(dir / "docs" / "nodo", std::ios::binary)
      .write(reinterpret_cast<const char *>(noDo.data()), static_cast<std::streamsize>(noDo.size()));
  EXPECT_EQ(print((dir / "docs" / "nodo").string()), kDpfNoFirst);
  EXPECT_EQ(print(document(element("a", 2, "x"), "<ob>NONE\n", "<r2 5>\n<d>\n<ls>40\n</d>\n</r2>\n").string()),
            kDpfBadRuler);
  EXPECT_EQ(print(document(element("a", 2, "x"), "<ob>NONE\n", "<r2 5>\n<x>1\n</r2>\n").string()), kDpfBadItem);
}

TEST_F(DpfFormat, TemporaryDirectoriesGoWithoutFollowingLinks) {
  const fs::path tmp = dir / "_D" / "job1";
  fs::create_directories(tmp);
  fs::create_directories(dir / "keep");
  std::ofstream(dir / "keep" / "precious") << "x";
  fs::create_directory_symlink(dir / "keep", tmp / "link");
  fs::copy_file(document(element("a", 2, "temp")), tmp / "rus");
  ASSERT_EQ(print((tmp / "rus").string(), {{"pr", "Lab"}}), kOk);
  EXPECT_FALSE(fs::exists(tmp));
  EXPECT_TRUE(fs::exists(dir / "keep" / "precious"));

  // A path that climbs out of the tree is left alone.
  fs::create_directories(dir / "_D" / "x");
  fs::create_directories(dir / "other");
  fs::copy_file(document(element("a", 2, "temp")), dir / "other" / "rus");
  ASSERT_EQ(print((dir / "_D" / "x" / ".." / ".." / "other" / "rus").string()), kOk);
  EXPECT_TRUE(fs::exists(dir / "other"));
}

TEST_F(DpfFormat, PagesHeadersAndBodies) {
  setenv("DPF_PAGE", "PG", 1);
  // A missing header section prints its name, directory and page number;
  // the header sits at the top margin, the body right under its 3 lines.
  modelObject("M", model(el("it", 1, 3) + el("pg", 2, 13) + el("he", 3, 14, "<sc>he\n<ob>nohead\n<fn>m\n") +
                         el("bo", 3, 14, "<hp>240\n") + el("fo", 3, 14, "<sc>fo\n<ob>nofoot\n<fn>m\n")));
  ASSERT_EQ(print(document(element("a", 2, "body") + pageBreak("b") + element("c", 2, "next")).string()), kOk);
  const std::vector<std::string> l = lines();
  ASSERT_EQ(l.size(), 7u);
  EXPECT_EQ(l[0], "HEADER/FOOTER MISSING nohead m 1");
  EXPECT_EQ(l[1].substr(l[1].find_first_not_of(' ')), "body");
  EXPECT_EQ(l[2], "HEADER/FOOTER MISSING nofoot m 1");
  EXPECT_EQ(l[4], "HEADER/FOOTER MISSING nohead m 2");
  const std::vector<Text> t = texts();
  EXPECT_EQ(t[0].x, 144) << "the header at the left margin";
  int bodyX = 0, bodyY = 0;
  for (const Text &x : t)
    if (x.text == "b" && !bodyX) bodyX = x.x, bodyY = x.y;
  EXPECT_EQ(bodyX, 144 + 304) << "\"hp\" 240 is one inch: 240 x 25.4 / 240 x 12 pels";
  EXPECT_EQ(t[0].y - bodyY, 3 * 50) << "the body starts under the header's three lines";

  // A frame of another kind ends the document with 100; so does a page
  // without body.
  modelObject("M", model(el("pg", 1, 13) + el("x", 2, 14, "<sc>zz\n")));
  EXPECT_EQ(print(document(element("a", 2, "x")).string()), kDpfBadItem);
  modelObject("M", model(el("pg", 1, 13) + el("h", 2, 14, "<sc>he\n")));
  EXPECT_EQ(print(document(element("a", 2, "x")).string()), kDpfBadItem);
}

TEST_F(DpfFormat, AValueItemsNidPrintsItsFieldBlank) {
  // The header section of the statement, its fields filled from the
  // document data; Nid bit 4 of an item leaves its field blank.
  fs::copy_file(fs::path(DPF_OBJECTS) / "stmt" / "prthdr.DS", dir / "objs" / "m" / "prthdr.DS");
  modelObject("M", model(el("pg", 1, 13) + el("he", 2, 14, "<sc>he\n<ob>prthdr\n<fn>m\n") + el("bo", 2, 14)));
  auto account = [&](int nid) {
    const std::string db = "<ACCOUNT " + std::to_string(nid) + ">DE-1\n";
    EXPECT_EQ(print(document(element("a", 2, "x"), "<ob>M\n<fn>m\n", "", "doc", db).string()), kOk);
    const std::vector<std::string> l = lines();
    return l.size() > 1 ? l[1] : std::string();
  };
  EXPECT_EQ(account(0).substr(0, 14), "Account: DE-1 ");
  EXPECT_EQ(account(0x10).find("DE-1"), std::string::npos);
  EXPECT_EQ(account(0x10).substr(0, 8), "Account:");
  EXPECT_NE(account(0xEF).find("DE-1"), std::string::npos) << "only bit 4 counts";
}

TEST_F(DpfFormat, TextBlocks) {
  modelObject("M", model(el("it", 1, 3) + el("pg", 2, 13) + el("he", 3, 14, "<sc>he\n<ob>h\n<fn>m\n") +
                         el("bo", 3, 14) + el("fo", 3, 14, "<sc>fo\n<ob>f\n<fn>m\n")));
  // A line longer than the frame is cut: the character that crosses the
  // right edge is the last one drawn.
  const std::string longLine(200, 'x');
  ASSERT_EQ(print(document(element("a", 2, longLine)).string()), kOk);
  const std::vector<std::string> l = lines();
  ASSERT_GE(l.size(), 3u);
  // The right edge: 2,480 pels of an A4 sheet less 144; 25 pels a
  // character from 144 (Courier of a 42-pel character box).
  EXPECT_EQ(l[1], std::string((2480 - 2 * 144 + kWidth - 1) / kWidth, 'x'));

  // Text control codes and marks.
  struct Case {
    const char *why;
    std::string text;
    std::string want;
  } cases[] = {
      {"31 'S' 005: five blanks", "a\\x1fS005b", "a     b"},
      {"a soft hyphen at the line's end", "ab\\x1d2\\ncd", "ab-"},
      {"a soft hyphen inside a line", "ab\\x1d2cd", "abcd"},
      {"'F' with its digits", "a\\x1fF123b", "ab"},
      {"cut control codes", "ab\\x1fS0", "ab"},
      {"a cut mark", "ab\\x1e", "ab"},
      {"'T' with a reference", "a\\x1fT\\x1f1name\\x1fUb", "a&name;b"},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(print(document(element("a", 2, c.text)).string()), kOk) << c.why;
    const std::vector<std::string> got = lines();
    ASSERT_GE(got.size(), 2u) << c.why;
    EXPECT_EQ(got[1], c.want) << c.why;
  }

  // A keep-together block that does not fit starts the next sheet, with
  // header and footer drawn there.
  std::string filler;
  for (int i = 0; i < 50; ++i) filler += "f\\n";
  std::string ten;
  for (int i = 0; i < 10; ++i) ten += "k\\n";
  ASSERT_EQ(print(document(element("a", 2, filler) + element("b", 1, ten, "<rx>body\n<he>10\n")).string()), kOk);
  const std::vector<std::string> sheets = lines();
  std::size_t bar = 0;
  while (bar < sheets.size() && sheets[bar] != "|") ++bar;
  ASSERT_LT(bar, sheets.size());
  ASSERT_LT(bar + 2, sheets.size());
  EXPECT_EQ(sheets[bar + 1], "HEADER/FOOTER MISSING h m 2");
  EXPECT_EQ(sheets[bar + 2], "k") << "the block starts under the header of sheet 2";
  EXPECT_EQ(std::count(sheets.begin(), sheets.begin() + static_cast<long>(bar), "k"), 0);

  // A body running over continues below the body top of the next sheet,
  // and stops above the footer.
  std::string many;
  for (int i = 0; i < 80; ++i) many += "m\\n";
  ASSERT_EQ(print(document(element("a", 2, many)).string()), kOk);
  const std::vector<Text> t = texts();
  // The footer's first line is the lowest text above the footer lines.
  int footerTop = 0, lowestBody = 1 << 30;
  for (const Text &x : t) {
    if (x.text == "m" && x.x == kLeft) lowestBody = std::min(lowestBody, x.y);
    if (x.text == "H") footerTop = x.y < 1000 ? std::max(footerTop, x.y) : footerTop;
  }
  EXPECT_EQ(count(log(), "newframe"), 2u) << "the overflow and the end of the job";
  const std::vector<std::string> body = lines();
  EXPECT_EQ(std::count(body.begin(), body.end(), "m"), 80);
  EXPECT_GT(lowestBody, footerTop) << "the body stays above the footer";
}

TEST_F(DpfFormat, LineDrawingGlyphsOnTheRecord) {
  // Every glyph of both sets on one line each, in Courier of 10 points at 6
  // lines per inch: W 25 (W/2 12), C 50 (C/2 25, 3C/2 75). The strokes as
  // polylines, x to the right of the glyph's position, y down from the top
  // of its text line; 133 is the run of horizontal lines.
  using P = std::pair<int, int>;
  using Glyph = std::vector<std::vector<P>>;
  const std::map<int, Glyph> single = {
      {128, {{{0, 0}, {0, 25}, {25, 25}}}},
      {129, {{{0, 0}, {0, 50}}}},
      {130, {{{25, 25}, {0, 25}, {0, 75}}}},
      {131, {{{0, 75}, {0, -25}}, {{0, 25}, {25, 25}}}},
      {132, {{{-12, 25}, {0, 25}, {0, -25}}}},
      {133, {{{0, 25}, {25, 25}}}},
      {134, {{{-12, 25}, {25, 25}}, {{0, 25}, {0, -25}}}},
      {135, {{{-12, 25}, {0, 25}, {0, 75}}}},
      {136, {{{-12, 25}, {0, 25}}, {{0, 75}, {0, -25}}}},
      {137, {{{-12, 25}, {25, 25}}, {{0, 25}, {0, 50}}}},
      {138, {{{-12, 25}, {25, 25}}, {{0, 50}, {0, 0}}}},
      {139, {{{0, 0}, {0, 25}, {25, 25}}, {{4, 25}, {4, 0}}}},
      {140, {{{25, 21}, {0, 21}, {0, -29}}, {{0, 21}, {0, 25}, {25, 25}}}},
      {141, {{{25, 21}, {0, 21}, {0, 71}}, {{0, 25}, {25, 25}}}},
      {142, {{{0, -4}, {0, 50}}, {{0, 21}, {25, 21}}, {{0, 25}, {25, 25}}}},
      {143, {{{25, 25}, {0, 25}, {0, 50}}, {{4, 25}, {4, 50}}}},
      {144, {{{0, -25}, {0, 75}}, {{4, -25}, {4, 75}}, {{4, 25}, {29, 25}}}},
      {145, {{{-12, 25}, {4, 25}, {4, -25}}, {{0, 25}, {0, -25}}}},
      {146, {{{-12, 25}, {25, 25}}, {{0, 25}, {0, -25}}, {{4, 25}, {4, -25}}}},
      {147, {{{-12, 25}, {4, 25}, {4, 75}}, {{0, 25}, {0, 75}}}},
      {148, {{{-12, 25}, {0, 25}}, {{0, 75}, {0, -25}}, {{4, 75}, {4, -25}}}},
      {149, {{{-12, 25}, {27, 25}}, {{0, 25}, {0, 75}}, {{4, 25}, {4, 75}}}},
      {150, {{{-12, 25}, {27, 25}}, {{0, 75}, {0, -25}}, {{4, 75}, {4, -25}}}},
      {151, {{{-12, 25}, {0, 25}, {0, -25}}, {{-12, 21}, {0, 21}, {0, -4}}}},
      {152, {{{-12, 21}, {25, 21}}, {{-12, 25}, {25, 25}}, {{0, 21}, {0, -6}}}},
      {153, {{{-12, 21}, {0, 21}, {0, 71}}, {{-12, 25}, {0, 25}}}},
      {154, {{{-12, 21}, {0, 21}, {0, 71}}, {{-12, 25}, {0, 25}, {0, -21}}}},
      {155, {{{-12, 21}, {25, 21}}, {{-12, 25}, {25, 25}}, {{0, 25}, {0, 71}}}},
      {156, {{{-12, 21}, {25, 21}}, {{-12, 25}, {25, 25}}, {{0, 75}, {0, 0}}}},
  };
  std::map<int, Glyph> dbl = single;  // the mixed glyphs are the same in both sets
  dbl[128] = {{{0, 0}, {0, 25}, {25, 25}}, {{4, 0}, {4, 21}, {25, 21}}};
  dbl[129] = {{{0, 0}, {0, 50}}, {{4, 0}, {4, 50}}};
  dbl[130] = {{{25, 21}, {0, 21}, {0, 71}}, {{25, 25}, {4, 25}, {4, 50}}};
  dbl[131] = {{{0, 75}, {0, 0}}, {{4, -25}, {4, 21}, {29, 21}}, {{29, 25}, {4, 25}, {4, 50}}};
  dbl[132] = {{{-12, 25}, {4, 25}, {4, -50}}, {{-12, 21}, {0, 21}, {0, -46}}};
  dbl[133] = {{{0, 25}, {25, 25}}, {{0, 21}, {25, 21}}};
  dbl[134] = {{{-12, 21}, {0, 21}, {0, -25}}, {{4, -25}, {4, 21}, {29, 21}}, {{29, 25}, {-12, 25}}};
  dbl[135] = {{{-12, 21}, {4, 21}, {4, 71}}, {{-12, 25}, {0, 25}, {0, 75}}};
  dbl[136] = {{{-12, 21}, {0, 21}, {0, -27}}, {{-12, 25}, {0, 25}, {0, 73}}, {{4, 73}, {4, -23}}};
  dbl[137] = {{{-12, 21}, {25, 21}}, {{-12, 25}, {0, 25}, {0, 50}}, {{4, 50}, {4, 25}, {23, 25}}};
  dbl[138] = {{{-12, 21}, {0, 21}, {0, -4}}, {{-12, 25}, {0, 25}, {0, 50}}, {{4, 50}, {4, 25}, {29, 25}},
              {{29, 21}, {4, 21}, {4, -4}}};

  // Line 1 the single set, line 2 the double set (mark 30 '8').
  std::string text, codes;
  char hex[8];
  for (int code = 128; code <= 156; ++code) std::snprintf(hex, sizeof hex, "\\x%02x", code), codes += hex;
  text = codes + "\\n\\x1e" "8" + codes;
  ASSERT_EQ(print(document(element("a", 2, text), "<ob>NONE\n<fn>m\n").string()), kOk);
  struct Seg {
    int x0, y0, x1, y1;
  };
  std::vector<Seg> drawn;
  std::istringstream in(log());
  for (std::string l; std::getline(in, l);)
    if (l.rfind("line ", 0) == 0) {
      Seg s{};
      std::istringstream(l.substr(5)) >> s.x0 >> s.y0 >> s.x1 >> s.y1;
      drawn.push_back(s);
    }
  // The first glyph, 128, starts at its position and the line's top.
  ASSERT_FALSE(drawn.empty());
  const int x = drawn[0].x0, top = drawn[0].y0;
  std::size_t at = 0;
  for (int line = 0; line < 2; ++line)
    for (int code = 128; code <= 156; ++code) {
      const int gx = x + (code - 128) * 25, gy = top - line * 50;
      for (const auto &poly : (line ? dbl : single).at(code))
        for (std::size_t k = 1; k < poly.size(); ++k, ++at) {
          ASSERT_LT(at, drawn.size()) << code << (line ? " double" : " single");
          const Seg &s = drawn[at];
          EXPECT_EQ((std::vector<int>{s.x0 - gx, gy - s.y0, s.x1 - gx, gy - s.y1}),
                    (std::vector<int>{poly[k - 1].first, poly[k - 1].second, poly[k].first, poly[k].second}))
              << code << (line ? " double" : " single") << ", segment " << k;
        }
    }
  EXPECT_EQ(at, drawn.size()) << "no other lines";
}

TEST_F(DpfFormat, RequestsOfSeveralDocuments) {
  const fs::path a = document(element("a", 2, "one"), "<ob>NONE\n", "", "a");
  const fs::path b = document(element("a", 2, "two"), "<ob>NONE\n", "", "b");
  ASSERT_EQ(print(a.string() + "\n" + b.string()), kOk);
  EXPECT_EQ(lines(), (std::vector<std::string>{"one", "|", "two"})) << "each document on a sheet of its own";
  EXPECT_EQ(count(log(), "job \""), 1u) << "one job";
  ASSERT_EQ(print(a.string() + "\n"), kOk);
  EXPECT_EQ(lines(), (std::vector<std::string>{"one"}));
  EXPECT_EQ(print(a.string() + "\n" + b.string(), {{"mergeDoc", "1"}}), kDpfNoDoc) << "one path of two lines";
  // The page number runs on across the documents of one request.
  setenv("DPF_PAGE", "PG", 1);
  modelObject("M", model(el("pg", 1, 13) + el("h", 2, 14, "<sc>he\n<ob>%PG\n<fn>m\n") + el("bo", 2, 14)));
  const fs::path c = document(element("a", 2, "x"), "<ob>M\n<fn>m\n", "", "c");
  ASSERT_EQ(print(c.string() + "\n" + c.string()), kOk);
  EXPECT_EQ(lines(), (std::vector<std::string>{"HEADER/FOOTER MISSING +1 m 1", "x", "|", "HEADER/FOOTER MISSING +2 m 2", "x"}));
}

TEST(DpfImage, FieldEditing) {
  struct Case {
    const char *why;
    DpfFieldDesc f;
    std::string value, picture, want;
  } cases[] = {
      {"right-aligned text", {1, false, true, true, 10, 10}, "abc", "", "       abc"},
      {"left-aligned text", {1, false, true, false, 10, 10}, "abc", "", "abc       "},
      {"masked", {1, true, true, false, 5, 5}, "abc", "", "\x01\x01\x01  "},
      {"hidden", {1, false, false, false, 5, 5}, "abc", "", "     "},
      {"ZZ9 right", {0, false, true, true, 4, 3}, "+005", "ZZ9", "  5"},
      {"ZZ9 left", {0, false, true, false, 4, 3}, "+005", "ZZ9", "5  "},
      {"-ZZ9 negative", {0, false, true, true, 4, 4}, "-012", "-ZZ9", " -12"},
      {"-ZZ9 positive", {0, false, true, true, 4, 4}, "+012", "-ZZ9", "  12"},
      {"a date", {0, false, true, true, 9, 10}, "+18122026", "99.99.9999", "18.12.2026"},
      {"a page number", {0, false, true, true, 4, 3}, "+1", "ZZ9", "  1"},
      {"decimals with a comma", {0, false, true, true, 8, 7}, "+0012,50", "ZZZ9,99", "  12,50"},
      {"floating decimals, three", {0, false, true, true, 7, 6, 2}, "+12,345", "ZZZ,99", "12,345"},
      {"floating decimals, one", {0, false, true, true, 7, 6, 2}, "+0012,5", "ZZZ,99", "0012,5"},
      {"floating, no decimals", {0, false, true, true, 4, 3, 2}, "+005", "ZZ9", "  5"},
      {"printed blank by its Nid", {0, false, true, true, 4, 3, 0, true}, "+005", "ZZ9", "   "},
      {"text printed blank by its Nid", {1, false, true, false, 5, 5, 0, true}, "abc", "", "     "},
  };
  for (const Case &c : cases) {
    const DpfEdited e = dpf_efld(c.f, c.value, c.picture, '\x01', false);
    EXPECT_EQ(e.text.substr(0, c.want.size()), c.want) << c.why;
  }
}

TEST(DpfImage, FloatingDecimalPictures) {
  struct Case {
    std::string picture;
    int decimals;
    std::string want;
  } cases[] = {
      {"ZZZ,99", 3, "ZZ,999"},    // the point moves left
      {"ZZZ,99", 1, "9ZZZ,9"},    // and right; the place left over is a digit
      {"ZZZ,99", 2, "ZZZ,99"},
      {"-ZZ9,99", 3, "-Z9,999"},  // a leading sign keeps its place
      {"ZZ9,99-", 1, "9ZZ9,9-"},  // and a trailing one
      {"Z.Z9,99", 3, "9Z9,999"},  // a group separator in front becomes a digit
      {"Z.ZZ9,9", 1, "Z.ZZ9,9"},
      {"ZZ9", 2, "ZZ9"},          // no point: unchanged
      {"Z9,9", 5, "9999"},        // more decimals than places
      {"-", 2, "-"},
      {"", 2, ""},
  };
  for (const Case &c : cases) EXPECT_EQ(dpf_epct(c.picture, c.decimals, ','), c.want) << c.picture << " " << c.decimals;
  EXPECT_EQ(dpf_epct("ZZZ.99", 3, '.'), "ZZ.999");
  EXPECT_EQ(dpf_epct("ZZZ.99", 3, ','), "ZZZ.99") << "'.' is no point here";
}

TEST(DpfImage, ImagesOfTheHeaderSection) {
  // The staged header section, its image replaced by codes of our own.
  setenv("VEQ_PATH", DPF_OBJECTS, 1);
  setenv("VEQ_SYSPATH", DPF_OBJECTS, 1);
  ASSERT_NE(comOpenDll(), nullptr);
  int32_t *st = nullptr;
  ASSERT_EQ(fih_Open(&st), 0);
  std::vector<uint8_t> section;
  ASSERT_EQ(dpf_rfih(section, "stmt", "prthdr", 'S'), 0);
  fih_Close();
  const uint32_t stream = section[18] | section[19] << 8, pictures = section[20] | section[21] << 8;
  const std::vector<uint8_t> codes = {129, 5, '-', 158, 129, 5, 7, 158, 130, 155, 158,
                                      0x12, 0x13, 'D', ':', 158, 156, 1, 159};
  ASSERT_LE(stream + codes.size(), pictures);
  std::copy(codes.begin(), codes.end(), section.begin() + stream);
  DpfInitFmt("x");
  dpf_setData("PAGE", "+5");
  std::string text;
  int lines = 0;
  ASSERT_EQ(dpf_dima(section, text, lines), 0);
  EXPECT_EQ(text, "-----\n     \n" + std::string(2 + 27, ' ') + "\n\x85\x1e" "8\x81\n  5");
  EXPECT_EQ(lines, 4);
  // Nid bit 4 of the value item prints the field blank.
  dpf_setData("PAGE", "+5", 0x10);
  ASSERT_EQ(dpf_dima(section, text, lines), 0);
  EXPECT_EQ(text, "-----\n     \n" + std::string(2 + 27, ' ') + "\n\x85\x1e" "8\x81\n");
  dpf_setData("PAGE", "+5", 0x0F);
  ASSERT_EQ(dpf_dima(section, text, lines), 0);
  EXPECT_EQ(text.substr(text.size() - 3), "  5") << "other Nid bits print the value";
  // A field number outside the descriptors.
  section[stream + 17] = 9;
  EXPECT_EQ(dpf_dima(section, text, lines), kDpfBadItem);
  // A damaged object.
  std::vector<uint8_t> cut(section.begin(), section.begin() + 30);
  EXPECT_EQ(dpf_dima(cut, text, lines), kDpfBadItem);
  dpf_close();
  comCloseDll();
  unsetenv("VEQ_PATH");
  unsetenv("VEQ_SYSPATH");
}

TEST(DpfImage, LineDrawingAndMarks) {
  bool dbl = false;
  EXPECT_EQ(dpf_dldc('D', dbl), "\x85");
  EXPECT_EQ(dpf_dldc(':', dbl), std::string("\x1e" "8\x81"));
  EXPECT_TRUE(dbl);
  EXPECT_EQ(dpf_dldc('3', dbl), std::string("\x1d" "8\x81"));
  EXPECT_EQ(dpf_dldc('a', dbl), " ");
  std::string marks;
  uint32_t word = 0;
  dpf_datt((1u << 29) | (1u << 26), word, marks);
  EXPECT_EQ(marks, std::string("\x1e" "1\x1e "));
  marks.clear();
  dpf_datt(1u << 26, word, marks);
  EXPECT_EQ(marks, std::string("\x1d" "1"));
}

TEST(DpfImage, GlyphStrokes) {
  // W 25, C 50: C/2 25, 3C/2 75.
  using S = std::vector<DpfStroke>;
  EXPECT_EQ(dpf_glyph(128, false, 25, 50), (S{{{{0, 0}, {0, 25}, {25, 25}}}}));
  EXPECT_EQ(dpf_glyph(129, true, 25, 50), (S{{{{0, 0}, {0, 50}}}, {{{4, 0}, {4, 50}}}}));
  EXPECT_EQ(dpf_glyph(131, true, 25, 50),
            (S{{{{0, 75}, {0, 0}}}, {{{4, -25}, {4, 21}, {29, 21}}}, {{{29, 25}, {4, 25}, {4, 50}}}}));
  EXPECT_EQ(dpf_glyph(132, false, 25, 51), (S{{{{-12, 25}, {0, 25}, {0, -25}}}}));
  EXPECT_EQ(dpf_glyph(152, true, 25, 50), dpf_glyph(152, false, 25, 50));
  EXPECT_EQ(dpf_glyph(156, false, 25, 50),
            (S{{{{-12, 21}, {25, 21}}}, {{{-12, 25}, {25, 25}}}, {{{0, 75}, {0, 0}}}}));
  EXPECT_TRUE(dpf_glyph(157, false, 25, 50).empty());
  for (int code = 128; code <= 156; ++code)
    for (bool d : {false, true}) EXPECT_FALSE(dpf_glyph(code, d, 25, 50).empty()) << code;
}

}  // namespace
