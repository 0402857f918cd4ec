// Text appender (layout and growth rule in veq/bpa_txt.h).
#include <cstdlib>
#include <cstring>

#include "veq/bpa_txt.h"

namespace {

constexpr uint32_t kSlack = 300;  // bytes kept free behind the text
constexpr uint32_t kStep = 8192;  // growth beyond the bytes appended

}  // namespace

int bpa_txt_open(BPA_TXT *t, uint32_t size) {
  if (size == 0) size = 1;
  t->text = static_cast<char *>(std::malloc(size));
  t->size = t->text ? size : 0;
  t->used = 0;
  t->tabWidth = 8;
  t->lineWidth = 300;
  if (!t->text) return 51;
  t->text[0] = 0;
  return 0;
}

int bpa_txt_append(BPA_TXT *t, uint32_t count, const void *bytes) {
  if (!t->text) return 51;
  const uint64_t need = uint64_t(t->used) + count + kSlack;
  if (need >= t->size) {
    const uint64_t grown = uint64_t(t->size) + count + kStep;
    if (grown > UINT32_MAX) return 51;
    char *moved = static_cast<char *>(std::realloc(t->text, size_t(grown)));
    if (!moved) return 51;
    t->text = moved;
    t->size = uint32_t(grown);
  }
  if (count) std::memcpy(t->text + t->used, bytes, count);
  t->used += count;
  t->text[t->used] = 0;
  return 0;
}

char *bpa_txt_take(BPA_TXT *t) {
  char *text = t->text;
  t->text = nullptr;
  t->size = t->used = 0;
  return text;
}

void bpa_txt_close(BPA_TXT *t) { std::free(bpa_txt_take(t)); }
