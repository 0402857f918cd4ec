// Shared service modules of the bank server framework: the services that
// the commercial and operative teleprocess servers list in their tables,
// and the functions under them that a program's own services call.
//
//   account check digits     vercal
//   character tables         upf_mayus, upf_veq_a_cp850..., upf_cp850_a_veq...
//   field dictionary         cargadic, traduce (with traduce_con_info,
//                            traduce_con_denom and traduce_para_listado),
//                            CargaDefDiccio
//   send-buffer composition  compbuf_init, compbuf, compbuf_inicializa,
//                            ComponeBuffer
//   office profile           carga_ini, lee_ini
//   values                   cif_digito_control, check_nif, formatea_importe,
//                            tae, hexa, mayus, veq_a_cp850, cp850_a_veq
//   lists                    desglosa_lista, seleccion_unica, asigna,
//                            metecampos
//   dates and agenda         dif_fechas, dif_fechas_aaaa, agenda
//   journal and files        initlog, log_diario (the services "log" and
//                            "diario"), actualiza_log, infofich, nmpipe
//
// Every service is a handler of a service table (veq/upf.h): it reads its
// parameters from the request (0 the server name, 1 the function name, 2
// onward its arguments), answers with text items and returns its code.
#pragma once

#include <cstdint>
#include <string>

#include "veq/kernel/clock.h"
#include "veq/upf.h"

extern "C" {

// --- service handlers ---------------------------------------------------------

int16_t vercal(int argc, char **argv, int pargc, char **pargv);
int16_t cargadic(int argc, char **argv, int pargc, char **pargv);
// "traduce", "traduce_con_info", "traduce_con_denom" and
// "traduce_para_listado": told apart by the function name.
int16_t traduce(int argc, char **argv, int pargc, char **pargv);
int16_t compbuf_init(int argc, char **argv, int pargc, char **pargv);
// The framework's composition service: sets the number mode of the
// composition and returns ComponeBuffer's code unchanged.
int16_t compbuf(int argc, char **argv, int pargc, char **pargv);
int16_t carga_ini(int argc, char **argv, int pargc, char **pargv);
int16_t cif_digito_control(int argc, char **argv, int pargc, char **pargv);
int16_t check_nif(int argc, char **argv, int pargc, char **pargv);
int16_t formatea_importe(int argc, char **argv, int pargc, char **pargv);
int16_t tae(int argc, char **argv, int pargc, char **pargv);
int16_t hexa(int argc, char **argv, int pargc, char **pargv);
int16_t mayus(int argc, char **argv, int pargc, char **pargv);
int16_t veq_a_cp850(int argc, char **argv, int pargc, char **pargv);
int16_t cp850_a_veq(int argc, char **argv, int pargc, char **pargv);
int16_t desglosa_lista(int argc, char **argv, int pargc, char **pargv);
int16_t seleccion_unica(int argc, char **argv, int pargc, char **pargv);
int16_t asigna(int argc, char **argv, int pargc, char **pargv);
// "dif_fechas" and "dif_fechas_aaaa" are two handlers of one module.
int16_t dif_fechas(int argc, char **argv, int pargc, char **pargv);
int16_t dif_fechas_aaaa(int argc, char **argv, int pargc, char **pargv);
int16_t agenda(int argc, char **argv, int pargc, char **pargv);
int16_t initlog(int argc, char **argv, int pargc, char **pargv);
// "log" and "diario": told apart by the function name.
int16_t log_diario(int argc, char **argv, int pargc, char **pargv);
int16_t actualiza_log(int argc, char **argv, int pargc, char **pargv);
int16_t infofich(int argc, char **argv, int pargc, char **pargv);
int16_t nmpipe(int argc, char **argv, int pargc, char **pargv);

// --- character tables -----------------------------------------------------------
// Three 256-entry tables: upper case (VEQ codes), VEQ to code page 850 (may
// be replaced entry by entry from the character description file
// "VEQSYMB\ROMAN8.FD" under VEQ_SYSPATH, read before a text or block
// conversion until it has been read once), and code page 850 to VEQ (fixed).

void upf_mayus(char *text);
int upf_veq_a_cp850_car(int code);
void upf_veq_a_cp850(char *text);
void upf_veq_a_cp850_bloque(char *bytes, int count);
int upf_cp850_a_veq_car(int code);
void upf_cp850_a_veq(char *text);
void upf_cp850_a_veq_bloque(char *bytes, int count);
// Reads the description file: 0 read (or missing: the table stays), 1 no
// VEQ_SYSPATH, 2 the path is too long, 3 no memory, 4 short read, 5 a
// record that does not parse (the pairs before it are kept).
int upf_carga_tabla(void);

}  // extern "C"

// --- field dictionary -------------------------------------------------------------

// Loads the dictionary file (the one of the process, replacing the last):
// 0; 5 not opened, 6 syntax, 7 read error, 11 no memory. A failed load
// leaves none.
int CargaDefDiccio(const char *path);
void DescargaDiccionario();

// --- send-buffer composition ------------------------------------------------------

// Stores the paths and loads the attributes and properties files: 0 loaded,
// 1 a file cannot be opened or read or is too short, 2 syntax, 3 no
// memory, 4 the tables were loaded before (they load once per process).
int compbuf_inicializa(const char *atributos, const char *propiedades);
// The stored result of the load: -1 before the first, else as above but 4.
int compbuf_estado();
// The send buffer of a transaction key and type from the input buffer at
// request parameter 4, as item "mensaje" of "retd": 0; 1 a field is wrong,
// 2 a mandatory field is missing or the engine is not usable, 3 key or type
// invalid or the key unknown, 11 the buffer could not be stored. externa: 1
// external composition, 0 internal.
int ComponeBuffer(const char *clave, int tipo, int externa);
// The properties table by delimiter code (to take a send buffer apart):
// -1 no table is loaded; 0 no delimiter of that code; 1 found: the field's
// name and the index of its entry.
int compbuf_propiedad(int code, std::string &name, int &entry);
// The arguments of a composition request, logged: key (2), type (3, read
// without '.' and a leading '+'), the data buffer (4) and "ext" (5, any
// case) for an external composition. 0, or 4 (logged) for another count.
int compbuf_argumentos(int argc, char **argv, const char *&clave, int &tipo, int &externa);

// --- office profile ---------------------------------------------------------------

// Reads the application of the office profile into the result buffer, one
// item per key in file order, values expanded as configuration values: 0;
// 2 the profile cannot be opened (or stays locked), 4 a read failed, 6 no
// such application, 1000 + the code of expande_valor.
int lee_ini(const char *profile, const char *application, const char *buffer);

// --- lists --------------------------------------------------------------------------

// Applies an assignment list "name=value;..." ("buffer.item" names another
// buffer): 0, 10 bad list, 11 an item could not be stored. Without limits
// the count of assignments and the lengths of names and values are not
// checked: only a syntax error is reported.
int metecampos(const std::string &list, const char *buffer, bool trim, bool limits = true);

// --- values ---------------------------------------------------------------------------

// The display form of an amount; decimals: -1 the defaults, else the
// fewest and the most decimals.
std::string FormateaImporte(const std::string &amount, int fewest, int most);

namespace veq::upf {

// The clock of the services' times and waits: journal lines, file ages and
// the last write set by actualiza_log, the agenda, and the retries of the
// office profile. now() is the time since 1970-01-01 UTC. null: the
// system's real-time clock.
void upf_set_clock(veq::kernel::clock *c);
veq::kernel::clock &upf_clock();
// Seconds since 1970 on that clock.
int64_t upf_now();

// The modules as at the start of a process (for programs that run the
// services in their own process): no dictionary, no composition tables,
// the default character tables, no tasks, no journal, no open
// configuration section, the message flag on.
void upf_svc_reset();

}  // namespace veq::upf
