// Field definitions, step types, step definitions and bin lists: the
// objects an element description declares, held by the graph window's lists.
#include <cstring>

#include "veq/ged.h"

namespace {

char *copyStep(const char *s) {
  if (!s) return nullptr;
  size_t n = std::strlen(s);
  auto *p = static_cast<char *>(bclObject::operator new[](n + 1));
  if (p) std::memcpy(p, s, n + 1);
  return p;
}

template <class T>
void deleteAll(bclList &list) {
  while (list.start() == 0) delete static_cast<T *>(list.linkout());
}

}  // namespace

// ---- gedStepField ----------------------------------------------------------

gedStepField::gedStepField(const char *name, long position) : gedName(name) {
  if (position < 0) {
    condition = 1;
    pos = 0;
  } else {
    pos = static_cast<int32_t>(position);
  }
}

gedStepField::~gedStepField() {
  bclObject::operator delete[](text_);
  delete font_;
  bclObject::operator delete[](face_);
}

void gedStepField::Text(const char *text) {
  bclObject::operator delete[](text_);
  text_ = copyStep(text);
}

void gedStepField::Font(const char *face, short size) { Font(face, 0, size); }

void gedStepField::Font(const char *face, short width, short size) {
  char *f = copyStep(face);
  if (face && !f) return;
  bclObject::operator delete[](face_);
  face_ = f;
  fontWidth_ = width;
  fontSize_ = size;
  delete font_;
  font_ = new oscFont(face_ ? face_ : "", width, size, bold_, italic_);
  long cx = 6, cy = 16;
  oscFont::DefSize(&cx, &cy);
  relXUnit = static_cast<int32_t>(cx);
  relYUnit = static_cast<int32_t>(cy);
}

void gedStepField::FontStyle(uint32_t italic, uint32_t bold) {
  if (!font_) return;
  auto *f = new oscFont(face_ ? face_ : "", fontWidth_, fontSize_, bold, italic);
  if (!f) return;
  delete font_;
  font_ = f;
  bold_ = bold;
  italic_ = italic;
}

// ---- Lists -------------------------------------------------------------------

gedStepFList::~gedStepFList() {
  while (start() == 0) {
    auto *f = static_cast<gedStepField *>(linkout());
    if (owner_ == 1) delete f;
  }
}

int gedStepFList::Insert(gedStepField *field) {
  end();
  return linkin(field);
}

gedStepField *gedStepFList::Field(const char *name) {
  if (!name) return nullptr;
  for (int rc = start(); rc == 0; rc = fwd()) {
    auto *f = static_cast<gedStepField *>(get());
    if (f && f->Equal(name)) return f;
  }
  return nullptr;
}

gedStepTFList::~gedStepTFList() { deleteAll<gedStepTypeField>(*this); }

int gedStepTFList::Insert(gedStepTypeField *link) {
  end();
  return linkin(link);
}

gedStepTList::~gedStepTList() { deleteAll<gedStepType>(*this); }

int gedStepTList::Insert(gedStepType *type) {
  end();
  return linkin(type);
}

gedStepType *gedStepTList::Type(const char *name) {
  if (!name) return nullptr;
  for (int rc = start(); rc == 0; rc = fwd()) {
    auto *t = static_cast<gedStepType *>(get());
    if (t && t->Equal(name)) return t;
  }
  return nullptr;
}

gedStepDList::~gedStepDList() {
  deleteAll<gedStepDef>(*this);
  delete head_;
  delete header_;
  delete footer_;
}

int gedStepDList::Insert(gedStepDef *def) {
  if (!def) return 63;
  long w = 0, h = 0;
  def->SizeDef(&w, &h);
  if (w > cellW_) cellW_ = w;
  if (h > cellH_) cellH_ = h;
  end();
  return linkin(def);
}

bool gedStepDList::takeFirst(gedStepDef *&slot, gedStepDef *def) {
  if (!def) return false;
  if (slot) {
    delete def;
    return false;
  }
  slot = def;
  return true;
}

void gedStepDList::ReplaceHead(gedStepDef *def) {
  if (!def) return;
  if (current_ == head_) current_ = nullptr;
  delete head_;
  head_ = def;
}

// ---- Bins --------------------------------------------------------------------

gedBinList::~gedBinList() {
  closePacket();
  deleteAll<gedBin>(*this);
  bclObject::operator delete[](file_);
}

int gedBinList::Insert(gedBin *bin) {
  if (!bin) return 63;
  end();
  int rc = linkin(bin);
  if (rc != 0) return rc;
  long w = 0, h = 0;
  bin->Size(&w, &h);
  if (w > width_) width_ = w;
  if (h > height_) height_ = h;
  if (bin->type == GEDBINOPEN) {
    open_ = bin;
  } else {
    closed_ = bin;
    current_ = bin;
  }
  return 0;
}

void gedBinList::TmpFile(const char *name) {
  bclObject::operator delete[](file_);
  file_ = nullptr;
  if (!name) return;
  const char *last = name;
  for (const char *p = name; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') last = p + 1;
  if (*last == '\0' || std::strcmp(last, ".") == 0 || std::strcmp(last, "..") == 0) return;
  file_ = copyStep(last);
}
