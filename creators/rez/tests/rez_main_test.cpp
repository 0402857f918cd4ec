// Start-up, arguments, main loop results, close-down and messages of the
// Data Section Creator against the runtime double.
#include "rez_fixture.h"

namespace {

TEST_F(RezTest, DateOptionPrintsTheIdentLineAndOpensNothing) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(run({"-date"}), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("REZ"), std::string::npos) << out;
  EXPECT_TRUE(d_.requests.empty()) << "nothing opened";
}

TEST_F(RezTest, QuitFromTheEditorEndsWithZeroAndClosesTheRuntimeDialogue) {
  quit();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(d_.count(0x8000), 1) << "the runtime dialogue initialised";
  EXPECT_EQ(d_.count(0x8001), 1) << "and killed";
  EXPECT_EQ(d_.of(0x4007, 0x4000).front().sec, "INIT");
  EXPECT_EQ(d_.windowRequests(11).size(), 1u) << "the editing list";
  EXPECT_EQ(d_.windowRequests(12).size(), 1u) << "closed again";
  EXPECT_EQ(d_.buffers["dial"]["koz_objtype"], "DS");
  EXPECT_EQ(d_.count(0x3805, 3), 3) << "the three soft-key sets";
}

TEST_F(RezTest, FileAndObjectArguments) {
  struct Case {
    std::vector<std::string> args;
    const char *file, *object;
  };
  const Case cases[] = {
      {{"ABCDEFGHIJ", "Sect"}, "ABCDEFGHIJ", "Sect"},
      {{"ABCDEFGHIJK", "Sect"}, "", "Sect"},
      {{"ABCDEFGHIJ.koz", "9Sect"}, "ABCDEFGHIJ.koz", ""},
      {{"-x", "file", "-y", std::string(40, 'o')}, "file", "oooooooooooooooooooooooooooooooo"},
  };
  for (const Case &c : cases) {
    d_.buffers["dial"].erase("koz_filename");
    d_.buffers["dial"].erase("koz_dsname");
    quit();
    EXPECT_EQ(run(c.args), 0);
    EXPECT_EQ(d_.buffers["dial"]["koz_filename"], c.file) << c.args[0];
    EXPECT_EQ(d_.buffers["dial"]["koz_dsname"], c.object) << c.args[0];
  }
}

TEST_F(RezTest, DictionarySwitchFollowsVEQ_REPOSInAnyCase) {
  d_.env["VEQ_REPOS"] = "YES";
  quit();
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(rez::st().ddEnabled);
  d_.env["VEQ_REPOS"] = "no";
  quit();
  EXPECT_EQ(run(), 0);
  EXPECT_FALSE(rez::st().ddEnabled);
}

TEST_F(RezTest, AMissingCreatorFileEndsWithFour) {
  d_.env["REZ_FNAME"] = "nosuch";
  EXPECT_EQ(run(), 4);
}

TEST_F(RezTest, AFailingRuntimeBufferWriteClosesDownWithOneWhichTheRuntimeSeesAsZero) {
  d_.fail[0x4805] = 1;  // "object_modified" cannot be written
  type("a");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(d_.count(0x8001), 1) << "closed down";
}

TEST_F(RezTest, AFailedRuntimeDialogueOperationClosesDownThroughTheTerminationRoutine) {
  d_.fail[0x3805] = 7;  // the soft keys cannot be inserted
  EXPECT_EQ(run(), 2);
  EXPECT_GE(d_.count(0x8003, 0x4000), 1) << "the dialogue closed";
}

TEST_F(RezTest, TerminationRoutineMapsTheFailedOperation) {
  struct Case {
    int op, rc, code;
  };
  for (const Case c : {Case{1, 51, 5}, Case{3, 51, 1}, Case{1, 9, 6}, Case{3, 9, 2}}) {
    KOZ_PB pb{};
    koz_put16(&pb, HOI_RC, c.rc);
    try {
      rez::rez_99_awi_term(c.op, &pb);
      ADD_FAILURE() << "the routine returned";
    } catch (const rez::CloseDown &down) {
      EXPECT_EQ(down.code, c.code) << "operation " << c.op << " rc " << c.rc;
    }
  }
}

TEST_F(RezTest, EditingEndedAndNewSectionLoopBackToTheEditor) {
  key(29, 15);
  type("ZZ");
  key(30, 12);  // new section: the grid is empty again
  quit();
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(rez::st().ses.at(0, 0).empty());
  EXPECT_EQ(d_.buffers["veqabout"]["object_modified"], "no");
}

TEST_F(RezTest, StoreFromTheEditorWritesTheObject) {
  // The names given as arguments are published for the file dialogue.
  type("Name: ");
  key(29, 15);
  type("XXXX");
  key(30, 21);
  quit();
  EXPECT_EQ(run({"work", "STORED"}), 0);
  const dsc::Object obj = readObject("STORED");
  ASSERT_GE(obj.size(), dsc::kHeadLen);
  EXPECT_EQ(dsc::rd16(obj.data(), dsc::H_FIELDS), 1u);
  EXPECT_EQ(std::string(rez_get_df_name(1)).substr(0, 2), "?f") << "a field made in the editor";
  EXPECT_STREQ(rez_get_df_name(2), "") << "past the field count";
}

class RezMessage : public RezEditTest {};

TEST_F(RezMessage, AnErrorIsShownAgainUntilAnsweredWithNo) {
  key(3, 24);
  key(8, 15);
  key(8, 7);
  EXPECT_EQ(rez::dsr_02_message("ERR02BLANK"), 0);
  EXPECT_EQ(countMessage("text of ERR02BLANK"), 3);
  key(8, 9);
  EXPECT_EQ(rez::dsr_02_message("plain text"), 0);
  EXPECT_EQ(countMessage("plain text"), 1);
  key(8, 18);
  EXPECT_EQ(rez::dsr_02_message("WRN03DELFLD"), 1);
}

TEST(RezFormat, FillsTheNamedConversionsAndPrintsOtherPercentsAsTheyStand) {
  using rez::rez_format;
  EXPECT_EQ(rez_format("disk error %d", {42L}), "disk error 42");
  EXPECT_EQ(rez_format("exit %d of %s", {3L, std::string("fld")}), "exit 3 of fld");
  EXPECT_EQ(rez_format("%5d|%-4s|%03d", {7L, std::string("ab"), 5L}), "    7|ab  |005");
  EXPECT_EQ(rez_format("100%% sure %n %p %s", {std::string("x")}), "100% sure %n %p x");
  EXPECT_EQ(rez_format("%s %s %s", {std::string("one")}), "one %s %s") << "no argument left";
  EXPECT_EQ(rez_format("%d", {std::string("text")}), "%d") << "an argument of another kind";
  EXPECT_EQ(rez_format("%ld %x %c", {10L, 255L, 65L}), "10 ff A");
  EXPECT_EQ(rez_format("trailing %", {}), "trailing %");
}

}  // namespace
