// Inside of KWEUPS2, the second multiservice server of the operative
// teleprocess: the handlers of its service table and the text functions
// under them that the tests, fuzzers and benchmarks call in their own
// process. KWEUPS2 keeps nothing between requests.
//
// The handlers live in namespace kw2: "asigna" shares its name with the
// framework's handler; the service table binds the names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "veq/upf.h"

namespace kw2 {

// --- service handlers (the table in k2_tabl.cpp) ---------------------------

int16_t asigna(int argc, char **argv, int pargc, char **pargv);
int16_t FormateaCampos(int argc, char **argv, int pargc, char **pargv);
int16_t divisa(int argc, char **argv, int pargc, char **pargv);
int16_t TextoAyuda(int argc, char **argv, int pargc, char **pargv);
int16_t MoverListaAyuda(int argc, char **argv, int pargc, char **pargv);
int16_t cla_autoriz(int argc, char **argv, int pargc, char **pargv);
int16_t Leer_msg(int argc, char **argv, int pargc, char **pargv);
int16_t caracter_no_imprimible(int argc, char **argv, int pargc, char **pargv);
int16_t diario_on(int argc, char **argv, int pargc, char **pargv);
int16_t quitar_caracter(int argc, char **argv, int pargc, char **pargv);
int16_t campos(int argc, char **argv, int pargc, char **pargv);
int16_t limpia(int argc, char **argv, int pargc, char **pargv);

// --- display forms of values (k2_form.cpp) ----------------------------------

// A value that begins with '+' loses it, and its '.' become ','.
std::string plus_form(const std::string &value);
// Thousands dots and a decimal comma; a leading sign is kept.
std::string amount_form(const std::string &value);
// DDMMYY as DD/MM/YY, DMMYY as D/MM/YY; any other length as it stands.
std::string date_form(const std::string &value);

// --- journal lines (k2_jrnl.cpp) ----------------------------------------------

inline constexpr char kField = '\x87';  // starts every field of a line
inline constexpr char kCode = '\xBA';   // brackets a field's two-character code

// An account of at least ten characters as bank/office/control/folio-digit
// (no padding); a shorter one as it stands.
std::string account_form(const std::string &account);
// A marked line as plain text: each field mark becomes three blanks, each
// code group (0xBA, two characters, 0xBA; cut short at the end of the
// line) is dropped.
std::string clean_line(const std::string &marked);
// The text wrapped at width w (at least 1): a break replaces the last blank
// at or before every w-th place, or the character at that place.
std::string wrap_text(std::string text, int w);
// The lines of a text split at line feeds, empty lines left out.
std::vector<std::string> split_lines(const std::string &text);

// --- the currency list (k2_ayud.cpp) --------------------------------------------

// One line of 70 characters per whole record of 29; the number of bytes
// of an incomplete last record is left in rest.
std::string currency_list(const std::string &records, std::size_t &rest);

// --- the authorisation key (k2_aut.cpp) ------------------------------------------

struct auth_weights {
  std::string pesos1;     // ten digits
  std::string pesos2;     // four digits
  int factor_g = 0, factor_a = 0, factor_otro = 0;  // 1 to 3
  std::string factor_dia; // four digits: by the tens digit of the day
};
// The weights from the file VEQ_CLAAUTORIZ names (section CLA_AUTORIZ):
// true, or false with the reason in why.
bool load_weights(auth_weights &w, std::string &why);
// The key of a terminal, level text, bank, office and movement date: true,
// or false with the reason in why (an input outside its form).
bool auth_key(const auth_weights &w, const std::string &terminal, const std::string &level,
              const std::string &bco, const std::string &ofi, const std::string &mvto, std::string &key,
              std::string &why);

}  // namespace kw2
