// Forwarders of the list-text, data-reference and text-unit conversions:
// they work on the module's own context.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "veq/bind_gdat.h"
#include "veq/bind_lstx.h"
#include "veq/bind_unit.h"
#include "veq/tlv.h"

namespace {

class BindText : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(comOpenDll(), nullptr); }
  void TearDown() override { comCloseDll(); }
};

TEST_F(BindText, ListTexts) {
  COM_LIST *list = nullptr;
  char first[8];
  ASSERT_EQ(com_li2ax("<lh>Head<li se>a;b<li>c", &list, first, sizeof first), 0);
  EXPECT_STREQ(first, "Head");
  ASSERT_EQ(list->count, 2);
  char *text = nullptr;
  ASSERT_EQ(com_a2li(list, 1, &text), 0);
  EXPECT_STREQ(text, "<li se>a;b");
  com_free(text);
  com_free(list);
  EXPECT_EQ(com_li2a("", &list), 1);
}

TEST_F(BindText, DataReferencesUseTheModuleContext) {
  auto open = [] { return tlvopen(comGetDllHandle(), nullptr, 0, 0, nullptr, 0, nullptr); };
  TLV_ADM *local = open(), *deflt = open(), *dial = open();
  ASSERT_NE(tlv_witem(local, TLV_TEXT, "#l", 2, "L"), nullptr);
  ASSERT_NE(tlv_witem(deflt, TLV_TEXT, "d", 3, "%g"), nullptr);
  ASSERT_NE(tlv_witem(dial, TLV_TEXT, "g", 2, "G"), nullptr);
  uint16_t type = 0;
  EXPECT_STREQ(com_gdata(0, "#l", local, deflt, dial, &type), "L");
  EXPECT_EQ(type, TLV_TEXT);
  EXPECT_STREQ(com_gdata(0, "g", local, deflt, dial, &type), "G");
  EXPECT_STREQ(com_gfid("%d", local, deflt, dial), "G");
  for (TLV_ADM *h : {local, deflt, dial}) tlv_close(h);
}

TEST_F(BindText, TextUnits) {
  const std::string unit = "ab\x1f" "5\ncd";
  char out[16];
  const char *next = com_stunit(1, unit.data(), unit.data() + unit.size() - 1, out, sizeof out);
  EXPECT_STREQ(out, "ab\n");
  EXPECT_EQ(next, unit.data() + 5);
  COM_CELL cells[2] = {{0, 0, 'x', {}}, {1u << 29, 0, 'y', {}}};
  int32_t len = 0;
  char *u = com_wnts(cells, sizeof cells, &len);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(std::string(u, static_cast<size_t>(len)), "x\x1e" "1y\x1f" "5\n");
  com_free(u);
}

}  // namespace
