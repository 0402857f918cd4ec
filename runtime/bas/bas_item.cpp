// Item references of the evaluator: the operators that read an item's value
// (evaluation), store a value into it (assignment target) or hand a field
// to the data-field operator (attr and color), the item-name constant, the
// buffer reference and the defaults of the system variable and of the data
// field by number; bas_gdata and bas_gbid.
//
// Operand forms behind the opcode (a "key" is a 4-byte name key the lookups
// do not need; lengths and offsets count from the opcode):
//   37 38 42 51 63 70 71   name NUL
//   48 52                  name NUL, index expression ending with opcode 1
//   65 66                  length, key, name NUL
//   67                     length, item-name offset, buffer key, item key,
//                          buffer name NUL, item name NUL
//   68                     length, buffer code (1 dialogue, 2 default,
//                          3 "curr", 4 "step"), key, name NUL
// Only 51, 52 and '%' references that resolve to one name a buffer.item.
#include <bit>
#include <cstring>
#include <string>

#include "bas_int.h"
#include "bas_xnul.h"
#include "veq/bas_var.h"
#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/bind_env.h"
#include "veq/com_gdat.h"
#include "veq/stk_veq.h"
#include "veq/tlv_bid.h"

namespace basx {
// knowBuffers, inline for the first plain read of an evaluation.
[[gnu::always_inline]] inline void knowBuffersInline(const BAS_STATE *state) {
  Buffers &b = g_known.set;
  if (void *stack = comGetVeqStack()) {
    const uint64_t stamp = stk_veq_stamp(static_cast<STK_VEQ *>(stack));
    if (stack != g_seenBuffers.stack || stamp != g_seenBuffers.stamp) readBuffers(stack, stamp);
    b = g_seenBuffers.set;
  } else {
    b = Buffers{};
  }
  if (b.dial == nullptr) b.dial = state->dial;
  if (b.deflt == nullptr) b.deflt = state->sect;
  if (b.local == nullptr) b.local = state->step;
  if (g_known.open) g_known.state = state;
}
}  // namespace basx

namespace {

constexpr uint16_t kFieldBuffer = 0x0100;  // buffer type: section fields shown through it
constexpr uint16_t kNamedField = 0x0010;   // buffer type: its name goes to the field-write hook
constexpr size_t kFieldName = 31;

// Named lookups of plain item names keep where they found their item, by
// the address of the name (an operand in the code): one place in the
// default buffer, one in the dialogue buffer. A place only ever leads to an
// item of that name while its buffer is unchanged (tlv_psitem checks), so
// two names sharing an entry only cost a walk.
bool g_places = true;
struct NamedPlaces {
  TLV_PLACE deflt, dial;
};
constexpr int kNamedPlaces = 64;
NamedPlaces g_named[kNamedPlaces];
NamedPlaces &placesOf(const char *name) { return g_named[reinterpret_cast<uintptr_t>(name) % kNamedPlaces]; }

struct Operand {
  uint8_t op = 0;
  const char *name = nullptr;     // item name (before the index for 48, 52)
  const char *bufName = nullptr;  // 67
  int bufCode = 0;                // 68
  const uint8_t *index = nullptr; // 48, 52
  const uint8_t *next = nullptr;  // behind the operand (48, 52: behind the name)
};

bool qualifiedForm(uint8_t op) { return op == 51 || op == 52; }
bool indexedForm(uint8_t op) { return op == 48 || op == 52; }

// Reads the operand at p; false when it does not lie within the code.
bool decode(const uint8_t *p, Operand &o) {
  const uint8_t *end = basx::xc().cur->end;
  o.op = *p;
  size_t len = 0;
  if (o.op < 65 || o.op > 68) {
    o.name = basx::operandName(p + 1, &len);
    if (o.name == nullptr) return false;
    o.next = p + len + 2;
    if (indexedForm(o.op)) o.index = o.next;
    return true;
  }
  if (end - p < 2) return false;
  const size_t whole = p[1];
  const size_t head = o.op == 67 ? 11 : o.op == 68 ? 7 : 6;
  if (whole <= head || static_cast<size_t>(end - p) < whole) return false;
  const uint8_t *stop = p + whole;
  auto textAt = [&](const uint8_t *from, const uint8_t *to) -> const char * {
    return from < to && std::memchr(from, 0, static_cast<size_t>(to - from)) != nullptr
               ? reinterpret_cast<const char *>(from)
               : nullptr;
  };
  if (o.op == 67) {
    const size_t at = p[2];
    if (at <= head || at >= whole) return false;
    o.bufName = textAt(p + head, p + at);
    o.name = textAt(p + at, stop);
    if (o.bufName == nullptr) return false;
  } else {
    if (o.op == 68) {
      o.bufCode = p[2];
      if (o.bufCode < 1 || o.bufCode > 4) return false;
    }
    o.name = textAt(p + head, stop);
  }
  o.next = stop;
  return o.name != nullptr;
}

TLV_ADM *curr() { return com_gbid("curr", 0, nullptr); }

bool fieldBuffer(TLV_ADM *h) { return h != nullptr && (h->flags & kFieldBuffer) != 0; }  // tlv_admBufType

// The buffer a 68 operand selects in place of dialogue, default and local.
TLV_ADM *selected(int code, const basx::Buffers &b) {
  switch (code) {
    case 1: return b.dial;
    case 3: return curr();
    case 4: return com_gbid("step", 0, nullptr);
    default: return b.deflt;
  }
}

// The length of found data: up to its NUL, but never past the buffer that
// holds it (an item without a terminator reads as far as its buffer goes).
// Data in none of the buffers (environment values, hook answers) are
// texts.
size_t dataLength(const char *data, std::initializer_list<TLV_ADM *> holders) {
  const auto a = reinterpret_cast<uintptr_t>(data);
  auto within = [&](TLV_ADM *h, size_t *len) {
    if (h == nullptr || h->start == nullptr) return false;
    const auto s = reinterpret_cast<uintptr_t>(h->start), e = reinterpret_cast<uintptr_t>(h->end);
    if (a < s || a >= e) return false;
    const void *nul = std::memchr(data, 0, e - a);
    *len = nul != nullptr ? static_cast<size_t>(static_cast<const char *>(nul) - data) : e - a;
    return true;
  };
  size_t len = 0;
  for (TLV_ADM *h : holders)
    if (within(h, &len)) return len;
  if (within(curr(), &len)) return len;
  return std::strlen(data);
}

// dataLength of data a place led to, with the holders of a plain name (the
// local, default, dialogue and parameter buffer): the NUL found within the
// first of them that holds the data (nulWithin, inline), else as
// dataLength finds it.
[[gnu::always_inline]] inline bool lengthIn(const TLV_ADM *h, const char *data, size_t *len) {
  if (h == nullptr || h->start == nullptr) return false;
  const auto a = reinterpret_cast<uintptr_t>(data);
  const auto s = reinterpret_cast<uintptr_t>(h->start), e = reinterpret_cast<uintptr_t>(h->end);
  if (a < s || a >= e) return false;
  *len = basx::nulWithin(data, e - a);
  return true;
}
[[gnu::always_inline]] inline size_t placedLength(const char *data, const basx::Buffers &b) {
  size_t len = 0;
  if (lengthIn(b.local, data, &len) || lengthIn(b.deflt, data, &len) || lengthIn(b.dial, data, &len) ||
      lengthIn(b.param, data, &len))
    return len;
  return dataLength(data, {});
}

int pushFound(const char *data, uint16_t type, std::initializer_list<TLV_ADM *> holders) {
  if (data == nullptr) return basx::pushCopy(BAS_VT_TEXT, "", 0, BAS_VF_EMPTY);
  return basx::pushCopy(static_cast<uint8_t>(type >> 8), data, dataLength(data, holders));
}

// The item name of an indexed operand: name "[" index "]", a number's index
// without its sign. The index expression is evaluated in evaluation mode;
// the cursor ends behind it. False with the error code set.
bool indexedName(const Operand &o, const uint8_t **next, basx::Temp<128> &out) {
  BAS_XCTX &x = basx::xc();
  BAS_STATE *st = x.cur;
  const int16_t kind = st->kind;
  const uint8_t *saved = st->cursor;
  st->kind = BAS_KIND_EVAL;
  st->cursor = o.index;
  x.endSeen = 0;
  const int rc = bas_expr(st);
  const uint8_t *after = st->cursor;
  st->kind = kind;
  st->cursor = saved;
  if (rc != 0) return false;
  if (x.endSeen == 0) {
    basx::fail(BAS_XE_CODE);  // the index has no end
    return false;
  }
  x.endSeen = 0;
  const BAS_VALUE &v = *x.left;
  const char *ix = v.text;
  size_t il = v.length;
  if (v.type == BAS_VT_NUMBER && il > 0 && (ix[0] == '+' || ix[0] == '-')) ++ix, --il;
  const size_t nl = std::strlen(o.name);
  char *p = out.reserve(nl + il + 3);
  if (p == nullptr) {
    basx::fail(BAS_XE_STACK);
    return false;
  }
  std::memcpy(p, o.name, nl);
  p[nl] = '[';
  std::memcpy(p + nl + 1, ix, il);
  std::memcpy(p + nl + 1 + il, "]", 2);
  *next = after;
  return true;
}

int evaluate(const Operand &o, const char *name) {
  const basx::Buffers b = basx::buffers(basx::xc().cur);
  uint16_t type = TLV_TEXT;
  // A plain name (the most frequent read) first.
  if ((o.op < 65 || o.op > 68) && !qualifiedForm(o.op) && name[0] != '%') {
    size_t len = 0;
    const char *data = basx::plainData(name, b, &len, &type);
    if (data == nullptr) return pushFound(nullptr, type, {});
    return basx::pushCopy(static_cast<uint8_t>(type >> 8), data, len);
  }
  COM_DLL *ctx = comGetDllHandle();
  if (name[0] == '%') {
    const char *target = basx::resolve(name, b);
    char *rest = nullptr;
    TLV_ADM *named = std::strchr(target, '.') != nullptr ? com_gbid(target, '.', &rest) : nullptr;
    const char *data = comgdata(ctx, 1, target, b.local, b.deflt, b.dial, b.param, &type);
    return pushFound(data, type, {named, b.local, b.deflt, b.dial, b.param});
  }
  if (o.op >= 65 && o.op <= 68) {
    TLV_ADM *named = o.op == 67 ? bas_gbid(o.bufName, 0) : nullptr;
    TLV_ADM *local = b.local, *deflt = b.deflt, *dial = b.dial;
    if (o.op == 68) local = deflt = dial = selected(o.bufCode, b);
    const char *data = bas_gdata(o.op == 67 ? 1 : 0, o.bufName, name, 0, 0, local, deflt, dial, &type);
    return pushFound(data, type, {named, local, deflt, dial, b.param});
  }
  TLV_ADM *named = std::strchr(name, '.') != nullptr ? com_gbid(name, '.', nullptr) : nullptr;
  const char *data = comgdata(ctx, 1, name, b.local, b.deflt, b.dial, b.param, &type);
  return pushFound(data, type, {named, b.local, b.deflt, b.dial, b.param});
}

// Writes the value as an item; through place (tlv_pwitem) when one is
// given and named lookups keep places.
void writeItem(TLV_ADM *h, const char *name, const BAS_VALUE &v, TLV_PLACE *place = nullptr) {
  if (h == nullptr) return;
  const bool empty = v.length == 0;
  const auto type = static_cast<uint16_t>(v.type << 8);
  const int32_t length = empty ? 1 : v.length + 1;
  const char *text = empty ? "" : v.text;
  if (place != nullptr && g_places)
    tlv_pwitem(h, type, name, length, text, place);
  else
    tlv_witem(h, type, name, length, text);
}

void store(const Operand &o, const char *name, const BAS_VALUE &v) {
  BAS_STATE *st = basx::xc().cur;
  const basx::Buffers b = basx::buffers(st);
  auto hook = basx::hookAs<BAS_FIELDWRITE>(st->hook[1]);
  const char *text = v.length == 0 ? "" : v.text;
  bool qualified = qualifiedForm(o.op);
  if (name[0] == '%') {
    name = basx::resolve(name, b);
    if (name[0] == '%') return;  // unresolved
    qualified = std::strchr(name, '.') != nullptr;
  }
  if (qualified && std::strchr(name, '.') != nullptr) {
    char *rest = nullptr;
    TLV_ADM *found = com_gbidAlias(comGetDllHandle(), name, '.', 0, &rest, 1);
    if (found == nullptr || rest == nullptr) return;
    TLV_ADM *target = tlv_admAlias(found);
    if (fieldBuffer(found) || fieldBuffer(target)) {
      if (hook == nullptr) return;
      std::string part;
      const char *index = nullptr;
      if (tlv_admIsAlias(found) != 0) {
        index = tlv_admBufComment(found);
      } else if (tlv_admBufType(found, kNamedField) != 0) {
        part.assign(name, static_cast<size_t>(rest - 1 - name));
        index = part.c_str();
      }
      if (hook(index, nullptr, rest, text) == 3) writeItem(target, rest, v);
      return;
    }
    writeItem(target, rest, v);
    return;
  }
  if (name[0] == '$') {
    com_penv(name + 1, text);
    return;
  }
  TLV_ADM *h;
  if (name[0] == '#' && name[1] == '#') {
    h = b.param != nullptr ? b.param : b.local;
    name += 2;
  } else if (name[0] == '#') {
    h = b.local;
  } else if (name[0] == '!') {
    h = curr();
  } else if (o.op == 68) {
    h = selected(o.bufCode, b);
  } else {
    h = b.deflt;
  }
  if (h == nullptr) return;
  if (name[0] == '#' || !fieldBuffer(h)) {
    writeItem(h, name, v, h == b.deflt && name[0] != '#' ? &placesOf(name).deflt : nullptr);
  } else if (hook != nullptr && hook(nullptr, nullptr, name, text) == 3) {
    writeItem(h, name, v);
  }
}

// attr and color: the field goes to the operator of opcode 35 as its own
// operand (opcode, field number 0, the name cut to 31 characters).
int fieldOperation(const char *name, int kind, int flags, const uint8_t *bytes) {
  const char *field = name;
  if (name[0] == '%') {
    const basx::Buffers b = basx::buffers(basx::xc().cur);
    const char *target = basx::resolve(name, b);
    if (std::strchr("#$!%", target[0]) != nullptr) return 0;
    char *rest = nullptr;
    TLV_ADM *h = std::strchr(target, '.') != nullptr ? com_gbid(target, '.', &rest) : nullptr;
    if (h == nullptr || rest == nullptr || !fieldBuffer(h)) return 0;
    field = rest;
  }
  uint8_t operand[kFieldName + 3] = {35, 0};
  size_t n = std::strlen(field);
  if (n > kFieldName) n = kFieldName;
  std::memcpy(operand + 2, field, n);
  operand[2 + n] = 0;
  BAS_STATE *st = basx::xc().cur;
  const uint8_t *savedEnd = st->end;
  st->end = operand + n + 3;
  const uint8_t *p = operand;
  const int rc = bas_bo_tab[35](&p, nullptr, kind, flags, bytes);
  st->end = savedEnd;
  return rc;
}

bool storing(const BAS_VALUE *value) {
  const int16_t k = basx::xc().cur->kind;
  return value != nullptr && k >= 0 && k <= 3;
}
bool fieldMode() {
  const int16_t k = basx::xc().cur->kind;
  return k == BAS_KIND_ATTR || k == BAS_KIND_COLOR;
}

// An indexed operand (48, 52): the value to store is kept while the index
// expression runs on the stack, then the built name is stored, handed to
// the field operator or evaluated.
int indexedOperand(const uint8_t **cursor, const Operand &o, const BAS_VALUE *value, int kind, int flags,
                   const uint8_t *bytes) {
  const bool toStore = storing(value);
  basx::Temp<65> kept;
  BAS_VALUE v{};
  if (toStore) {
    v = *value;
    char *copy = kept.reserve(v.length + 2u);
    if (copy == nullptr) return basx::fail(BAS_XE_STORE);
    std::memcpy(copy, v.length == 0 ? "" : v.text, v.length);
    copy[v.length] = '\0';
    v.text = copy;
  }
  basx::Temp<128> built;
  const uint8_t *next = o.next;
  if (!indexedName(o, &next, built)) return -1;
  const char *name = built.data();
  *cursor = next;
  if (toStore) {
    store(o, name, v);
    return 0;
  }
  if (fieldMode()) return fieldOperation(name, kind, flags, bytes);
  return evaluate(o, name);
}

// A plain item reference: the operand forms "name NUL" that read a name
// from the default (else the dialogue) buffer and store it into the
// default one.
bool plainForm(uint8_t op) {
  constexpr uint64_t kPlain = 1ull << 37 | 1ull << 38 | 1ull << 42 | 1ull << 63;
  return op < 64 ? (kPlain >> op & 1) != 0 : op == 70 || op == 71;
}

int anyReference(const uint8_t **cursor, BAS_VALUE *value, int kind, int flags, const uint8_t *bytes);
// anyReference, which may ask hooks and write through access procedures,
// outside the evaluation's kept buffer set. Out of line: bo_ua_df and the
// plain paths only ever jump to it.
[[gnu::noinline]] int otherReference(const uint8_t **cursor, BAS_VALUE *value, int kind, int flags, const uint8_t *bytes) {
  basx::OtherCode other;
  return anyReference(cursor, value, kind, flags, bytes);
}

// The plain reference at *cursor, its name's first character a plain one,
// read (toStore false, not in a field statement) or stored as evaluate and
// store do for a plain name, through the places kept for it; the cursor set
// behind it. Where the general path has more to do (the default buffer
// asking a data hook or showing section fields, no default buffer to
// store into) it runs the reference; kind, flags and bytes are only read
// by field statements, which never come here. Out of line, one for reads
// and one for stores: bo_ua_df saves no registers for either.
template <bool toStore>
[[gnu::noinline]] int plainReference(const uint8_t **cursor, BAS_VALUE *value, const BAS_STATE *st) {
  const uint8_t *p = *cursor;
  const auto room = static_cast<size_t>(st->end - (p + 1));
  const auto *name = reinterpret_cast<const char *>(p + 1);
  const basx::Buffers &b = basx::evaluationBuffers(st);
  NamedPlaces &places = placesOf(name);
  const size_t len = basx::nulWithin(p + 1, room);
  if (len == room) return basx::fail(BAS_XE_CODE);  // as operandName finds it
  if constexpr (toStore) {
    if (b.deflt == nullptr || fieldBuffer(b.deflt)) return otherReference(cursor, value, 0, 0, nullptr);
    *cursor += len + 2;
    TLV_ADM *deflt = b.deflt;
    basx::OtherCode other;  // the buffer's access procedures
    // writeItem through the name's place, without the call.
    const BAS_VALUE &v = *value;
    const bool empty = v.length == 0;
    tlv_pwitemAt(deflt, static_cast<uint16_t>(v.type << 8), name, empty ? 1 : v.length + 1, empty ? "" : v.text,
                 &places.deflt);
    return 0;
  } else {
    if (basx::hookedBuffer(b.deflt, true, false)) return otherReference(cursor, value, 0, 0, nullptr);
    *cursor += len + 2;
    TLV_ITEMREF *ref = b.deflt != nullptr ? tlv_psitemAt(b.deflt, name, &places.deflt) : nullptr;
    if (ref == nullptr && b.dial != b.deflt && b.dial != nullptr) ref = tlv_psitem(b.dial, name, &places.dial);
    if (ref == nullptr) return pushFound(nullptr, TLV_TEXT, {});
    const auto *data = reinterpret_cast<const char *>(ref->value);
    // The value's type is the item type's first byte: the item's first header
    // byte (tlv_typeGet reads the two big-endian), read without the call.
    return basx::pushCopyRead(ref->item[0], data, placedLength(data, b));
  }
}

// placedLength of the value of an item found in the default buffer: the
// local buffer is asked first; else the value lies in the default buffer
// from its start on (the item does), before its end unless it is an empty
// value that ends the buffer, which placedLength measures. Its bytes are
// looked at eight at a time, the last eight before the buffer's end in one
// word too (the bytes of it already looked at hold no zero); fewer than
// eight before the end in the word of the buffer's memory at the value (up
// to its limit), else in the eight before the end, where only the bytes of
// the value count.
[[gnu::always_inline]] inline size_t defaultLength(const char *data, const basx::Buffers &b) {
  size_t len = 0;
  if (lengthIn(b.local, data, &len)) return len;
  const TLV_ADM *h = b.deflt;
  const auto a = reinterpret_cast<uintptr_t>(data), e = reinterpret_cast<uintptr_t>(h->end);
  if (a >= e) [[unlikely]]
    return placedLength(data, b);
  const size_t room = e - a;
  if constexpr (std::endian::native == std::endian::little) {
    uint64_t w;
    if (room >= 8) [[likely]] {
      size_t i = 0;
      for (; room - i >= 8; i += 8) {
        std::memcpy(&w, data + i, sizeof w);
        if (const uint64_t zero = basx::zeroBytes(w); zero != 0) return i + basx::zeroOffset(zero);
      }
      if (i == room) return room;
      std::memcpy(&w, h->end - 8, sizeof w);
      const uint64_t zero = basx::zeroBytes(w);
      return zero != 0 ? room - 8 + basx::zeroOffset(zero) : room;
    }
    if (reinterpret_cast<uintptr_t>(h->limit) >= a + 8) {
      std::memcpy(&w, data, sizeof w);
    } else if (e - reinterpret_cast<uintptr_t>(h->start) >= 8) {
      std::memcpy(&w, h->end - 8, sizeof w);
      w >>= (8 - room) * 8;
    } else {
      return basx::nulWithin(data, room);
    }
    const uint64_t zero = basx::zeroBytes(w) & ((uint64_t{1} << (room * 8)) - 1);
    return zero != 0 ? basx::zeroOffset(zero) : room;
  }
  return basx::nulWithin(data, room);
}

// The read of plainReference<false> where the default buffer's place for
// the name holds, with the buffer set b: the name compared with the
// item's within the code gives its length (its NUL lies within the code),
// and the lookup is the one tlv_psitemAt makes in plainReference; every
// other read is plainReference's.
[[gnu::always_inline]] inline int readPlaced(const uint8_t **cursor, BAS_VALUE *value, const BAS_STATE *st,
                                             const basx::Buffers &b) {
  const uint8_t *p = *cursor;
  const auto room = static_cast<size_t>(st->end - (p + 1));
  const auto *name = reinterpret_cast<const char *>(p + 1);
  size_t len = 0;
  TLV_ITEMREF *ref = basx::hookedBuffer(b.deflt, true, false)
                         ? nullptr
                         : tlv_psitemWithin(b.deflt, name, room, &placesOf(name).deflt, &len);
  if (ref == nullptr) [[unlikely]]
    return plainReference<false>(cursor, value, st);
  *cursor = p + len + 2;
  const auto *data = reinterpret_cast<const char *>(ref->value);
  if (data == nullptr) __builtin_unreachable();  // the value lies behind the item's header
  // The value's type is the item type's first byte: the item's first header
  // byte (tlv_typeGet reads the two big-endian), read without the call.
  return basx::pushCopyRead(ref->item[0], data, defaultLength(data, b), true);  // st is the current state
}
// readPlaced once the buffer set is read for st.
[[gnu::noinline]] int readKnowing(const uint8_t **cursor, BAS_VALUE *value, const BAS_STATE *st) {
  basx::knowBuffersInline(st);
  return readPlaced(cursor, value, st, basx::g_known.set);
}
// readPlaced with the set kept for st.
[[gnu::noinline]] int readPlain(const uint8_t **cursor, BAS_VALUE *value, const BAS_STATE *st) {
  return readPlaced(cursor, value, st, basx::g_known.set);
}

// The store of plainReference<true> where the default buffer's place for
// the name holds and tlv_pwitemAt writes inline (tlv_pwitemWithin, the
// name read within the code): that write runs no access procedure, so no
// other code; every other store is plainReference's.
[[gnu::noinline]] int storePlain(const uint8_t **cursor, BAS_VALUE *value, const BAS_STATE *st) {
  if (basx::g_known.state == st) [[likely]] {
    const uint8_t *p = *cursor;
    const auto room = static_cast<size_t>(st->end - (p + 1));
    const auto *name = reinterpret_cast<const char *>(p + 1);
    TLV_ADM *deflt = basx::g_known.set.deflt;
    if (deflt != nullptr && !fieldBuffer(deflt)) {
      const BAS_VALUE &v = *value;
      const bool empty = v.length == 0;
      size_t len = 0;
      if (tlv_pwitemWithin(deflt, static_cast<uint16_t>(v.type << 8), name, room, empty ? 1 : v.length + 1,
                           empty ? "" : v.text, &placesOf(name).deflt, &len) != nullptr) {
        *cursor = p + len + 2;
        return 0;
      }
    }
  }
  return plainReference<true>(cursor, value, st);
}

// bo_ua_df for a plain opcode in state st: the plain read or store where
// the name's first character (within the code: a code end at or before
// it, or none, reads as '%') is a plain one and the statement is no field
// statement that reads; else every form's way.
[[gnu::always_inline]] inline int plainChoice(const uint8_t **cursor, BAS_VALUE *value, int kind, int flags,
                                              const uint8_t *bytes, const BAS_STATE *st) {
  const uint8_t *p = *cursor;
  const int16_t k = st->kind;
  const bool toStore = value != nullptr && k >= 0 && k <= 3;
  // A null end lies below every code address.
  const uint8_t c = reinterpret_cast<uintptr_t>(p + 1) < reinterpret_cast<uintptr_t>(st->end) ? p[1] : '%';
  if (c != '%' && c != '#' && c != '!' && c != '$' && (toStore || (k != BAS_KIND_ATTR && k != BAS_KIND_COLOR)))
    return toStore                     ? storePlain(cursor, value, st)
           : basx::g_known.state == st ? readPlain(cursor, value, st)
                                       : readKnowing(cursor, value, st);
  return otherReference(cursor, value, kind, flags, bytes);
}
// plainChoice once the context is set up (its first use).
[[gnu::noinline]] int plainSetUp(const uint8_t **cursor, BAS_VALUE *value, int kind, int flags, const uint8_t *bytes) {
  return plainChoice(cursor, value, kind, flags, bytes, basx::xc().cur);
}

// Every operand form, decoded in full.
int anyReference(const uint8_t **cursor, BAS_VALUE *value, int kind, int flags, const uint8_t *bytes) {
  Operand o;
  if (!decode(*cursor, o)) return basx::fail(BAS_XE_CODE);
  if (indexedForm(o.op)) return indexedOperand(cursor, o, value, kind, flags, bytes);
  *cursor = o.next;
  if (storing(value)) {
    store(o, o.name, *value);
    return 0;
  }
  if (fieldMode()) return fieldOperation(o.name, kind, flags, bytes);
  return evaluate(o, o.name);
}

}  // namespace

namespace basx {

const char *resolve(const char *name, const Buffers &b) {
  return comgfid(comGetDllHandle(), name, b.local, b.deflt, b.dial, b.param);
}

void setNamedPlaces(bool on) { g_places = on; }

// comgdata in mode 0 for a name without '#', '!' or '$' and a default
// buffer that asks no data hook: the item in the default buffer, else in
// the dialogue buffer; found through the places kept for the name.
const char *placedData(const char *name, const Buffers &b, uint16_t *type) {
  *type = TLV_TEXT;
  NamedPlaces &p = placesOf(name);
  TLV_ITEMREF *ref = b.deflt != nullptr ? tlv_psitem(b.deflt, name, &p.deflt) : nullptr;
  if (ref == nullptr && b.dial != b.deflt && b.dial != nullptr) ref = tlv_psitem(b.dial, name, &p.dial);
  if (ref == nullptr) return nullptr;
  *type = tlv_typeGet(ref->item);
  return reinterpret_cast<const char *>(ref->value);
}

const char *plainData(const char *name, const Buffers &b, size_t *len, uint16_t *type) {
  const char c = name[0];
  const bool placed = g_places && c != '#' && c != '!' && c != '$' && !hookedBuffer(b.deflt, true, false);
  const char *data =
      placed ? placedData(name, b, type) : comgdata(comGetDllHandle(), 0, name, b.local, b.deflt, b.dial, b.param, type);
  if (data != nullptr)
    *len = placed ? placedLength(data, b) : dataLength(data, {nullptr, b.local, b.deflt, b.dial, b.param});
  return data;
}

const char *referenceData(const char *name, const Buffers &b, size_t *len) {
  uint16_t type = TLV_TEXT;
  const char *data = comgdata(comGetDllHandle(), 1, name, b.local, b.deflt, b.dial, b.param, &type);
  if (data == nullptr) return nullptr;
  TLV_ADM *named = std::strchr(name, '.') != nullptr ? com_gbid(name, '.', nullptr) : nullptr;
  *len = dataLength(data, {named, b.local, b.deflt, b.dial, b.param});
  return data;
}

SeenBuffers g_seenBuffers;
KnownBuffers g_known;
bool g_keepBuffers = true;
void setKeptBuffers(bool on) { g_keepBuffers = on; }

// buffers(state) written straight into the kept set.
void knowBuffers(const BAS_STATE *state) { knowBuffersInline(state); }

void readBuffers(void *stack, uint64_t stamp) {
  STK_VEQ_FRAME *set = stk_veq_topBuffer(static_cast<STK_VEQ *>(stack));
  g_seenBuffers.set = {stk_veq_dialBufId(set), stk_veq_cDefBufId(set), stk_veq_cLocBufId(set), stk_veq_paramBufId(set)};
  g_seenBuffers.stack = stack;
  g_seenBuffers.stamp = stamp;
}

}  // namespace basx

extern "C" {

int bo_ua_df(const uint8_t **cursor, BAS_VALUE *value, int kind, int flags, const uint8_t *bytes) {
  // Plain references go their own way, decided on their opcode, the first
  // character of their name (within the code) and the statement's kind.
  if (plainForm(**cursor) && g_places) {
    if (const BAS_STATE *st = basx::g_xctx.cur) [[likely]]
      return plainChoice(cursor, value, kind, flags, bytes, st);
    return plainSetUp(cursor, value, kind, flags, bytes);
  }
  return otherReference(cursor, value, kind, flags, bytes);
}

int bo_itref(const uint8_t **cursor, BAS_VALUE *, int, int, const uint8_t *) {
  size_t len = 0;
  const char *name = basx::operandName(*cursor + 1, &len);
  if (name == nullptr) return basx::fail(BAS_XE_CODE);
  *cursor += len + 2;
  if (len == 0) return basx::pushEmpty();
  if (name[0] != '%') return basx::pushText(BAS_VT_TEXT, name, len);
  const char *target = basx::resolve(name, basx::buffers(basx::xc().cur));
  return basx::pushCopy(BAS_VT_TEXT, target, std::strlen(target));
}

int bo_bufref(const uint8_t **cursor, BAS_VALUE *, int, int, const uint8_t *) {
  ++*cursor;
  if (basx::stackEmpty()) return 0;
  const int32_t off = basx::topOff();
  BAS_VALUE v = basx::itemAt(off);
  if (v.length > 0 && v.text[0] == '%') {
    BAS_VALUE *slot = basx::xc().third;
    bs_pop(slot);
    const char *target = basx::resolve(slot->text, basx::buffers(basx::xc().cur));
    return basx::pushCopy(BAS_VT_BUFREF, target, std::strlen(target));
  }
  v.type = BAS_VT_BUFREF;
  basx::putItem(off, v);
  return 0;
}

// The system variable (0) and the data field by number (35) until the
// statement interpreter puts its caller's hooks in their place: one code
// byte; an empty text when evaluating.
int bo_var(const uint8_t **cursor, BAS_VALUE *value, int, int, const uint8_t *) {
  const uint8_t *end = basx::xc().cur->end;
  if (end - *cursor < 2) return basx::fail(BAS_XE_CODE);
  *cursor += 2;
  if (storing(value) || fieldMode()) return 0;
  return basx::pushEmpty();
}

int bo_df(const uint8_t **cursor, BAS_VALUE *value, int kind, int flags, const uint8_t *bytes) {
  return bo_var(cursor, value, kind, flags, bytes);
}

char *bas_gdata(int kind, const char *bufName, const char *itemName, uint32_t, uint32_t, TLV_ADM *local,
                TLV_ADM *deflt, TLV_ADM *dial, uint16_t *type) {
  uint16_t dummy;
  if (type == nullptr) type = &dummy;
  *type = TLV_TEXT;
  if (itemName == nullptr) return nullptr;
  auto read = basx::hookAs<BAS_FIELDREAD>(bas_hook(2));
  if (kind == 1 && bufName != nullptr) {
    if (bufName[0] == '%' || itemName[0] == '%') return nullptr;
    TLV_ADM *h = bas_gbid(bufName, 0);
    if (h == nullptr) return read != nullptr ? read(bufName, itemName, type) : nullptr;
    deflt = dial = h;
  }
  const char *name = itemName;
  TLV_ADM *chosen;
  if (name[0] == '#' && name[1] == '#') {
    chosen = stk_veq_paramId(nullptr);
    name += 2;
  } else if (name[0] == '#') {
    chosen = local;
  } else if (name[0] == '!') {
    chosen = curr();
  } else if (name[0] == '$') {
    return com_genv(name + 1);
  } else {
    chosen = deflt;
  }
  if (chosen != nullptr && tlv_admBufType(chosen, 0x000C) == 0x0008 && read != nullptr)
    if (char *r = read(nullptr, name, type)) return r;
  TLV_ITEMREF *ref = chosen != nullptr ? tlv_hsitem(chosen, TLV_BYTES, name, 0) : nullptr;
  if (ref == nullptr && chosen != dial && dial != nullptr) ref = tlv_hsitem(dial, TLV_BYTES, name, 0);
  if (ref == nullptr) return nullptr;
  *type = tlv_typeGet(ref->item);
  return reinterpret_cast<char *>(ref->value);
}

TLV_ADM *bas_gbid(const char *name, uint32_t) { return name != nullptr ? tlv_gbid(name, 0, 0) : nullptr; }

}  // extern "C"
