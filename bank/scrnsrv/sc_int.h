// SCRNSRV: the 3270 screen server. Its state, its log and the screen
// operations it runs over EHLLAPI.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace veq::scrnsrv {

// --- log -------------------------------------------------------------------

extern int sc_level;   // verbose level (1 by default)
extern bool sc_muted;  // on while the log files are rotated
// Writes to standard output (the log) when level <= sc_level and not muted.
void sc_log(int level, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Builds the log paths from TMP (default "C:\TMP") and opens LU2.LOG anew.
void sc_log_open();
// Rotates LU2.LOG into LU2.BAK once it has grown past 500,000 bytes.
void sc_log_rotate();
// The three log paths (mapped to this machine).
const std::string &sc_log_path();
const std::string &sc_bak_path();
const std::string &sc_tmp_path();
constexpr long kLogLimit = 500000;

// --- EHLLAPI call variables and operations ------------------------------------

// The entry called by llama_hllapi (HLLAPI of veqhllapi; tests put their
// own in its place).
using sc_entry_fn = void (*)(int32_t *function, char *data, int32_t *length, int32_t *return_code);
extern sc_entry_fn sc_hllapi_entry;
// The calendar clock of the waits in whole seconds (time() unless a test
// puts its own).
using sc_clock_fn = std::time_t (*)();
extern sc_clock_fn sc_clock;

extern int32_t sc_function, sc_length, sc_retcode;
extern char sc_data[2001];
constexpr std::size_t kDataMax = 2000;

void llama_hllapi();
void sc_empty_data();

// A decimal text as atoi reads it, held within the range of int.
long sc_number(const std::string &text);

int conecta_sesion(const std::string &session);
int desconecta_sesion(const std::string &session);
int escribir(const std::string &keys);
int espera();
int lee_todo();
int busca_string(const std::string &text, const std::string &buffer, const std::string &item);
int posicion_cursor(const std::string &buffer, const std::string &item);
int copia_linea(int line);
int escribe_en(const std::string &position, const std::string &text);
int reset_sistema();
int leer_linea(const std::string &line, const std::string &buffer, const std::string &item);
int leer_pantalla(const std::string &buffer, const std::string &item);
int ver_si_hay(const std::string &line, const std::string &text);
int wait_aparece(const std::string &timeout, const std::string &line, const std::string &text);
int wait_desaparece(const std::string &timeout, const std::string &line, const std::string &text);
int wait_aparece_cursor(const std::string &timeout, const std::string &line);
int wait_desaparece_cursor(const std::string &timeout, const std::string &line);

// --- server --------------------------------------------------------------------

// The session list: one entry per client process.
int insertar_lista(int32_t pid, char session);
int modificar_lista(int32_t pid, char session);
int esta_en_lista(int32_t pid, char &session);
int conecta_PID();
std::size_t sc_list_size();

enum sc_command {
  SC_CONTROL, SC_CONEXION, SC_VER_SI_HAY, SC_ESCRIBE, SC_ESPERA, SC_LEER_LINEA, SC_ESCRIBE_EN,
  SC_ESPERA_APARECE, SC_ESPERA_DESAPARECE, SC_POSICION_CURSOR, SC_ESPERA_APARECE_CURSOR,
  SC_ESPERA_DESAPARECE_CURSOR, SC_LEE_PANTALLA, SC_DESCONECTA, SC_BUSCA_STRING, SC_RESET, SC_MUESTRA,
  SC_ERRONEO
};
sc_command traduce_peticion(const std::string &code);

extern std::string sc_timeout;     // the wait time-out text ("60")
extern char sc_last_session;       // the letter of the last connect ('0')
extern int32_t sc_pid;             // the requesting process

void sc_init(int argc, char **argv);
int16_t sc_func(int argc, char **argv);
void sc_close();

}  // namespace veq::scrnsrv
