// The call builder: lays a parameter list out as the parameter image and
// calls the function through libffi under the platform's one calling
// convention.
//
// The parameter image keeps the layout of a stack argument list of 4-byte
// slots: every parameter starts at a multiple of 4, a pointer or a double
// takes two slots, a structure by value its packed size raised to a
// multiple of 4. Its size decides the size class (bucket) of the area and
// so the limits: an image up to 2,048 bytes is called, a result up to
// 4,096 bytes is taken. libffi then passes every parameter from its place
// in the image: char as sint8, short sint16, int and long sint32, float,
// double, pointer, and a structure as a libffi structure of its members.
// libffi lays a structure out with natural alignment, so a packed
// structure is passed only when its members lie where natural alignment
// puts them (it then reaches the function as the compiler passes it);
// otherwise the call is refused before anything is called.
#include <ffi.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "dco_int.h"

namespace {

// Room behind an area: libffi writes a small integer result as a whole
// register, and copies a structure in its natural size, which may pass the
// packed size by up to 7 bytes.
constexpr uint32_t kSlack = 16;

// Parameters that fit the call's own arrays need no allocation for them.
constexpr size_t kInline = 16;

struct FreeArea {
  void operator()(void *p) const { std::free(p); }
};
using Area = std::unique_ptr<unsigned char, FreeArea>;

Area allocArea(uint32_t bucket) { return Area(static_cast<unsigned char *>(std::malloc(bucket + kSlack))); }

ffi_type *const kSimple[] = {&ffi_type_sint8, &ffi_type_sint16, &ffi_type_sint32, &ffi_type_sint32,
                             &ffi_type_float, &ffi_type_double, &ffi_type_pointer};

// The libffi structure types of one call: they live until the call returns.
// A member of size 0 (a structure without members, a kind outside 0 to 7)
// takes no place, so it is left out.
class StructTypes {
 public:
  // The libffi type of d; null when d has size 0.
  ffi_type *typeOf(const DCO_DESC *d) {
    if (d->kind >= 0 && d->kind < DCO_STRUCT) return kSimple[d->kind];
    if (d->kind != DCO_STRUCT) return nullptr;
    auto elems = std::make_unique<ffi_type *[]>(count(d) + 1);
    size_t n = 0;
    for (const DCO_DESC *m = d->value.members; m; m = m->next)
      if (ffi_type *t = typeOf(m)) elems[n++] = t;
    if (!n) return nullptr;
    elems[n] = nullptr;
    auto t = std::make_unique<ffi_type>();
    t->size = 0;
    t->alignment = 0;
    t->type = FFI_TYPE_STRUCT;
    t->elements = elems.get();
    elems_.push_back(std::move(elems));
    types_.push_back(std::move(t));
    return types_.back().get();
  }

 private:
  static size_t count(const DCO_DESC *d) {
    size_t n = 0;
    for (const DCO_DESC *m = d->value.members; m; m = m->next) ++n;
    return n;
  }
  std::vector<std::unique_ptr<ffi_type *[]>> elems_;
  std::vector<std::unique_ptr<ffi_type>> types_;
};

size_t countParams(const DCO_DESC *p) {
  size_t n = 0;
  for (; p; p = p->next) ++n;
  return n;
}

}  // namespace

uint32_t paramListWrite(unsigned char *image, const DCO_DESC *params, int16_t pack, void **places) {
  uint32_t off = 0;
  for (const DCO_DESC *p = params; p; p = p->next) {
    off = (off + 3) / 4 * 4;
    if (!image) {
      off += dco_stru_size(p, pack);
      continue;
    }
    if (places) *places++ = image + off;
    off += dco_stru_fillMem(image + off, p, pack);
  }
  return (off + 3) / 4 * 4;
}

uint32_t paramListSize(const DCO_DESC *params, int16_t pack) {
  return paramListWrite(nullptr, params, pack, nullptr);
}

namespace {

int16_t call(void *function, int16_t convention, int16_t pack, DCO_DESC *result, DCO_DESC *params) {
  const uint32_t resultBucket = dco::bucket(dco_stru_size(result, pack));
  if (!resultBucket) return DCO_TOOBIG;
  Area resultArea = allocArea(resultBucket);
  if (!resultArea) return DCO_NOMEM;
  if (convention != DCO_CDECL && convention != DCO_PASCAL) return DCO_BADCONV;

  const uint32_t imageBucket = dco::bucket(paramListSize(params, pack));
  if (!imageBucket || imageBucket > 2048) return DCO_TOOBIG;
  // A structure by value is passed only when libffi's natural layout is
  // the packed image; a null function is never called.
  if (!function || !dco::naturalLayout(result, pack)) return DCO_REFUSED;
  for (const DCO_DESC *p = params; p; p = p->next)
    if (!dco::naturalLayout(p, pack)) return DCO_REFUSED;
  Area image = allocArea(imageBucket);
  if (!image) return DCO_NOMEM;

  // Places and types of the arguments; parameters of size 0 pass nothing.
  const size_t count = countParams(params);
  ffi_type *typesInline[kInline];
  void *valuesInline[kInline];
  std::vector<ffi_type *> typesMore;
  std::vector<void *> valuesMore;
  ffi_type **types = typesInline;
  void **values = valuesInline;
  if (count > kInline) {
    typesMore.resize(count);
    valuesMore.resize(count);
    types = typesMore.data();
    values = valuesMore.data();
  }
  paramListWrite(image.get(), params, pack, values);
  StructTypes structs;
  unsigned nargs = 0;
  size_t i = 0;
  for (const DCO_DESC *p = params; p; p = p->next, ++i) {
    if (ffi_type *t = structs.typeOf(p)) {
      types[nargs] = t;
      values[nargs++] = values[i];
    }
  }
  ffi_type *rtype = result ? structs.typeOf(result) : nullptr;

  ffi_cif cif;
  if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, nargs, rtype ? rtype : &ffi_type_void, types) != FFI_OK)
    return DCO_REFUSED;
  ffi_call(&cif, reinterpret_cast<void (*)()>(function), resultArea.get(), values);
  if (result) dco_stru_fillParam(result, resultArea.get(), pack);
  return DCO_CALLED;
}

}  // namespace

extern "C" {

void dco_dll_open(void) {}

int16_t dco_func(void *function, int16_t convention, int16_t pack, DCO_DESC *result, DCO_DESC *params) {
  try {
    return call(function, convention, pack, result, params);
  } catch (const std::bad_alloc &) {  // the structure types of the call
    return DCO_NOMEM;
  }
}

}  // extern "C"
