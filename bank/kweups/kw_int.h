// Inside of KWEUPS, the multiservice server of the operative teleprocess:
// the configuration kwe_init loads, the handlers of its service table and
// the loaders and evaluators under them that the tests, fuzzers and
// benchmarks call in their own process.
//
// The handlers live in namespace kwe: two of them ("mayus" and "lee_cfg")
// share their names with functions of the server framework; the service
// table binds the names.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "veq/upf.h"

namespace kwe {

// The configuration of the process, filled by kwe_init from the section
// "general" of the private configuration (paths of any length).
struct config {
  std::string grupos, claves, conceptos;     // FICHERO_GRUPOS, _CLAVES, _CONCEPTOS
  std::string atributos, propiedades;        // FICHERO_ATRIBUTOS, _PROPIEDADES
  std::string totaliza;                      // PATH_TOTALIZA
  std::string ind_lot;                       // FICHERO_IND_LOT (kept, unused)
  std::string puesto;                        // FICHERO_PUESTO
  std::string diccionario;                   // FICHERO_DICCIONARIO
};
config &cfg();

// The state of a new process: no paths, controls not initialised, no
// workstation record read (the framework's own modules are reset by
// veq::upf::upf_svc_reset).
void reset();
void control_reset();  // kw_ctrl.cpp
void puesto_reset();   // kw_pto.cpp

// --- service handlers (the table in kw_tabl.cpp) ---------------------------

int16_t kwe_init(int argc, char **argv, int pargc, char **pargv);
int16_t kwe_close(int argc, char **argv, int pargc, char **pargv);
int16_t actualiza_puesto(int argc, char **argv, int pargc, char **pargv);
int16_t leer_mi_puesto(int argc, char **argv, int pargc, char **pargv);
int16_t lee_config(int argc, char **argv, int pargc, char **pargv);
int16_t lee_cfg(int argc, char **argv, int pargc, char **pargv);
int16_t leeIni(int argc, char **argv, int pargc, char **pargv);
int16_t contrap(int argc, char **argv, int pargc, char **pargv);
// "concept" (a keyword of the language, hence the prefix).
int16_t kwe_concept(int argc, char **argv, int pargc, char **pargv);
int16_t fechas(int argc, char **argv, int pargc, char **pargv);
int16_t grabar_transaccion(int argc, char **argv, int pargc, char **pargv);
int16_t leer_transaccion(int argc, char **argv, int pargc, char **pargv);
int16_t carga_imp_tot(int argc, char **argv, int pargc, char **pargv);
int16_t limpia_buffer(int argc, char **argv, int pargc, char **pargv);
int16_t salva_en_dup(int argc, char **argv, int pargc, char **pargv);
int16_t itemlist(int argc, char **argv, int pargc, char **pargv);
int16_t mayus(int argc, char **argv, int pargc, char **pargv);
int16_t ayuda_sql(int argc, char **argv, int pargc, char **pargv);
int16_t desatrib(int argc, char **argv, int pargc, char **pargv);
int16_t maquilla_importe(int argc, char **argv, int pargc, char **pargv);
int16_t borra_fichero(int argc, char **argv, int pargc, char **pargv);

// --- counterpart and concept control -----------------------------------------

// Loads the tables from the lines of the files (line ends gone): 0; 1
// fewer than two lines; 2 syntax, order or consistency; 3 too large.
int carga_contrapartidas(const std::vector<std::string> &grupos, const std::vector<std::string> &claves);
int carga_conceptos(const std::vector<std::string> &lineas);
// The loaders of kwe_init: read the files of the configuration, load, and
// keep the result as the control's state (-1 before the first load).
int inicializa_contrapartidas();
int inicializa_conceptos();
// The checks: 0 allowed, 1 not allowed, 2 control not loaded, 3 bad code
// or unknown key; grupo gets the group code of an allowed counterpart.
int valida_contrapartida(const std::string &clave, const std::string &ctp, std::string &grupo);
int valida_concepto(const std::string &clave, const std::string &cpt);
// The lines of a text file as the controls read them: pieces of at most
// 510 characters, CR-LF and trailing blanks off, cut at a NUL: 0, 1 the
// file cannot be opened, -1 a read error.
int lee_lineas(const std::string &path, std::vector<std::string> &out);

// --- totals ---------------------------------------------------------------------

struct totales {
  std::string tot[3] = {"00", "00", "00"};
  std::string impt[3] = {"00", "00", "00"};
};
// Evaluates the rule text behind the '=' of a totals line; item gives the
// value of a reference item (0, or the code of the failed read). 0; 2 the
// rule is malformed or an item cannot be read.
int evalua_regla(const std::string &regla, const std::function<int(const std::string &, std::string &)> &item,
                 totales &out);

// --- text services ----------------------------------------------------------------

// Takes a send buffer apart into items of the result buffer: 0 or 4 (with
// "mensaje").
int desatrib_texto(const std::string &text, const char *buffer);
// The display form of an amount.
std::string maquilla(const std::string &amount);

}  // namespace kwe
