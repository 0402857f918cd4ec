// The graph editor (veqgedp2): named objects and the window's bitmap list.
//
// User data. Steps and fields carry user data that the host sets (a byte
// buffer, a type number and a size). In a packet the type number is the
// data item's four-bit SDP data type, so user data types above 15 keep only
// their low four bits when packed and read back (veq/ged_graph.h).
//
// Memory. Every object takes its memory from the module's common-library
// context through the allocation operators of bclObject (as the class
// library's objects do); texts are copied the same way. An allocation that
// fails gives an object without the text, never an exception.
#pragma once

#include <string>

#include "veq/bcl.h"
#include "veq/gtc.h"
#include "veq/osc.h"
#include "veq/osc_gpi.h"
#include "veq/sdp.h"

// A name: an owned copy of a text (none when made from none).
class gedName {
 public:
  explicit gedName(const char *name);
  ~gedName();
  gedName(const gedName &) = delete;
  gedName &operator=(const gedName &) = delete;
  // True when `name` equals the name exactly (letter case included); false
  // when the name is none.
  BCLBOOL Equal(const char *name) const;
  const char *Name() const { return name_; }

 private:
  char *name_ = nullptr;
};

// A picture of a graph window: a class-library bitmap with the name the
// bitmap list finds it by and the reference text it can be made again from.
class gedBitmap : public oscBitmap, public gedName {
 public:
  // Through the bitmap library (image name and its context); reference:
  // the image name.
  gedBitmap(const char *image, const char *name, void *context);
  // A module's resource; reference: module name '.' resource name.
  gedBitmap(const oscDll *module, const char *resource, const char *name);
  // From two texts (module name, resource name); reference: first '.'
  // second.
  gedBitmap(const char *first, const char *second, const char *name);
  ~gedBitmap();
  const char *Reference() const { return reference_; }

 private:
  char *reference_ = nullptr;
};

// The window's bitmaps in insertion order; the list owns them.
class gedBMList : public bclList {
 public:
  gedBMList() = default;
  ~gedBMList();
  // Appends the bitmap: 0, or the list's insertion error.
  int Insert(gedBitmap *bitmap);
  // The first bitmap of that exact name; none when the list is empty or no
  // name is given.
  gedBitmap *Bitmap(const char *name);
};

// ---- Field definitions -----------------------------------------------------

// The look and place of one text field of a step kind, as the element
// description declares it. The parser sets the members directly.
class gedStepField : public bclObject, public gedName {
 public:
  // A negative position makes a condition field at position 0.
  gedStepField(const char *name, long pos);
  virtual ~gedStepField();
  gedStepField(const gedStepField &) = delete;
  gedStepField &operator=(const gedStepField &) = delete;
  // A new static-text control for the field (not yet made on a window;
  // the caller owns it); none without memory.
  virtual oscStatic *MakeControl() const;
  // Replaces the default text with a copy (none clears it).
  void Text(const char *text);
  const char *DefaultText() const { return text_; }
  // A new font of that face and size (width 0: the font chooses) keeping
  // the bold and italic of the font it replaces; the cell units go back to
  // the default cell size.
  void Font(const char *face, short size);
  void Font(const char *face, short width, short size);
  // The same face and size with these attributes; nothing without a font.
  void FontStyle(uint32_t italic, uint32_t bold);
  const oscFont *FontObject() const { return font_; }
  const char *FontFace() const { return face_; }
  short FontSize() const { return fontSize_; }
  short FontWidth() const { return fontWidth_; }
  uint32_t FontBold() const { return bold_; }
  uint32_t FontItalic() const { return italic_; }
  // Position, width and height for layout: scaled by unit / relative unit
  // when both are set.
  long Xpos() const;
  long Width() const;
  long Height() const;

  BCLBOOL visible = 1, frame = 1, input = 1, selectable = 1;
  BCLBOOL condition = 0;
  BCLBOOL fullWidth = 0, fullHeight = 0;
  int32_t pos = 0, width = 100, height = 16;
  int32_t relXUnit = 6, relYUnit = 16;
  int32_t unitX = 0, unitY = 0;
  uint16_t nid = 0xFFFF;
  gedBitmap *bitmap = nullptr;
  uint8_t layout = 0, alignment = 0, placement = 0;
  BCLBOOL backSet = 0;
  long backColor = -2;  // CLR_WHITE until "BackColor=" gives an RGB value
  BCLBOOL textSet = 0;
  long textColor = -1;  // CLR_BLACK
  int32_t penSize = 1;

 private:
  char *text_ = nullptr;
  oscFont *font_ = nullptr;
  char *face_ = nullptr;
  short fontWidth_ = 0, fontSize_ = 0;
  uint32_t bold_ = 0, italic_ = 0;
};

class gedStepFieldNorm : public gedStepField {
 public:
  explicit gedStepFieldNorm(const char *name) : gedStepField(name, 0) {}
};
class gedStepFieldCond : public gedStepField {
 public:
  explicit gedStepFieldCond(const char *name) : gedStepField(name, -1) {}
};
class gedStepFieldMult : public gedStepField {
 public:
  explicit gedStepFieldMult(const char *name) : gedStepField(name, 0) {}
  oscStatic *MakeControl() const override;
};

// The field definitions of one description in insertion order; deleted
// with the list when it owns them.
class gedStepFList : public bclList {
 public:
  explicit gedStepFList(BCLBOOL owner = 1) : owner_(owner) {}
  ~gedStepFList();
  int Insert(gedStepField *field);
  // The first definition of that exact name; none when absent.
  gedStepField *Field(const char *name);
  gedStepField *StepField(const char *name) { return Field(name); }
  gedStepField *First();
  gedStepField *Next();
  // Sets unit x and unit y of every definition.
  void UnitSize(int32_t x, int32_t y);
  // The largest Height of the definitions; 0 for none.
  long MaxHeight();

 private:
  BCLBOOL owner_;
};

// One field definition linked into a step kind, with its count and gap.
class gedStepTypeField : public bclObject {
 public:
  gedStepTypeField(gedStepField *field, int32_t count = 1, int32_t gap = 0)
      : field(field), count(count), gap(gap) {}
  gedStepField *field;
  int32_t count;
  int32_t gap;
};

// The links of one step kind, owned.
class gedStepTFList : public bclList {
 public:
  ~gedStepTFList();
  int Insert(gedStepTypeField *link);
  gedStepTypeField *StepField(const char *name);
  gedStepTypeField *First();
  gedStepTypeField *Next();
  gedStepTypeField *Last();
  gedStepTypeField *Previous();
};

// ---- Step types and step definitions ---------------------------------------

class gedStep;
class gedStepDef;

class gedStepType : public bclObject, public gedName {
 public:
  explicit gedStepType(const char *name) : gedName(name) {}
  virtual ~gedStepType() = default;
  gedStepType(const gedStepType &) = delete;
  gedStepType &operator=(const gedStepType &) = delete;
  // Appends the link: the list's result, 60 without a link.
  int InsertField(gedStepTypeField *link);
  // Draws the type's own picture: 0 without one, else oscBitmap::Draw's.
  int Draw(PM_HWND window, oscPS &ps, long x, long y, long rop) const;
  void Size(long *width, long *height) const;
  virtual int DrawDef(PM_HWND window, oscPS &ps, long x, long y, long rop) const {
    return Draw(window, ps, x, y, rop);
  }
  virtual void SizeDef(long *width, long *height) const { Size(width, height); }
  virtual long NumberOfDefs() const { return 1; }
  // The step of this kind for a definition: none for the base kind.
  virtual gedStep *MakeStep(const char *, const gedStepDef *) const { return nullptr; }

  gedBitmap *bitmap = nullptr;  // only a head declared with "bmp="
  gedStepTFList fields;
  BCLBOOL selectable = 1;
};

class gedStepTypeNode : public gedStepType {
 public:
  explicit gedStepTypeNode(const char *name) : gedStepType(name) {}
  gedStep *MakeStep(const char *name, const gedStepDef *def) const override;
};
class gedStepTypeHead : public gedStepTypeNode {
 public:
  explicit gedStepTypeHead(const char *name) : gedStepTypeNode(name) {}
  gedStep *MakeStep(const char *name, const gedStepDef *def) const override;
  int DrawDef(PM_HWND, oscPS &, long, long, long) const override { return 2; }
  void SizeDef(long *width, long *height) const override { *width = *height = 0; }
  long NumberOfDefs() const override { return 0; }
};
class gedStepTypeLeaf : public gedStepType {
 public:
  explicit gedStepTypeLeaf(const char *name) : gedStepType(name) {}
  gedStep *MakeStep(const char *name, const gedStepDef *def) const override;
};
class gedStepTypeHeader : public gedStepType {
 public:
  explicit gedStepTypeHeader(const char *name) : gedStepType(name) { selectable = 0; }
  gedStep *MakeStep(const char *name, const gedStepDef *def) const override;
  int DrawDef(PM_HWND, oscPS &, long, long, long) const override { return 2; }
};
class gedStepTypeFooter : public gedStepType {
 public:
  explicit gedStepTypeFooter(const char *name) : gedStepType(name) { selectable = 0; }
  gedStep *MakeStep(const char *name, const gedStepDef *def) const override;
  int DrawDef(PM_HWND, oscPS &, long, long, long) const override { return 2; }
};

// All step types of a description (owned) and the head, header and footer
// among them.
class gedStepTList : public bclList {
 public:
  ~gedStepTList();
  int Insert(gedStepType *type);
  // The first type of that exact name; none when absent.
  gedStepType *Type(const char *name);
  gedStepType *StepType(const char *name) { return Type(name); }
  gedStepType *head = nullptr, *header = nullptr, *footer = nullptr;
};

class gedStepDef : public bclObject, public gedName {
 public:
  gedStepDef(const char *name, gedStepType *type, gedBitmap *bitmap, gedBitmap *open, uint16_t nid)
      : gedName(name), type(type), bitmap(bitmap), open(open), nid(nid) {}
  virtual ~gedStepDef() = default;
  gedStepDef(const gedStepDef &) = delete;
  gedStepDef &operator=(const gedStepDef &) = delete;

  // The step picture in the graph (useType 1) and in the palette, which
  // also records the palette position; 0 when something was drawn.
  virtual int Draw(PM_HWND window, oscPS &ps, long x, long y) const;
  virtual int DrawDef(PM_HWND window, oscPS &ps, long x, long y);
  int DrawImpl(PM_HWND window, oscPS &ps, long x, long y, BCLBOOL useType) const;
  void Size(long *width, long *height) const;
  long Width() const;
  long Height() const;
  void SizeDef(long *width, long *height) const;
  long WidthDef() const;
  long HeightDef() const;
  long NumberOfDefs() const { return type ? type->NumberOfDefs() : 0; }
  // The type's step for this definition under the name; none without a
  // type.
  gedStep *MakeStep(const char *name) const { return type ? type->MakeStep(name, this) : nullptr; }
  // True when the point lies on the palette picture, edges included.
  BCLBOOL Within(long px, long py) const;
  void Location(long *px, long *py, long *width, long *height) const;

  gedStepType *type;
  gedBitmap *bitmap;
  gedBitmap *open;
  uint16_t nid;
  long x = 0, y = 0;
  BCLBOOL closed = 1;
};

// The step definitions: node and leaf kinds in description order, and the
// head, header and footer definitions; all owned.
class gedStepDList : public bclList {
 public:
  ~gedStepDList();
  int Insert(gedStepDef *def);
  // Takes the definition as head (header, footer) when none is there yet,
  // else deletes it; true when taken.
  bool SetHead(gedStepDef *def) { return takeFirst(head_, def); }
  bool SetHeader(gedStepDef *def) { return takeFirst(header_, def); }
  bool SetFooter(gedStepDef *def) { return takeFirst(footer_, def); }
  // Replaces the head definition (the old one is deleted).
  void ReplaceHead(gedStepDef *def);
  gedStepDef *Head() const { return head_; }
  gedStepDef *Header() const { return header_; }
  gedStepDef *Footer() const { return footer_; }
  gedStepDef *Current() const { return current_; }
  // The head definition by name, else the first listed one of that name.
  gedStepDef *StepDef(const char *name);
  // The head, header, footer, then the listed definitions by number.
  gedStepDef *StepDef(uint16_t nid);
  // The first listed definition whose palette picture holds the point.
  gedStepDef *StepDef(long px, long py);
  // The definition under the point becomes current: 1, or 0 (none current).
  int MakeCurrent(long px, long py);
  // Lays the palette out in the area and draws it; width and height come
  // back as the palette's size.
  void Draw(PM_HWND window, oscPS &ps, long x, long y, long *width, long *height);
  long CellWidth() const { return cellW_; }
  long CellHeight() const { return cellH_; }
  const bclRect &Covered() const { return covered_; }

 private:
  static bool takeFirst(gedStepDef *&slot, gedStepDef *def);
  long cellW_ = -1, cellH_ = -1;
  long originX_ = 0, originY_ = 0;
  bclRect covered_;
  gedStepDef *current_ = nullptr;
  gedStepDef *head_ = nullptr, *header_ = nullptr, *footer_ = nullptr;
};

// ---- Steps ----------------------------------------------------------------

// The small model object a step definition makes: its name, definition,
// picture position and selected and focus state. (Drawing and the graph
// step that owns it come with the graph model.)
class gedStep : public bclObject, public gedName {
 public:
  gedStep(const char *name, const gedStepDef *def) : gedName(name), def(def) {}
  virtual ~gedStep() = default;
  gedStep(const gedStep &) = delete;
  gedStep &operator=(const gedStep &) = delete;
  void GetPosition(long *px, long *py) const {
    *px = x;
    *py = y;
  }
  void SetPosition(long px, long py) {
    x = px;
    y = py;
  }
  long X() const { return x; }
  long Y() const { return y; }
  void Size(long *width, long *height) const;
  long Height() const;
  long Width() const;
  long After() const { return y + Height(); }
  // Edges included.
  BCLBOOL Within(long px, long py) const;
  // Point x at or right of the picture's middle.
  BCLBOOL WithinColumn(long px) const { return px >= x + (Width() >> 1); }
  // The picture at (px, py) (which becomes the position), then the focus
  // rectangle when focused: the definition's drawing result.
  virtual int Draw(PM_HWND window, oscPS &ps, long px, long py);
  // A dotted rectangle one pixel around the picture.
  virtual void DrawFocus(PM_HWND window, oscPS &ps);
  // Draws nothing: a selected step shows through its open picture.
  virtual void DrawSelected(PM_HWND, oscPS &) {}
  // The picture's rectangle grown by one pixel.
  virtual void Invalidate(PM_HWND window);
  // Focus and selection; each invalidates the picture when it changed and
  // a window is given. Selection only for selectable step kinds.
  void InFocus(oscWindow *window);
  void NotInFocus(oscWindow *window);
  void Select(oscWindow *window);
  void Deselect(oscWindow *window);
  BCLBOOL Selectable() const { return def && def->type ? def->type->selectable : 1; }
  virtual BCLBOOL IsNode() const { return 0; }
  virtual BCLBOOL IsHead() const { return 0; }
  virtual BCLBOOL IsHeader() const { return 0; }
  virtual BCLBOOL IsFooter() const { return 0; }

  const gedStepDef *def;
  long x = 0, y = 0;
  BCLBOOL selected = 0, focus = 0;
};
class gedStepNode : public gedStep {
 public:
  using gedStep::gedStep;
  BCLBOOL IsNode() const override { return 1; }
};
class gedStepHead : public gedStepNode {
 public:
  using gedStepNode::gedStepNode;
  BCLBOOL IsHead() const override { return 1; }
};
class gedStepLeaf : public gedStep {
 public:
  using gedStep::gedStep;
};
class gedStepHeader : public gedStep {
 public:
  using gedStep::gedStep;
  BCLBOOL IsHeader() const override { return 1; }
};
class gedStepFooter : public gedStep {
 public:
  using gedStep::gedStep;
  BCLBOOL IsFooter() const override { return 1; }
};

// The raster operation a step type's picture is drawn with on the PS's
// background, and the brush colour that goes with it.
long gedRasterForBackground(oscPS &ps, long *brush);

// The path of a bin file: the name's last part (behind the last '\', '/'
// or ':') in the run directory's "ged" folder (made 0700 when missing).
// False when the name has no such part or the folder cannot be had.
bool gedBinPath(const char *name, std::string &path);

// ---- Bins ----------------------------------------------------------------

enum GEDBINTYPE { GEDBINCLOSED = 0, GEDBINOPEN = 1 };

class gedBin : public bclObject, public gedName {
 public:
  gedBin(const char *name, gedBitmap *bitmap, GEDBINTYPE type)
      : gedName(name), bitmap(bitmap), type(type) {}
  // Records the position and draws the picture (ROP_SRCCOPY): the low byte
  // of oscBitmap::Draw's result; 0 without a picture.
  int Draw(PM_HWND window, oscPS &ps, long px, long py);
  // The picture's size plus 2 each way; a bin without its picture
  // measures 2 by 2.
  void Size(long *width, long *height) const;
  BCLBOOL Within(long px, long py) const;
  gedBitmap *bitmap;
  int32_t x = 0, y = 0;
  GEDBINTYPE type;
};

// One group of bins (store bin, drop bin or expand marks); owns its bins.
class gedBinList : public bclList {
 public:
  gedBinList() = default;
  ~gedBinList();
  // Appends the bin; a closed one becomes the closed and the current bin,
  // an open one the open bin.
  int Insert(gedBin *bin);
  // The file behind the list: only the name's last part (behind the last
  // '\', '/' or ':') is kept, as bin files live in the user's own folder;
  // a name without such a part gives no file.
  void TmpFile(const char *name);
  const char *File() const { return file_; }
  gedBin *CurrentBin() const { return current_; }
  gedBin *ClosedBin() const { return closed_; }
  gedBin *OpenBin() const { return open_; }
  gedBin *Bin(const char *name);
  gedBin *Bin(GEDBINTYPE type);
  // Draws a frame and the current bin centred in it: 1 without a current
  // bin, else the bin's drawing result.
  int Draw(PM_HWND window, oscPS &ps, long px, long py);
  void Size(long *width, long *height) const {
    *width = width_;
    *height = height_;
  }
  BCLBOOL Within(long px, long py) const;
  // Shows the open (closed) appearance: the drawing result, or 2 when
  // there is nothing to change.
  int DrawOpen(PM_HWND window, oscPS &ps) { return show(window, ps, open_); }
  int DrawClosed(PM_HWND window, oscPS &ps) { return show(window, ps, closed_); }

  // The bin file: steps packed into a packet whose outer item is a
  // constructor of Nid 1024, class 1, type 4, expanded. A file name (the
  // window's bin file, else the list's own) is reduced to its last part and
  // kept in the user's "ged" folder of the run directory.
  SDP_ADM *StartPack();
  int EndPack(const char *file);
  // The packet read back, standing inside its outer item; 0 when there is
  // no file or it holds no whole packet.
  SDP_ADM *StartUnpack(const char *file);
  int EndUnpack();
  SDP_ADM *Packet() const { return packet_; }

 private:
  int show(PM_HWND window, oscPS &ps, gedBin *bin);
  void closePacket();
  gedBin *current_ = nullptr, *closed_ = nullptr, *open_ = nullptr;
  SDP_ADM *packet_ = nullptr;
  long width_ = 0, height_ = 0;
  char *file_ = nullptr;
};

// ---- The tagged text form of graph contents -----------------------------------

// Converts graph contents between a packet and its tagged text form
// (ASCII-SDP in graph mode, veq/asc.h): made from text it keeps the packet
// read and a copy of the text; made from a packet item it keeps the text.
class gedSgml : public bclObject {
 public:
  explicit gedSgml(const char *text);
  explicit gedSgml(const SDP_ITEM *item);
  ~gedSgml();
  gedSgml(const gedSgml &) = delete;
  gedSgml &operator=(const gedSgml &) = delete;
  // Text to packet: 0 when the text does not begin with '<' or no memory or
  // packet can be had, else 1; the packet holds what was read up to the
  // end of the text or where reading stopped.
  int SgmlToSdp(const char *text);
  // Packet to text: 0 when the item is no sound packet item or no memory is
  // left, else 1.
  int SdpToSgml(const SDP_ITEM *item);
  SDP_ADM *Packet() const { return packet_; }
  const char *Text() const { return text_; }
  // After SdpToSgml the text's length; after SgmlToSdp the given text's
  // length plus one.
  long Length() const { return length_; }

 private:
  SDP_ADM *packet_ = nullptr;
  char *text_ = nullptr;
  long length_ = 0;
};

// ---- Host callbacks -----------------------------------------------------------

// The host handle and callback block of a graph window, shared by its
// graph and steps. Each method calls the block's procedure of the same
// number with the host handle first and answers its answer; without block
// or procedure it answers 0.
class gedCallback : public bclObject {
 public:
  explicit gedCallback(GTC_HOST host = 0, const GTC_CB *block = nullptr) : host_(host), block_(block) {}
  intptr_t Window(uint32_t window) const;
  intptr_t Exit() const;
  intptr_t Cancel() const;
  intptr_t Menu() const;
  intptr_t Click() const;
  intptr_t Dclick() const;
  GTC_DATA Unpack(SDP_ADM *packet, SDP_ITEM *item, intptr_t value) const;
  intptr_t Pack(GTC_DATA data, SDP_ADM *packet) const;
  GTC_DATA CreateData(uint16_t nid) const;
  GTC_DATA Copy(GTC_DATA data) const;
  intptr_t Remove(GTC_DATA data) const;
  intptr_t Consist(GTC_DATA data) const;
  // Without the procedure the record's status is set to -1 first.
  intptr_t Exchange(BFH_EXCHANGE *record) const;
  intptr_t Help() const;
  // A notification's answer for the modal loop (oscEngine::Event): posted
  // when it is not 0 (help answers are posted as they are).
  static void Post(intptr_t code);
  // Brings one step's field texts up to date from the host: the status is
  // set to 0 once, before the first field; per field the 256-byte buffer's
  // first byte is cleared and the exchange called, and when the status is
  // then 0 the buffer's text up to its first line feed becomes the field's
  // text (otherwise it stays). Answers the number of texts taken.
  int UpdateFieldTexts(GTC_DATA data, const char *const *fields, std::string *texts, int count) const;
  GTC_HOST Host() const { return host_; }
  const GTC_CB *Block() const { return block_; }

 private:
  GTC_HOST host_;
  const GTC_CB *block_;
};

// ---- The element description parser ---------------------------------------

// Parses an element description into the window's lists for the duration
// of its construction; it reports nothing and skips what it does not
// understand.
class gedCustom : public bclObject {
 public:
  gedCustom(const char *description, gedBMList &bitmaps, gedStepTList &types, gedStepFList &fields,
            gedStepDList &defs, gedBinList &storeBins, gedBinList &dropBins, gedBinList &expandMarks,
            BclBool &editor, BclBool &graph, BclBool &pushbuttons, BclBool &treelines,
            BclBool &compressMarks, long &indentSpace, long &lineSpace, long &fieldSpace,
            long &branchSpace, void *bitmapContext = nullptr);
  ~gedCustom();
  gedCustom(const gedCustom &) = delete;
  gedCustom &operator=(const gedCustom &) = delete;

 private:
  struct Element;
  void gedPreDefinedTypes(char **lines);
  void gedStepDefinedTypes(char **lines);
  void gedUserDefinedTypes(char **lines);
  bool prepare(const char *line, Element &e) const;
  bool settings(const char *line);
  void gedBitmapClass(Element &e);
  void gedBoolClass(Element &e);
  void gedHeadClass(Element &e);
  void gedNodeClass(Element &e, bool leaf);
  void gedNodeClass(Element &e) { gedNodeClass(e, false); }
  void gedLeafClass(Element &e) { gedNodeClass(e, true); }
  void gedHeaderClass(Element &e, bool footer);
  void gedHeaderClass(Element &e) { gedHeaderClass(e, false); }
  void gedFooterClass(Element &e) { gedHeaderClass(e, true); }
  void gedOpenCloseClass(Element &e, gedBinList &list);
  void gedFieldAttributes(Element &e, gedStepField &field);
  void gedStepAttributes(Element &e, gedStepType &type);
  gedBitmap *gedBitmapAttribute(Element &e) { return gedBitmapAttributeGen(e, "bitmap="); }
  gedBitmap *gedBitmapOpenAttribute(Element &e) { return gedBitmapAttributeGen(e, "bitmapOpen="); }
  gedBitmap *gedBitmapAttributeGen(Element &e, const char *keyword);
  uint16_t gedNidAttribute(Element &e) const;
  bool gedFileAttribute(Element &e, std::string &file) const;
  void useModule(const char *name);

  char lineDelim_ = '\n', nameDelim_ = ':', attrDelim_ = ';', valueDelim_ = ',';
  oscDll *module_ = nullptr;
  void *context_;
  gedBMList &bitmaps_;
  gedStepTList &types_;
  gedStepFList &fields_;
  gedStepDList &defs_;
  gedBinList &store_, &drop_, &expand_;
  BclBool &editor_, &graph_, &pushbuttons_, &treelines_, &compressMarks_;
  long &indent_, &line_, &field_, &branch_;
};

// The lists and switches a graph window hands the element description
// parser, with the window's defaults; Parse fills them from a description.
struct gedDescription {
  gedBMList bitmaps;
  gedStepTList types;
  gedStepFList fields{1};
  gedStepDList defs;
  gedBinList store, drop, expand;
  BclBool editor = 0, graph = 1, pushbuttons = 0, treelines = 1, compress = 1;
  long indent = 7, line = 6, field = 0, branch = 8;

  void Parse(const char *text, void *bitmapContext = nullptr);
};

// ---- The control's messages and notifications ------------------------------

// Messages a host sends a "VeqGraphControl" window (and any graph window):
// the line and item it works on, contents, selection and user data. The
// record of GEDM_SETITEMCONTENTS (tagSETITEMCONTENTS), the data formats,
// selection scopes and delete types are in veq/ged_graph.h. Line indexes
// and item ids in arrays are 32-bit; addresses are pointer-sized.
enum : uint32_t {
  GEDM_SETBITMAPCONTEXT = 0x1000,
  GEDM_REMOVEALL = 0x1001,
  GEDM_CUSTOMIZE = 0x1002,
  GEDM_QUERYCURRENTLINE = 0x1005,
  GEDM_SETCURRENTLINE = 0x1006,
  GEDM_QUERYCURRENTITEMID = 0x1007,
  GEDM_SETCURRENTITEMID = 0x1008,
  GEDM_QUERYCURRENTINDEX = 0x1009,
  GEDM_QUERYCURRENTITEM = 0x100A,
  GEDM_QUERYSELSCOPE = 0x100B,
  GEDM_SETDATAFORMAT = 0x100C,
  GEDM_QUERYDATAFORMAT = 0x100D,
  GEDM_SETSELSCOPE = 0x100E,
  GEDM_TREELINESON = 0x100F,
  GEDM_TREELINESOFF = 0x1010,
  GEDM_COMPRESSMARKSON = 0x1011,
  GEDM_COMPRESSMARKSOFF = 0x1012,
  GEDM_EDITORON = 0x1013,
  GEDM_EDITOROFF = 0x1014,
  GEDM_QUERYLINECOUNT = 0x1015,
  GEDM_QUERYSELECTCOUNT = 0x1016,
  GEDM_QUERYSELECTARRAY = 0x1017,
  GEDM_QUERYALL = 0x1018,
  GEDM_INSERT = 0x1019,
  GEDM_DELETE = 0x101A,
  GEDM_REPLACE = 0x101B,
  GEDM_QUERYLINESELECTED = 0x101C,
  GEDM_QUERYLINECLASS = 0x101D,
  GEDM_QUERYLINETYPE = 0x101E,
  GEDM_QUERYSUBLINECOUNT = 0x101F,
  GEDM_QUERYLINEEXPANDED = 0x1020,
  GEDM_EXPANDLINE = 0x1021,
  GEDM_COLLAPSELINE = 0x1022,
  GEDM_QUERYLINELEVEL = 0x1023,
  GEDM_QUERYITEMSELECTCOUNT = 0x1024,
  GEDM_QUERYITEMSELECTARRAY = 0x1025,
  GEDM_QUERYITEMSELECTED = 0x1026,
  GEDM_SETITEMFOCUS = 0x1027,
  GEDM_SETITEMSELECTED = 0x1028,
  GEDM_QUERYITEMCLASS = 0x1029,
  GEDM_QUERYITEMTEXTLENGTH = 0x102A,
  GEDM_QUERYITEMTEXT = 0x102B,
  GEDM_SETITEMCONTENTS = 0x102C,
  GEDM_QUERYUSERDATA = 0x102D,
  GEDM_SETUSERDATA = 0x102E,
  GEDM_QUERYUSERDATATYPE = 0x102F,
  GEDM_SETUSERDATATYPE = 0x1030,
  GEDM_QUERYUSERDATASIZE = 0x1031,
  GEDM_SETUSERDATASIZE = 0x1032,
  GEDM_QUERYALLSIZE = 0x1033,
  GEDM_SUSPENDPAINT = 0x1034,
};

// WM_COMMAND notifications to the parent: mp1 is the control's id in the
// low 16 bits and the code in the high 16 bits; mp2 the other window for
// the focus codes, else 0.
enum : uint16_t {
  GEDN_SELECT = 1,
  GEDN_DCLICK = 2,
  GEDN_SETFOCUS = 4,
  GEDN_KILLFOCUS = 5,
  GEDN_EXPANDING = 11,
  GEDN_EXPANDED = 12,
  GEDN_COLLAPSING = 13,
  GEDN_COLLAPSED = 14,
  GEDN_DRAGSTART = 15,
  GEDN_DROP = 16,
};

// The window class of the graph control in dialog boxes.
#define GED_CONTROL_CLASS "VeqGraphControl"

#include "veq/ged_graph.h"
