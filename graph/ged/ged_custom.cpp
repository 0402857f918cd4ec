// The element description parser: three passes over the normalised lines
// fill the window's bitmap, field, step-type, step-definition and bin lists.
#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "ged_lex.h"
#include "veq/ged.h"
#include "veq/osd.h"

namespace {

enum { nameParts = 32, attrParts = 128 };

bool sameWord(const char *a, const char *b) { return a && b && strcasecmp(a, b) == 0; }

// The first "$$" replaced by the platform code.
std::string withPlatform(const std::string &text) {
  std::string s = text;
  size_t at = s.find("$$");
  if (at != std::string::npos) {
    const char *code = osd_platform();
    s.replace(at, 2, code ? code : "");
  }
  return s;
}

}  // namespace

// One element line split into name and attribute entries. The copy of the
// line holds the parts.
struct gedCustom::Element {
  std::string copy;
  const char *name = nullptr;
  std::vector<char *> entries;
  // The value of the first entry containing the keyword.
  const char *first(const char *keyword) const {
    for (char *e : entries)
      if (const char *v = gedKeyword(e, keyword)) return v;
    return nullptr;
  }
};

gedCustom::gedCustom(const char *description, gedBMList &bitmaps, gedStepTList &types,
                     gedStepFList &fields, gedStepDList &defs, gedBinList &storeBins,
                     gedBinList &dropBins, gedBinList &expandMarks, BclBool &editor, BclBool &graph,
                     BclBool &pushbuttons, BclBool &treelines, BclBool &compressMarks,
                     long &indentSpace, long &lineSpace, long &fieldSpace, long &branchSpace,
                     void *bitmapContext)
    : context_(bitmapContext), bitmaps_(bitmaps), types_(types), fields_(fields), defs_(defs),
      store_(storeBins), drop_(dropBins), expand_(expandMarks), editor_(editor), graph_(graph),
      pushbuttons_(pushbuttons), treelines_(treelines), compressMarks_(compressMarks),
      indent_(indentSpace), line_(lineSpace), field_(fieldSpace), branch_(branchSpace) {
  if (!description) return;
  std::string work;
  int n = gedSkipWhiteSpace(description, std::strlen(description), lineDelim_, work);
  if (n < 1) return;
  std::vector<char *> lines(static_cast<size_t>(n) + 2, nullptr);
  gedBreakline(work.data(), lineDelim_, lines.data(), n + 1);
  gedPreDefinedTypes(lines.data());
  gedStepDefinedTypes(lines.data());
  gedUserDefinedTypes(lines.data());
}

gedCustom::~gedCustom() { delete module_; }

bool gedCustom::prepare(const char *line, Element &e) const {
  e.copy = line;
  char *names[nameParts + 1] = {};
  if (gedBreakline(e.copy.data(), nameDelim_, names, nameParts) < 2 || !names[1]) return false;
  e.name = names[0];
  e.entries.assign(attrParts + 1, nullptr);
  int k = gedBreakline(names[1], attrDelim_, e.entries.data(), attrParts);
  e.entries.resize(static_cast<size_t>(k));
  return true;
}

bool gedCustom::settings(const char *line) {
  static const char *const keys[] = {"Linedelim=",   "Namedelim=", "Attrdelim=", "Valuedelim=",
                                     "IndentSpace=", "LineSpace=", "FieldSpace=", "BranchSpace="};
  for (int i = 0; i < 8; ++i) {
    const char *v = gedKeyword(line, keys[i]);
    if (!v) continue;
    switch (i) {
      case 0: break;  // taken from the whole text before the lines were split
      case 1: gedDelimiter(v, nameDelim_); break;
      case 2: gedDelimiter(v, attrDelim_); break;
      case 3: gedDelimiter(v, valueDelim_); break;
      case 4: indent_ = gedNumber(v); break;
      case 5: line_ = gedNumber(v); break;
      case 6: field_ = gedNumber(v); break;
      default: branch_ = gedNumber(v); break;
    }
    return true;
  }
  return false;
}

void gedCustom::gedPreDefinedTypes(char **lines) {
  for (char **l = lines; *l; ++l) {
    if (settings(*l)) {
      **l = '\0';
      continue;
    }
    Element e;
    if (!prepare(*l, e)) continue;
    const char *cls = e.first("class=");
    if (!cls) continue;
    gedStepField *f = nullptr;
    if (sameWord(cls, "bitmap")) {
      gedBitmapClass(e);
    } else if (sameWord(cls, "field") || sameWord(cls, "displayfield")) {
      f = new gedStepFieldNorm(e.name);
    } else if (sameWord(cls, "condfield")) {
      f = new gedStepFieldCond(e.name);
    } else if (sameWord(cls, "multfield")) {
      f = new gedStepFieldMult(e.name);
    } else {
      continue;
    }
    if (f) {
      gedFieldAttributes(e, *f);
      if (fields_.Insert(f) != 0) delete f;
    }
    **l = '\0';
  }
}

void gedCustom::gedStepDefinedTypes(char **lines) {
  for (char **l = lines; *l; ++l) {
    if (!**l) continue;
    Element e;
    if (!prepare(*l, e)) continue;
    const char *cls = e.first("class=");
    if (!cls) continue;
    if (sameWord(cls, "head")) gedHeadClass(e);
    else if (sameWord(cls, "node")) gedNodeClass(e);
    else if (sameWord(cls, "leaf")) gedLeafClass(e);
    else if (sameWord(cls, "header")) gedHeaderClass(e);
    else if (sameWord(cls, "footer")) gedFooterClass(e);
    else if (sameWord(cls, "dustbin") || sameWord(cls, "savebin")) gedOpenCloseClass(e, store_);
    else if (sameWord(cls, "dropbin")) gedOpenCloseClass(e, drop_);
    else if (sameWord(cls, "expand")) gedOpenCloseClass(e, expand_);
    else if (sameWord(cls, "bool")) gedBoolClass(e);
    else continue;
    **l = '\0';
  }
}

void gedCustom::gedUserDefinedTypes(char **lines) {
  for (char **l = lines; *l; ++l) {
    if (!**l) continue;
    Element e;
    if (!prepare(*l, e)) continue;
    const char *cls = nullptr, *bmp = nullptr, *nid = nullptr;
    for (char *entry : e.entries) {
      if (!cls && (cls = gedKeyword(entry, "class="))) continue;
      if (!bmp && (bmp = gedKeyword(entry, "bmp="))) continue;
      if (!nid) nid = gedKeyword(entry, "nid=");
    }
    if (!cls) continue;
    gedStepType *type = types_.Type(cls);
    if (!type) continue;
    gedBitmap *b = bmp ? bitmaps_.Bitmap(bmp) : nullptr;
    auto number = static_cast<uint16_t>(nid ? gedNumber(nid) : 0);
    auto *def = new gedStepDef(e.name, type, b, nullptr, number);
    if (!def) continue;
    if (type == types_.head) {
      defs_.ReplaceHead(def);
    } else if (defs_.Insert(def) != 0) {
      delete def;
    }
    **l = '\0';
  }
}

void gedCustom::useModule(const char *name) {
  if (module_ && module_->Equal(name)) return;
  delete module_;
  module_ = new oscDll(name);
}

void gedCustom::gedBitmapClass(Element &e) {
  const char *org = nullptr, *res = nullptr, *dll = nullptr;
  for (char *entry : e.entries) {
    if (!org && (org = gedKeyword(entry, "org="))) continue;
    if (!res && (res = gedKeyword(entry, "name="))) continue;
    if (!dll) dll = gedKeyword(entry, "dll=");
  }
  if (org && !sameWord(org, "dll")) return;
  // A picture needs the module it comes from and its name there.
  if (!dll || !*dll || !res) return;
  useModule(withPlatform(dll).c_str());
  if (!module_ || bitmaps_.Bitmap(e.name)) return;
  auto *b = new gedBitmap(module_, res, e.name);
  if (b && bitmaps_.Insert(b) != 0) delete b;
}

gedBitmap *gedCustom::gedBitmapAttributeGen(Element &e, const char *keyword) {
  const char *v = e.first(keyword);
  if (!v) return nullptr;
  if (context_) {
    std::string image = withPlatform(gedUnquote(v));
    if (gedBitmap *b = bitmaps_.Bitmap(image.c_str())) return b;
    auto *b = new gedBitmap(image.c_str(), image.c_str(), context_);
    if (!b) return nullptr;
    if (bitmaps_.Insert(b) != 0) {
      delete b;
      return nullptr;
    }
    return b;
  }
  const char *dot = std::strchr(v, '.');
  if (!dot) return nullptr;
  std::string module = withPlatform(std::string(v, dot));
  const char *res = dot + 1;
  useModule(module.c_str());
  if (gedBitmap *b = bitmaps_.Bitmap(res)) return b;
  if (!module_) return nullptr;
  auto *b = new gedBitmap(module_, res, res);
  if (!b) return nullptr;
  if (bitmaps_.Insert(b) != 0) {
    delete b;
    return nullptr;
  }
  return b;
}

void gedCustom::gedFieldAttributes(Element &e, gedStepField &f) {
  if (gedBitmap *b = gedBitmapAttribute(e)) f.bitmap = b;
  enum {
    kVisible, kFrame, kLayout, kAlignment, kPlacement, kInput, kSelectable, kFullWidth,
    kFullHeight, kText, kFontName, kFontStyle, kFontSize, kFontColor, kBackColor, kPenSize,
    kPos, kWidth, kHeight, kRelX, kRelY, kCount
  };
  static const char *const keys[kCount] = {
      "visible=",   "frame=",     "layout=",    "alignment=", "placement=", "input=",
      "selectable=", "fullWidth=", "fullHeight=", "Text=",     "FontName=",  "FontStyle=",
      "FontSize=",  "FontColor=", "BackColor=", "PenSize=",   "pos=",       "width=",
      "height=",    "relXUnit=",  "relYUnit="};
  static const char *const layouts[] = {"solidFrame", "dashFrame", "dotFrame", "dashDotFrame",
                                        "dashDotDotFrame", "outset", "inset", "painted",
                                        "noFrame"};
  bool found[kCount] = {};
  std::string face;
  short size = 0;
  uint32_t bold = 0, italic = 0;
  bool haveFace = false, haveSize = false, haveStyle = false;
  for (char *entry : e.entries) {
    for (int k = 0; k < kCount; ++k) {
      if (found[k]) continue;
      const char *v = gedKeyword(entry, keys[k]);
      if (!v) continue;
      found[k] = true;
      auto num = [&] { return static_cast<int32_t>(gedNumber(v)); };
      switch (k) {
        case kVisible: f.visible = gedYesNo(v); break;
        case kFrame: f.frame = gedYesNo(v); break;
        case kInput: f.input = gedYesNo(v); break;
        case kSelectable: f.selectable = gedYesNo(v); break;
        case kFullWidth: f.fullWidth = gedYesNo(v); break;
        case kFullHeight: f.fullHeight = gedYesNo(v); break;
        case kLayout:
          f.layout = 0;
          for (int i = 0; i < 9; ++i)
            if (sameWord(v, layouts[i])) f.layout = static_cast<uint8_t>(i + 1);
          break;
        case kAlignment: f.alignment = sameWord(v, "right") ? 2 : sameWord(v, "center") ? 1 : 0; break;
        case kPlacement: f.placement = sameWord(v, "relative") ? 1 : 0; break;
        case kText: f.Text(gedUnquote(v).c_str()); break;
        case kPenSize: f.penSize = num(); break;
        case kPos: f.pos = num(); break;
        case kWidth: f.width = num(); break;
        case kHeight: f.height = num(); break;
        case kRelX: f.relXUnit = num(); break;
        case kRelY: f.relYUnit = num(); break;
        case kFontColor:
        case kBackColor: {
          uint32_t rgb = 0;
          if (!gedColor(v, valueDelim_, rgb)) {
            found[k] = false;  // a later entry may still give the colour
            break;
          }
          if (k == kFontColor) {
            f.textSet = 1;
            f.textColor = static_cast<long>(rgb);
          } else {
            f.backSet = 1;
            f.backColor = static_cast<long>(rgb);
          }
          break;
        }
        case kFontName:
        case kFontSize:
          if (k == kFontName) {
            face = gedUnquote(v);
            haveFace = true;
          } else {
            size = static_cast<short>(gedNumber(v));
            haveSize = true;
          }
          if (haveFace && haveSize) {
            f.Font(face.c_str(), size);
            if (haveStyle) f.FontStyle(italic, bold);
          }
          break;
        case kFontStyle: {
          std::string style = gedUnquote(v);
          bold = italic = 0;
          if (sameWord(style.c_str(), "Bold")) bold = 1;
          else if (sameWord(style.c_str(), "Italic")) italic = 1;
          else if (sameWord(style.c_str(), "Bold Italic")) bold = italic = 1;
          haveStyle = true;
          if (haveFace && haveSize) f.FontStyle(italic, bold);
          break;
        }
        default: break;
      }
      break;  // the entry is taken by its first keyword still free
    }
  }
  f.nid = gedNidAttribute(e);
}

void gedCustom::gedStepAttributes(Element &e, gedStepType &type) {
  long count = 1, gap = 0;
  bool selectableSeen = false;
  for (char *entry : e.entries) {
    if (const char *v = gedKeyword(entry, "field=")) {
      std::string name = v;
      size_t open = name.find('[');
      if (open != std::string::npos) {
        size_t close = name.find(']', open);
        if (close != std::string::npos) {
          count = gedNumber(name.c_str() + open + 1);
          if (count < 0) count = 0;
          if (close + 1 < name.size()) gap = gedNumber(name.c_str() + close + 1);
        }
        name.resize(open);
      }
      if (count != 0) {
        auto *link = new gedStepTypeField(fields_.Field(name.c_str()), static_cast<int32_t>(count),
                                          static_cast<int32_t>(gap));
        if (link && type.fields.Insert(link) != 0) delete link;
        count = 1;
      }
      continue;
    }
    if (!selectableSeen) {
      if (const char *v = gedKeyword(entry, "selectable=")) {
        type.selectable = gedYesNo(v);
        selectableSeen = true;
      }
    }
  }
}

void gedCustom::gedNodeClass(Element &e, bool leaf) {
  gedStepType *type = leaf ? static_cast<gedStepType *>(new gedStepTypeLeaf(e.name))
                           : static_cast<gedStepType *>(new gedStepTypeNode(e.name));
  if (!type) return;
  gedBitmap *b = e.first("bitmap=") ? gedBitmapAttribute(e) : bitmaps_.Bitmap("veqged$$.move");
  gedBitmap *open = gedBitmapOpenAttribute(e);
  auto *def = new gedStepDef(e.name, type, b, open, gedNidAttribute(e));
  if (types_.Insert(type) != 0) {
    delete type;
    delete def;
    return;
  }
  gedStepAttributes(e, *type);
  if (def && defs_.Insert(def) != 0) delete def;
}

void gedCustom::gedHeadClass(Element &e) {
  auto *type = new gedStepTypeHead(e.name);
  if (!type) return;
  gedStepDef *def = nullptr;
  if (e.first("bitmap=")) {
    def = new gedStepDef(e.name, type, gedBitmapAttribute(e), nullptr, gedNidAttribute(e));
  } else {
    const char *bmp = e.first("bmp=");
    type->bitmap = bitmaps_.Bitmap(bmp ? bmp : "veqged$$.move");
  }
  if (types_.Insert(type) != 0) {
    delete type;
    delete def;
    return;
  }
  types_.head = type;
  gedStepAttributes(e, *type);
  if (def) defs_.SetHead(def);
}

void gedCustom::gedHeaderClass(Element &e, bool footer) {
  gedStepType *type = footer ? static_cast<gedStepType *>(new gedStepTypeFooter(e.name))
                             : static_cast<gedStepType *>(new gedStepTypeHeader(e.name));
  if (!type) return;
  auto *def = new gedStepDef(e.name, type, nullptr, nullptr, gedNidAttribute(e));
  if (types_.Insert(type) != 0) {
    delete type;
    delete def;
    return;
  }
  (footer ? types_.footer : types_.header) = type;
  gedStepAttributes(e, *type);
  if (footer) defs_.SetFooter(def);
  else defs_.SetHeader(def);
}

void gedCustom::gedOpenCloseClass(Element &e, gedBinList &list) {
  auto add = [&](gedBitmap *b, GEDBINTYPE t) {
    auto *bin = new gedBin(e.name, b, t);
    if (bin && list.Insert(bin) != 0) delete bin;
  };
  if (e.first("bitmap=")) {
    add(gedBitmapAttribute(e), GEDBINCLOSED);
    if (e.first("bitmapOpen=")) add(gedBitmapOpenAttribute(e), GEDBINOPEN);
  } else if (const char *bmp = e.first("bmp=")) {
    const char *t = e.first("type=");
    add(bitmaps_.Bitmap(bmp), t && sameWord(t, "open") ? GEDBINOPEN : GEDBINCLOSED);
  }
  std::string file;
  if (gedFileAttribute(e, file)) list.TmpFile(file.c_str());
}

void gedCustom::gedBoolClass(Element &e) {
  BclBool *sw = nullptr;
  if (sameWord(e.name, "editor")) sw = &editor_;
  else if (sameWord(e.name, "graph")) sw = &graph_;
  else if (sameWord(e.name, "pushbuttons")) sw = &pushbuttons_;
  else if (sameWord(e.name, "treelines")) sw = &treelines_;
  else if (sameWord(e.name, "compressMarks")) sw = &compressMarks_;
  if (!sw) return;
  const char *v = e.first("switch=");
  if (sameWord(v, "on")) *sw = 1;
  else if (sameWord(v, "off")) *sw = 0;
}

uint16_t gedCustom::gedNidAttribute(Element &e) const {
  const char *v = e.first("nid=");
  return v ? static_cast<uint16_t>(gedNumber(v)) : 0xFFFF;
}

bool gedCustom::gedFileAttribute(Element &e, std::string &file) const {
  const char *v = e.first("file=");
  if (!v) return false;
  file = gedUnquote(v);
  return true;
}

void gedDescription::Parse(const char *text, void *bitmapContext) {
  gedCustom parse(text, bitmaps, types, fields, defs, store, drop, expand, editor, graph, pushbuttons, treelines,
                  compress, indent, line, field, branch, bitmapContext);
}
