// Field code of data sections: pre- and post-field code built from object
// texts, and what their end decides (messages, stops, exit numbers, jumps).
#include "dse_fixture.h"

#include <filesystem>

#include "veq/vth.h"


namespace {

using namespace dsetest;

class DseCode : public DseInput {
 protected:
  void TearDown() override {
    dse_codeprobe = nullptr;
    DseInput::TearDown();
  }
  // Copies the built form NAME into the test's object directory and
  // attaches it.
  void form(const char *name) {
    namespace fs = std::filesystem;
    const fs::path from = fs::path(DSE_CODE_DIR) / (std::string(name) + ".DS");
    std::error_code ec;
    fs::copy_file(from, fs::path(dir_) / from.filename(), fs::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << from << ": " << ec.message();
    ASSERT_EQ(attach(1, SSM_DATA, 5, 17, 1, 0x8000, 40, 0, name), 0);
  }
  uint32_t extRc() { return hoi_pbu32(main_, HOI_EXT_RC); }
  bool dialHas(const char *name) { return tlv_sitem(ssm_dial(), TLV_BYTES, name) != nullptr; }
};

TEST_F(DseCode, PreFieldCodeThatStopsGivesFourteenWithItsCode) {
  form("CPRE");
  EXPECT_EQ(receive(0), 14);
  EXPECT_EQ(extRc(), 5u);  // the division by zero
  EXPECT_EQ(value("a"), "");
}

TEST_F(DseCode, PostFieldCodeThatStopsGivesNinetyEightWithItsCode) {
  form("CPOST");
  vth_keybuf("x", 8, 3);
  EXPECT_EQ(receive(0), 98);
  EXPECT_EQ(extRc(), 5u);  // the division by zero
}

TEST_F(DseCode, ExitInPostFieldCodeEndsInputWithItsNumber) {
  form("CEXIT");
  vth_keybuf("x", 8, 3);
  EXPECT_EQ(receive(0), 4);
  EXPECT_EQ(hoi_pbu16(main_, HOI_EXIT_NO), 5);
}

TEST_F(DseCode, AnErrorOfPreFieldCodeIsShownOnTheMessageLine) {
  form("CWARN");
  receive(0);
  EXPECT_EQ(std::string(mlh_lastWritten()), "no such account");
}

TEST_F(DseCode, AKeySetByPreFieldCodeIsReadByTheField) {
  // A's code sets 8/3: the key goes behind the text typed ahead, so A's read
  // takes "x" and ends with it; B then reads nothing (3/0).
  form("CKEY");
  vth_keybuf("x", 0, 0);
  EXPECT_EQ(receive(0), 41);
  EXPECT_EQ(value("a"), "x");
  EXPECT_EQ(value("b"), "");
  EXPECT_EQ(vth_keybufCount(), 0);
}

TEST_F(DseCode, ADialogueKeySetByPreFieldCodeEndsInputAtOnce) {
  // 12/188 is no key a field's read takes: input ends with it before A is
  // read, and the text typed ahead stays for the next read.
  form("CKEYD");
  vth_keybuf("x", 0, 0);
  EXPECT_EQ(receive(0), 3);
  EXPECT_EQ(key_(), std::make_pair(12, 188));
  EXPECT_EQ(value("a"), "");
  EXPECT_EQ(vth_keybufCount(), 1);
}

TEST_F(DseCode, ASectionDeletedWhileItsCodeRunsGivesTwentyTwo) {
  for (int option : {2, 1}) {
    SCOPED_TRACE(option);
    if (attached() != nullptr) ssm_sddel(1, attached());
    form("CCLICK");
    static int deleteAt;
    deleteAt = option;
    dse_codeprobe = [](int opt) {
      if (opt == deleteAt && dse_cur->sect != nullptr) ssm_sddel(1, dse_cur->sect);
    };
    vth_keybuf("x", 8, 3);  // A, then B runs its code
    vth_keybuf("y", 8, 3);
    EXPECT_EQ(receive(0), 22);
    dse_codeprobe = nullptr;
    EXPECT_EQ(attached(), nullptr);
  }
}

TEST_F(DseCode, AJumpAheadOfPostFieldCodeRunsNoCodeOfTheFieldsBetween) {
  form("CJUMP");
  vth_keybuf("x", 8, 3);  // A's code jumps to D
  vth_keybuf("y", 8, 5);
  EXPECT_EQ(receive(0), 11);  // ended; no field of the form is common: nothing to hand out
  EXPECT_EQ(value("a"), "x");
  EXPECT_EQ(value("d"), "y");
  EXPECT_FALSE(dialHas("bpre"));
  EXPECT_FALSE(dialHas("cpre"));
}

TEST_F(DseCode, AClickTwoFieldsAheadRunsTheCodeOfTheFieldsBetween) {
  form("CCLICK");
  // A click on D (row 4, columns 10 to 14) while A is read: the field read
  // sees that the click is not in A and leaves the position queued, the
  // editor takes it to find the field clicked.
  vth_keybuf("x", 3, 50);
  int32_t line = attached()->row + 4, col = attached()->col + 11;
  vth_fifo(2, nullptr);
  vth_fifo(1, &line);
  vth_fifo(1, &col);
  vth_keybuf("y", 8, 5);
  EXPECT_EQ(receive(0), 11);  // ended; no field of the form is common: nothing to hand out
  EXPECT_EQ(value("a"), "x");
  EXPECT_EQ(value("d"), "y");
  for (const char *item : {"bpre", "cpre"}) EXPECT_TRUE(dialHas(item)) << item;
}

TEST_F(DseCode, DefaultValueCodeRunsAtAttachAndLeavesTheFieldsEmpty) {
  // The compiled code of CDEF's pre-field option becomes the default-value
  // option of a form built here.
  form("CDEF");
  SSM_SD *sd = attached();
  const uint8_t *opt = dse_dfo_g(sd, 42, 2);
  ASSERT_NE(opt, nullptr);
  const std::string code(reinterpret_cast<const char *>(opt) + 3, rd16(opt) - 3);
  EXPECT_FALSE(dialHas("dflt"));  // no default-value code there
  ssm_sddel(1, sd);
  Field a{"A", 0x21, 0x80, 0, 5, 5, 0, 0, 1, 10, {{6, code}}};
  Field b{"B", 0x21, 0x80, 0, 5, 5, 0, 0, 2, 10, {}};
  save("DEFV", object({a, b}, "9", 5, 40));
  ASSERT_EQ(attach(1, SSM_DATA, 5, 17, 1, 0x8000, 40, 0, "DEFV"), 0);
  EXPECT_TRUE(dialHas("dflt"));
  EXPECT_EQ(value("A"), "");
  EXPECT_EQ(value("B"), "");
}

}  // namespace
