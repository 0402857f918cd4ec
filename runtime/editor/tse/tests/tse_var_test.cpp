// Text variables: references sharing a declaration, expansion with a
// value, an empty value and an unknown variable, unexpanding, deleting by
// name, and the send requests with the dialogue's variables.
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "tse_fixture.h"
#include "tse_ops_fixture.h"
#include "veq/bind_tlv.h"
#include "veq/hoi_dd.h"
#include "veq/tlv.h"

namespace tsetest {
namespace {

const char kRef[] = "\x1e" "7\x1f" "1Name\x1f=\x1d" "7";

TEST_F(TseTest, ExpandingReplacesAReferenceByOneRunOfItsValue) {
  load(std::string("to ") + kRef + " now\x1f" "i");
  Element *r = find_ref(0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->ref_flags, 0x62u);
  EXPECT_EQ(exp_ref(r, 2, "abc"), 1);
  EXPECT_EQ(tse_check(), "");
  EXPECT_EQ(codes(0, 9), "to abc now");
  r = find_ref(0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->start, 3);
  EXPECT_EQ(r->end, 5);
  EXPECT_EQ(r->ref_flags, 0x61u);
  EXPECT_EQ(r->dcl->name, "Name");
  EXPECT_EQ(whole(), "to \x1fM\x1f" "1Name\x1f=abc\x1f" "1Name\x1f=\x1fQ now\x1f" "i");
  // Again: the value is replaced; an empty value leaves one blank; an
  // unknown variable the codes 11 and 12.
  EXPECT_EQ(exp_ref(find_ref(0), 2, "wxyz"), 1);
  EXPECT_EQ(codes(0, 10), "to wxyz now");
  EXPECT_EQ(exp_ref(find_ref(0), 0, nullptr), 1);
  EXPECT_EQ(codes(0, 7), "to   now");
  EXPECT_EQ(find_ref(0)->ref_flags, 0x61u);
  EXPECT_EQ(exp_ref(find_ref(0), 1, nullptr), 1);
  EXPECT_EQ(codes(0, 8), "to \x0b\x0c now");
  EXPECT_EQ(tse_check(), "");
  // Unexpanding gives the reference back; a reference stays as it is.
  EXPECT_EQ(unexp_ref(find_ref(0)), 1);
  EXPECT_EQ(codes(0, 12), "to \x0bName\x0c now");
  EXPECT_EQ(find_ref(0)->ref_flags, 0x62u);
  const std::string before = whole();
  EXPECT_EQ(unexp_ref(find_ref(0)), 0);
  EXPECT_EQ(whole(), before);
  EXPECT_EQ(tse_check(), "");
}

TEST_F(TseTest, ValuesWithLineEndsAndEscapeCodesExpandAsBlanks) {
  load(std::string(kRef) + "\x1f" "i");
  const std::string value = std::string("a\nb\x1a" "c\x1d\x1e\x1f" "d", 9);
  EXPECT_EQ(exp_ref(find_ref(0), 2, value.c_str()), 1);
  EXPECT_EQ(tse_check(), "");
  EXPECT_EQ(codes(0, 8), "a b c   d");
  EXPECT_EQ(find_ref(0)->end, 8);
  // Long values and values of any bytes end sound.
  std::string any;
  for (int i = 1; i < 256; ++i) any += static_cast<char>(i);
  EXPECT_EQ(exp_ref(find_ref(0), 2, (any + any).c_str()), 1);
  EXPECT_EQ(tse_check(), "");
}

TEST_F(TseTest, TwoReferencesShareADeclarationAndDeletingAValueLeavesItsReference) {
  load(std::string(kRef) + " and " + kRef + "\x1f" "i");
  EXPECT_EQ(tse_dcl_names(), std::vector<std::string>{"Name"});
  Element *first = find_ref(0);
  Element *second = find_ref(first->end + 1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->dcl, second->dcl);
  exp_ref(first, 2, "Ann");
  del_ref(find_ref(0));
  EXPECT_EQ(codes(0, 5), "\x0bName\x0c");  // the value left its reference
  del_ref(find_ref(0));
  EXPECT_EQ(codes(0, 4), " and ");
  EXPECT_EQ(tse_check(), "");
}

}  // namespace
}  // namespace tsetest

namespace tseops {
namespace {

class TseVars : public TseOps {
 protected:
  int send(uint32_t sub, const char *name = nullptr, uint16_t row = 1, uint16_t col = 1) {
    hoi_pbclr(main_, 0x10);
    hoi_pbput32(main_, HOI_SUB_FUN, 0);
    if (name != nullptr) {
      EXPECT_EQ(hoi_bfput(main_, name, 0xC719, static_cast<int>(std::strlen(name)) + 1), 0);
    }
    hoi_pbput16(main_, HOI_CUR_ROW, row);
    hoi_pbput16(main_, HOI_CUR_COL, col);
    return call(5, sub);
  }
  // A text section with the stored text, and the dialogue's variables.
  void dialogue_text(const std::string &stored, std::initializer_list<std::pair<const char *, const char *>> vars) {
    ASSERT_EQ(newText(3), 0);
    ASSERT_EQ(insert(stored), 0);
    HOI_ROOT *root = hoi_cddr();
    ASSERT_NE(root->dial, nullptr);
    for (const auto &v : vars)
      tlv_witem(root->dial, TLV_TEXT, v.first, static_cast<int32_t>(std::strlen(v.second)) + 1, v.second);
  }
};

TEST_F(TseVars, SendInsertsExpandsUnexpandsAndDeletesReferences) {
  dialogue_text("Dear , your balance is .\x1f" "i", {{"CUST", "Mr Miller"}, {"AMT", "120.50"}});
  EXPECT_EQ(send(0x4000, "CUST", 1, 6), 0);
  EXPECT_EQ(send(0x4000, "AMT", 1, 30), 0);
  const std::string refs = copy();
  EXPECT_EQ(refs.find("Dear \x1e" "7\x1fT\x1f" "1CUST\x1f="), 0u) << refs;
  EXPECT_NE(refs.find("is \x1e" "7\x1fT\x1f" "1AMT\x1f="), std::string::npos) << refs;
  EXPECT_EQ(send(0x40), 0);
  EXPECT_EQ(copy().find("Dear \x1fM\x1f" "1CUST\x1f=Mr Miller"), 0u) << copy();
  EXPECT_NE(copy().find("=120.50\x1f"), std::string::npos) << copy();
  EXPECT_EQ(send(0x20), 0);
  EXPECT_NE(copy().find("\x1fT\x1f" "1CUST"), std::string::npos) << copy();
  // Deleting by name: the first run of that name from the cursor on.
  EXPECT_EQ(send(0x2000, "AMT"), 0);
  EXPECT_EQ(copy().find("AMT"), std::string::npos) << copy();
  EXPECT_NE(copy().find("CUST"), std::string::npos);
  // Refused and nothing to do.
  EXPECT_EQ(send(0x4000, "A_NAME_OF_MORE_THAN_THIRTY_CHARACTERS"), 90);
  EXPECT_EQ(send(0x4000, ""), 95);
  EXPECT_EQ(send(0x4000), 95);
  EXPECT_EQ(send(0x2000, "AMT"), 95);
  EXPECT_EQ(send(0x20, nullptr, 1, 40), 95);
}

// The system dialogues' sub-functions: 80 expands and 48 unexpands the run
// at the cursor, 64 and 32 every run from it, 512 marks the text changed;
// a reference defined inside another goes in front of it.
TEST_F(TseVars, TheDialoguesSubFunctionsWorkOnTheRunAtTheCursorOrAllAndAnswer95ForNone) {
  dialogue_text("To  and .\x1f" "i", {{"A", "aa"}, {"B", "bb"}});
  EXPECT_EQ(send(0x4000, "A", 1, 4), 0);
  const std::string one = copy();
  const size_t a = one.find("\x1f" "1A\x1f=");
  ASSERT_NE(a, std::string::npos) << one;
  // The cursor inside the reference to A: B goes in front of it.
  EXPECT_EQ(send(0x4000, "B", 1, 6), 0);
  const std::string two = copy();
  ASSERT_NE(two.find("\x1f" "1B\x1f="), std::string::npos) << two;
  EXPECT_LT(two.find("\x1f" "1B\x1f="), two.find("\x1f" "1A\x1f=")) << two;
  // B's run begins at column 4, behind "To ".
  const struct {
    uint32_t sub;
    uint16_t col;
    int result;
    const char *b, *a;  // the values shown afterwards ("" unexpanded)
  } steps[] = {
      {80, 4, 0, "bb", ""},  // the run at the cursor only
      {80, 1, 95, "bb", ""},  // the cursor in none
      {48, 4, 0, "", ""},    {64, 1, 0, "bb", "aa"}, {32, 1, 0, "", ""},
  };
  for (const auto &st : steps) {
    SCOPED_TRACE(std::to_string(st.sub) + " at " + std::to_string(st.col));
    EXPECT_EQ(send(st.sub, nullptr, 1, st.col), st.result);
    const std::string t = copy();
    // An expanded value is stored behind M, a reference behind T.
    auto shown = [](const std::string &name, const std::string &value) {
      return value.empty() ? "\x1fT\x1f" "1" + name + "\x1f=" : "\x1fM\x1f" "1" + name + "\x1f=" + value + "\x1f";
    };
    EXPECT_NE(t.find(shown("B", st.b)), std::string::npos) << t;
    EXPECT_NE(t.find(shown("A", st.a)), std::string::npos) << t;
  }
  ASSERT_EQ(call(5, 0x100), 0);  // marked unchanged
  EXPECT_EQ(E->modified, 0);
  EXPECT_EQ(send(512), 0);
  EXPECT_EQ(E->modified, 1);
}

}  // namespace
}  // namespace tseops
