// The document formatter of document_print: the page-layout model walker
// (gip_walk.cpp), documents, forms, rulers and fonts (dpf_fmt.cpp), page
// composition (dpf_page.cpp) and the text renderer (dpf_text.cpp).
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace veq::tdp {

// Codes of the formatter and the walker.
inline constexpr int kDpfDone = 4;        // the document is finished
inline constexpr int kGipNoModel = 22;    // no model attached
inline constexpr int kGipNoRoot = 27;     // no root, or a model nested too deep
inline constexpr int kGipLeft = 99;       // a walk that ends with content left
inline constexpr int kDpfBadRuler = 90;   // ruler without "rx"
inline constexpr int kDpfNoFirst = 95;    // "do" or its first element missing
inline constexpr int kDpfBadItem = 100;   // a page, frame or element that cannot be used
inline constexpr int kDpfBadDoc = 102;    // the document or its "dd" cannot be opened
inline constexpr int kDpfNoDoc = 104;     // document missing, unreadable or too long
inline constexpr int kDpfFormItem = 205;  // form object without one of its items

// The largest document: its length and a 4-byte header fit 16 bits.
inline constexpr std::size_t kDpfDocMax = 65531;
// Deepest nesting level of a model.
inline constexpr int kGipLevels = 11;

// One TLV item read from bytes that come from outside, checked against its
// limit.
struct DpfItem {
  const uint8_t *at = nullptr;
  uint16_t type = 0;
  const char *name = nullptr;    // named items
  const uint8_t *value = nullptr;
  const uint8_t *end = nullptr;  // behind the value
  const uint8_t *next = nullptr; // where the following item starts
  int nid() const { return type & 0xFF; }
  bool constr() const { return (type & 0x1000) != 0; }
  bool deleted() const { return (type & 0x0700) == 0x0500; }
  // The value as a text up to its NUL (or the item's end).
  std::string text() const;
};

// The item at p below limit; false when it runs past limit or its header
// or name does not fit.
bool dpf_item(const uint8_t *p, const uint8_t *limit, DpfItem &out);
// The named item directly inside [from, to); false when none.
bool dpf_find(const uint8_t *from, const uint8_t *to, const char *name, DpfItem &out);
// The text of the named item inside a constructor; empty when none.
std::string dpf_ftext(const DpfItem &cons, const char *name);

// Walker (page-layout models).
struct GipElement {
  uint8_t type = 0;   // element type; 255 in the terminator
  uint8_t state = 0;
  int16_t level = 0;
  uint16_t itemOffset = 0;
  uint16_t nameOffset = 0;
  int32_t counter = 1;
};

// What the walker asks of the formatter while it walks.
struct GipHandler {
  virtual ~GipHandler() = default;
  virtual int page(const DpfItem &element, const DpfItem &settings) = 0;   // page set-up
  virtual int frame(const DpfItem &element, const DpfItem &settings) = 0;  // frame set-up
  virtual int compose() = 0;  // page action: 4 when the document is finished
  virtual bool finished() const = 0;
};

int gip_init();
int gip_kill();
int gip_open();
int gip_clos();
// Attaches the model object (bytes of the object file) for the named root
// (empty: the first root).
int gip_atta(const std::string &root, const std::vector<uint8_t> &model);
// Walks the newest attached model; the first positive answer.
int gip_gpro(GipHandler &handler);
int gip_dele();
// The element table of the newest model (tests and the formatter).
const std::vector<GipElement> *gip_table();
// The root element of the newest model and its settings.
bool gip_root(DpfItem &element, DpfItem &settings);
// The model bytes of the newest model.
const std::vector<uint8_t> *gip_model();

// Reads an object of kind letter ('I' model, 'F' customizing, 'S' data
// section) from its directory; the handler's code (20 not found) or 51.
int dpf_rfih(std::vector<uint8_t> &out, const std::string &dir, const std::string &name, int letter);

// Ruler record.
struct DpfFont {
  std::string style = "normal";
  double size = 10;
  std::string lpi = "6";
  std::string face = "Courier";
  int16_t spacing = 0;  // line spacing in pels
  int16_t margin = 0;   // left margin in pels
  std::string tabs = "8:16:24:32:40:48:56:64:72:80:88:96";
};
struct DpfRuler {
  std::string name;
  int kind = 4;  // 4 document ruler, 3 layout ruler
  DpfFont font;
};

// Frame record.
struct DpfFrame {
  int kind = 4;  // 1 header, 2 footer, 4 body
  int16_t y = -1, x = -1, height = -1, width = -1, remaining = 0;
  int16_t right = 0;   // right edge in page pels
  int16_t bottom = 0;  // the frame's last pel row: text stops above it
  std::string object, directory, ruler;
};

// Page record.
struct DpfPage {
  int16_t top = 0, left = 0, bottom = 0, right = 0, used = 0, available = 0, rightCopy = 0;
  std::unique_ptr<DpfFrame> header, body, footer;
};

// Text block handed to the renderer.
struct DpfBlock {
  const DpfFont *font = nullptr;
  bool keep = false;
  std::string text;
  int lines = 0;
};

// Form record: values in mm.
struct DpfForm {
  std::string name;
  int16_t height = 0, width = 0, top = 12, left = 12, bottom = 12, right = 12;
};

// The request's formatter parameter block and the state of the document.
// An item of the document data: its name, text and Nid (bit 4: printed
// blank in a field).
struct DpfDatum {
  std::string name, value;
  int nid = 0;
};

struct DpfState {
  // Parameter block (per request).
  DpfForm form;
  std::vector<DpfDatum> data;  // document data buffer
  std::string pageItem = "page";
  int page = 0;
  std::string docPath;
  std::string root, object, directory;
  bool formFlag = true;
  int16_t bodyTop = 0;
  DpfRuler defaultRuler;
  // State of the current document.
  std::vector<uint8_t> doc;
  std::size_t current = 0;  // offset of the current element; 0 none
  bool finished = false;
  bool pageBreak = false;
  std::list<DpfPage> pages;
  std::list<DpfRuler> rulers;
  std::string ddObject, ddDirectory;
  std::vector<uint8_t> fontsub;  // the substitution object, when read
  bool fontsubRead = false;
};
DpfState &dpf_state();

// Documents, rulers and fonts. dpf_prep prepares the document whose bytes
// the state holds (dpf_init reads them from the document path first).
int dpf_prep();
int dpf_idia(const std::string &pageItem);
void dpf_isru();
int dpf_exit();
std::string dpf_gfid(const std::string &text);
const DpfRuler *dpf_frul(const std::string &name, int kind);
void dpf_fontSubstitute(DpfFont &font);
int dpf_irul(const DpfItem &ruler, const std::string &name, int kind, DpfRuler &out);
int GetHPixPerMm();
int GetVPixPerMm();
void dpf_setData(const std::string &name, const std::string &value, int nid = 0);
// The Nid of the named item of the document data; 0 when there is none.
int dpf_dnid(const std::string &name);

// Page composition.
int dpf_cpd(const DpfItem &element, const DpfItem &settings);
int dpf_cfd(const DpfItem &settings);
int dpf_cdpa();
int dpf_phaf();
int dpf_mkdo();

// Text rendering.
int dpf_a2pc(DpfFrame &frame, const DpfBlock &block);
int DpfDrawLine(int code, bool dbl, int32_t x, int32_t y, int32_t c);
void DpfGetLineSpacing(DpfFont &font);

}  // namespace veq::tdp
