// Services of the data statements (bas_opnd.cpp): their operands, each an
// expression that ends with opcode 1, read one after the other from the
// statement's cursor (a value is copied out of the value stack at once, so
// the next evaluation cannot move it); the return code and the texts they
// store; object buffers of the object-file handler; and the images of
// buffer files, customizing objects and clipboard blocks: one TLV
// constructor item 0xB456 whose header holds the type and the total length
// (big-endian, header included), then the buffer's compacted items (at most
// 65,531 bytes of them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "veq/bas.h"
#include "veq/bas_expr.h"
#include "veq/tlv.h"

namespace basst {

struct Value {
  std::string text;
  uint8_t type = BAS_VT_TEXT;
  bool present = false;
  const char *c_str() const { return text.c_str(); }
  bool bufferRef() const { return type == BAS_VT_BUFREF; }
};

class Operands {
 public:
  explicit Operands(BAS_STATE *state) : state_(state) {}
  // True while code is left behind the cursor.
  bool more() const { return state_->cursor < state_->end; }
  // Evaluates the next operand into v; an operand that is not there leaves
  // v empty (present false). False when the evaluation failed: err() holds
  // the evaluator's error.
  bool next(Value &v) {
    v = Value{};
    if (!more()) return true;
    if (const int e = bas_expr(state_)) {
      err_ = e;
      return false;
    }
    const BAS_VALUE *r = state_->result;
    v.text.assign(r->text != nullptr ? r->text : "", r->length);
    v.type = r->type;
    v.present = true;
    return true;
  }
  int err() const { return err_; }
  BAS_STATE *state() const { return state_; }

 private:
  BAS_STATE *state_;
  int err_ = 0;
};

// Reads the sub-operation byte at the cursor: false (malformed code) when
// the statement has none.
inline bool subOperation(BAS_STATE *state, int *code) {
  if (state->cursor >= state->end) return false;
  *code = *state->cursor++;
  return true;
}

// "!basrc" := rc; the statement is done (0).
int publish(int rc);
// Stores text as a text item into the variable the reference names.
void storeText(BAS_STATE *state, const std::string &reference, const std::string &text);

// An object buffer of the object-file handler, freed when it goes; p is
// null when none could be had.
class ObjBuf {
 public:
  explicit ObjBuf(size_t size);
  ~ObjBuf();
  ObjBuf(const ObjBuf &) = delete;
  ObjBuf &operator=(const ObjBuf &) = delete;
  // Its size now (the handler may have grown it).
  size_t size();
  uint8_t *p = nullptr;
};

// The items of an image as a buffer of their own, closed when it goes.
class Image {
 public:
  Image() = default;
  ~Image();
  Image(const Image &) = delete;
  Image &operator=(const Image &) = delete;
  // False when the size bytes at data are no whole 0xB456 item (too
  // short, another type, a stated length below 4 or beyond size).
  bool open(uint8_t *data, size_t size);
  TLV_ADM *items = nullptr;

 private:
  TLV_ADM *whole_ = nullptr;
};
// The image of a buffer (compacted first); empty when the buffer is empty
// or its items pass 65,531 bytes.
std::vector<uint8_t> imageOf(TLV_ADM *h);

}  // namespace basst
