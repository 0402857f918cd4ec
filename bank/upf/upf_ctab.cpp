// Character tables of the bank servers: upper case of VEQ codes, VEQ to code
// page 850 and code page 850 to VEQ, 256 entries each.
//
// The VEQ-to-850 table may be changed entry by entry by the character
// description file "VEQSYMB\ROMAN8.FD" under VEQ_SYSPATH. Its text (NUL
// bytes read as 0xFF) is read from its first 'c' in records of 16
// characters; a record holds, blank-separated, a token of one or two
// characters, the VEQ code in decimal, a token of one or two characters and
// the code page 850 code in decimal (the rest of the record is not read).
// Records are read while each yields both numbers; 16 or more characters
// left behind the last one are an error, and the file is read again at the
// next conversion. Until the file has been read whole, every text or block
// conversion tries again.
#include <cctype>
#include <cstring>
#include <vector>

#include "upf_int.h"
#include "veq/bind_env.h"
#include "veq/upf_svc.h"

namespace veq::upf {
namespace {

using table = unsigned char[256];

// Code page 850 to VEQ: the ISO 8859-1 code of each character, 0x80 for
// those that ISO 8859-1 lacks; 0xF1 and 0xFF keep their codes.
constexpr unsigned char kCp850High[128] = {
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5,  // 8_
    0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xF8, 0xA3, 0xD8, 0xD7, 0x80,  // 9_
    0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA, 0xBF, 0xAE, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB,  // A_
    0x80, 0x80, 0x80, 0x80, 0x80, 0xC1, 0xC2, 0xC0, 0xA9, 0x80, 0x80, 0x80, 0x80, 0xA2, 0xA5, 0x80,  // B_
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0xE3, 0xC3, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0xA4,  // C_
    0xF0, 0xD0, 0xCA, 0xCB, 0xC8, 0x80, 0xCD, 0xCE, 0xCF, 0x80, 0x80, 0x80, 0x80, 0xA6, 0xCC, 0x80,  // D_
    0xD3, 0xDF, 0xD4, 0xD2, 0xF5, 0xD5, 0xB5, 0xFE, 0xDE, 0xDA, 0xDB, 0xD9, 0xFD, 0xDD, 0xAF, 0xB4,  // E_
    0xAD, 0xF1, 0x80, 0xBE, 0xB6, 0xA7, 0xF7, 0xB8, 0xB0, 0xA8, 0xB7, 0xB9, 0xB3, 0xB2, 0x80, 0xFF,  // F_
};

// VEQ to code page 850, codes 0xA0 to 0xFF, until the description file
// changes them.
constexpr unsigned char kVeqHigh[96] = {
    0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA5, 0xA7, 0xAB, 0xB8, 0xF9, 0xFB, 0xAA, 0xF6, 0xA9, 0xB0,  // A_
    0xB3, 0xFE, 0xFD, 0xFC, 0xA8, 0xF3, 0xF4, 0xF2, 0xF7, 0xFB, 0xFA, 0xFD, 0xF7, 0xF8, 0xF5, 0xB9,  // B_
    0xA1, 0xE0, 0xA2, 0xE1, 0xD8, 0xD0, 0xD3, 0xB4, 0xA3, 0xDC, 0xA4, 0xA5, 0xE6, 0xE5, 0xA6, 0xA7,  // C_
    0xE3, 0xA5, 0xE8, 0xE7, 0xDF, 0xE9, 0xDA, 0x9E, 0xD2, 0xAD, 0xED, 0xAE, 0xDB, 0xB1, 0xF0, 0xDE,  // D_
    0xC8, 0xA0, 0xC0, 0xE2, 0xCC, 0xD4, 0xD7, 0xB5, 0xC9, 0x82, 0xC1, 0xCD, 0xD9, 0xA1, 0xD1, 0xDD,  // E_
    0xE4, 0xA4, 0xCA, 0xA2, 0xC2, 0xEA, 0xCE, 0xF6, 0xD6, 0xCB, 0xA3, 0xC3, 0xCF, 0xB2, 0xF1, 0x98,  // F_
};

struct tables {
  table upper{};
  table to850{};
  table from850{};
  bool loaded = false;  // the description file has been read whole

  tables() {
    for (int c = 0; c < 256; ++c) {
      upper[c] = '?';
      to850[c] = static_cast<unsigned char>(c < 0x80 ? c : c == 0x80 ? 0xB0 : c < 0xA0 ? 0x80 : kVeqHigh[c - 0xA0]);
      from850[c] = static_cast<unsigned char>(c < 0x80 ? c : kCp850High[c - 0x80]);
    }
    auto same = [&](int from, int to) {
      for (int c = from; c <= to; ++c) upper[c] = static_cast<unsigned char>(c);
    };
    auto set = [&](std::initializer_list<int> codes, int to) {
      for (int c : codes) upper[c] = static_cast<unsigned char>(to);
    };
    same(0x0A, 0x0A);
    same(0x0D, 0x0D);
    same(0x20, 0x5D);
    same(0x5F, 0x5F);
    same(0x7B, 0x7D);
    upper[0x60] = '\'';
    for (int c = 'a'; c <= 'z'; ++c) upper[c] = static_cast<unsigned char>(c - 'a' + 'A');
    set({0xA1}, 'I');
    set({0xA2}, '0');
    set({0xA6}, '!');
    set({0xAA, 0xC4, 0xC5, 0xC6, 0xE0, 0xE1, 0xE2, 0xE4, 0xE5, 0xE6}, 'A');
    set({0xB2}, '2');
    set({0xB4}, '\'');
    set({0xC7, 0xE7}, 'C');
    set({0xC9, 0xE8, 0xE9, 0xEA, 0xEB}, 'E');
    set({0xEC, 0xED, 0xEE, 0xEF}, 'I');
    set({0xD1, 0xF1}, 0xD1);
    set({0xF0, 0xF2, 0xF3, 0xF4, 0xF6}, 'O');
    set({0xD8, 0xF8}, 'Y');
    set({0xDC, 0xF9, 0xFA, 0xFB, 0xFC}, 'U');
  }
};

tables &tab() {
  static tables t;
  return t;
}

constexpr std::size_t kPathMax = 1022;
constexpr std::size_t kRecord = 16;

bool space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// A token of one or two characters after blanks (a string conversion of
// width 2); false at the end of the text.
bool token2(const std::string &r, std::size_t &i) {
  while (i < r.size() && space(r[i])) ++i;
  if (i >= r.size()) return false;
  for (int n = 0; n < 2 && i < r.size() && !space(r[i]); ++n) ++i;
  return true;
}

// A decimal number after blanks; long ones stop growing (they lie outside
// the table anyway).
bool ctabNumber(const std::string &r, std::size_t &i, long &out) {
  while (i < r.size() && space(r[i])) ++i;
  bool neg = false;
  if (i < r.size() && (r[i] == '+' || r[i] == '-')) neg = r[i++] == '-';
  const std::size_t start = i;
  long v = 0;
  for (; i < r.size() && std::isdigit(static_cast<unsigned char>(r[i])); ++i)
    if (v < 100000000) v = v * 10 + (r[i] - '0');
  out = neg ? -v : v;
  return i > start;
}

// One record: both codes, or false.
bool record(const std::string &r, long &from, long &to) {
  std::size_t i = 0;
  return token2(r, i) && ctabNumber(r, i, from) && token2(r, i) && ctabNumber(r, i, to);
}

}  // namespace

void ctab_reset() { tab() = tables{}; }

}  // namespace veq::upf

using namespace veq::upf;

extern "C" {

int upf_carga_tabla(void) {
  tables &t = tab();
  const char *sys = veq_getenv("VEQ_SYSPATH");
  if (!sys) {
    upf_log(1, "No se ha encontrado la variable de entorno VEQ_SYSPATH\n");
    return 1;
  }
  std::string path = sys;
  if (path.size() > kPathMax) {
    upf_log(1, "%s", UPF_T("Se ha desbordado una variable interna 1. Tamaño: 1024\n"));
    return 2;
  }
  path += !path.empty() && path.back() == '\\' ? "VEQSYMB\\ROMAN8.FD" : "\\VEQSYMB\\ROMAN8.FD";
  if (path.size() > kPathMax) {
    upf_log(1, "%s", UPF_T("Se ha desbordado una variable interna 2. Tamaño: 1024\n"));
    return 2;
  }
  upf_log(5, "Nombre del fichero a leer: %s\n", path.c_str());
  std::FILE *f = open_read(path.c_str());
  if (!f) {
    upf_log(1, "No se ha podido leer el fichero %s. Se toma la tabla por defecto\n", path.c_str());
    return 0;
  }
  std::string text;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) text.append(chunk, n);
  const bool bad = std::ferror(f) != 0;
  std::fclose(f);
  upf_log(5, UPF_T("Tamaño del fichero: %d\n"), static_cast<int>(text.size()));
  if (bad) {
    upf_log(1, UPF_T("Error en la lectura del fichero. Se han leído %d bytes de los %ld\n"), static_cast<int>(text.size()),
            static_cast<long>(text.size()));
    return 4;
  }
  upf_log(5, UPF_T("Leídos %d bytes\n"), static_cast<int>(text.size()));
  for (char &c : text)
    if (c == '\0') c = '\xFF';
  upf_log(5, "Contenido del fichero (sin 0x00): %s\n", text.c_str());

  std::size_t pos = text.find('c');
  if (pos == std::string::npos) pos = text.size();  // nothing to read: the table stays
  int read = 0;
  long from = 0, to = 0;
  for (; pos < text.size(); pos += kRecord) {
    if (!record(text.substr(pos, kRecord), from, to)) break;
    ++read;
    upf_log(5, UPF_T("He leído %d. Origen: %ld, Destino: %ld\n"), read, from, to);
    if (from < 0 || from > 255 || to < 0 || to > 255) {
      upf_log(1, "Par fuera de la tabla. Origen: %ld, Destino: %ld\n", from, to);
      continue;
    }
    t.to850[from] = static_cast<unsigned char>(to);
  }
  if (pos < text.size() && text.size() - pos >= kRecord) {
    upf_log(1, UPF_T("Error leyendo caracteres. He leído %d. Origen: %ld, Destino: %ld\n"), read, from, to);
    return 5;
  }
  t.loaded = true;
  return 0;
}

void upf_mayus(char *text) {
  const tables &t = tab();
  for (unsigned char *p = reinterpret_cast<unsigned char *>(text); p && *p; ++p) *p = t.upper[*p];
}

int upf_veq_a_cp850_car(int code) { return tab().to850[code & 0xFF]; }

void upf_veq_a_cp850(char *text) {
  upf_veq_a_cp850_bloque(text, text ? static_cast<int>(std::strlen(text)) : 0);
}

void upf_veq_a_cp850_bloque(char *bytes, int count) {
  if (!tab().loaded) upf_carga_tabla();
  const tables &t = tab();
  auto *p = reinterpret_cast<unsigned char *>(bytes);
  for (int i = 0; p && i < count; ++i) p[i] = t.to850[p[i]];
}

int upf_cp850_a_veq_car(int code) { return tab().from850[code & 0xFF]; }

void upf_cp850_a_veq(char *text) {
  upf_cp850_a_veq_bloque(text, text ? static_cast<int>(std::strlen(text)) : 0);
}

void upf_cp850_a_veq_bloque(char *bytes, int count) {
  const tables &t = tab();
  auto *p = reinterpret_cast<unsigned char *>(bytes);
  for (int i = 0; p && i < count; ++i) p[i] = t.from850[p[i]];
}

}  // extern "C"
