// Filing dialogue pieces: the commands' requests, their operation texts,
// refusal messages, the lines of a filing answer; print names.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "veq/eui.h"

namespace {

TEST(EuiFiling, TheCommandsRequests) {
  struct Case {
    int cmd;
    const char *op, *title, *form;
    int first;
  };
  const Case cases[] = {
      {16, "cont+store", "eu10", "FILDOC", 1},          {17, "cont+retr", "eu11", "FILDOC", 1},
      {18, "cont+repl", "eu12", "FILDOC", 1},           {19, "fmaint+delete+doc", "eu13", "FILDOC", 1},
      {20, "query+none", "eu14", "FILDBA", 0},          {23, "fmaint+delete+folder", "eu17", "FILFLD", 2},
      {24, "fmaint+delete+drawer", "eu43", "FILDRW", 3}, {25, "fmaint+delete+cabinet", "eu42", "FILCAB", 0},
      {26, "fmaint+create+folder", "eu16", "FILFLD", 2}, {27, "fmaint+create+drawer", "eu15", "FILDRW", 3},
      {35, "fmaint+create+cabinet", "eu41", "FILCAB", 0}, {52, "modown+set+doc", "eu70", "FILACC", 1},
      {53, "modown+set+folder", "eu71", "FILACC", 2},    {54, "modown+set+drawer", "eu72", "FILACC", 3},
      {55, "modown+set+cabinet", "eu73", "FILACC", 0},   {65, "cont+force", "eu10", "FILDOC", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.cmd);
    EUI_FSTATE st{};
    EXPECT_EQ(eui_fstate(c.cmd, 0, &st), 1);
    EXPECT_EQ(eui_optext(st.op, st.flags), c.op);
    EXPECT_STREQ(st.title, c.title);
    EXPECT_STREQ(st.form, c.form);
    EXPECT_EQ(st.first, c.first);
  }
  EUI_FSTATE st{};
  EXPECT_EQ(eui_fstate(65, 1, &st), 0) << "a document name: filed without a form";
  EXPECT_EQ(eui_fstate(99, 0, &st), 1);
  EXPECT_EQ(st.form, nullptr);
  EXPECT_EQ(eui_optext(6, 0x10 | 0x1000 | 0x800), "query+exists+expand+doc");
}

TEST(EuiFiling, RefusalMessages) {
  EXPECT_STREQ(eui_srhkey(1, 0, 0x100), "eu35");
  EXPECT_STREQ(eui_srhkey(2, 0, 0x200), "eu34");
  EXPECT_STREQ(eui_srhkey(1, 0, 0x400), "eu8");
  EXPECT_STREQ(eui_srhkey(2, 0, 0x800), "eu7");
  EXPECT_EQ(eui_srhkey(1, 0, 0x80), nullptr);
  EXPECT_STREQ(eui_srhkey(11, 24, 0x800), "eu74");
  EXPECT_STREQ(eui_srhkey(11, 3, 0x800), "eu55");
  EXPECT_STREQ(eui_srhkey(7, 0, 0), "eu55");
}

TEST(EuiFiling, TheLinesOfAFilingAnswer) {
  std::vector<std::string> lines;
  EXPECT_TRUE(eui_lines("CAB1\nCAB2\n", &lines));
  EXPECT_EQ(lines, (std::vector<std::string>{"CAB1", "CAB2"}));
  EXPECT_FALSE(eui_lines("", &lines));
  EXPECT_FALSE(eui_lines("no line feed", &lines));
  std::string many;
  for (int i = 0; i < 300; ++i) many += "L" + std::to_string(i) + "\n";
  EXPECT_TRUE(eui_lines(many, &lines));
  EXPECT_EQ(lines.size(), 200u);
  EXPECT_EQ(lines.back(), "L199");
}

TEST(EuiPrint, UnfiledDocumentsGetNamesThatNeverComeRound) {
  std::set<std::string> names;
  for (int i = 0; i < 600; ++i) names.insert(eui_tmpdoc());
  EXPECT_EQ(names.size(), 600u) << "the 257th print must not reuse the first name";
}

TEST(EuiPrint, PrintFilesArePrivateAndNew) {
  const std::string a = eui_prfile(), b = eui_prfile();
  ASSERT_FALSE(a.empty());
  EXPECT_NE(a, b);
  EXPECT_NE(std::filesystem::path(a).filename().string().find("fprfile"), std::string::npos);
  const auto perms = std::filesystem::status(a).permissions();
  EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none);
  std::filesystem::remove(a);
  std::filesystem::remove(b);
}

}  // namespace
