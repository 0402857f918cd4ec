// Data section printing: attribute codes and line-drawing sets, the form
// printed from its screen image with the values in place, the fields
// printed by their print positions, blank values.
#include "dse_fixture.h"

#include "veq/dse_bhook.h"
#include "veq/dse_print.h"

namespace dse_print_test {

using namespace dsetest;

const std::string kHel("\x1f" "5\n", 3);

// The object with a screen image behind its other parts.
std::vector<uint8_t> withImage(std::vector<uint8_t> o, const std::vector<uint8_t> &image) {
  if (o.size() % 2 != 0) o.push_back(0);
  put16(o, 18, static_cast<uint32_t>(o.size()));
  o.insert(o.end(), image.begin(), image.end());
  if (o.size() % 2 != 0) o.push_back(0);
  put16(o, 6, static_cast<uint32_t>(o.size()));
  return o;
}
std::vector<uint8_t> bytes(const std::string &s) { return {s.begin(), s.end()}; }

TEST(DsePrintCodes, AttributeChangesAndLineDrawingSets) {
  struct Case {
    const char *what;
    uint32_t before;
    int flags;
    std::vector<uint8_t> params;
    std::string codes;
    uint32_t after;
  };
  const Case cases[] = {
      {"flags 3 after the start state", 1, 3, {}, "\x1e:\x1e;", 1u << 25 | 1u << 28},
      {"flags 0 clear them again", 1u << 25 | 1u << 28, 0, {}, "\x1d:\x1d;", 0},
      {"flags 4 and 8", 0, 12, {}, "\x1e" "1\x1e ", 1u << 29 | 1u << 26},
      {"a word from parameters, in code order", 1u << 25 | 1u << 28, 0x80, {0xC0, 0, 0, 0x13},
       "\x1e" "3\x1e\"\x1d:\x1d;", 0xC0000013u},
      {"parameters beyond four are not used", 0, 0x80, {0, 0, 0, 1, 0xFF}, "", 1},
  };
  for (const Case &c : cases) {
    uint32_t w = c.before;
    std::string out;
    dse_pattr(&w, c.flags, c.params.data(), static_cast<int>(c.params.size()), out);
    EXPECT_EQ(out, c.codes) << c.what;
    EXPECT_EQ(w, c.after) << c.what;
  }
  // A code of the current set, one of the other set (a change first), one
  // of neither (a blank); code 0 goes back to the first set.
  int set = 1;
  std::string out;
  dse_pldch('@', &set, out);
  dse_pldch('H', &set, out);
  dse_pldch('N', &set, out);
  dse_pldch('x', &set, out);
  dse_pldch(0, &set, out);
  dse_pldch(0, &set, out);
  EXPECT_EQ(out, "\x80\x1e" "8\x80\x8a \x1d" "8");
  EXPECT_EQ(set, 1);
}

class DsePrint : public DseInput {
 protected:
  // The unit printed into a fresh buffer (kind 4: by position).
  std::string print(int kind, int *rc = nullptr) {
    TLV_ADM *buf = tlv_open(nullptr, 4096, 0, nullptr, 0, nullptr);
    const int r = dse_ptunit(attached(), buf, TLV_TEXT, "tu", kind);
    if (rc != nullptr) *rc = r;
    const TLV_ITEMREF *ref = tlv_sitem(buf, TLV_TEXT, "tu");
    std::string out;
    if (ref != nullptr) {
      const size_t len = static_cast<size_t>(tlv_length(ref->item) - (ref->value - ref->item));
      out.assign(reinterpret_cast<const char *>(ref->value), strnlen(reinterpret_cast<const char *>(ref->value), len));
    }
    tlv_close(buf);
    return out;
  }
};

TEST_F(DsePrint, TheFormIsPrintedFromItsImageWithTheValuesInPlace) {
  Field name{"NAME", 0x21, 0, 0, 6, 6, 0, 0, 0, 6, {}};
  Field city{"CITY", 0x21, 0, 0, 4, 4, 0, 0, 1, 6, {}};
  // "Name: " field 1 / flags 3, "City: " field 2, a line-drawing row.
  std::vector<uint8_t> image = bytes("Name: ");
  image.insert(image.end(), {0x9C, 1, 0x9E, 0x03});
  for (uint8_t c : bytes("City: ")) image.push_back(c);
  image.insert(image.end(), {0x9C, 2, 0x9E, 0x15, 0, 0, 0, 0x13, 0x81, 3, '@', 0x9F});
  std::vector<uint8_t> o = withImage(object({name, city}, "9", 3, 20), image);
  save("PRNT", o);
  ASSERT_EQ(attach(1, SSM_DATA, 3, 17, 1, 0x8000, 20, 0, "PRNT"), 0);
  ASSERT_EQ(dse_bdfi(nullptr, nullptr, "NAME", "Smith"), 0);
  ASSERT_EQ(dse_bdfi(nullptr, nullptr, "CITY", "Rome"), 0);
  const std::string attr1 = std::string("\x1e:\x1e;");
  const std::string fieldAttr = std::string("\x1d:\x1d;");  // the fields' own word
  const std::string got = print(2);
  EXPECT_EQ(got.substr(0, got.find(kHel)), "Name: Smith ");
  EXPECT_NE(got.find("City: "), std::string::npos);
  EXPECT_NE(got.find("Rome"), std::string::npos);
  EXPECT_EQ(got.substr(got.size() - 6), std::string("\x80\x80\x80") + kHel) << "line drawing codes of the first set";
  // Blank values: the fields' places print as blanks.
  o[10] |= 8;
  save("PRNB", o);
  ASSERT_EQ(attach(1, SSM_DATA, 3, 17, 1, 0x8000, 20, 0, "PRNB"), 0);
  ASSERT_EQ(dse_bdfi(nullptr, nullptr, "NAME", "Smith"), 0);
  const std::string blank = print(2);
  EXPECT_EQ(blank.substr(0, blank.find(kHel)), "Name:       ");
  EXPECT_EQ(blank.find("Smith"), std::string::npos);
}

TEST_F(DsePrint, EachLineStartsInTheFirstLineDrawingSet) {
  // Two rows of line drawing; the second uses a code of the second set.
  const std::vector<uint8_t> image{0x15, 0, 0, 0, 0x13, '@', 0x9E, 'H', 0x9F};
  save("LINES", withImage(object({}, "9", 2, 20), image));
  ASSERT_EQ(attach(1, SSM_DATA, 2, 17, 1, 0x8000, 20, 0, "LINES"), 0);
  EXPECT_EQ(print(2), "\x80" + kHel + "\x1e" "8\x80\x1d" "8" + kHel);
}

TEST_F(DsePrint, FieldsArePrintedByTheirPositions) {
  Field a{"A", 0x21, 0, 0, 4, 4, 0, 0, 0, 0, {{7, std::string("\0\x01\x05", 3)}}};
  Field b{"B", 0x21, 0, 0, 4, 4, 0, 0, 1, 0, {{7, std::string("\0\x03\x01", 3)}}};
  Field c{"C", 0x21, 0, 0, 4, 4, 0, 0, 2, 0, {}};  // no position: not printed
  save("POS", object({b, a, c}, "9", 3, 20));  // listed out of line order
  ASSERT_EQ(attach(1, SSM_DATA, 3, 17, 1, 0x8000, 20, 0, "POS"), 0);
  ASSERT_EQ(dse_bdfi(nullptr, nullptr, "A", "aa"), 0);
  ASSERT_EQ(dse_bdfi(nullptr, nullptr, "B", "bb"), 0);
  ASSERT_EQ(dse_bdfi(nullptr, nullptr, "C", "cc"), 0);
  int rc = -1;
  EXPECT_EQ(print(4, &rc), "    aa  " + kHel + kHel + "bb  " + kHel);
  EXPECT_EQ(rc, 0);
  save("NONE", object({}, "9", 3, 20));
  ASSERT_EQ(attach(1, SSM_DATA, 3, 17, 1, 0x8000, 20, 0, "NONE"), 0);
  print(4, &rc);
  EXPECT_EQ(rc, 11);
}

}  // namespace dse_print_test
