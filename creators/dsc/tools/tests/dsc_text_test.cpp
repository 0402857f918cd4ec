// The text form: texts and objects survive the round trips, every sample
// reads back as its own text, and bad texts name their line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../../tests/dsc_fixture.h"
#include "dsc_text.h"

namespace dsc {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path &p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::vector<fs::path> samples() {
  std::vector<fs::path> out;
  for (const auto &e : fs::directory_iterator(SAMPLES))
    if (e.path().string().ends_with(".dsc.txt")) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(DscText, EverySampleBuildsAndReadsBackAsItsOwnText) {
  std::vector<fs::path> all = samples();
  ASSERT_GE(all.size(), 4u);
  for (const fs::path &p : all) {
    SCOPED_TRACE(p.filename().string());
    std::string text = slurp(p);
    Object obj;
    Error e = dsc_text_make(text, obj);
    ASSERT_FALSE(e) << e.place << ": " << e.what;
    std::string back;
    ASSERT_FALSE(dsc_text_write(obj, back));
    EXPECT_EQ(back, text);
    // The object the library wrote gives the same bytes through its text.
    Object again;
    ASSERT_FALSE(dsc_text_make(back, again));
    EXPECT_EQ(again, obj);
  }
}

// An object the library builds with what the named lines cannot say: raw
// flags and masks, unnamed items, Basic code, a long field decoration, line
// drawing and a section item of its own.
Object unusualObject() {
  Object obj;
  Prototypes proto;
  Sattr sa;
  sa.ml = 4;
  sa.mc = 20;
  sa.secskref = "MENU";
  sa.sechm = '1';
  sa.sechtext = "HELP,FILE";
  EXPECT_FALSE(rez_i5_default_values(sa, Fattr{}, obj, proto));
  using test::Item;
  std::vector<uint8_t> origin3 = {3, '\'', 'E', 'V', 0};
  std::vector<uint8_t> odd = {1, 2, 3};
  std::vector<uint8_t> def = dsc_value_item(6, ValueProgram{T_FIELD, "", 2});
  std::vector<uint8_t> list = test::optList({{5, '2', origin3}, {12, 'q', odd}, {19, '\'', {'a', '"', '\\', 0x81, 0}}});
  // item 6 first: a value program as the library writes it
  if (def.size() & 1) def.push_back(0);
  list.insert(list.begin() + 2, def.begin(), def.end());
  wr16(list.data(), 0, uint32_t(list.size()));
  Object o = test::makeObject(4, 20,
                              {{"ONE", FL_ALPHA | FL_SHOWN | 0x8 | FL_SDB1 | FL_SDB2, 3, 0, 1, 2, list,
                                (1u << 5) | (1u << 4) | (1u << 11) | (1u << 18) | (1u << 30)},
                               {"TWO", FL_SHOWN, 4, 2, 2, 5, {}, 0}},
                              {0x9E, 0x00, 0x81, 2, 0x00, 0x9C, 1, 0x00, 0x00, ' ', 0x15, 0, 0, 0, 0x13, 'Z', 'D', '?', 0x9E,
                               0x00, 0x81, 5, 0x00, 0x02, 0x9C, 2, 0x02, 0x9F},
                              "Z9,9");
  memcpy(o.data(), "AB", 2);
  o[H_FLAGS] = 0x32;
  o[H_VERSION] = obj[H_VERSION];
  o[H_UPDATE] = 7;
  wr16(o.data(), H_DATE, 26u << 9 | 12 << 5 | 17);
  EXPECT_FALSE(dsr_08_make_sect_head(o, sa));
  o.resize(rd16(o.data(), H_LENGTH));
  Ses ses;
  Error built = dsr_13_make_sect_edit_struct(o, ses);
  EXPECT_FALSE(built) << built.place << ": " << built.what;
  // A long decoration on the second field's cells.
  for (int c = 5; c < 9; ++c) ses.at(2, c).deco = 0x20040000;
  Xrf xrf;
  dsc_xrf_from_object(o.data(), xrf);
  xrf.at(1).pre = {0xD4, 0x04, 0x00, 0xFF, 1};
  xrf.at(2).post = {0xD4, 0x04, 0x00, 0xFF, 2, 3};
  EXPECT_FALSE(dsm_c0_make_obj(o, ses, xrf, proto));
  Object filed;
  EXPECT_FALSE(rez_02_merge_basic(o, xrf, filed));
  return filed;
}

TEST(DscText, AnObjectTheLibraryWroteKeepsItsBytesThroughItsText) {
  Object obj = unusualObject();
  ASSERT_FALSE(dsc_check(obj));
  std::string text;
  Error e = dsc_text_write(obj, text);
  ASSERT_FALSE(e) << e.what;
  for (const char *line : {"name \"AB\"", "date 13713", "update 7", "flags 0xb030", "secskref \"MENU\"",
                           "sechm 49 sechtext \"HELP\\x00FILE\"", "def_value # 2", "origin 3 \"EV\"", "item 12 71 010203",
                           "comment \"a\\\"\\\\ü\"", "pre_code d40400ff01", "post_code d40400ff0203", "flags 0x", "mask 0x",
                           "decoration g 0x00000013", "decoration h 0x20040000", "|  XXX ┌─┐"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  Object back;
  e = dsc_text_make(text, back);
  ASSERT_FALSE(e) << e.place << ": " << e.what << "\n" << text;
  EXPECT_EQ(back, obj);
}

TEST(DscText, ACodeAreaIsShownAndRefusedByMake) {
  Object o = test::makeObject(1, 5, {}, {'A', 0x9F});
  size_t area = o.size();
  o.insert(o.end(), {0, 0, 0x0A, 0});
  wr16(o.data(), H_CODEAREA, uint32_t(area));
  wr16(o.data(), H_LENGTH, uint32_t(o.size()));
  std::string text;
  ASSERT_FALSE(dsc_text_write(o, text));
  EXPECT_NE(text.find("code_area 00000a00"), std::string::npos);
  Object out;
  Error e = dsc_text_make(text, out);
  EXPECT_EQ(e.code, DSC_EBAD);
  EXPECT_NE(e.what.find("field code area"), std::string::npos);
}

const char kSmall[] =
    "dsc-text 1\n"
    "ml 2\n"
    "mc 10\n"
    "form\n"
    "|Sum: 99,9\n"
    "end\n"
    "fields\n"
    "|.....[===\n"
    "end\n"
    "field 1 at 0,5\n"
    "  name \"SUM\"\n"
    "end\n";

TEST(DscText, BadTextsNameTheirLine) {
  Object ok;
  ASSERT_FALSE(dsc_text_make(kSmall, ok));
  struct Case {
    const char *from, *to;
    uint32_t line;
    const char *what;
  } cases[] = {
      {"dsc-text 1", "dsc-text 2", 1, "not a data section text"},
      {"ml 2", "ml 201", 2, "bad value of ml"},
      {"ml 2", "colour 2", 2, "unknown key colour"},
      {"mc 10", "mc 8", 5, "row past ml or mc"},
      {"|Sum: 99,9", "Sum: 99,9", 5, "a row begins with '|'"},
      {"|.....[===", "|.....=[==", 8, "'=' without a field"},
      {"|.....[===", "|... .[===", 8, "a character in an empty cell"},
      {"|.....[===", "|......[==", 8, "field cell without a field"},
      {"  name \"SUM\"", "  name \"A234567890123456789012345678901\"", 11, "1 to 30 characters"},
      {"  name \"SUM\"", "  name \"SUM", 11, "closing quote"},
      {"  name \"SUM\"", "  name \"SUM\"\n  def_value ' \"x", 12, "closing quote"},
      {"  name \"SUM\"", "  name \"SUM\"\n  def_value ? \"x\"", 12, "bad value program"},
      {"  name \"SUM\"", "  name \"SUM\"\n  scope 3", 12, "bad value of scope"},
      {"  name \"SUM\"", "  name \"SUM\"\n  item 300 27 00", 12, "bad item"},
      {"  name \"SUM\"", "  name \"SUM\"\n  guid_mess \"\\q\"", 12, "unknown escape"},
      {"  name \"SUM\"", "  name \"SUM\"\n  guid_mess \"€\"", 12, "outside code page 850"},
      {"field 1 at 0,5", "field 2 at 0,5", 10, "numbered 1 to n"},
      {"  name \"SUM\"\nend\n", "  name \"SUM\"\nend\nfield 2 at 1,1\nend\n", 13, "field without its name"},
  };
  for (const Case &c : cases) {
    std::string text = kSmall;
    text.replace(text.find(c.from), strlen(c.from), c.to);
    SCOPED_TRACE(c.to);
    Object out = ok;
    Error e = dsc_text_make(text, out);
    EXPECT_EQ(e.code, DSC_EBAD);
    EXPECT_EQ(e.place, c.line) << e.what;
    EXPECT_NE(e.what.find(c.what), std::string::npos) << e.what;
    EXPECT_EQ(out, ok);
  }
  // Cut texts end with an error, never a hang.
  std::string whole = kSmall;
  for (size_t n = 0; n < whole.size(); ++n) {
    Object out;
    (void)dsc_text_make(whole.substr(0, n), out);
  }
}

TEST(DscText, SizeLimitsOfTheGridAndTheObject) {
  std::string text = kSmall;
  text.replace(text.find("ml 2"), 4, "ml 200");
  text.replace(text.find("mc 10"), 5, "mc 255");
  Object out;
  EXPECT_EQ(dsc_text_make(text, out).code, DSC_EEDITSTR);
  // 127 fields with long code items pass 64,512 bytes.
  std::string big = "dsc-text 1\nml 127\nmc 2\nform\n";
  std::string layer = "fields\n", fields;
  std::string code(1000, 'a');
  for (int k = 1; k <= 127; ++k) {
    big += "|X\n";
    layer += "|[\n";
    fields += "field " + std::to_string(k) + " at " + std::to_string(k - 1) + ",0\n  name \"F\"\n  pre_code " + code +
              "\nend\n";
  }
  big += "end\n" + layer + "end\n" + fields;
  Error e = dsc_text_make(big, out);
  EXPECT_EQ(e.code, DSC_EMAXOBJ);
  EXPECT_EQ(e.what, "ERR32MAXOBJ");
}

}  // namespace
}  // namespace dsc
