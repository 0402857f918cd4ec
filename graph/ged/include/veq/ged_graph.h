// The graph editor's graph: fields and steps as shown, the graph model with
// the host's line addressing, packing, layout, focus and selection,
// collapsing and expanding, and vertical scrolling. Included by veq/ged.h.
//
// User data. A step and each field may carry user data (a byte buffer, a
// type number and a size) that the host sets. In a packet the type number
// is the data item's SDP data type, which has four bits: types above 15
// keep only their low four bits when packed and read back.
#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "veq/ged.h"

class gedGraph;

// A connection line: a 1-pixel (or given) pen, mix mode overpaint; the end
// points are kept so that the line can be moved.
class gedLine : public oscLine {
 public:
  gedLine(long x1, long y1, long x2, long y2, int width = 1, PenStyle style = LINETYPE_SOLID,
          long colour = CLR_BLACK)
      : oscLine(x1, y1, x2, y2, width, style, colour), x1(x1), y1(y1), x2(x2), y2(y2), width(width) {}
  long x1, y1, x2, y2;
  int width;
};

// A rectangle shape for frames and invalid areas.
class gedRect : public oscRect {
 public:
  gedRect(long x1 = 0, long y1 = 0, long x2 = 0, long y2 = 0, int width = 1, PenStyle style = LINETYPE_SOLID,
          long colour = CLR_BLACK)
      : oscRect(x1, y1, x2, y2, width, style, colour) {}
  long Left() const { return Rect().x1(); }
  long Top() const { return Rect().y1(); }
  long Right() const { return Rect().x2(); }
  long Bottom() const { return Rect().y2(); }
};

// The window class of the graph editor window.
class gedWindowClass : public oscWindowClass {
 public:
  gedWindowClass() {
    Style(0);
    Menu("gedmenu");
    Name("GraphEditorWindowClass");
  }
  ~gedWindowClass() override = default;
};

// Reads "RGB(r,g,b)" (letter case ignored) out of text: colour = r * 65536
// + g * 256 + b, each number cut to its low eight bits; 1. The marks found
// are overwritten by terminators in the caller's text. 0 (colour 0) when a
// mark is missing or there is no text.
int ColorRefFromString(char *text, long *colour);

// The cell of a font as a presentation space of the window measures it:
// its average character width and maximum baseline extent. False (nothing
// stored) without a window, a font or a match for it.
bool gedFontCell(oscWindow *window, const oscFont *font, int32_t *width, int32_t *height);

// ---- Fields ------------------------------------------------------------------

// One text field of one step as shown.
class gedGraphField : public bclObject {
 public:
  // windowCell, when given, is the window font's cell (x, y) measured
  // before; it serves a field whose effective font is the window font.
  gedGraphField(oscWindow *window, oscFont *font, gedStepTypeField *link, gedBMList *bitmaps = nullptr,
                const oscDll *module = nullptr, const int32_t *windowCell = nullptr);
  ~gedGraphField();
  gedGraphField(const gedGraphField &) = delete;
  gedGraphField &operator=(const gedGraphField &) = delete;

  // Sets the text: a text beginning with '<' and not "<<" is tagged text
  // (ParseString's result); else 1. Surrounding double quotes are dropped.
  int Text(const char *text);
  // Copies at most length characters (no terminator when the text is that
  // long); the number copied.
  long Text(char *buffer, long length) const;
  const char *OwnText() const { return text_; }
  // The own text, else the definition's default text; none.
  const char *ShownText() const;
  // Applies tagged items; 0 for an item without '>', else 1.
  int ParseString(const char *tagged);

  // The effective font: own, else the definition's, else the window's.
  oscFont *Font() const;
  void Font(const char *face, short width, short size);
  void Font(const char *face, short size) { Font(face, 0, size); }
  // Both set the own font and, for a full-width field, give its cell to
  // the definition as unit size (FontStyle: nothing without a face).
  void FontStyle(uint32_t italic, uint32_t bold);
  const char *FontFace() const { return face_; }
  short FontSize() const { return size_; }

  int Draw(PM_HWND window, oscPS &ps, long x, long y, long xShift);
  void DrawFrame(PM_HWND window, oscPS &ps, gedRect &frame, long &background, gedRect &inner);
  void DrawFocus(PM_HWND window, oscPS &ps, const gedRect &frame);
  void Invalidate(PM_HWND window, long x, long y) const;
  void Invalidate(PM_HWND window) const { Invalidate(window, x + xShift, y); }
  BCLBOOL Within(long px, long pictureRight) const;
  // The drawn width, else the definition's.
  long Width() const;
  long Height() const;
  void InFocus(oscWindow *window);
  void NotInFocus(oscWindow *window);
  void Select(oscWindow *window);
  void Deselect(oscWindow *window);
  BCLBOOL Selectable() const { return def() ? def()->selectable : 1; }

  // Replaces the user data by a copy of userLength bytes at data.
  void UserProperty(const void *data);
  // A new size for the user data: a buffer already there keeps its bytes
  // (cut, or grown with zeros), so it always holds the size given.
  void UserSize(int32_t size);
  // The field's constructor (Nid = number) with its attributes; 0 when it
  // cannot be written.
  int Pack(SDP_ADM *packet) const;
  // Reads the current item (the field's constructor); 0 when it cannot be
  // entered.
  int Unpack(SDP_ADM *packet);
  // The tagged text form ("" when empty); held until the next call.
  const char *SgmlContents();
  long SgmlContentsLength() const;

  gedStepField *def() const { return link ? link->field : nullptr; }
  const char *BitmapName() const { return bitmap && bitmap->Name() ? bitmap->Name() : nullptr; }
  void SetBitmap(const char *name);

  oscWindow *window;
  // The area of a full-width field's last frame, kept by Text until the
  // next drawing clears what a shorter text leaves; empty when none.
  bclRect frameArea;
  gedStepTypeField *link;
  oscFont *windowFont;
  gedBitmap *bitmap = nullptr;
  gedBMList *bitmaps;
  const oscDll *module;
  long x = 0, y = 0;
  long drawnWidth = 0;
  long xShift = 0;
  int16_t number = 0;
  BCLBOOL selected = 0, focus = 0;
  uint8_t *userData = nullptr;
  int32_t userType = -1, userLength = 0;
  uint8_t layout = 0, alignment = 0, placement = 0;
  BCLBOOL backSet = 0;
  long backColor = CLR_WHITE;
  BCLBOOL textSet = 0;
  long textColor = CLR_BLACK;

 private:
  std::string sgmlBuild() const;
  void ownFont(const char *face, short width, short size, uint32_t bold, uint32_t italic);
  // A full-width field's definition takes the effective font's cell as its
  // unit size, so its width follows the font its text is drawn in.
  void offerCell(const int32_t *windowCell = nullptr);
  char *text_ = nullptr;
  char *sgml_ = nullptr;
  oscFont *font_ = nullptr;
  char *face_ = nullptr;
  short width_ = 0, size_ = 0;
  uint32_t bold_ = 0, italic_ = 0;
  int parseDepth_ = 0;
};

// ---- Steps -------------------------------------------------------------------

// A step as shown: its model step, fields, connection lines and marks.
class gedGraphStep : public bclObject {
 public:
  // fontCell, when given, is the font's cell on the window as measured
  // before (x, y): the graph measures its font once, not for every step.
  gedGraphStep(oscWindow *window, oscFont *font, const gedCallback *callback, gedStep *step, GTC_DATA userId,
               long fieldSpace, int level, uintptr_t packetItem, gedBMList *bitmaps = nullptr,
               const oscDll *module = nullptr, const int32_t *fontCell = nullptr);
  ~gedGraphStep();
  gedGraphStep(const gedGraphStep &) = delete;
  gedGraphStep &operator=(const gedGraphStep &) = delete;

  BCLBOOL IsNode() const { return step && step->IsNode(); }
  BCLBOOL IsHead() const { return step && step->IsHead(); }
  BCLBOOL IsHeader() const { return step && step->IsHeader(); }
  BCLBOOL IsFooter() const { return step && step->IsFooter(); }
  const gedStepDef *Def() const { return step ? step->def : nullptr; }
  long Width() const { return pictureWidth; }
  long Height() const { return lineHeight; }
  long Right() const { return x + fullWidth; }
  long Bottom() const { return y + lineHeight; }

  void SetDummy(BCLBOOL on);
  void Position(long px, long py);
  // Lays the step out at (px, py) and, with a window and a presentation
  // space, draws it; horY gets the horizontal line's y (-1 at level 0).
  int Draw(PM_HWND window, oscPS *ps, long px, long py, long horLength, long *horY, long fieldColumn,
           BCLBOOL graph);
  long HorLineY() const;
  void DrawConnections(PM_HWND window, oscPS &ps, gedBinList *expand, BCLBOOL treelines, BCLBOOL compressMarks,
                       BCLBOOL graph);
  void EraseConnections(PM_HWND window, BCLBOOL treelines, BCLBOOL compressMarks, BCLBOOL graph);
  void InvalidateConnections(oscWindow *window, BCLBOOL treelines, BCLBOOL compressMarks, BCLBOOL graph,
                             long branchSpace, int flag);
  int VerLine(long length);
  int VerLineReposition();
  int VerLineRemove();
  int HorLine(long length);
  int HorLineReposition();
  int HorLineRemove();
  void InvalidateVerConnection(PM_HWND window);
  void InvalidateHorConnection(PM_HWND window);

  // The open/close frame left of a node's picture.
  BCLBOOL HasExpandFrame(BCLBOOL compressMarks, BCLBOOL graph) const;
  void ExpandRect(bclRect &rect, long growRight, long growOther, long branchSpace) const;
  BCLBOOL IsWithinExpandFrame(long px, long py, BCLBOOL compressMarks, BCLBOOL graph, long branchSpace) const;
  BCLBOOL ExpandFramePosition(long *px, long *py, BCLBOOL compressMarks, BCLBOOL graph, long branchSpace) const;
  void DrawExpandFrame(oscWindow *window, BCLBOOL compressMarks, BCLBOOL graph, long branchSpace) const;
  void InvalidateExpandFrame(oscWindow *window, BCLBOOL compressMarks, BCLBOOL graph, long branchSpace) const;

  // Debugger marks in the left margin.
  void CursorPos(long *px, long *py) const;
  void BreakpointPos(long *px, long *py) const;
  void DrawCursor(PM_HWND window, oscPS &ps);
  void EraseCursor(PM_HWND window, oscPS &ps);
  void DrawBreakpoint(PM_HWND window, oscPS &ps);
  void EraseBreakpoint(PM_HWND window, oscPS &ps);
  void SetBreakpoint(oscWindow *window);
  void ResetBreakpoint(oscWindow *window);

  void InFocus(oscWindow *window);
  void NotInFocus(oscWindow *window);
  void Select(oscWindow *window);
  void Deselect(oscWindow *window);
  void SelectAll(oscWindow *window);
  void DeselectAll(oscWindow *window);

  // -3 hidden, -1 above, 1 below (top + height + extra), -2 left, 2 right
  // of x + width, else 0.
  int Relation(long px, long py, long width, long extraHeight) const;
  BCLBOOL Within(long px, long py) const;
  gedGraphField *WithinField(long px) const;

  void PositionFields();
  void UpdateFields(const gedCallback *callback);
  void DrawFields(oscWindow *window, long fieldColumn);
  void InvalidateFields(oscWindow *window) const;
  void CopyFields(const gedGraphStep &other);
  gedGraphField *GetUserItem(uint16_t number) const;
  gedGraphField *GetNextField(gedGraphField *field) const;
  gedGraphField *GetPrevField(gedGraphField *field) const;
  gedGraphField *FirstField() const { return GetNextField(nullptr); }
  int FieldCount() const { return static_cast<int>(fields.count()); }
  gedGraphField *FieldAt(int index) const;

  BCLBOOL AnySelected() const;
  int GetSelectCount() const;
  int GetSelectArray(int32_t *out, int capacity) const;

  // Packing (own: the step's data goes into the packet; else the host's
  // Pack callback writes it): -1 when the level cannot be opened or the
  // host refuses, else 0 with the step's level left open.
  int StartHidden(SDP_ADM *packet, int cls);
  int StartPack(SDP_ADM *packet, int cls, const gedCallback *callback, BCLBOOL own);
  int EndPack(SDP_ADM *packet);
  int Unpack(SDP_ADM *packet);
  int PackUserProperty(SDP_ADM *packet) const;
  int UnpackUserProperty(SDP_ADM *packet);
  void UserProperty(const void *data);
  void UserSize(int32_t size);

  oscWindow *window;
  long x = 0, y = 0;
  long fullWidth = 0, pictureWidth = 0;
  long lineHeight = 0, savedHeight = 0;
  long picXOff = 0, picYOff = 0;
  int level;
  gedStep *step;
  GTC_DATA userId;
  mutable bclList fields;
  uintptr_t packetItem;
  BCLBOOL dummy = 0, collapsed = 0, hidden = 0, breakpoint = 0, cursor = 0;
  gedBitmap *breakpointBitmap = nullptr, *cursorBitmap = nullptr;
  gedLine *verLine = nullptr, *horLine = nullptr;
  uint8_t *userData = nullptr;
  int32_t userType = -1, userLength = 0;
  long fieldSpace;
};

// ---- Scrolling ---------------------------------------------------------------

// Vertical scrolling of the graph area, line by line, with a scroll bar at
// the area's right edge while the graph has more lines than fit.
class gedGraphScroll : public bclObject {
 public:
  gedGraphScroll() = default;
  ~gedGraphScroll() = default;
  gedGraphScroll(const gedGraphScroll &) = delete;
  gedGraphScroll &operator=(const gedGraphScroll &) = delete;
  void Window(oscWindow *window) { window_ = window; }
  int Scroll(long x, long y, long width, long height, long lines, gedGraph *graph);
  int ScrollAdjust(long lines, gedGraph *graph);
  int ScrollDown(gedGraph *graph);
  int ScrollUp(gedGraph *graph);
  int ScrollPageDown(gedGraph *graph);
  int ScrollPageUp(gedGraph *graph);
  int ScrollThumb(long position, gedGraph *graph);
  int ScrollVisualize(long y, gedGraph *graph);
  void ScrollRemove(gedGraph *graph);
  void ScrollWithPos(long delta, long position, gedGraph *graph);
  void Scroll(long delta);
  long ScrollPos() const;
  void ScrollPos(long position);
  long UnitsToPixels(long lines) const { return lines * unit; }
  long PixelsToUnits(long pixels) const { return unit ? pixels / unit : 0; }
  BCLBOOL HasBar() const { return bar.Client() != 0; }
  long RangeTop() const { return top_; }
  long Page() const;

  long unit = 1;
  long offset = 0;
  oscVerScroll bar;
  long x = 0, y = 0, width = 0, height = 0, barHeight = 0;

 private:
  void place();
  oscWindow *window_ = nullptr;
  long top_ = 0;
};

// ---- The graph ---------------------------------------------------------------

enum GEDSELSCOPE : uint8_t { GEDSELSINGLE = 0, GEDSELMULTI = 1, GEDSELLINE = 2, GEDSELLINES = 3, GEDSELNONE = 4 };
// What Delete removes at the host's line: 0 the line's step alone (its
// sub-lines move up into its place), 1 the line's sub-lines (the line
// stays), 2 the line with its whole branch. Other values are refused.
typedef uint8_t GEDDELETETYPE;

enum GEDDATAFORMAT : uint8_t { GEDFMTSDP = 0, GEDFMTSGML = 1, GEDFMTTEXT = 7, GEDFMTBITMAP = 8 };

// The record of the host's set-item-text message.
struct tagSETITEMCONTENTS {
  int32_t line;
  uint32_t item;
  uint8_t format;
  const char *text;
};

// The model behind one graph window: steps in display order (pre-order of
// the tree) with their levels, the focus, the selection, the layout and
// the packing of the contents.
class gedGraph : public bclObject {
 public:
  gedGraph(gedCallback *callback, gedStepDList *defs, gedStepFList *fieldDefs, gedBinList *bins, oscWindow *window,
           oscFont *font);
  virtual ~gedGraph();
  gedGraph(const gedGraph &) = delete;
  gedGraph &operator=(const gedGraph &) = delete;

  // Notifications to the parent window (WM_COMMAND codes 1, 11 to 14).
  virtual void Notify(short code);

  void Customize(gedStepDList *defs, gedStepFList *fieldDefs, gedBinList *bins, BclBool &graph, BclBool &treelines,
                 BclBool &compressMarks, int indentSpace, int lineSpace, int fieldSpace, int branchSpace);
  void setUnits(gedStepDList *defs, gedStepFList *fieldDefs);
  // The bitmap list and module that fields find their pictures in.
  void Bitmaps(gedBMList *bitmaps) { bitmaps_ = bitmaps; }
  // Self-held data (a control window wrapping an existing window) or
  // host-held data (any other window).
  BCLBOOL SelfHeld() const;
  void UseStepList();
  void UseStepMove();
  gedGraphStep *CreateStep(const gedStepDef *def, int level);
  void Create();
  void RemoveAll();
  void RemoveAllMove();

  // Navigation from the active list's position.
  gedGraphStep *PreviousSameLev(int level);
  gedGraphStep *NextSameLev(int level);
  gedGraphStep *NextSameLevOrLower(int level);
  gedGraphStep *LastStepLev(int level);
  gedGraphStep *NodeSkip(gedGraphStep *step);

  // Host addressing.
  BCLBOOL UserStepIndex(long index);
  long UserStepIndex(BclBool sync);
  gedGraphStep *GetUserStep();
  BCLBOOL UserItemId(uint16_t id);
  BCLBOOL GetUserItem(gedGraphStep **step, gedGraphField **field);
  long GetCurrentIndex();
  uint16_t GetCurrentItem() const;
  BCLBOOL IsHeadDummy();
  void *GetUserData();
  BCLBOOL SetUserData(const void *data);
  int GetUserDataType();
  BCLBOOL SetUserDataType(int type);
  long GetUserDataSize();
  BCLBOOL SetUserDataSize(long size);
  gedGraphStep *FindCurrent(uintptr_t id);
  BCLBOOL IsOnStepOver();

  // Packing.
  BCLBOOL DataFormat(int format);
  int Pack(SDP_ADM *packet);
  int PackLevel(SDP_ADM *packet, int depth);
  int StepPack(SDP_ADM *packet);
  int BranchPack(SDP_ADM *packet);
  long GetAllSize();
  BCLBOOL GetAll(void *destination);
  void Unpack(SDP_ADM *packet);
  void UnpackBuffer(SDP_ADM *packet);
  void UnpackBufferMove(SDP_ADM *packet);
  int UnpackLevel(SDP_ADM *packet, int level);
  BCLBOOL Insert(const void *data, int level, BclBool host);
  BCLBOOL InsertSgml(const char *text, int level);
  BCLBOOL InsertSdp(const SDP_ITEM *packet, int level);
  int InsertList(long px, long py);
  long GetItemTextLength();
  BCLBOOL GetItemText(char *destination);
  BCLBOOL SetItemText(const char *text);
  int SetItemText(const tagSETITEMCONTENTS *record);
  BCLBOOL Syntax();

  // Layout and drawing.
  void LevToPos(long *px, int level) const;
  long LevToPos(int level) const {
    long px;
    LevToPos(&px, level);
    return px;
  }
  int PosToLev(long px) const;
  void RecalcPositions();
  void Reposition() { RecalcPositions(); }
  int Paint(PM_HWND window, oscPS &ps, long px, long py, const bclRect &rect);
  void DrawConnections(PM_HWND window, oscPS &ps);
  void EraseConnections(PM_HWND window);
  void InvalidateConnections(int flag);
  void WindowResized(long px, long py, long cx, long cy);
  void NodeSize(long *right, long *bottom, BclBool collapsed);
  void BranchSize(long *width, long *height);
  void Size(long *width, long *height);
  long NodeHeight(gedGraphStep **last);
  long GraphHeight();
  void MouseMove(long px, long py);
  int ScrollDown();
  int ScrollUp();
  int ScrollPageDown();
  int ScrollPageUp();
  int ScrollThumb(long position);
  int ScrollVisualize(long py);
  int ScrollAdjust();
  void VisualizeCurrentStep();
  long VisibleLines();
  // The first and last list steps whose tops lie inside the area; their
  // number.
  long StepsVisible(gedGraphStep **first, gedGraphStep **last);
  // Drags: the picture of the current step (or its branch) that follows
  // the mouse, grabbed at (x, y); packed contents unpacked into the move
  // list shown as the "move" picture at (x, y).
  oscBitmapMove *CreateBitmapMove(long &px, long &py, BCLBOOL *branch);
  void PaintMove(PM_HWND window, oscPS &ps, oscBitmapMove **move, long px, long py, const void *packet);
  // The debugger's pictures handed to every step; breakpoints cleared.
  void DebugBitmaps(gedBitmap *breakpoint, gedBitmap *cursor);
  void ResetAllBreakpoints();

  // Focus and selection.
  gedGraphStep *Find(long py);
  gedGraphStep *Find(long px, long py);
  gedGraphStep *FindInsert(long px, long py);
  BCLBOOL WithinStep(long px, long py);
  BCLBOOL WithinField(long px, long py);
  void DclickEvent(const char **action, const char **field) const;
  void UpdateFields();
  void SetFocus(gedGraphField *field, gedGraphStep *step);
  void RemoveFocus();
  void RemoveCurrentStepFocus();
  void ResetStepFocus();
  void SetStepFocusIndicate(gedGraphStep *step);
  void SetStepFocus(gedGraphStep *step);
  void StepSelect();
  void StepDeselect();
  BCLBOOL FocusItem(gedGraphStep *step, BclBool alt, BclBool ctrl, BclBool shift, long px, long py);
  BCLBOOL SelectItem(gedGraphStep *step, BclBool alt, BclBool extend, BclBool shift, long px, long py);
  BCLBOOL LeftClick(BclBool alt, BclBool extend, BclBool shift, long px, long py);
  BCLBOOL MakeFirstCurrent();
  BCLBOOL MakeLastCurrent();
  BCLBOOL MakeNextCurrent();
  BCLBOOL MakePrevCurrent();
  BCLBOOL MakeNextFieldCurrent();
  BCLBOOL MakePrevFieldCurrent();
  BCLBOOL SelScope(int scope);
  void SelectAll();
  void DeselectAll();
  long GetSelectCount();
  int GetSelectArray(int32_t *out, int n);
  BCLBOOL IsItemSelected();
  int GetItemClass();
  long GetItemSelectCount();
  long GetItemSelectArray(int32_t *out, int n);
  BCLBOOL SetItemFocus();
  BCLBOOL SetItemSelected();

  // Editing. A definition's new step, or a made step, dropped at (x, y):
  // 0 inserted, 1 not (the step made from a definition is then deleted).
  int Insert(const gedStepDef *def, long px, long py);
  int Insert(gedGraphStep *step, long px, long py);
  // The current step, or it with its branch, to where the mouse let go
  // (between its neighbours only its level changes); 0.
  int StepMove(long px, long py);
  int BranchMove(long px, long py);
  // A copy of the current step there: Insert's answer (1 without a
  // definition). The branch copied: 1, or 0 when refused.
  int StepCopy(long px, long py);
  BCLBOOL BranchCopy(long px, long py);
  // The current step taken out of the list (the caller deletes it); none
  // without a current step or steps.
  gedGraphStep *Unlink();
  void StepRemove();
  void BranchRemove();
  // Deletes at the host's line: 1 done, 0 when the line does not resolve,
  // the type is unknown or the step is the head (never removed).
  int Delete(int type);
  // Deletes at the host's line and inserts the data in its place, at its
  // level: the insertion's answer, 0 when nothing was deleted.
  BCLBOOL Replace(const void *data, int type);

  // Collapsing and expanding, and the host's line queries.
  BCLBOOL Collapse(gedGraphStep *step = nullptr);
  BCLBOOL Expand(gedGraphStep *step = nullptr);
  BCLBOOL ToggleCollapsed(long px, long py, gedGraphStep *step);
  BCLBOOL LineExpand();
  BCLBOOL LineCompress();
  long GetSubLinesCount(BclBool all);
  int GetLineClass();
  int GetLineType();
  int GetLineLevel();
  BCLBOOL IsLineSelected();

  // The active list's steps in order (a snapshot) and the step count.
  std::vector<gedGraphStep *> Steps();
  long Count() const { return activeList->count(); }
  long IndexOf(gedGraphStep *step);
  gedGraphStep *At(long index);

  oscDll *resourceDll = nullptr;
  oscBitmap *moveBitmap = nullptr;
  long headerGap = 0;
  BclBool hostInsert = 0;
  gedGraphStep *hostStep = nullptr;
  gedSgml *sgml = nullptr;
  char *sgmlText = nullptr;
  long levelStep = 0;
  long IndentSpace = 6;
  long originX = 60, originY = 40;
  long areaLeft = 0, areaTop = 0, areaWidth = 0, areaHeight = 0;
  gedGraphStep *currentStep = nullptr;
  gedGraphStep *expandFrameStep = nullptr;
  gedCallback *callback;
  bclList *activeList;
  bclList stepList;
  bclList moveList;
  gedStepDList *stepDefs;
  oscWindow *window;
  oscFont *font;
  gedGraphField *dclickField = nullptr;
  gedGraphField *focusField = nullptr;
  gedGraphStep *focusStep = nullptr;
  gedGraphStep *branchEnd = nullptr;
  gedGraphStep *nodeEnd = nullptr;
  BclBool useHeadWidth = 1;
  gedGraphScroll scroll;
  BclBool modified = 0;
  int stepOverLevel = 0;
  gedBinList *bins;
  BclBool treeLines = 1, compressMarks = 1, graphSwitch = 1;
  gedGraphStep *headerStep = nullptr, *footerStep = nullptr;
  long hostLine = -1;
  uint16_t hostItem = 0xFFFF;
  uint8_t selScope = 0;
  uint8_t dataFormat = 0;
  uint8_t *packedContents = nullptr;
  long packedSize = 0;
  long FieldSpace = 0;
  long BranchSpace = 8;
  long LineSpace = 6;
  // While set, scrolling the window only invalidates.
  BclBool scrollSuspended = 0;

 private:
  PM_HWND hwnd() const { return window ? window->Client() : 0; }
  void invalidate(long x1, long y1, long x2, long y2);
  void invalidateArea();
  void update();
  void scrollArea(long top, long dy);
  void deleteStep(gedGraphStep *step);
  void removeAllOf(bclList &list);
  void recalcRecursive(std::vector<gedGraphStep *> &s, size_t &i, long &y, long &last, int level, bool hidden,
                       PM_HWND draw, oscPS *ps, const bclRect *rect, int &rc);
  void nodeSize(std::vector<gedGraphStep *> &s, size_t &i, long *right, long *bottom, bool collapsed);
  gedGraphStep *branchLast(gedGraphStep *node);
  bool positionAt(gedGraphStep *step);
  gedGraphStep *currentOfList();
  void setHostLineFrom(gedGraphStep *step);
  gedBMList *bitmaps_ = nullptr;
  // A copy of the step (the host's copy of its data, or its fields and
  // user data when the packet holds them) at that level; none.
  gedGraphStep *makeCopy(const gedGraphStep &source, int level);
  void invalidateFrom(long top);
  // The scroll line unit: the tallest step from the current one on plus
  // LineSpace.
  void lineUnitFromCurrent();
  // The cell of the graph's font on its window, measured once; none while
  // it cannot be measured.
  const int32_t *fontCell();
  int32_t fontCell_[2] = {0, 0};
  const oscFont *cellFont_ = nullptr;
  const oscWindow *cellWindow_ = nullptr;
  // While set (not LONG_MIN), the y at which InsertSdp drops its steps.
  long insertY_ = LONG_MIN;
  static BclBool headerFooterChanged_;
};
