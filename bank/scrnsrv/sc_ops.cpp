// The screen operations over EHLLAPI: one set of call variables for the
// process, every operation setting them, calling and reading them back.
#include <cctype>
#include <climits>
#include <cstring>

#include "sc_int.h"
#include "veq/hllapi.h"
#include "veq/upf.h"
#include "veq/ups.h"

namespace veq::scrnsrv {

sc_entry_fn sc_hllapi_entry = &HLLAPI;
namespace {
std::time_t calendar() { return std::time(nullptr); }
}  // namespace
sc_clock_fn sc_clock = &calendar;

int32_t sc_function = 0, sc_length = 0, sc_retcode = 0;
char sc_data[2001] = {};

namespace {

constexpr int kLines = 24, kCols = 80, kSize = kLines * kCols;

const char *ts() { return upf_timestamp(); }

void enter(const char *name, const char *args) { sc_log(3, "%s: >%s(%s)\n", ts(), name, args); }
int leave(const char *name, int rc) {
  sc_log(3, "%s: <%s(retorno:%d)\n", ts(), name, rc);
  return rc;
}

void set_data(const std::string &s) {
  const std::size_t n = std::min(s.size(), kDataMax);
  std::memcpy(sc_data, s.data(), n);
  sc_data[n] = '\0';
}

// Writes item = value into the result buffer named by the request, which
// then holds that item alone.
void put_item(const std::string &buffer, const std::string &item, const std::string &value) {
  veq_pack(UPS_P_NAMED | UPS_P_CLEAR, UPS_T_TEXT, value.c_str(), item.c_str(), buffer.c_str());
}

bool line_ok(long n) { return n >= 1 && n <= kLines; }

// The line n of the data string after copia_linea.
std::string line_text() { return std::string(sc_data, strnlen(sc_data, kCols)); }

}  // namespace

long sc_number(const std::string &text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool neg = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) neg = text[i++] == '-';
  long v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    v = v * 10 + (text[i] - '0');
    if (v > INT_MAX) v = INT_MAX;
  }
  return neg ? -v : v;
}

void llama_hllapi() { sc_hllapi_entry(&sc_function, sc_data, &sc_length, &sc_retcode); }
void sc_empty_data() { std::memset(sc_data, 0, sizeof sc_data); }

int conecta_sesion(const std::string &session) {
  enter("conecta_sesion", ("sesion: " + session).c_str());
  sc_function = 1;
  set_data(session.substr(0, 1));
  sc_length = 1;
  llama_hllapi();
  return leave("conecta_sesion", sc_retcode);
}

int desconecta_sesion(const std::string &session) {
  enter("desconecta_sesion", ("sesion: " + session).c_str());
  sc_function = 2;
  set_data(session);
  sc_length = 1;
  llama_hllapi();
  return leave("desconecta_sesion", sc_retcode);
}

int escribir(const std::string &keys) {
  enter("escribir", ("texto: " + keys).c_str());
  sc_function = 3;
  set_data(keys);
  sc_length = static_cast<int32_t>(std::strlen(sc_data));
  llama_hllapi();
  return leave("escribir", sc_retcode);
}

int espera() {
  enter("espera", "");
  sc_function = 4;
  llama_hllapi();
  return leave("espera", sc_retcode);
}

int lee_todo() {
  enter("lee_todo", "");
  sc_function = 5;
  sc_length = kSize;
  llama_hllapi();
  return leave("lee_todo", sc_retcode == 4 ? 0 : sc_retcode);
}

int busca_string(const std::string &text, const std::string &buffer, const std::string &item) {
  enter("busca_string", ("texto: " + text + ", buffer: " + buffer + ", item: " + item).c_str());
  sc_function = 6;
  set_data(text);
  sc_length = static_cast<int32_t>(std::strlen(sc_data));
  llama_hllapi();
  put_item(buffer, item, std::to_string(sc_length));
  return leave("busca_string", sc_retcode == 24 ? 0 : sc_retcode);
}

int posicion_cursor(const std::string &buffer, const std::string &item) {
  enter("posicion_cursor", ("buffer: " + buffer + ", item: " + item).c_str());
  sc_function = 7;
  llama_hllapi();
  if (sc_retcode == 0) put_item(buffer, item, std::to_string(sc_length));
  return leave("posicion_cursor", sc_retcode);
}

int copia_linea(int line) {
  enter("copia_linea", ("linea: " + std::to_string(line)).c_str());
  sc_function = 8;
  sc_length = kCols;
  sc_retcode = kCols * line - 79;
  llama_hllapi();
  return leave("copia_linea", sc_retcode == 4 ? 0 : sc_retcode);
}

int escribe_en(const std::string &position, const std::string &text) {
  enter("escribe_en", ("posicion: " + position + ", texto: " + text).c_str());
  const long pos = sc_number(position);
  if (pos < 1 || pos > kSize) return leave("escribe_en", 7);
  sc_function = 15;
  set_data(text);
  sc_length = static_cast<int32_t>(std::strlen(sc_data));
  sc_retcode = static_cast<int32_t>(pos);
  llama_hllapi();
  return leave("escribe_en", sc_retcode);
}

int reset_sistema() {
  enter("reset_sistema", "");
  sc_function = 21;
  llama_hllapi();
  return leave("reset_sistema", sc_retcode);
}

int leer_linea(const std::string &line, const std::string &buffer, const std::string &item) {
  enter("leer_linea", ("linea: " + line + ", buffer: " + buffer + ", item: " + item).c_str());
  const long n = sc_number(line);
  if (!line_ok(n)) return leave("leer_linea", 2);
  if (const int rc = copia_linea(static_cast<int>(n)); rc != 0) return leave("leer_linea", rc);
  put_item(buffer, item, line_text());
  return leave("leer_linea", 0);
}

int leer_pantalla(const std::string &buffer, const std::string &item) {
  enter("leer_pantalla", ("buffer: " + buffer + ", item: " + item).c_str());
  const int rc = lee_todo();
  if (rc == 0) put_item(buffer, item, std::string(sc_data, strnlen(sc_data, kSize)));
  return leave("leer_pantalla", rc);
}

int ver_si_hay(const std::string &line, const std::string &text) {
  enter("ver_si_hay", ("linea: " + line + ", texto: " + text).c_str());
  const long n = sc_number(line);
  if (!line_ok(n)) return leave("ver_si_hay", 2);
  if (const int rc = copia_linea(static_cast<int>(n)); rc != 0) return leave("ver_si_hay", rc);
  return leave("ver_si_hay", line_text().find(text) != std::string::npos ? 0 : 20);
}

namespace {

// The polling wait for a text to appear (appear) or to go from a line.
int wait_text(const char *name, bool appear, const std::string &timeout, const std::string &line,
              const std::string &text) {
  enter(name, ("time_out: " + timeout + ", linea: " + line + ", texto: " + text).c_str());
  const long t = sc_number(timeout);
  const long n = sc_number(line);
  sc_log(4, "Time Out = %ld y Literal Time Out = %s\n", t, timeout.c_str());
  sc_log(4, "Línea = %ld, Tira = %s\n", n, text.c_str());
  if (!line_ok(n)) return leave(name, 2);
  const std::time_t start = sc_clock();
  for (;;) {
    if (const int rc = copia_linea(static_cast<int>(n)); rc != 0) return leave(name, rc);
    const bool there = line_text().find(text) != std::string::npos;
    if (there == appear) {
      if (appear) sc_log(4, "Encontrado el Literal, se devuelve RET_OK\n");
      espera();
      return leave(name, 0);
    }
    if (sc_clock() - start > t) {
      if (appear) sc_log(2, "Time Out buscando literal\n");
      return leave(name, 21);
    }
  }
}

int wait_cursor(const char *name, bool appear, const std::string &timeout, const std::string &line) {
  enter(name, ("time_out: " + timeout + ", linea: " + line).c_str());
  const long t = sc_number(timeout);
  const long n = sc_number(line);
  sc_log(4, "Time Out = %ld y Literal Time Out = %s\n", t, timeout.c_str());
  if (!line_ok(n)) return leave(name, 2);
  const std::time_t start = sc_clock();
  for (;;) {
    sc_function = 7;
    llama_hllapi();
    if (sc_retcode != 0) return leave(name, sc_retcode);
    const long at = (sc_length + kCols - 1) / kCols;
    if ((at == n) == appear) return leave(name, 0);
    if (sc_clock() - start > t) return leave(name, 21);
  }
}

}  // namespace

int wait_aparece(const std::string &timeout, const std::string &line, const std::string &text) {
  return wait_text("wait_aparece", true, timeout, line, text);
}
int wait_desaparece(const std::string &timeout, const std::string &line, const std::string &text) {
  return wait_text("wait_desaparece", false, timeout, line, text);
}
int wait_aparece_cursor(const std::string &timeout, const std::string &line) {
  return wait_cursor("wait_aparece_cursor", true, timeout, line);
}
int wait_desaparece_cursor(const std::string &timeout, const std::string &line) {
  return wait_cursor("wait_desaparece_cursor", false, timeout, line);
}

}  // namespace veq::scrnsrv
