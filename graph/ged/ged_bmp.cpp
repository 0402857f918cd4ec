// Named objects and the bitmap list of a graph window.
#include <cstring>
#include <string>

#include "veq/ged.h"

namespace {

char *copyText(const char *s) {
  if (!s) return nullptr;
  size_t n = std::strlen(s);
  auto *p = static_cast<char *>(bclObject::operator new[](n + 1));
  if (p) std::memcpy(p, s, n + 1);
  return p;
}

char *joined(const char *a, const char *b) {
  std::string t = std::string(a ? a : "") + "." + (b ? b : "");
  return copyText(t.c_str());
}

}  // namespace

gedName::gedName(const char *name) : name_(copyText(name)) {}

gedName::~gedName() { bclObject::operator delete[](name_); }

BCLBOOL gedName::Equal(const char *name) const {
  return name_ && name && std::strcmp(name_, name) == 0;
}

gedBitmap::gedBitmap(const char *image, const char *name, void *context)
    : oscBitmap(image, context), gedName(name), reference_(copyText(image)) {}

gedBitmap::gedBitmap(const oscDll *module, const char *resource, const char *name)
    : oscBitmap(module, resource), gedName(name),
      reference_(joined(module ? module->Name() : nullptr, resource)) {}

gedBitmap::gedBitmap(const char *first, const char *second, const char *name)
    : oscBitmap(first, second), gedName(name), reference_(joined(first, second)) {}

gedBitmap::~gedBitmap() { bclObject::operator delete[](reference_); }

gedBMList::~gedBMList() {
  while (start() == 0) delete static_cast<gedBitmap *>(linkout());
}

int gedBMList::Insert(gedBitmap *bitmap) {
  end();
  return linkin(bitmap);
}

gedBitmap *gedBMList::Bitmap(const char *name) {
  if (!name) return nullptr;
  for (int rc = start(); rc == 0; rc = fwd()) {
    auto *b = static_cast<gedBitmap *>(get());
    if (b && b->Equal(name)) return b;
  }
  return nullptr;
}
