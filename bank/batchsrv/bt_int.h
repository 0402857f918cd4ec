// Inside of BATCHSRV, the batch server: the state of the process, the
// handlers of its service table and the pieces under them (record walks,
// text-form splitters, the batch-state index, the field-1 value reader)
// that the tests, fuzzers and benchmarks call in their own process.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "veq/upf.h"
#include "veq/upf_pto.h"

namespace bts {

// --- state of the process (bt_init.cpp) ---------------------------------------

struct state {
  std::string puesto;   // "<VEQ_INDIV>\FICHEROS\PUESTO"
  std::string ind_lot;  // "<VEQ_INDIV>\FICHEROS\IND_LOT" (logged only)
};
state &st();
// The state of a new process: no paths, no workstation record read, no
// unmounting target.
void reset();
void texto_reset();  // bt_text.cpp
void indice_reset(); // bt_ind.cpp

// --- shared helpers (bt_init.cpp) -----------------------------------------------

struct closer {
  void operator()(std::FILE *f) const { std::fclose(f); }
};
using file = std::unique_ptr<std::FILE, closer>;

// The request's parameter index as a buffer (null when it is missing or a
// text) or as a text (empty when missing or a buffer).
const char *param_buffer(int argc, char **argv, int index);
std::string param_text(int argc, char **argv, int index);
// The value of an item (empty when missing or there is no buffer); the
// result of upf_unpack_item (0, 95 missing, 90 no buffer).
int item(const char *buffer, const char *name, std::string &out);
// A decimal text as the services read it: blanks, a sign and the digits
// that follow; 0 when nothing is readable, clamped to the int range.
int entero(const std::string &text);
// Opens a file of the system's path form with an fopen mode.
std::FILE *abre(const std::string &path, const char *mode);

// --- service handlers -------------------------------------------------------------

int16_t lote_init(int argc, char **argv, int pargc, char **pargv);
int16_t lote_close(int argc, char **argv, int pargc, char **pargv);
int16_t monta_buffer_ascii(int argc, char **argv, int pargc, char **pargv);
int16_t desmonta_buffer_ascii(int argc, char **argv, int pargc, char **pargv);
int16_t carga_fillst_lotes(int argc, char **argv, int pargc, char **pargv);
int16_t busca_lote_sus_des(int argc, char **argv, int pargc, char **pargv);
int16_t mira_lote_sus_des(int argc, char **argv, int pargc, char **pargv);
int16_t busca_lote_1001(int argc, char **argv, int pargc, char **pargv);
int16_t act_ind_lote(int argc, char **argv, int pargc, char **pargv);
int16_t prim_act(int argc, char **argv, int pargc, char **pargv);
int16_t act_lote(int argc, char **argv, int pargc, char **pargv);
int16_t lee_lote(int argc, char **argv, int pargc, char **pargv);
int16_t anula_detalle(int argc, char **argv, int pargc, char **pargv);
int16_t busca_en_detalles(int argc, char **argv, int pargc, char **pargv);
int16_t mirar_contable(int argc, char **argv, int pargc, char **pargv);
int16_t sumar_importe(int argc, char **argv, int pargc, char **pargv);
int16_t buscar_cdh(int argc, char **argv, int pargc, char **pargv);
int16_t sumar_importe_cdh(int argc, char **argv, int pargc, char **pargv);
int16_t sumatorio_campos(int argc, char **argv, int pargc, char **pargv);
int16_t carta_3106(int argc, char **argv, int pargc, char **pargv);

// --- text form (bt_text.cpp) ----------------------------------------------------

// The pieces of a text split at every sep, empty pieces left out.
std::vector<std::string> trozos(const std::string &text, char sep);
// Whether mounting leaves out an item, tested on its "name=value" text.
bool se_salta(const std::string &pair);
// The text form of name=value pairs in order, skipped items left out.
std::string monta(const std::vector<std::pair<std::string, std::string>> &items);

// --- batch-state index (bt_ind.cpp) ---------------------------------------------

inline constexpr int kEntradas = 11;
inline constexpr int kEntrada = 20;

struct entrada {
  std::string trn = "nada";
  int32_t n_lote = 0, tip_lot = 0, estado = 0;
  bool libre() const { return trn == "nada"; }
};
using indice = std::vector<entrada>;  // always kEntradas entries

// The 20 bytes of an entry (trn of at most 7 characters, a zero byte,
// padding with zeros; little-endian integers) and back.
std::string entrada_bytes(const entrada &e);
entrada entrada_de(const char *bytes);
// Fills the table from an open index file from its start: 0, or 302 a read
// failure other than the end of the file (a part entry at the end is
// the end of the file). leidas gets the number of entries the file held.
int lee_indice(std::FILE *f, indice &t, int *leidas = nullptr);

// --- batch totals (bt_tot.cpp) --------------------------------------------------

// The value of an item in field 1: the name counts at the start of the
// text or right after '&', the value runs to the next '&'; false when the
// item is missing or its value has no '&' after it.
bool valor_campo(const char *campo, const std::string &name, std::string &out);
// An amount and a code as the totals read them: the longest decimal
// number at the start (after blanks), 0 when none.
double importe(const std::string &text);

}  // namespace bts
