// The host-message engine of the bank servers: transaction definitions read
// from definition files (".DFT"), the pool that keeps them, the formatter
// that lays a transaction's items out as the host message, and the
// unformatter that takes the host's reply apart into items.
//
// Definition file: text (code page 850), one statement a line, at most 254
// characters (longer lines are read in pieces, each piece a line); '#'
// starts a comment line; keywords in any case:
//   CABECERA MULTISEGMENTO n        header size of multi-segment replies
//   TRANSACCION name send recv [SEPAR_ANTIGUO] [INDEXADO]
//   ENVIA [DELIMITANDO item]        the message sent
//   RECIBE [DELIMITANDO item]       the reply
//   REPITE count VECES pos:len [CEROSROMPEN]  ...  FINREPITE
//   REPITE  ...  FINREPITE          iterations ended by marker bytes
//   CAMPO name [pos:len]            text field; delimited without pos:len
//   NUMERICO name pos:len:dec[:S]   digits with dec implied decimals; S:
//                                   the sign is carried in the last digit
//   TIPO name [pos:len]  PARA TIPO value ...  FINTIPO   (reply only)
// pos is 1-based, '?' right after the previous field ('!' makes a NUMERICO
// delimited). A count is a number, '?' (as many as the reply holds) or the
// name of an item processed earlier.
//
// Host numbers: digits with implied decimals, the sign in the last digit as
// zoned decimal ('{', 'A'..'I' for +0..+9; '}', 'J'..'R' for -0..-9).
// Marker bytes: 0x01 after a delimited field (0x02 in a repeated block),
// 0x02 end of an iteration of a delimited block (old layout), 0x03 end of
// a delimited block, 0xFF / 0xFE end of the transaction (continuation
// item other than "0" / "0").
//
// Result codes: 0; 4 bad arguments; 5 a file cannot be opened; 6 syntax
// error in a definition file or a field outside the message; 7 read error;
// 10 bad value or reply; 11 memory, or an item that could not be stored;
// 12 internal check, too many segments; 13 nothing loaded; 14 transaction
// unknown; 15 a required item is missing; 999 no more reply segments.
// Errors leave their text as item "mensaje" of "retd" (bad values only in
// the log).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace veq::kernel {
class clock;
}

namespace veq::upf {

struct Campo {
  std::string nombre;
  int32_t posicion = 0;   // 1-based; -1 '?' or a field without position; -3 NUMERICO '!'
  int32_t longitud = 0;   // -3 for a field without position and length
  int32_t decimales = 0;
  int32_t signo = 0;      // 1 signed
  int32_t tipo = 6;       // 6 CAMPO and TIPO, 11 NUMERICO
  bool delimitado() const { return longitud == -3 || posicion == -3; }
};

struct Bloque;
using Cadena = std::vector<std::unique_ptr<Bloque>>;  // a chain of blocks

struct Bloque {
  // Empty; the count item's name; the TIPO field's name on a branch head;
  // the value on an alternative.
  std::string etiqueta;
  int32_t repeticiones = 1;  // count; -1 '?', -2 from an item, -3 bare REPITE
  int32_t posicion = 0;      // start; -1 '?', 0 unnamed blocks
  int32_t longitud = 0;      // length of an iteration; -3 bare REPITE
  int32_t cerosrompen = 0;
  std::vector<Campo> campos;
  // On a branch head: the alternatives, each the chain that starts with the
  // alternative's own block (labelled with its value).
  std::vector<Cadena> alternativas;

  bool repetido() const { return repeticiones != 1; }
  bool cabeza() const { return !etiqueta.empty() && repeticiones == 1; }
};

struct Transaccion {
  std::string nombre;
  int32_t longitud_envio = 0;
  int32_t longitud_recepcion = 0;  // -1 for '?'
  int32_t separ_antiguo = 0;
  int32_t indexado = 0;
  int64_t cargada = 0;             // load time, seconds of the pool's clock
  int32_t e_delimitada = 0;        // -3 for ENVIA DELIMITANDO
  std::string e_campo_fin;
  int32_t r_delimitada = 0;        // -3 for RECIBE DELIMITANDO
  std::string r_campo_fin;
  Cadena envio;
  Cadena recepcion;
};

// --- reader and pool ----------------------------------------------------------

// Interprets one line of a definition file (line 1 starts a new file).
int ProcesaLineaTran(const char *line, int lineno);
// Loads one file into the pool; in single-file mode it replaces the pool.
int CargaDefTran(const char *path);
// 1 and the definition (names compared without regard to case), or 0 with
// the reason reported; in pool mode the transaction's file is read.
int ExisteTransaccion(const char *name, const Transaccion **out);
void DescargaLRU();
void ControlaTamanyoPool();
int TamanyoPool();
std::string TrnNomFich(const char *name);
// Drops every definition.
void DescargaDefiniciones();
// The definitions in load order.
const std::vector<std::unique_ptr<Transaccion>> &DefinicionesPool();
// Pool size (0: single-file mode) and header size.
int TamanyoMaximoPool();
int PosicionesCabecera();
// The clock that stamps load times (null: the system's monotonic clock).
void upf_trn_clock(veq::kernel::clock *c);
// The engine as at start: single-file mode, no definitions, header size 0,
// no reply kept.
void upf_trn_reset();

// --- formatter and unformatter ------------------------------------------------

// data: the TLV image of the values (or a text, which has no items).
int FormateaTransaccion(const char *name, const char *data, const char *result, int brackets);
int TrataCampo(std::string &value, int longitud, int decimales, int signo, int tipo);
void FormateaSigno(std::string &digits, char sign);
// reference: the TLV image with "nr_of_segm" and the responses.
int Desformatea(const char *name, const char *reference, const char *result, int brackets);
int DesformateaSiguiente(const char *result, int brackets);
int DesformateaTransaccion(const char *name, const std::string &segment, const char *result, int brackets);
int UnformatCampo(std::string &value, int decimales, int signo);
int DesformateaSigno(std::string &value, int signo);

}  // namespace veq::upf
