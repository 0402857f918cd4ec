// The whole merge of an electronic form: the form found along its search
// paths, symbol sets read as objects, the merged stream written to its
// destination, and the codes of each failure.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "prn_testutil.h"
#include "efu.h"
#include "tdp_fixture.h"
#include "veq/bind_fih.h"

namespace {

namespace fs = std::filesystem;
using namespace veq::tdp;
using tdptest::Image;

using prntest::slurp;

class EfuForm : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *run = std::getenv("VEQ_RUNDIR");
    root = fs::path(run ? run : "/tmp") / ("efu-" + std::to_string(getpid()));
    fs::remove_all(root);
    for (const char *d : {"objs/veqsymb", "objs/veq", "forms", "ext", "out"}) fs::create_directories(root / d);
    setenv("VEQ_PATH", (root / "objs").c_str(), 1);
    setenv("VEQ_SYSPATH", (root / "objs").c_str(), 1);
    unsetenv("VEQ_PRIVATE");
    unsetenv("VEQ_EXTPATH");
    unsetenv("VEQ_DIR");
    unsetenv("VEQ_KOZ_CUSTOM");
    ASSERT_NE(comOpenDll(), nullptr);
    // The default set turns 225 into ESC "(s1B" and 'x' into "<x>".
    object("veqsymb", "roman8", {{"ch225", "<27>(s1B"}, {"ch120", "<60>x<62>"}, {"ch0", "zero"}});
    object("veqsymb", "pc8", {{"ch97", "A"}});
    writeFile(root / "forms" / "letter.frm", "Dear &name;, &sum; \xe1!");
  }
  void TearDown() override {
    comCloseDll();
    for (const char *v : {"VEQ_PATH", "VEQ_SYSPATH", "VEQ_EXTPATH"}) unsetenv(v);
    fs::remove_all(root);
  }
  // A customizing object (kind 70) of named texts.
  void object(const char *dir, const char *name, const Image::Items &items) {
    Image image(items);
    const auto *img = reinterpret_cast<const uint8_t *>(image.data());
    const uint16_t size = static_cast<uint16_t>(img[2] << 8 | img[3]);
    int32_t *st = nullptr;
    ASSERT_EQ(fih_Open(&st), 0);
    uint8_t *buf = nullptr;
    ASSERT_EQ(fih_BufAlloc(size, &buf), 0);
    std::copy(img, img + size, buf);
    EXPECT_EQ(fih_Write(&st, 'F', name, dir, &buf), 0);
    fih_BufFree(&buf);
    fih_Close();
  }
  static void writeFile(const fs::path &p, const std::string &text) {
    std::ofstream(p, std::ios::binary) << text;
  }
  // The request: form, its path and destination, with extra items.
  Image::Items request(Image::Items extra = {}) const {
    Image::Items items{{"sf", "letter.frm"}, {"sp", (root / "forms").string()}, {"df", out().string()}};
    for (Image::Item &i : extra) {
      bool replaced = false;
      for (Image::Item &r : items)
        if (r.name == i.name) r = i, replaced = true;
      if (!replaced) items.push_back(i);
    }
    return items;
  }
  fs::path out() const { return root / "out" / "merged.prn"; }

  fs::path root;
};

TEST_F(EfuForm, MergesTheFormIntoItsDestinationThroughTheSymbolSet) {
  Image print(request());
  Image data(Image::Items{{"name", "M\xe1x"}, {"sum", "12.5"}});
  ASSERT_EQ(EfuMerge(print.data(), data.data()), 0);
  EXPECT_EQ(slurp(out()), "Dear M\x1b(s1B<x>, 12.5 \xe1!");  // only inserted characters are replaced

  // "sy" loads another set for this merge; the next merge starts from the
  // default again.
  Image pc8(request({{"sy", "veqsymb.pc8"}}));
  Image plain(Image::Items{{"name", "ax"}, {"sum", "1"}});
  ASSERT_EQ(EfuMerge(pc8.data(), plain.data()), 0);
  EXPECT_EQ(slurp(out()), "Dear Ax, 1 \xe1!");
  ASSERT_EQ(EfuMerge(print.data(), plain.data()), 0);
  EXPECT_EQ(slurp(out()), "Dear a<x>, 1 \xe1!");

  // A set that does not exist, and a default set that does not exist,
  // leave every code unreplaced.
  Image missing(request({{"sy", "veqsymb.none"}}));
  ASSERT_EQ(EfuMerge(missing.data(), plain.data()), 0);
  EXPECT_EQ(slurp(out()), "Dear ax, 1 \xe1!");
  fs::remove(root / "objs" / "veqsymb" / "ROMAN8.FD");
  fs::remove(root / "objs" / "veqsymb" / "roman8.FD");
  ASSERT_EQ(EfuMerge(print.data(), plain.data()), 0);
  EXPECT_EQ(slurp(out()), "Dear ax, 1 \xe1!");
}

TEST_F(EfuForm, RequestItemsFollowDataReferencesAndSearchPaths) {
  // Form name, tags and destination named through the data buffer; the
  // request serves as data buffer when there is no other.
  writeFile(root / "ext" / "ext.frm", "<#who#>");
  setenv("VEQ_EXTPATH", (root / "ext").c_str(), 1);
  Image print(Image::Items{{"sf", "%form"}, {"sp", (root / "forms").string()}, {"st", "%start"},
                           {"et", "#"}, {"df", "%dest"}, {"who", "me"}});
  Image data(Image::Items{{"form", "%form2"}, {"form2", "ext.frm"}, {"start", "<#"}, {"dest", out().string()},
                          {"who", "you"}});
  ASSERT_EQ(EfuMerge(print.data(), data.data()), 0);  // "sp" misses it, VEQ_EXTPATH has it
  EXPECT_EQ(slurp(out()), "you>");

  Image alone(Image::Items{{"sf", "ext.frm"}, {"st", "<#"}, {"et", "#"}, {"df", out().string()}, {"who", "me"}});
  ASSERT_EQ(EfuMerge(alone.data(), nullptr), 0);
  EXPECT_EQ(slurp(out()), "me>");

  // Without VEQ_EXTPATH, VEQ_PATH is searched last.
  unsetenv("VEQ_EXTPATH");
  writeFile(root / "objs" / "inpath.frm", "&who;");
  Image inPath(Image::Items{{"sf", "inpath.frm"}, {"df", out().string()}, {"who", "p"}});
  ASSERT_EQ(EfuMerge(inPath.data(), nullptr), 0);
  EXPECT_EQ(slurp(out()), "p");
}

TEST_F(EfuForm, EachFailureHasItsCode) {
  Image data(Image::Items{{"name", "x"}, {"deep", "%r1"}, {"r1", "%r2"}, {"r2", "%r3"}, {"r3", "%r4"},
                          {"r4", "%r5"}, {"r5", "letter.frm"}, {"five", "%r2"}});
  fs::create_directories(root / "forms" / "dir.frm");
  struct Case {
    const char *why;
    Image::Items extra;
    int want;
  } cases[] = {
      {"no \"sf\"", {{"sf", ""}}, 301},
      {"\"sf\" a missing reference", {{"sf", "%nothing"}}, 301},
      {"\"sf\" behind a sixth reference", {{"sf", "%deep"}}, 301},
      {"\"sf\" behind five references", {{"sf", "%five"}}, 0},
      {"form not found", {{"sf", "nowhere.frm"}}, 90},
      {"form is a folder", {{"sf", "dir.frm"}}, 40},
      {"absolute form missing", {{"sf", (root / "gone.frm").string()}}, 40},
      {"equal tags", {{"st", "#"}, {"et", "#"}}, 90},
      {"symbol set without object part", {{"sy", "veqsymb."}}, 302},
      {"symbol set without directory", {{"sy", "roman8"}}, 302},
      {"empty \"df\"", {{"df", ""}}, 300},
      {"destination folder missing", {{"df", (root / "no" / "x.prn").string()}}, 40},
      {"destination is a folder", {{"df", (root / "out").string()}}, 40},
  };
  for (const Case &c : cases) {
    Image print(request(c.extra));
    EXPECT_EQ(EfuMerge(print.data(), data.data()), c.want) << c.why;
  }
  Image noDest(Image::Items{{"sf", "letter.frm"}, {"sp", (root / "forms").string()}});
  EXPECT_EQ(EfuMerge(noDest.data(), data.data()), 300);
  Image noSearchPath(Image::Items{{"sf", "letter.frm"}, {"df", out().string()}});
  unsetenv("VEQ_PATH");
  EXPECT_EQ(EfuMerge(noSearchPath.data(), data.data()), 90);

  // A request that is not a parameter buffer, and an unknown function.
  char text[] = "sf=letter.frm";
  EXPECT_EQ(EfuMerge(text, data.data()), 90);
  EXPECT_EQ(EfuMerge(nullptr, data.data()), 90);
  EfuPb pb;
  ASSERT_EQ(efu_init(pb), 0);
  EfuData d(data.data());
  EXPECT_EQ(efu_func(pb, "Merge", d, d), 99);
  EXPECT_EQ(efu_close(pb), 0);
  EXPECT_EQ(efu_poul(pb, "nodot"), 302);
}

}  // namespace
