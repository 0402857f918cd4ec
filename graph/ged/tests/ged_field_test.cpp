// Graph fields and steps: plain and tagged texts, colours, fonts, the
// packed field, the full-width field's growth and cleared strip, the
// colours seen on the screen, selection rules, dummies, the line height,
// the expand marks, the hit tests and the cursor's place.
#include <cstring>

#include "ged_graph_fixture.h"

namespace {

using namespace gedtest;

class FieldTest : public GraphTest {
 protected:
  void SetUp() override {
    GraphTest::SetUp();
    if (HasFatalFailure()) return;
    hostHeld(gedDefaultDescription(), 700, 300);
    build({{1024, 0}, {1, 1}, {4, 2}, {4, 1}});
    iter = g().At(1);
    comment = iter->GetUserItem(3);
    condition = iter->GetUserItem(1);
    ASSERT_NE(comment, nullptr);
    ASSERT_NE(condition, nullptr);
  }
  // Pixels of the window with that RGB value inside a rectangle (graph
  // coordinates, top-down).
  int pixels(uint32_t rgb, long x1, long y1, long x2, long y2) {
    BclUnitX cx;
    BclUnitY cy;
    win->Rectangle(&cx, &cy);
    int n = 0;
    for (long y = y1; y < y2; ++y)
      for (long x = x1; x < x2; ++x)
        if ((pm_headlessPixel(win->Client(), static_cast<int32_t>(x), static_cast<int32_t>(cy - 1 - y)) &
             0xFFFFFF) == rgb)
          ++n;
    return n;
  }
  gedGraphStep *iter = nullptr;
  gedGraphField *comment = nullptr, *condition = nullptr;
};

TEST_F(FieldTest, PlainAndTaggedTexts) {
  struct {
    const char *given, *stored;
  } cases[] = {
      {"<<not tagged", "<<not tagged"},
      {"\"quoted\"", "quoted"},
      {"\"open", "ope"},  // a leading quote drops the last character too
      {"<1>a<b<2>", "a<b<2>"},
      {"<1>first<1>second", "second"},
      {"<1>\"q\"", "q"},
      {"", ""},
  };
  for (auto c : cases) {
    comment->Text(c.given);
    ASSERT_NE(comment->OwnText(), nullptr) << c.given;
    EXPECT_STREQ(comment->OwnText(), c.stored) << c.given;
  }
  // An item without '>' stops with 0; what came before stays applied.
  EXPECT_EQ(comment->ParseString("<1>kept<4"), 0);
  EXPECT_STREQ(comment->OwnText(), "kept");
  // Numbers of any length, and texts before the first '<'.
  EXPECT_EQ(comment->ParseString("junk<99999999999999999999999>x<1>ok"), 1);
  EXPECT_STREQ(comment->OwnText(), "ok");
  // Tagged text held inside tagged text, deeply: kept, never a stack run.
  std::string deep;
  for (int i = 0; i < 20000; ++i) deep += "<1><a";
  EXPECT_EQ(comment->ParseString(deep.c_str()), 0);  // the last item has no '>'
  char buf[4] = {'x', 'x', 'x', 'x'};
  comment->Text("abcdef");
  EXPECT_EQ(comment->Text(buf, 4), 4);  // no terminator when it fills the buffer
  EXPECT_EQ(std::memcmp(buf, "abcd", 4), 0);
}

TEST_F(FieldTest, ColoursAndFonts) {
  struct {
    const char *text;
    int rc;
    long colour;
  } cases[] = {
      {"RGB(300,0,0)", 1, 44L << 16},
      {"rgb(1,2,3)", 1, 0x010203},
      {"x RGB( 255 , 128 ,7 ) y", 1, 0xFF8007},
      {"RGB(99999999999999999999,1,1)", 1, -1},  // any length: no undefined result
      {"RGB(1,2)", 0, 0},
      {"RGB 1,2,3)", 0, 0},
      {"", 0, 0},
  };
  for (auto c : cases) {
    std::string t = c.text;
    long colour = 77;
    EXPECT_EQ(ColorRefFromString(t.data(), &colour), c.rc) << c.text;
    if (c.colour >= 0) {
      EXPECT_EQ(colour, c.colour) << c.text;
    }
    EXPECT_GE(colour, 0);
    EXPECT_LE(colour, 0xFFFFFF);
  }
  long colour = 5;
  EXPECT_EQ(ColorRefFromString(nullptr, &colour), 0);
  EXPECT_EQ(colour, 0);
  // A colour that is no RGB form leaves the colour as it was.
  comment->ParseString("<4>RGB(1,2,3)<4>red");
  EXPECT_EQ(comment->textColor, 0x010203);
  // Font name without size: unpacking changes nothing.
  SDP_ADM *p = sdp_open(nullptr, 256);
  sdp_naplev(p, 0, 2, 4, 3);
  sdp_append(p, 1, 0, 2, 7, 6, 8, "Courier");
  sdp_eaplev(p);
  SDP_ADM *r = sdp_oprdl(nullptr, sdp_buffer(p), sdp_bufused(p));
  EXPECT_EQ(comment->Unpack(r), 1);
  EXPECT_EQ(comment->FontFace(), nullptr);
  sdp_close(r);
  sdp_close(p);
  comment->ParseString("<6>Courier<7>12<8>bold italic");
  EXPECT_STREQ(comment->FontFace(), "Courier");
  EXPECT_EQ(comment->FontSize(), 12);
  std::string tagged = comment->SgmlContents();
  EXPECT_NE(tagged.find("<6>Courier<7>12<8>Bold Italic"), std::string::npos) << tagged;
}

TEST_F(FieldTest, PackedFieldsReadBackAndTaggedFormsOfAnySize) {
  comment->Text("hello");
  comment->ParseString("<5>RGB(1,2,3)");
  comment->userType = 0x14;
  comment->userLength = 3;
  comment->UserProperty("xyz");
  SDP_ADM *p = sdp_open(nullptr, 256);
  ASSERT_EQ(comment->Pack(p), 1);
  gedGraphField other(nullptr, nullptr, comment->link);
  SDP_ADM *r = sdp_oprdl(nullptr, sdp_buffer(p), sdp_bufused(p));
  ASSERT_EQ(other.Unpack(r), 1);
  EXPECT_STREQ(other.OwnText(), "hello");
  EXPECT_EQ(other.backColor, 0x010203);
  EXPECT_EQ(other.userType, 4);  // the low four bits
  ASSERT_EQ(other.userLength, 3);
  EXPECT_EQ(std::memcmp(other.userData, "xyz", 3), 0);
  sdp_close(r);
  sdp_close(p);
  // An empty field's tagged form is "", a long one is kept whole.
  gedGraphField empty(nullptr, nullptr, comment->link);
  EXPECT_STREQ(empty.SgmlContents(), "");
  EXPECT_EQ(empty.SgmlContentsLength(), 0);
  const std::string big(5000, 'x');
  comment->Text(big.c_str());
  EXPECT_EQ(comment->SgmlContentsLength(), static_cast<long>(big.size()) + 3 + 13);
  EXPECT_EQ(std::string(comment->SgmlContents()).substr(3, big.size()), big);
}

TEST_F(FieldTest, TheFullWidthFieldGrowsAndItsStripIsClearedWhenItShrinks) {
  ASSERT_TRUE(condition->def()->fullWidth);
  const long defWidth = condition->def()->Width();
  condition->Text(std::string(60, 'W').c_str());
  paint();
  ASSERT_GT(condition->drawnWidth, defWidth);
  const long grown = condition->Width();
  const long left = condition->x + condition->xShift;
  // Text "WWW..." ends past the definition's width (the strip checked
  // ends before the Comment field).
  const long stripEnd = std::min(left + grown, comment->x + comment->xShift - 2);
  ASSERT_GT(stripEnd, left + defWidth + 20);
  EXPECT_GT(pixels(0x000000, left + defWidth + 10, condition->y, stripEnd, condition->y + 16), 0);
  condition->Text("w");
  EXPECT_EQ(condition->frameArea.x2(), left + grown + 3);
  paint();
  EXPECT_EQ(condition->drawnWidth, 0);
  EXPECT_EQ(pixels(0x000000, left + defWidth + 10, condition->y, stripEnd, condition->y + 16), 0);
  EXPECT_EQ(condition->frameArea.x2(), 0);
}

TEST_F(FieldTest, FontsGiveTheirCellToTheDefinitions) {
  gedStepField *cond = condition->def(), *comm = comment->def();
  ASSERT_TRUE(cond->fullWidth);
  ASSERT_FALSE(comm->fullWidth);
  int32_t cx = 0, cy = 0;
  ASSERT_TRUE(gedFontCell(win.get(), g().font, &cx, &cy));
  // Steps built with the window's font give its cell to every field of
  // their kind: sizes scale from the 6 by 16 reference cell.
  EXPECT_EQ(comm->unitX, cx);
  EXPECT_EQ(comm->unitY, cy);
  EXPECT_EQ(cond->unitX, cx);
  EXPECT_EQ(comment->Width(), 290 * cx / 6);
  EXPECT_EQ(comment->Height(), 16 * cy / 16);
  // The own font of a full-width field sets its definition's units; that
  // of any other field leaves them.
  struct {
    gedGraphField *field;
    short width;
    int32_t unitX;
  } cases[] = {
      {condition, 12, 12},
      {condition, 9, 9},
      {comment, 12, cx},
  };
  for (auto c : cases) {
    c.field->Font("System", c.width, 16);
    EXPECT_EQ(c.field->def()->unitX, c.unitX) << c.width;
    EXPECT_EQ(c.field->def()->unitY, 16) << c.width;
  }
  EXPECT_EQ(condition->Width(), 100 * 9 / 6);
  // A style keeps the face and size and offers the cell again.
  cond->unitX = 0;
  condition->FontStyle(0, 1);
  EXPECT_EQ(cond->unitX, 9);
  // Unpacking a face and a size is a new font as well.
  SDP_ADM *p = sdp_open(nullptr, 256);
  sdp_naplev(p, 0, 2, 4, 1);
  sdp_append(p, 1, 0, 2, 7, 6, 7, "System");
  sdp_append(p, 1, 0, 2, 7, 7, 3, "20");
  sdp_eaplev(p);
  SDP_ADM *r = sdp_oprdl(nullptr, sdp_buffer(p), sdp_bufused(p));
  ASSERT_EQ(condition->Unpack(r), 1);
  sdp_close(r);
  sdp_close(p);
  EXPECT_EQ(cond->unitY, 20);
  EXPECT_EQ(condition->Height(), 20);
  // A field made with a definition that has a font takes the font's cell
  // (its character width too); without a window nothing is measured.
  cond->Font("System", 10, 16);
  gedGraphField made(win.get(), g().font, condition->link);
  EXPECT_EQ(cond->unitX, 10);
  cond->unitX = 3;
  gedGraphField alone(nullptr, g().font, condition->link);
  alone.Font("System", 14, 16);
  EXPECT_EQ(cond->unitX, 3);
}

TEST_F(FieldTest, ColoursOnTheScreen) {
  comment->Text("Red text here");
  paint();
  const long l = comment->x + comment->xShift, t = comment->y;
  const long r = l + comment->Width(), b = t + comment->Height();
  // Painted on white with no colour of its own: pale grey behind the text
  // (the frame itself is filled white).
  EXPECT_GT(pixels(0xCCCCCC, l, t, r, b), 500);
  EXPECT_EQ(pixels(0xFF0000, l, t, r, b), 0);
  comment->ParseString("<4>RGB(255,0,0)");
  paint();
  EXPECT_GT(pixels(0xFF0000, l, t, r, b), 10);
  comment->ParseString("<5>RGB(0,0,255)");
  paint();
  EXPECT_GT(pixels(0x0000FF, l, t, r, b), (r - l) * (b - t) / 3);
}

TEST_F(FieldTest, StepsDummiesLineHeightsMarksAndHitTests) {
  gedGraphStep *leaf = g().At(2);
  const long h = leaf->Height();
  leaf->SetDummy(1);
  EXPECT_EQ(leaf->Height(), 0);
  leaf->SetDummy(1);
  EXPECT_EQ(leaf->savedHeight, h);
  leaf->SetDummy(0);
  EXPECT_EQ(leaf->Height(), h);
  // A field 3,000 high does not enlarge the line; 30 does.
  gedStepField *def = comment->def();
  const int32_t keep = def->height;
  def->height = 3000;
  gedGraphStep *tall = g().CreateStep(win->defs.StepDef(uint16_t(4)), 1);
  EXPECT_EQ(tall->Height(), std::max<long>(16, tall->step->Height()));
  delete tall;
  def->height = 30;
  tall = g().CreateStep(win->defs.StepDef(uint16_t(4)), 1);
  EXPECT_EQ(tall->Height(), 30);
  delete tall;
  def->height = keep;
  // Relation: above and left gives -1; hidden always -3.
  const long x = iter->step->X(), y = iter->step->Y();
  EXPECT_EQ(iter->Relation(x - 5, y - 5, 10, 0), -1);
  EXPECT_EQ(iter->Relation(x - 5, y + 1, 10, 0), -2);
  EXPECT_EQ(iter->Relation(x + 11, y + 1, 10, 0), 2);
  EXPECT_EQ(iter->Relation(x + 1, y + iter->step->Height() + 7, 10, 6), 1);
  EXPECT_EQ(iter->Relation(x + 1, y + 1, 10, 0), 0);
  iter->hidden = 1;
  EXPECT_EQ(iter->Relation(x + 1, y + 1, 10, 0), -3);
  EXPECT_FALSE(iter->Within(x + 1, y + 1));
  EXPECT_EQ(iter->WithinField(comment->x + 1), nullptr);
  iter->hidden = 0;
  // The selection array with capacity 1 writes only 0.
  iter->SelectAll(nullptr);
  int32_t out[3] = {9, 9, 9};
  EXPECT_EQ(iter->GetSelectArray(out, 1), 1);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 9);
  EXPECT_EQ(iter->GetSelectCount(), 3);
  // The cursor sits at x = 1 whatever the indentation.
  iter->cursorBitmap = win->bitmaps.Bitmap("Cursor");
  ASSERT_NE(iter->cursorBitmap, nullptr);
  long cx, cy;
  iter->CursorPos(&cx, &cy);
  EXPECT_EQ(cx, 1);
  g().At(0)->cursorBitmap = iter->cursorBitmap;
  g().At(0)->CursorPos(&cx, &cy);
  EXPECT_EQ(cx, 1);
  iter->BreakpointPos(&cx, &cy);
  EXPECT_EQ(cx, 1 + iter->cursorBitmap->Width());
  // A field number that no field has is skipped when unpacking.
  SDP_ADM *p = sdp_open(nullptr, 256);
  sdp_naplev(p, 0, 2, 4, 0);
  sdp_naplev(p, 0, 2, 4, 42);
  sdp_append(p, 1, 0, 2, 7, 1, 2, "z");
  sdp_eaplev(p);
  sdp_naplev(p, 0, 2, 4, 3);
  sdp_append(p, 1, 0, 2, 7, 1, 4, "new");
  sdp_eaplev(p);
  sdp_eaplev(p);
  SDP_ADM *r = sdp_oprdl(nullptr, sdp_buffer(p), sdp_bufused(p));
  EXPECT_EQ(iter->Unpack(r), 1);
  EXPECT_STREQ(comment->OwnText(), "new");
  EXPECT_STREQ(condition->OwnText(), nullptr);
  sdp_close(r);
  sdp_close(p);
}

TEST_F(FieldTest, CollapsedNodesShowTheClosedMarkAndNoVerticalLine) {
  paint();
  ASSERT_NE(iter->verLine, nullptr);
  gedBin *closed = win->expand.ClosedBin(), *open = win->expand.OpenBin();
  ASSERT_NE(closed, nullptr);
  ASSERT_NE(open, nullptr);
  iter->collapsed = 1;
  g().RecalcPositions();
  paint();
  EXPECT_EQ(iter->verLine, nullptr);
  // The mark left of the picture is the closed one: compare with the
  // bitmaps drawn elsewhere.
  const long mx = iter->step->X() - closed->bitmap->Width() - 2;
  const long my = iter->step->Y() + ((iter->step->Height() - closed->bitmap->Height()) >> 1);
  BclUnitX wcx;
  BclUnitY cy;
  win->Rectangle(&wcx, &cy);
  int same = 0, total = 0;
  oscStandardPS ps(win->Client());
  closed->bitmap->Draw(win->Client(), ps, 450, 250, ROP_SRCCOPY);
  for (long y = 0; y < closed->bitmap->Height(); ++y)
    for (long x = 0; x < closed->bitmap->Width(); ++x) {
      ++total;
      if (pm_headlessPixel(win->Client(), int32_t(mx + x), int32_t(cy - 1 - (my + y))) ==
          pm_headlessPixel(win->Client(), int32_t(450 + x), int32_t(cy - 1 - (250 + y))))
        ++same;
    }
  EXPECT_EQ(same, total);
  // With the graph switch off condition fields are neither drawn nor counted.
  g().graphSwitch = 0;
  iter->fullWidth = 0;
  condition->x = -100;
  paint();
  EXPECT_EQ(iter->fullWidth, iter->pictureWidth + condition->Width() + 3);
  EXPECT_EQ(condition->x, -100);
  g().graphSwitch = 1;
}

}  // namespace
