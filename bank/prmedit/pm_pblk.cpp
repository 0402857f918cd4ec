// The form parameter block and its 514 bytes, field by field (layout in
// pm_int.h).
#include <bit>
#include <cstring>

#include "pm_int.h"

namespace prmedit {

namespace {

// Every field with its offset, in file order, for a visitor with one
// overload per kind: text field, int16, int32, double.
template <class B, class V>
void each_field(B &b, V &&v) {
  v(0, b.comment);
  v(101, b.nombre);
  v(182, b.tipo);
  v(184, b.tof);
  v(186, b.bot);
  v(188, b.lm);
  v(190, b.dl);
  v(192, b.lomo);
  v(194, b.ls);
  v(196, b.nl);
  v(198, b.pitch);
  v(200, b.font);
  v(202, b.posinic);
  v(204, b.mensaje_meter);
  v(285, b.mensaje_sacar);
  v(366, b.ancho_doc_inch);
  v(370, b.long_doc_inch);
  v(374, b.ancho_centro);
  v(378, b.pressure);
  v(380, b.thickness);
  v(382, b.hsp);
  v(384, b.spf);
  v(386, b.distancia_lomo);
  v(388, b.ajuste_h_PR50);
  v(392, b.ajuste_v_PR50);
  v(396, b.ajuste_h_TEP);
  v(400, b.ajuste_v_TEP);
  v(404, b.ajuste_h_APP);
  v(408, b.ajuste_v_APP);
  v(412, b.ConLector);
  v(414, b.f_ancho_doc_inch);
  v(422, b.f_long_doc_inch);
  v(430, b.f_ajuste_v_PR50);
  v(438, b.f_ajuste_h_PR50);
  v(446, b.f_ajuste_v_APP);
  v(454, b.f_ajuste_h_APP);
  v(462, b.f_ajuste_v_TEP);
  v(470, b.f_ajuste_h_TEP);
  v(478, b.f_tof);
  v(486, b.f_bot);
  v(494, b.f_lm);
  v(502, b.f_ancho_centro);  // ends at 510; the link follows
}

uint64_t get_le(const unsigned char *p, int n) {
  uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

void put_le(unsigned char *p, uint64_t v, int n) {
  for (int i = 0; i < n; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

struct reader {
  const unsigned char *p;
  template <std::size_t N>
  void operator()(std::size_t off, char (&t)[N]) const {
    std::memcpy(t, p + off, N);
    t[N - 1] = '\0';  // a text without its NUL is cut to the field
  }
  void operator()(std::size_t off, int16_t &v) const { v = static_cast<int16_t>(get_le(p + off, 2)); }
  void operator()(std::size_t off, int32_t &v) const { v = static_cast<int32_t>(get_le(p + off, 4)); }
  void operator()(std::size_t off, double &v) const { v = std::bit_cast<double>(get_le(p + off, 8)); }
};

struct writer {
  unsigned char *p;
  template <std::size_t N>
  void operator()(std::size_t off, const char (&t)[N]) const {
    std::memcpy(p + off, t, N);
  }
  void operator()(std::size_t off, int16_t v) const { put_le(p + off, static_cast<uint16_t>(v), 2); }
  void operator()(std::size_t off, int32_t v) const { put_le(p + off, static_cast<uint32_t>(v), 4); }
  void operator()(std::size_t off, double v) const { put_le(p + off, std::bit_cast<uint64_t>(v), 8); }
};

}  // namespace

Pblock pblock_new() {
  Pblock b{};
  b.tof = 100;
  b.dl = 100;
  b.ls = 48;
  std::strcpy(b.mensaje_meter, "Insert document");
  std::strcpy(b.mensaje_sacar, "NADA");
  b.ancho_doc_inch = 830;
  b.ancho_centro = 25;
  b.spf = 1;
  return b;
}

long long decimal(const char *s) {
  while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r' || *s == '\f' || *s == '\v') ++s;
  const bool neg = *s == '-';
  if (*s == '-' || *s == '+') ++s;
  unsigned long long v = 0;
  for (; *s >= '0' && *s <= '9'; ++s) v = v * 10 + static_cast<unsigned>(*s - '0');  // wraps, as the field does
  return static_cast<long long>(neg ? 0ULL - v : v);
}

void pblock_read(const unsigned char *bytes, Pblock &b) { each_field(b, reader{bytes}); }

void pblock_write(const Pblock &b, unsigned char *bytes) {
  each_field(b, writer{bytes});
  put_le(bytes + 510, 0, 4);
}

}  // namespace prmedit
