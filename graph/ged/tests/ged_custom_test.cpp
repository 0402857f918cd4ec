// The element description parser over the built-in description and small
// descriptions that show one rule each.
#include <gtest/gtest.h>

#include <string>

#include "ged_default.h"
#include "veq/ged.h"
#include "veq/bam.h"
#include "veq/bind.h"
#include "veq/osd.h"

namespace {

// A description parsed into a graph window's lists and switches.
struct Parsed : gedDescription {
  explicit Parsed(const char *text, void *context = nullptr) { Parse(text, context); }
  int defCount() {
    int n = 0;
    for (int rc = defs.start(); rc == 0; rc = defs.fwd()) ++n;
    return n;
  }
  gedStepDef *def(const char *name) {
    for (int rc = defs.start(); rc == 0; rc = defs.fwd()) {
      auto *d = static_cast<gedStepDef *>(defs.get());
      if (d->Equal(name)) return d;
    }
    return nullptr;
  }
  std::vector<gedStepTypeField *> links(const char *type) {
    std::vector<gedStepTypeField *> out;
    gedStepType *t = types.Type(type);
    if (!t) return out;
    for (int rc = t->fields.start(); rc == 0; rc = t->fields.fwd())
      out.push_back(static_cast<gedStepTypeField *>(t->fields.get()));
    return out;
  }
};

TEST(GedCustom, TheBuiltInDescription) {
  Parsed p(gedDefaultDescription().c_str());
  EXPECT_NE(p.bitmaps.Bitmap("Breakpoint"), nullptr);
  EXPECT_NE(p.bitmaps.Bitmap("Cursor"), nullptr);
  EXPECT_NE(p.bitmaps.Bitmap("plus"), nullptr);
  EXPECT_NE(p.bitmaps.Bitmap("main"), nullptr);

  struct {
    const char *name;
    uint16_t nid;
    int32_t pos, width;
    BCLBOOL condition, fullWidth;
  } fields[] = {{"Condition", 1, 0, 100, 1, 1}, {"Subroutine", 2, 0, 100, 1, 1},
                {"Comment", 3, 326, 290, 0, 0}};
  for (const auto &c : fields) {
    gedStepField *f = p.fields.Field(c.name);
    ASSERT_NE(f, nullptr) << c.name;
    EXPECT_EQ(f->nid, c.nid) << c.name;
    EXPECT_EQ(f->pos, c.pos) << c.name;
    EXPECT_EQ(f->width, c.width) << c.name;
    EXPECT_EQ(f->height, 16) << c.name;
    EXPECT_EQ(f->condition, c.condition) << c.name;
    EXPECT_EQ(f->fullWidth, c.fullWidth) << c.name;
  }

  ASSERT_NE(p.defs.Head(), nullptr);
  EXPECT_TRUE(p.defs.Head()->Equal("Main"));
  EXPECT_EQ(p.defs.Head()->nid, 1024);
  EXPECT_EQ(p.defs.Head()->bitmap, p.bitmaps.Bitmap("main"));
  EXPECT_EQ(p.types.head, p.types.Type("Main"));
  struct {
    const char *name;
    uint16_t nid;
    const char *picture;
    size_t links;
  } kinds[] = {{"Iteration", 1, "iter", 2},  {"Condition", 2, "cond", 2},
               {"Switch", 3, "select", 1},    {"Processing", 4, "proc", 1},
               {"Subroutine", 5, "subr", 2},  {"Break", 6, "break", 1},
               {"Except", 9, "except", 1},    {"Deffunc", 7, "func", 1},
               {"Defstruc", 8, "struct", 1}};
  EXPECT_EQ(p.defCount(), 9);
  int i = 0;
  for (int rc = p.defs.start(); rc == 0; rc = p.defs.fwd(), ++i) {
    auto *d = static_cast<gedStepDef *>(p.defs.get());
    EXPECT_TRUE(d->Equal(kinds[i].name)) << i;
    EXPECT_EQ(d->nid, kinds[i].nid) << kinds[i].name;
    EXPECT_EQ(d->bitmap, p.bitmaps.Bitmap(kinds[i].picture)) << kinds[i].name;
    EXPECT_EQ(d->open, nullptr);
    EXPECT_EQ(p.links(kinds[i].name).size(), kinds[i].links) << kinds[i].name;
  }
  auto cond = p.links("Condition");
  ASSERT_EQ(cond.size(), 2u);
  EXPECT_EQ(cond[0]->field, p.fields.Field("Comment"));
  EXPECT_EQ(cond[1]->field, p.fields.Field("Condition"));

  ASSERT_NE(p.expand.ClosedBin(), nullptr);
  EXPECT_EQ(p.expand.ClosedBin()->bitmap, p.bitmaps.Bitmap("plus"));
  EXPECT_EQ(p.expand.OpenBin()->bitmap, p.bitmaps.Bitmap("minus"));
  ASSERT_NE(p.store.CurrentBin(), nullptr);
  EXPECT_TRUE(p.store.CurrentBin()->Equal("SaveBin"));
  EXPECT_EQ(p.store.OpenBin()->bitmap, p.bitmaps.Bitmap("opensave"));
  // The store bin keeps only the last part of "d:\temp\save.nsk".
  EXPECT_STREQ(p.store.File(), "save.nsk");
  EXPECT_NE(p.drop.ClosedBin(), nullptr);
  EXPECT_NE(p.drop.OpenBin(), nullptr);
  EXPECT_EQ(p.drop.File(), nullptr);
  // Spacing and switches keep the window's values.
  EXPECT_EQ(p.indent, 7);
  EXPECT_EQ(p.branch, 8);
  EXPECT_EQ(p.graph, 1);
}

TEST(GedCustom, NoDescriptionLeavesEverythingAsItWas) {
  Parsed p(nullptr);
  EXPECT_EQ(p.defs.Head(), nullptr);
  EXPECT_EQ(p.types.start(), 60);
  EXPECT_EQ(p.indent, 7);
}

TEST(GedCustom, FieldAttributes) {
  Parsed p(
      "A:class=field;visible=false;frame=no;layout=dotframe;alignment=Center;placement=relative\n"
      "B:class=displayfield;FontName=Sans;FontSize=10;FontStyle=Bold Italic\n"
      "C:class=field;FontStyle=\"Bold Italic\";FontName=Sans;FontSize=10\n"
      "D:class=multfield;FontColor=RGB(1,300,3);BackColor=RGB(1,2);BackColor=RGB(1,2,3,4)\n"
      "E:class=field;BackColor=RGB(1,2;BackColor=RGB(0,0,255);Text=\"a b\";PenSize=3\n"
      "F:class=field;fullWidth=yes;fullWidth=no;nid=70000\n");
  gedStepField *a = p.fields.Field("A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->visible, 1);  // only a leading 'n' means no
  EXPECT_EQ(a->frame, 0);
  EXPECT_EQ(a->layout, 3);
  EXPECT_EQ(a->alignment, 1);
  EXPECT_EQ(a->placement, 1);
  EXPECT_EQ(a->nid, 0xFFFF);

  // A blank between two style words is removed: one word, neither style.
  gedStepField *b = p.fields.Field("B");
  ASSERT_NE(b->FontObject(), nullptr);
  EXPECT_STREQ(b->FontFace(), "Sans");
  EXPECT_EQ(b->FontSize(), 10);
  EXPECT_EQ(b->FontBold(), 0u);
  EXPECT_EQ(b->FontItalic(), 0u);
  // Quoted, both; the style given before the font waits for it.
  gedStepField *c = p.fields.Field("C");
  ASSERT_NE(c->FontObject(), nullptr);
  EXPECT_EQ(c->FontBold(), 1u);
  EXPECT_EQ(c->FontItalic(), 1u);

  gedStepField *d = p.fields.Field("D");
  EXPECT_EQ(d->textSet, 1);
  EXPECT_EQ(d->textColor, 0x012C03);  // green 300 gives 44
  EXPECT_EQ(d->backSet, 0);           // two or four numbers: nothing
  EXPECT_EQ(d->backColor, -2);

  gedStepField *e = p.fields.Field("E");
  EXPECT_EQ(e->backSet, 1);
  EXPECT_EQ(e->backColor, 0x0000FF);
  EXPECT_STREQ(e->DefaultText(), "a b");
  EXPECT_EQ(e->penSize, 3);

  // The second fullWidth= entry is taken by width= (fullWidth= is no
  // longer free): the description keywords are matched in their fixed order.
  gedStepField *f = p.fields.Field("F");
  EXPECT_EQ(f->fullWidth, 1);
  EXPECT_EQ(f->width, 0);
  EXPECT_EQ(f->nid, 70000 & 0xFFFF);
}

TEST(GedCustom, FieldLinksCountAndGap) {
  struct {
    const char *line;
    std::vector<std::pair<int, int>> links;  // count, gap
  } cases[] = {
      {"K:class=leaf;field=F[0];field=F;field=F[1]", {{1, 0}}},
      {"K:class=leaf;field=F[2]10;field=F;field=F[3]", {{2, 10}, {1, 10}, {3, 10}}},
      {"K:class=leaf;field=F[-4];field=F", {}},
      {"K:class=leaf;field=F[2;field=F", {{1, 0}, {1, 0}}},
      {"K:class=leaf;field=Missing", {{1, 0}}},
  };
  for (const auto &c : cases) {
    std::string text = std::string("F:class=field\n") + c.line;
    Parsed p(text.c_str());
    auto links = p.links("K");
    ASSERT_EQ(links.size(), c.links.size()) << c.line;
    for (size_t i = 0; i < links.size(); ++i) {
      EXPECT_EQ(links[i]->count, c.links[i].first) << c.line << " #" << i;
      EXPECT_EQ(links[i]->gap, c.links[i].second) << c.line << " #" << i;
    }
  }
}

TEST(GedCustom, CommentsJoinLinesAndSettingsChangeDelimiters) {
  Parsed p(
      "IndentSpace=12\nLineSpace=-3\nBranchSpace=-1\n"
      "A:class=field;width=5 // a comment eats the line feed\n"
      "B:class=field\n"
      "Namedelim=^I\nAttrdelim=|\n"
      "C\tclass=field|width=7\n");
  EXPECT_EQ(p.indent, 12);
  EXPECT_EQ(p.line, -3);
  EXPECT_EQ(p.branch, -1);
  EXPECT_EQ(p.field, 0);
  ASSERT_NE(p.fields.Field("A"), nullptr);
  EXPECT_EQ(p.fields.Field("B"), nullptr);  // joined to A's line
  // A tab is a blank and is removed before the line is split: "^I" makes
  // the tab the delimiter, and the line "C\tclass=..." then has none.
  EXPECT_EQ(p.fields.Field("C"), nullptr);

  Parsed q("Namedelim=#\nAttrdelim=|\nValuedelim=/\nC#class=field|BackColor=RGB(1/2/3)\n");
  ASSERT_NE(q.fields.Field("C"), nullptr);
  EXPECT_EQ(q.fields.Field("C")->backColor, 0x010203);
}

TEST(GedCustom, HeadsHeadersAndUserKinds) {
  Parsed p(
      "M:class=bitmap;name=m;dll=mod.dll\n"
      "Main:class=head;bitmap=mod.main;nid=1024\n"
      "Other:class=head;bitmap=mod.other;nid=5\n"
      "Top:class=header;nid=7;selectable=yes\n"
      "Top2:class=header;nid=8\n"
      "Bottom:class=footer\n"
      "Mine:class=Other;bmp=M;nid=12\n"
      "Leafy:class=leaf;bitmap=mod.leaf\n"
      "Extra:class=Leafy;bmp=none\n"
      "Nobody:class=Unknown\n");
  // The second head is dropped, the user kind of head type replaces it.
  ASSERT_NE(p.defs.Head(), nullptr);
  EXPECT_TRUE(p.defs.Head()->Equal("Mine"));
  EXPECT_EQ(p.defs.Head()->nid, 12);
  EXPECT_EQ(p.defs.Head()->bitmap, p.bitmaps.Bitmap("M"));
  EXPECT_TRUE(p.types.head->Equal("Other"));  // the type list's head is the last one
  ASSERT_NE(p.defs.Header(), nullptr);
  EXPECT_TRUE(p.defs.Header()->Equal("Top"));
  EXPECT_EQ(p.types.Type("Top")->selectable, 1);
  EXPECT_EQ(p.types.Type("Top2")->selectable, 0);
  ASSERT_NE(p.defs.Footer(), nullptr);
  EXPECT_EQ(p.defs.Footer()->nid, 0xFFFF);
  ASSERT_NE(p.def("Extra"), nullptr);
  EXPECT_EQ(p.def("Extra")->type, p.types.Type("Leafy"));
  EXPECT_EQ(p.def("Extra")->bitmap, nullptr);
  EXPECT_EQ(p.def("Extra")->nid, 0);
  EXPECT_EQ(p.def("Nobody"), nullptr);
}

TEST(GedCustom, PicturesOfNodesBinsAndBitmapElements) {
  Parsed p(
      "veqged$$.move:class=bitmap;org=dll;name=move;dll=veqged$$\n"
      "Pcx:class=bitmap;org=pcx;name=x;dll=mod\n"
      "NoDll:class=bitmap;name=x\n"
      "Node:class=node\n"
      "Head:class=head\n"
      "Bin:class=dustbin;bmp=veqged$$.move;type=OPEN;file=\"c:\\dir\\\"\n"
      "Drop:class=dropbin;type=open\n"
      "Drop2:class=dropbin;bitmap=noDotHere;file=../../etc/passwd\n");
  gedBitmap *move = p.bitmaps.Bitmap("veqged$$.move");
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(p.bitmaps.Bitmap("Pcx"), nullptr);
  EXPECT_EQ(p.bitmaps.Bitmap("NoDll"), nullptr);
  EXPECT_EQ(p.def("Node")->bitmap, move);
  EXPECT_EQ(p.types.head->bitmap, move);
  EXPECT_EQ(p.defs.Head(), nullptr);
  EXPECT_EQ(p.store.OpenBin()->bitmap, move);
  EXPECT_EQ(p.store.CurrentBin(), nullptr);  // no closed bin yet
  EXPECT_EQ(p.store.File(), nullptr);        // a name without a last part
  EXPECT_EQ(p.drop.start(), 0);              // Drop2's closed bin without picture
  EXPECT_EQ(p.drop.ClosedBin()->bitmap, nullptr);
  EXPECT_STREQ(p.drop.File(), "passwd");

  Parsed q("Node:class=node\n");
  EXPECT_EQ(q.def("Node")->bitmap, nullptr);
}

TEST(GedCustom, PicturesThroughTheBitmapLibrary) {
  struct CleanUp {
    ~CleanUp() { bam_cleanUp(); }
  } cleanUp;
  // No such image: the bitmaps are made without a picture, once.
  Parsed p("S:class=savebin;bitmap=\"pics/a$$.bmp\";bitmapOpen=pics/a$$.bmp\n",
           comOpenDll());
  std::string name = std::string("pics/a") + osd_platform() + ".bmp";
  gedBitmap *b = p.bitmaps.Bitmap(name.c_str());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(p.store.ClosedBin()->bitmap, b);
  EXPECT_EQ(p.store.OpenBin()->bitmap, b);  // one bitmap for the name asked twice
}

TEST(GedCustom, Switches) {
  struct {
    const char *text;
    BclBool editor, graph, pushbuttons, treelines, compress;
  } cases[] = {
      {"Graph:class=bool;switch=off", 0, 0, 0, 1, 1},
      {"editor:class=bool;switch=ON\npushButtons:class=bool;switch=on", 1, 1, 1, 1, 1},
      {"treelines:class=bool;switch=yes\ncompressmarks:class=bool;switch=off", 0, 1, 0, 1, 0},
      {"other:class=bool;switch=off", 0, 1, 0, 1, 1},
  };
  for (const auto &c : cases) {
    Parsed p(c.text);
    EXPECT_EQ(p.editor, c.editor) << c.text;
    EXPECT_EQ(p.graph, c.graph) << c.text;
    EXPECT_EQ(p.pushbuttons, c.pushbuttons) << c.text;
    EXPECT_EQ(p.treelines, c.treelines) << c.text;
    EXPECT_EQ(p.compress, c.compress) << c.text;
  }
}

TEST(GedCustom, MalformedDescriptionsDoNoHarm) {
  std::string many = "F:class=field";
  for (int i = 0; i < 300; ++i) many += ";width=" + std::to_string(i);
  std::string huge(100000, 'x');
  const char *texts[] = {"\"unbalanced:class=field", "A:class=field;Text=\"open", "trailing^",
                         "Namedelim=^", "A:class=field;BackColor=RGB(1,2,3", "\\", "//", "/*",
                         "A:B:C:class=field", ":::", "A:class=leaf;field=[", huge.c_str()};
  for (const char *t : texts) Parsed p(t);
  // More than 128 attribute entries: the first 128 count.
  Parsed p(many.c_str());
  ASSERT_NE(p.fields.Field("F"), nullptr);
  EXPECT_EQ(p.fields.Field("F")->width, 0);
}

}  // namespace
