// Byte order of stored objects: Basic lines and code, graph programs, data
// sections, key conversion tables and kind-86 objects. Every conversion is
// checked against hand-made stored bytes and for giving them back.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tlv_bytes.h"
#include "veq/bind.h"
#include "veq/pcconv.h"
#include "veq/sdp.h"

namespace {

using Bytes = std::vector<uint8_t>;

class PcConv : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(comOpenDll(), nullptr); }
};

// A Basic line: length 20, indentation, line number 0x0107, then
//   0x10 len 8, byte 3 bit 7 set: bytes 4-7 swapped
//   0x16 len 8, byte 2 bit 7 set: bytes 3-6 swapped
Bytes line() {
  return {20,   0,    0x01, 0x07,                                // header
          0x10, 8,    0x00, 0x80, 0x11, 0x22, 0x33, 0x44,        // statement 1
          0x16, 8,    0x80, 0x55, 0x66, 0x77, 0x88, 0x99};       // statement 2
}

TEST_F(PcConv, BasicLineSwapsItsNumbersAndIsItsOwnInverse) {
  Bytes l = line();
  EXPECT_EQ(com_bali(l.data(), uint32_t(l.size())), 0);
  EXPECT_EQ(l, (Bytes{20, 0, 0x07, 0x01,                         //
                      0x10, 8, 0x00, 0x80, 0x44, 0x33, 0x22, 0x11,  //
                      0x16, 8, 0x80, 0x88, 0x77, 0x66, 0x55, 0x99}));
  EXPECT_EQ(com_bali(l.data(), uint32_t(l.size())), 0);
  EXPECT_EQ(l, line());
}

TEST_F(PcConv, BasicStatementsThatAreLeftAlone) {
  struct Case {
    const char *what;
    Bytes in, out;
  } cases[] = {
      {"flag bit clear", {12, 0, 0, 1, 0x10, 8, 0, 0x7F, 1, 2, 3, 4}, {12, 0, 1, 0, 0x10, 8, 0, 0x7F, 1, 2, 3, 4}},
      {"other opcode", {12, 0, 0, 1, 0x11, 8, 0x80, 0x80, 1, 2, 3, 4}, {12, 0, 1, 0, 0x11, 8, 0x80, 0x80, 1, 2, 3, 4}},
      {"statement length 4 ends the line",
       {16, 0, 0, 1, 0x01, 4, 0, 0, 0x10, 8, 0, 0x80, 1, 2, 3, 4},
       {16, 0, 1, 0, 0x01, 4, 0, 0, 0x10, 8, 0, 0x80, 1, 2, 3, 4}},
      // A value that would reach into the next statement stays as it is.
      {"statement too short for its value",
       {17, 0, 0, 1, 0x10, 5, 0, 0x80, 9, 0x10, 8, 0, 0x80, 1, 2, 3, 4},
       {17, 0, 1, 0, 0x10, 5, 0, 0x80, 9, 0x10, 8, 0, 0x80, 4, 3, 2, 1}},
      {"value past the line", {10, 0, 0, 1, 0x10, 8, 0, 0x80, 1, 2}, {10, 0, 1, 0, 0x10, 8, 0, 0x80, 1, 2}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Bytes b = c.in;
    com_bali(b.data(), uint32_t(b.size()));
    EXPECT_EQ(b, c.out);
    com_bali(b.data(), uint32_t(b.size()));
    EXPECT_EQ(b, c.in);
  }
}

TEST_F(PcConv, PlainCodeIsLinesOnEvenOffsets) {
  // A line of odd length 7 (padded), the full line, an end line (length 4)
  // and a line behind it that must not be touched.
  Bytes code = {7, 0, 0x00, 0x02, 0, 0, 0, 0};
  Bytes l = line();
  code.insert(code.end(), l.begin(), l.end());
  Bytes tail = {4, 0, 0, 0, 20, 0, 0x12, 0x34};
  code.insert(code.end(), tail.begin(), tail.end());
  Bytes orig = code;
  ASSERT_EQ(com_pcbas(code.data(), uint32_t(code.size())), 0);
  EXPECT_EQ(code[2], 0x02);
  EXPECT_EQ(code[3], 0x00);
  Bytes swapped = l;
  com_bali(swapped.data(), uint32_t(swapped.size()));
  EXPECT_EQ(Bytes(code.begin() + 8, code.begin() + 28), swapped);
  EXPECT_EQ(Bytes(code.end() - 8, code.end()), tail);
  ASSERT_EQ(com_pcbas(code.data(), uint32_t(code.size())), 0);
  EXPECT_EQ(code, orig);
  // A line longer than the code given is converted only within it.
  Bytes cut(l.begin(), l.begin() + 10);
  ASSERT_EQ(com_pcbas(cut.data(), uint32_t(cut.size())), 0);
  EXPECT_EQ(cut[2], 0x07);
}

TEST_F(PcConv, GraphProgramCodeItemsAreConverted) {
  SDP_ADM *h = sdp_open(nullptr, 16);
  ASSERT_NE(h, nullptr);
  Bytes l = line();
  ASSERT_EQ(com_bconv(l.data(), uint32_t(l.size()), h), 0);
  Bytes prog(sdp_buffer(h), sdp_buffer(h) + sdp_bufused(h));
  Bytes orig = prog;
  ASSERT_EQ(com_pcbas(prog.data(), uint32_t(prog.size())), 0);
  Bytes swapped = l;
  com_bali(swapped.data(), uint32_t(swapped.size()));
  EXPECT_EQ(Bytes(prog.begin() + 28, prog.begin() + 48), swapped);
  EXPECT_EQ(Bytes(prog.begin(), prog.begin() + 28), Bytes(orig.begin(), orig.begin() + 28));
  ASSERT_EQ(com_pcbas(prog.data(), uint32_t(prog.size())), 0);
  EXPECT_EQ(prog, orig);

  // A code item of several lines has every line converted.
  sdp_close(h);
  h = sdp_open(nullptr, 16);
  Bytes two = l;
  two.insert(two.end(), l.begin(), l.end());
  ASSERT_EQ(com_bconv(two.data(), uint32_t(two.size()), h), 0);
  Bytes prog2(sdp_buffer(h), sdp_buffer(h) + sdp_bufused(h));
  const Bytes orig2 = prog2;
  ASSERT_EQ(com_pcbas(prog2.data(), uint32_t(prog2.size())), 0);
  EXPECT_EQ(Bytes(prog2.begin() + 28, prog2.begin() + 48), swapped);
  EXPECT_EQ(Bytes(prog2.begin() + 48, prog2.begin() + 68), swapped) << "the second line too";
  ASSERT_EQ(com_pcbas(prog2.data(), uint32_t(prog2.size())), 0);
  EXPECT_EQ(prog2, orig2);

  // An empty constructor, or one whose content overruns it, ends with 51.
  sdp_close(h);
  h = sdp_open(nullptr, 16);
  sdp_naplev(h, 1, 1, 4, 1024);
  sdp_naplev(h, 1, 2, 4, 4);
  sdp_eaplev(h);
  sdp_eaplev(h);
  Bytes empty(sdp_buffer(h), sdp_buffer(h) + sdp_bufused(h));
  sdp_close(h);
  EXPECT_EQ(com_pcbas(empty.data(), uint32_t(empty.size())), 51);
  Bytes bad = orig;
  bad[8 + 7] = 200;  // the block's length runs past the root
  EXPECT_EQ(com_pcbas(bad.data(), uint32_t(bad.size())), 51);
}

// ---------------------------------------------------------------------------
// Data sections.

void put16(Bytes &b, size_t off, uint32_t v) {
  b[off] = uint8_t(v >> 8);
  b[off + 1] = uint8_t(v);
}
void put32(Bytes &b, size_t off, uint32_t v) {
  put16(b, off, v >> 16);
  put16(b, off + 2, v & 0xFFFF);
}
uint32_t le16(const Bytes &b, size_t off) { return uint32_t(b[off + 1]) << 8 | b[off]; }
uint32_t le32(const Bytes &b, size_t off) { return le16(b, off + 2) << 16 | le16(b, off); }

// A stored data section of 160 bytes, version 17, with one field entry whose
// sub-list holds Basic code and a 32-bit value, an extra list of three
// entries (flags 0x0008 and 0x0100) and an attribute area of five elements.
Bytes dataSection(int version) {
  Bytes o(160, 0);
  put16(o, 6, 160);
  put16(o, 8, 0x0102);
  o[10] = uint8_t(version << 3);
  o[11] = 0x01;
  put16(o, 18, 0x1818);
  put16(o, 20, 0x2020);
  put16(o, 22, 120);
  put32(o, 24, 0x00000108);
  put16(o, 28, 140);
  put16(o, 30, 1);
  put32(o, 32, 0x32333435);
  put16(o, 42, 0x1111);
  put16(o, 44, 70);
  put32(o, 46, 0x46474849);
  put32(o, 50, 0x50515253);
  for (int off = 12; off <= 22; off += 2) put16(o, 42 + off, 0x0100 + off);
  put16(o, 70, 26);          // sub-list total
  put16(o, 72, 16);          // item: Basic code
  o[74] = 1;
  Bytes l = line();
  l[0] = 12;                  // the first statement only
  std::copy(l.begin(), l.begin() + 12, o.begin() + 76);
  put16(o, 88, 8);           // item: 32-bit value
  o[90] = 8;
  put32(o, 92, 0x92939495);
  put16(o, 120, 20);         // extra list total
  for (int e = 0; e < 3; ++e) put16(o, 122 + 6 * e, 6);
  for (int a = 0; a < 5; ++a) {
    o[140 + 4 * a + 1] = 4;
    put16(o, 140 + 4 * a + 2, 0x0A00 + a);
  }
  return o;
}

TEST_F(PcConv, DataSectionToProcessorOrderAndBack) {
  Bytes stored = dataSection(17);
  Bytes o = stored;
  EXPECT_EQ(com_pcds(o.data()), o.data());
  // Every field now reads in processor order.
  EXPECT_EQ(le16(o, 6), 160u);
  EXPECT_EQ(le16(o, 8), 0x0102u);
  EXPECT_EQ(o[11] >> 3, 17);
  EXPECT_EQ(le16(o, 18), 0x1818u);
  EXPECT_EQ(le16(o, 22), 120u);
  EXPECT_EQ(le32(o, 24), 0x108u);
  EXPECT_EQ(le16(o, 28), 140u);
  EXPECT_EQ(le16(o, 30), 1u);
  EXPECT_EQ(le32(o, 32), 0x32333435u);
  EXPECT_EQ(le16(o, 44), 70u);
  EXPECT_EQ(le32(o, 50), 0x50515253u);
  EXPECT_EQ(le16(o, 42 + 22), 0x0116u);
  EXPECT_EQ(le16(o, 70), 26u);
  EXPECT_EQ(le16(o, 88), 8u);
  EXPECT_EQ(le32(o, 92), 0x92939495u);
  EXPECT_EQ(o[78], 0x07);  // the Basic line's number
  EXPECT_EQ(Bytes(o.begin() + 84, o.begin() + 88), (Bytes{0x44, 0x33, 0x22, 0x11}));
  for (int e = 0; e < 3; ++e) EXPECT_EQ(le16(o, 122 + 6 * e), 6u) << e;
  for (int a = 0; a < 5; ++a) EXPECT_EQ(le16(o, 140 + 4 * a + 2), 0x0A00u + a) << a;
  EXPECT_EQ(com_pcwr(o.data()), o.data());
  EXPECT_EQ(o, stored);
}

TEST_F(PcConv, DataSectionOfAnotherVersionKeepsItsFields) {
  Bytes o = dataSection(16);
  Bytes want = o;
  std::swap(want[30], want[31]);
  std::swap(want[10], want[11]);
  com_pcds(o.data());
  EXPECT_EQ(o, want);
}

TEST_F(PcConv, CorruptDataSectionsStayInside) {
  // Lengths and offsets past the object, a zero-length sub-list item and
  // an element of length 0: the conversion ends without leaving the object.
  Bytes o = dataSection(17);
  put16(o, 6, 100);     // the object claims less than the lists need
  put16(o, 30, 500);    // far more field entries than fit
  put16(o, 72, 0);      // sub-list item of length 0
  o[140 + 1] = 0;       // attribute element of length 0
  // Sized exactly, so the sanitizer build sees any access past 100 bytes;
  // overlapping fields of a corrupt object need not convert back.
  Bytes exact(o.begin(), o.begin() + 100);
  EXPECT_EQ(com_pcds(exact.data()), exact.data());
  EXPECT_EQ(com_pcwr(exact.data()), exact.data());
  EXPECT_EQ(com_pcds(nullptr), nullptr);
}

// ---------------------------------------------------------------------------
// TLV-wrapped objects.

// A TLV item: type, then name (named types; constructors pad it to even),
// then value; an odd item is followed by a pad byte.
Bytes tlvItem(uint16_t type, const std::string &name, const Bytes &value) { return tlvbytes::item(type, name, value); }
Bytes concat(std::initializer_list<Bytes> parts) { return tlvbytes::cat(parts); }

// A key table in processor order: first-level entry 0 -> second-level
// table at 32; its entry 1 -> chain at 64: kind 2 (0x1234), kind 3 (chain
// at 76), kind 6 last (0xABCD); chain at 76: kind 2 last (0x1255).
Bytes keyTable() {
  Bytes t(80, 0);
  t[0] = 32;
  t[32 + 2] = 64;
  Bytes chain = {2, 1, 0x34, 0x12, 3, 0, 76, 0, 0x46, 0, 0xCD, 0xAB};
  std::copy(chain.begin(), chain.end(), t.begin() + 64);
  Bytes chain2 = {0x42, 0, 0x55, 0x12};
  std::copy(chain2.begin(), chain2.end(), t.begin() + 76);
  return t;
}

TEST_F(PcConv, KeyTableTogglesBetweenOrders) {
  Bytes obj = tlvItem(0xD400, "", tlvItem(0xA401, "", keyTable()));
  Bytes orig = obj;
  const size_t t = 8;  // the table's offset in the object
  ASSERT_EQ(com_pcct(obj.data()), 0);
  EXPECT_EQ(obj[t + 0], 0x00);
  EXPECT_EQ(obj[t + 1], 0x20);  // now reads 8192: stored order
  EXPECT_EQ(obj[t + 32 + 3], 64);
  EXPECT_EQ(Bytes(obj.begin() + t + 64, obj.begin() + t + 80),
            (Bytes{2, 1, 0x12, 0x34, 3, 0, 0, 76, 0x46, 0, 0xAB, 0xCD, 0x42, 0, 0x12, 0x55}));
  ASSERT_EQ(com_pcct(obj.data()), 0);
  EXPECT_EQ(obj, orig);
}

TEST_F(PcConv, KeyTableEdgeCases) {
  // The key code is written into byte 1 of each chain.
  Bytes table = keyTable();
  table[65] = 0;
  table[32 + 2] = 0;
  table[32 + 30] = 64;  // index 15 now
  Bytes obj = tlvItem(0xD400, "", tlvItem(0xA401, "", table));
  ASSERT_EQ(com_pcct(obj.data()), 0);
  EXPECT_EQ(obj[8 + 65], 15);

  // A chain that leads to itself is converted once and the walk ends.
  Bytes loop = keyTable();
  loop[64] = 0x43;  // kind 3, last, value: its own offset
  loop[66] = 64;
  loop[67] = 0;
  Bytes lobj = tlvItem(0xD400, "", tlvItem(0xA401, "", loop));
  ASSERT_EQ(com_pcct(lobj.data()), 0);
  EXPECT_EQ(lobj[8 + 66], 0);
  EXPECT_EQ(lobj[8 + 67], 64);

  // Neither 32 nor 8192: nothing changes. No table item: -1.
  Bytes odd = keyTable();
  odd[0] = 30;
  Bytes oobj = tlvItem(0xD400, "", tlvItem(0xA401, "", odd));
  Bytes before = oobj;
  EXPECT_EQ(com_pcct(oobj.data()), 0);
  EXPECT_EQ(oobj, before);
  Bytes none = tlvItem(0xD400, "", tlvItem(0xA402, "", keyTable()));
  EXPECT_EQ(com_pcct(none.data()), -1);
  EXPECT_EQ(com_pcct(nullptr), -1);

  // Offsets past the table are not followed.
  Bytes far = keyTable();
  far[2] = 0xFE;       // a second-level table behind the end
  far[32 + 4] = 0xF0;  // a chain behind the end
  Bytes fobj = tlvItem(0xD400, "", tlvItem(0xA401, "", far));
  EXPECT_EQ(com_pcct(fobj.data()), 0);
}

TEST_F(PcConv, Kind86ObjectsConvertTheirCode) {
  Bytes l = line();
  auto code = [&](const Bytes &c) { return tlvItem(0xDC01, "x", tlvItem(0xCC00, "r", c)); };
  auto frame = [&](const char *fr) {
    return tlvItem(0xD4FF, "", tlvItem(0xCC00, "fr", Bytes(fr, fr + std::strlen(fr))));
  };
  Bytes swapped = l;
  com_bali(swapped.data(), uint32_t(swapped.size()));

  Bytes obj = tlvItem(0xD400, "", concat({frame("8"), code(l)}));
  Bytes orig = obj;
  ASSERT_EQ(com_pcvs(obj.data()), 0);
  EXPECT_EQ(obj, tlvItem(0xD400, "", concat({frame("8"), code(swapped)})));
  ASSERT_EQ(com_pcvs(obj.data()), 0);
  EXPECT_EQ(obj, orig);

  // "fr" above 8: -1, and the code behind it stays as it is.
  Bytes stop = tlvItem(0xD400, "", concat({code(l), frame("9"), code(l)}));
  EXPECT_EQ(com_pcvs(stop.data()), -1);
  EXPECT_EQ(stop, tlvItem(0xD400, "", concat({code(swapped), frame("9"), code(l)})));
}

}  // namespace
