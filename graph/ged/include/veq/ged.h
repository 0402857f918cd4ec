// The graph editor (veqgedp2): named objects and the window's bitmap list.
//
// Memory. Every object takes its memory from the module's common-library
// context through the allocation operators of bclObject (as the class
// library's objects do); texts are copied the same way. An allocation that
// fails gives an object without the text, never an exception.
#pragma once

#include "veq/bcl.h"
#include "veq/osc_gpi.h"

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
