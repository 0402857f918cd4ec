// Byte buffers: the caller's memory or the library's, with a cursor, a free
// header in front of the data and growth to exactly the room needed.
#include <cstdlib>
#include <cstring>

#include "sa_int.h"
#include "veq/trace32.h"

using namespace scappc;

namespace {

buffer_obj *buf(uint32_t h) { return SA_OBJ(buffer_obj, h, SA_BUFFER); }
int32_t room(const buffer_obj *b) { return b->size - b->header; }

uint8_t *allocate(int32_t kind, int32_t size) {
  // Shared memory here is the process's heap: the node runs in the process.
  SA_TRACE(4, kind == SA_SHARED ? "DosAllocSharedMem %d bytes" : "malloc %d bytes", static_cast<int>(size));
  auto *p = static_cast<uint8_t *>(std::calloc(1, size > 0 ? static_cast<std::size_t>(size) : 1));
  if (!p) ERROR_fatal("Could not allocate buffer");
  return p;
}

// Grows the room for data to at least `need` bytes (exactly `need`).
void ensure(uint32_t h, int32_t need) {
  buffer_obj *b = buf(h);
  if (need > room(b)) BUFFER_resize(h, need, b->header);
}

void put(uint32_t h, const uint8_t *p, int32_t n) {
  buffer_obj *b = buf(h);
  ensure(h, b->cursor + n);
  std::memcpy(b->data + b->cursor, p, static_cast<std::size_t>(n));
  b->cursor += n;
  if (b->cursor > b->length) b->length = b->cursor;
}

}  // namespace

SA_API uint32_t BUFFER_new(int32_t kind, const void *source, int32_t length, int32_t size, int32_t header) {
  if (header < 0) header = 0;
  if (length == 0 && source) length = static_cast<int32_t>(std::strlen(static_cast<const char *>(source)));
  if (length < 0 || (!source && kind == SA_EXTERNAL)) length = 0;
  if (size == 0) size = header + length;
  if (size < header) size = header;
  if (size < header + length) length = size - header;
  const uint32_t h = HANDLE_new(sizeof(buffer_obj), SA_BUFFER);
  buffer_obj *b = buf(h);
  b->size = size;
  b->header = header;
  b->length = length;
  b->cursor = 0;
  if (kind == SA_EXTERNAL) {
    b->kind = SA_EXTERNAL;
    b->data = static_cast<uint8_t *>(const_cast<void *>(source));
    b->storage = b->data ? b->data - header : nullptr;
    SA_TRACE(4, "Use external string '%.*s'", static_cast<int>(length), b->data ? reinterpret_cast<char *>(b->data) : "");
  } else {
    b->kind = kind == SA_SHARED ? SA_SHARED : SA_HEAP;
    b->storage = allocate(b->kind, size);
    b->data = b->storage + header;
    if (source && length) std::memcpy(b->data, source, static_cast<std::size_t>(length));
  }
  return h;
}

SA_API void BUFFER_resize(uint32_t h, int32_t new_room, int32_t header) {
  buffer_obj *b = buf(h);
  SA_TRACE(4, "BUFFER_resize %s to %d:%d", describe(h).c_str(), static_cast<int>(new_room), static_cast<int>(header));
  if (b->kind == SA_EXTERNAL) ERROR_fatal("Cannot resize external buffer");
  if (new_room < 0) new_room = 0;
  if (header < 0) header = 0;
  uint8_t *s = allocate(b->kind, new_room + header);
  const int32_t keep = b->length < new_room ? b->length : new_room;
  if (keep > 0) std::memcpy(s + header, b->data, static_cast<std::size_t>(keep));
  std::free(b->storage);
  b->storage = s;
  b->data = s + header;
  b->size = new_room + header;
  b->header = header;
  b->length = keep;
  if (b->cursor > new_room) b->cursor = new_room;
  SA_TRACE(4, "BUFFER_resize -> %s", describe(h).c_str());
}

SA_API void BUFFER_putByte(uint32_t h, int32_t byte) {
  SA_TRACE(5, "BUFFER_putByte %d", static_cast<int>(byte));
  const uint8_t c = static_cast<uint8_t>(byte);
  put(h, &c, 1);
}

SA_API void BUFFER_putWord(uint32_t h, int32_t word) {
  SA_TRACE(5, "BUFFER_putWord %d", static_cast<int>(word));
  const uint8_t c[2] = {static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)};
  put(h, c, 2);
}

SA_API void BUFFER_putString(uint32_t h, const char *text, int32_t length) {
  if (!text) return;
  if (length == 0) length = static_cast<int32_t>(std::strlen(text));
  if (length < 0) return;
  put(h, reinterpret_cast<const uint8_t *>(text), length);
  SA_TRACE(5, "Buffer putString '%.*s' -> %s", static_cast<int>(length), text, describe(h).c_str());
}

// Reading past the data gives -1 and leaves the cursor.
SA_API int32_t BUFFER_getByte(uint32_t h) {
  buffer_obj *b = buf(h);
  int32_t v = -1;
  if (b->cursor >= 0 && b->cursor < b->length) v = b->data[b->cursor++];
  SA_TRACE(5, "BUFFER_getByte -> %d", static_cast<int>(v));
  return v;
}

SA_API int32_t BUFFER_getWord(uint32_t h) {
  buffer_obj *b = buf(h);
  int32_t v = -1;
  if (b->cursor >= 0 && b->cursor + 2 <= b->length) {
    v = (b->data[b->cursor] << 8) | b->data[b->cursor + 1];
    b->cursor += 2;
  }
  SA_TRACE(5, "BUFFER_getWord -> %d", static_cast<int>(v));
  return v;
}

SA_API void BUFFER_advance(uint32_t h, int32_t n) {
  buffer_obj *b = buf(h);
  const int64_t to = static_cast<int64_t>(b->cursor) + n;
  if (to > b->length || to < 0) {
    char t[sa_description + 64];
    std::snprintf(t, sizeof t, "Buffer_advance beyond EOB: length=%d %s", static_cast<int>(b->length), describe(h).c_str());
    buffer_error(t);
    return;
  }
  b->cursor = static_cast<int32_t>(to);
}

SA_API void BUFFER_append(uint32_t h) {
  buffer_obj *b = buf(h);
  b->cursor = b->length;
}

SA_API void BUFFER_rewind(uint32_t h) { buf(h)->cursor = 0; }

SA_API void BUFFER_clear(uint32_t h) {
  buffer_obj *b = buf(h);
  b->length = 0;
  b->cursor = 0;
  SA_TRACE(4, "Buffer clear");
}

SA_API void BUFFER_setCursor(uint32_t h, int32_t position) {
  buffer_obj *b = buf(h);
  if (position < 0 || position >= room(b)) {
    char t[sa_description + 64];
    std::snprintf(t, sizeof t, "Buffer_setCursor: bad cursor=%d %s", static_cast<int>(position), describe(h).c_str());
    buffer_error(t);
    return;
  }
  b->cursor = position;
  SA_TRACE(4, "Buffer set cursor (%d)", static_cast<int>(position));
}

SA_API void BUFFER_setLength(uint32_t h, int32_t length) {
  if (length < 0) length = 0;
  ensure(h, length);
  buf(h)->length = length;
  SA_TRACE(4, "Buffer set length (%d)", static_cast<int>(length));
}

// The length and the cursor move on by n, kept within the room.
SA_API void BUFFER_extend(uint32_t h, int32_t n) {
  buffer_obj *b = buf(h);
  int64_t to = static_cast<int64_t>(b->length) + n;
  if (to < 0) to = 0;
  if (to > room(b)) to = room(b);
  b->length = b->cursor = static_cast<int32_t>(to);
}

SA_API void BUFFER_terminate(uint32_t h) {
  buffer_obj *b = buf(h);
  if (room(b) - b->length < 1) {
    if (b->kind == SA_EXTERNAL) return;  // the caller's memory ends with the data
    BUFFER_resize(h, b->length + 1, b->header);
    b = buf(h);
  }
  b->data[b->length] = 0;
}

SA_API void BUFFER_addHeader(uint32_t h, int32_t n) {
  if (n <= 0) return;
  buffer_obj *b = buf(h);
  if (b->header < n) {
    BUFFER_resize(h, room(b), n);
    b = buf(h);
  }
  b->data -= n;
  b->header -= n;
  b->length += n;
  b->cursor += n;
}

SA_API void BUFFER_removeHeader(uint32_t h, int32_t n) {
  if (n <= 0) return;
  buffer_obj *b = buf(h);
  if (n > b->length) {
    char t[sa_description + 64];
    std::snprintf(t, sizeof t, "Remove header beyond EOB: header=%d %s", static_cast<int>(n), describe(h).c_str());
    buffer_error(t);
    n = b->length;
  }
  b->data += n;
  b->header += n;
  b->length -= n;
  b->cursor = b->cursor > n ? b->cursor - n : 0;
}

SA_API int32_t BUFFER_length(uint32_t h) { return buf(h)->length; }
SA_API int32_t BUFFER_size(uint32_t h) { return buf(h)->size; }
SA_API int32_t BUFFER_capacity(uint32_t h) {
  const buffer_obj *b = buf(h);
  return room(b) - b->length;
}
SA_API uint8_t *BUFFER_first(uint32_t h) { return buf(h)->data; }
SA_API uint8_t *BUFFER_cursor(uint32_t h) {
  buffer_obj *b = buf(h);
  return b->data + b->cursor;
}
SA_API uint8_t *BUFFER_firstFree(uint32_t h) {
  buffer_obj *b = buf(h);
  return b->data + b->length;
}

SA_API void BUFFER_print(uint32_t h, FILE *f) {
  const buffer_obj *b = buf(h);
  if (!f) return;
  for (int32_t at = 0; at < b->length; at += 16) {
    std::fprintf(f, "    %04x  ", static_cast<unsigned>(at));
    for (int32_t i = 0; i < 16; ++i) {
      if (at + i < b->length) std::fprintf(f, "%02x ", b->data[at + i]);
      else std::fputs("   ", f);
      if (i == 7) std::fputc(' ', f);
    }
    std::fputs("   ", f);
    for (int32_t i = 0; i < 16 && at + i < b->length; ++i) {
      const uint8_t c = b->data[at + i];
      std::fputc(c >= 0x20 && c < 0x7F ? c : '.', f);
      if (i == 7) std::fputc(' ', f);
    }
    std::fputc('\n', f);
  }
}

SA_API void BUFFER_a2e(uint32_t h) {
  buffer_obj *b = buf(h);
  uint32_t sec = 0;
  if (b->length > 0) convert(b->data, b->data, b->length, 0, 2, &sec);
}

SA_API void BUFFER_e2a(uint32_t h) {
  buffer_obj *b = buf(h);
  uint32_t sec = 0;
  if (b->length > 0) convert(b->data, b->data, b->length, 1, 2, &sec);
}
