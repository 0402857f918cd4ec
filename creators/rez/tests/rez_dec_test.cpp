// Decoration commands, the colour dialogue and line drawing.
#include "dsc_text.h"
#include "rez_fixture.h"

namespace {

using RezDec = RezEditTest;

TEST_F(RezDec, SingleLineRightFromAnEmptyCellThenDownJoinsTheCorner) {
  to(0, 0);
  cmd('T');
  EXPECT_EQ(rez::st().ses.at(0, 0).ch, 0x44) << "horizontal single line";
  EXPECT_EQ(rez::st().ses.at(0, 0).deco & 0x1F, dsc::kLineDrawing);
  EXPECT_EQ(rez::dsm_css().col, 1);
  cmd('R');
  EXPECT_EQ(rez::st().ses.at(0, 1).ch, 0x3F) << "the corner joining left and down";
  EXPECT_EQ(rez::dsm_css().row, 1);
  EXPECT_EQ(rez::dsm_css().col, 1);
  EXPECT_EQ(rez::dsm_css().deco & 0x1F, 0u) << "the character set code is taken off again";
}

TEST_F(RezDec, DrawingAgainstTheGridEdgeDoesNothing) {
  to(0, 0);
  cmd('Q');
  EXPECT_TRUE(rez::st().ses.at(0, 0).empty());
  EXPECT_EQ(rez::dsm_css().row, 0);
}

TEST_F(RezDec, DrawingInFieldModeMovesWithoutDrawing) {
  to(2, 2);
  cmd(15);
  cmd('T');
  EXPECT_TRUE(rez::st().ses.at(2, 2).empty());
  EXPECT_EQ(rez::dsm_css().col, 3);
}

TEST_F(RezDec, ADrawnBoxReadBackFromTheBuiltObjectShowsBoxGlyphs) {
  section(6, 10);
  to(1, 1);
  for (char c : std::string("TTTRRSSSQQT")) cmd(c);  // the last right turns the start into a corner
  rez::State &s = rez::st();
  ASSERT_FALSE(dsc::dsm_c0_make_obj(s.sss, s.ses, s.xrf, s.proto));
  std::string text;
  ASSERT_FALSE(dsc::dsc_text_write(s.sss, text));
  EXPECT_NE(text.find("| \u250c\u2500\u2500\u2510"), std::string::npos) << text;
  EXPECT_NE(text.find("| \u2502  \u2502"), std::string::npos) << text;
  EXPECT_NE(text.find("| \u2514\u2500\u2500\u2518"), std::string::npos) << text;
}

TEST_F(RezDec, DecorationCommandsToggleBitsAndKeepSpAndSbApart) {
  rez::Css &c = rez::dsm_css();
  struct Case {
    uint32_t before;
    char command;
    uint32_t after;
  };
  for (const Case k : {Case{dsc::D_SB, '7', dsc::D_SP}, Case{dsc::D_SP, '8', dsc::D_SB}, Case{0, '2', dsc::D_TO},
                       Case{dsc::D_BL, '3', 0}, Case{0, '4', dsc::D_RI}, Case{0, '5', dsc::D_UL},
                       Case{0, '6', dsc::D_TOSHOW}, Case{0xE0, 'p', 0}, Case{0, 'w', 0xE0}}) {
    c.deco = k.before;
    cmd(k.command);
    EXPECT_EQ(c.deco, k.after) << "command " << k.command;
  }
  c.deco = 0;
  cmd('q');
  cmd('p');
  EXPECT_EQ(c.deco & 0xE0, 0u) << "'q' then 'p' leaves bits 5-7 at 0";
}

TEST_F(RezDec, ResetInFieldModeKeepsTheColours) {
  cmd(15);
  typeText("XX");
  rez::Css &c = rez::dsm_css();
  to(0, 0);
  c.deco = 0x40100 | 0x380200 | dsc::D_BL | dsc::D_UL;
  cmd('<');
  EXPECT_EQ(c.deco & 0x3F0700u, 0x40100u | 0x380200u);
  EXPECT_EQ(c.deco & ~0x3F0700u, 0u) << "the rest is the field default (none here)";
  EXPECT_EQ(rez::st().ses.at(0, 1).deco, c.deco) << "every cell of the field takes it";
}

TEST_F(RezDec, TheColourDialogueShowsDefaultsAndRaisesTheVersionTo22) {
  rez::st().section.version = 18;
  d_.sectionInput = {{"bg", "bgblue"}, {"fg", "fgred"}};
  key(8, 5);
  cmd('Z');
  const auto sends = d_.of(5, 0x1000);
  ASSERT_FALSE(sends.empty());
  EXPECT_EQ(sends.front().items.at("bg"), "bgdefault");
  EXPECT_EQ(sends.front().items.at("fg"), "fgdefault");
  EXPECT_EQ(rez::dsm_css().deco & 0x3F0700u, 0x180200u | 0x10100u);
  EXPECT_EQ(rez::st().section.version, 22);
  EXPECT_EQ(d_.count(0x4008, 0x800), 1) << "the form is deleted again";
}

}  // namespace
