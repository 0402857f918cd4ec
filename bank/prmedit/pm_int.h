// Inside PRMEDIT: the form parameter block and the form table.
//
// Form parameter block (Pblock), 514 bytes, the record of the printer-
// parameter file; integers and doubles little-endian, texts NUL-terminated
// inside fixed-width fields (bytes after the NUL zero in a new block):
//
//   0 comment[101]   101 nombre[81]     182 tipo     184 tof      186 bot
//   188 lm           190 dl             192 lomo     194 ls       196 nl
//   198 pitch        200 font           202 posinic  (int16 each)
//   204 mensaje_meter[81]               285 mensaje_sacar[81]
//   366 ancho_doc_inch  370 long_doc_inch  374 ancho_centro      (int32)
//   378 pressure  380 thickness  382 hsp  384 spf  386 distancia_lomo (int16)
//   388 ajuste_h_PR50  392 ajuste_v_PR50  396 ajuste_h_TEP  400 ajuste_v_TEP
//   404 ajuste_h_APP   408 ajuste_v_APP                          (int32)
//   412 ConLector (int16)
//   414 f_ancho_doc_inch 422 f_long_doc_inch 430 f_ajuste_v_PR50
//   438 f_ajuste_h_PR50 446 f_ajuste_v_APP 454 f_ajuste_h_APP
//   462 f_ajuste_v_TEP 470 f_ajuste_h_TEP 478 f_tof 486 f_bot 494 f_lm
//   502 f_ancho_centro                                           (double)
//   510 4 bytes, the in-memory link of the original: zero on writing,
//       ignored on reading
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "veq/prmedit.h"

namespace prmedit {

inline constexpr std::size_t pblock_size = 514;

struct Pblock {
  char comment[101];
  char nombre[81];
  int16_t tipo, tof, bot, lm, dl, lomo, ls, nl, pitch, font, posinic;
  char mensaje_meter[81];
  char mensaje_sacar[81];
  int32_t ancho_doc_inch, long_doc_inch, ancho_centro;
  int16_t pressure, thickness, hsp, spf, distancia_lomo;
  int32_t ajuste_h_PR50, ajuste_v_PR50, ajuste_h_TEP, ajuste_v_TEP, ajuste_h_APP, ajuste_v_APP;
  int16_t ConLector;
  double f_ancho_doc_inch, f_long_doc_inch, f_ajuste_v_PR50, f_ajuste_h_PR50, f_ajuste_v_APP, f_ajuste_h_APP,
      f_ajuste_v_TEP, f_ajuste_h_TEP, f_tof, f_bot, f_lm, f_ancho_centro;
};

// A new block with the defaults.
Pblock pblock_new();
// The block from its 514 bytes, and back (the link written as zero).
void pblock_read(const unsigned char *bytes, Pblock &b);
void pblock_write(const Pblock &b, unsigned char *bytes);

// The per-process state of the library.
struct state {
  std::vector<Pblock> forms;  // the form table, in table order
  bool changed = false;       // HuboCambios
};

state &forms();

struct file_closer {
  void operator()(std::FILE *f) const { std::fclose(f); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

// A decimal integer as the standard conversion reads it: leading white
// space, a sign, digits up to the first other character; none gives 0.
long long decimal(const char *s);

// Appends a new block (NewParamBlock); null and the diagnostic when memory
// runs out.
Pblock *new_block();

// Text composed for a text file of the system: every line end is written
// as CR LF. Texts are taken as they are (code page 850).
class text_out {
 public:
  void put(const char *fmt, ...) __attribute__((format(printf, 2, 3)));
  void raw(std::string_view text);
  void reserve(std::size_t bytes) { text_.reserve(bytes); }
  const std::string &bytes() const { return text_; }

 private:
  std::string text_;
};

// Writes all the bytes to fd from offset 0 at explicit offsets. false when
// a write fails.
bool write_at(int fd, const unsigned char *bytes, std::size_t size);

// The section generators of the teller-printer parameter file, by printer:
// each writes the lines of one section of a form and appends its warnings
// (each ending with a line end) to `warn`.
using section_fn = void (*)(text_out &out, text_out &warn, const Pblock &b);

// The kinds of parameter section, in the order the file holds them.
enum section_kind { kind_doc, kind_print, kind_layout, kind_rend, kind_ocr, kind_count };

struct printer_def {
  const char *key;
  const char *desc;
  section_fn kinds[kind_count];  // null: the printer has no such section
  bool msf;                      // magnetic-stripe parameters (header only)
};

// The printer table: TP50, TP18, TP32, in file order.
inline constexpr int printer_count = 3;
extern const printer_def printers[printer_count];

// The KWE lines of a form, the same for every printer.
void kwe_section(text_out &out, const Pblock &b);

}  // namespace prmedit
