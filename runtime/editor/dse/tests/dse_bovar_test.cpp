// The field under edit in field code: default values written by the value
// programs of the creators' forms ("!fid" assigned), read back by other
// code, and handed out by a receive, also of a section attached hidden.
#include "dse_fixture.h"

#include <filesystem>

namespace {

using namespace dsetest;

// A default-value program as the form compiler writes it: one line, one
// assignment of the literal to "!fid" (target 0, selector 1).
std::string defaultProgram(const std::string &text) {
  std::string data = "'" + text + std::string(1, '\0');
  const size_t stmt = 2 + data.size() + 3, line = 4 + stmt;
  std::string code(1, '\0');  // offset 3 of the option
  code += {char(line), 0, 10, 0, 0, char(stmt)};
  code += data;
  code += {1, 0, 1};
  return code;
}

class DseVar : public DseInput {
 protected:
  bool dialHas(const char *name) { return tlv_sitem(ssm_dial(), TLV_BYTES, name) != nullptr; }
  std::string dialText(const char *name) {
    const TLV_ITEMREF *r = tlv_sitem(ssm_dial(), TLV_BYTES, name);
    return r != nullptr ? std::string(reinterpret_cast<const char *>(r->value)) : "<none>";
  }
  // TITLE (text, common) with a default, NOTE (text, common) without, CODE
  // (text, local) with a default.
  void titles() {
    Field title{"TITLE", 0x21, 0x80, 0, 24, 24, 0, 0, 1, 1, {{6, defaultProgram("Basic subroutine set")}}};
    Field note{"NOTE", 0x21, 0x80, 0, 8, 8, 0, 0, 2, 1, {}};
    Field code{"CODE", 0x25, 0, 0, 8, 8, 0, 0, 3, 1, {{6, defaultProgram("V1")}}};
    save("TTLS", object({title, note, code}, "9", 5, 40));
  }
};

TEST_F(DseVar, DefaultValueProgramsFillTheirFieldsAtAttach) {
  titles();
  ASSERT_EQ(attach(1, SSM_DATA, 5, 17, 1, 0x8000, 40, 0, "TTLS"), 0);
  EXPECT_EQ(value("TITLE"), "Basic subroutine set");
  EXPECT_EQ(value("NOTE"), "");
  EXPECT_EQ(value("CODE"), "V1");
  // The value is a default: marked so, not changed by the operator.
  const TLV_ITEMREF *r = tlv_sitem(dse_cur->values, TLV_BYTES, "TITLE");
  ASSERT_NE(r, nullptr);
  EXPECT_NE(r->item[1] & DSE_V_PREDEF, 0);
  EXPECT_EQ(r->item[1] & DSE_V_EMPTY, 0);
}

TEST_F(DseVar, TheDefaultsOfAHiddenSectionAreHandedOut) {
  // How the creators read their customizing texts: attached hidden, then
  // all common fields received; the local one stays back.
  titles();
  for (uint32_t sub : {0x4000u, 0x4001u}) {
    SCOPED_TRACE(sub);
    if (attached() != nullptr) ssm_sddel(1, attached());
    ASSERT_EQ(attach(1, SSM_DATA, 5, 18, 1, 0x40000000, 40, 0, "TTLS"), 0);
    EXPECT_EQ(receive(0, sub), 0);
    EXPECT_EQ(handedOut(), "TITLE=Basic subroutine set;NOTE=;");
  }
}

TEST_F(DseVar, FieldCodeReadsTheFieldUnderEdit) {
  // CFID's pre-field code of A copies "!fid" into the dialogue buffer; A
  // gets a default here, B none.
  namespace fs = std::filesystem;
  const fs::path from = fs::path(DSE_CODE_DIR) / "CFID.DS";
  std::error_code ec;
  fs::copy_file(from, fs::path(dir_) / from.filename(), fs::copy_options::overwrite_existing, ec);
  ASSERT_FALSE(ec) << ec.message();
  ASSERT_EQ(attach(1, SSM_DATA, 5, 17, 1, 0x8000, 40, 0, "CFID"), 0);
  const uint8_t *opt = dse_dfo_g(attached(), 42, 2);
  ASSERT_NE(opt, nullptr);
  const std::string pre(reinterpret_cast<const char *>(opt) + 3, size_t(opt[0] | opt[1] << 8) - 3);
  ssm_sddel(1, attached());
  Field a{"A", 0x21, 0x80, 0, 5, 5, 0, 0, 1, 10, {{2, pre}, {6, defaultProgram("abc")}}};
  Field b{"B", 0x21, 0x80, 0, 5, 5, 0, 0, 2, 10, {}};
  save("FIDV", object({a, b}, "9", 5, 40));
  ASSERT_EQ(attach(1, SSM_DATA, 5, 17, 1, 0x8000, 40, 0, "FIDV"), 0);
  EXPECT_FALSE(dialHas("seen"));
  vth_keybuf("", 8, 3);
  receive(0);
  EXPECT_EQ(dialText("seen"), "abc");
}

}  // namespace
