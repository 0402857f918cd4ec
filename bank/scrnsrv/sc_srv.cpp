// SCRNSRV's requests: the command code in the function name, up to three
// parameters as the values of a buffer's items, the session list that
// binds each client process to its session letter, and the reply in
// "stat".
#include <cstring>
#include <new>

#include "sc_int.h"
#include "veq/upf.h"
#include "veq/ups.h"

namespace veq::scrnsrv {

std::string sc_timeout = "60";
char sc_last_session = '0';
int32_t sc_pid = 0;

namespace {

struct entry {
  int32_t pid;
  char session;
};
std::vector<entry> &list() {
  static std::vector<entry> l;
  return l;
}

const char *srvTs() { return upf_timestamp(); }

struct command_info {
  const char *code;
  const char *name;
  int params;
  sc_command cmd;
};
const command_info kCommands[] = {
    {"00", "Control", 1, SC_CONTROL},
    {"01", "Conexión a Sesión", 1, SC_CONEXION},
    {"02", "Ver Si Hay", 2, SC_VER_SI_HAY},
    {"03", "Escribe", 1, SC_ESCRIBE},
    {"04", "Espera", 0, SC_ESPERA},
    {"05", "Leer Línea", 3, SC_LEER_LINEA},
    {"06", "Escribe En", 2, SC_ESCRIBE_EN},
    {"07", "Espera Aparece", 2, SC_ESPERA_APARECE},
    {"08", "Espera Desaparece", 2, SC_ESPERA_DESAPARECE},
    {"09", "Posición Cursor", 2, SC_POSICION_CURSOR},
    {"10", "Espera Aparece Cursor", 1, SC_ESPERA_APARECE_CURSOR},
    {"11", "Espera Desaparece Cursor", 1, SC_ESPERA_DESAPARECE_CURSOR},
    {"12", "Lee Pantalla", 2, SC_LEE_PANTALLA},
    {"13", "Desconecta Sesión", 1, SC_DESCONECTA},
    {"14", "Busca String", 3, SC_BUSCA_STRING},
    {"88", "Reset System", 0, SC_RESET},
    {"99", "Muestra Control", 0, SC_MUESTRA},
};

const command_info *info_of(sc_command c) {
  for (const auto &i : kCommands)
    if (i.cmd == c) return &i;
  return nullptr;
}

void reply(int code, const char *text = nullptr) {
  veq_pack(UPS_P_STAT | UPS_P_CLEAR, UPS_T_TEXT, std::to_string(code).c_str(), "ret_lu2", nullptr);
  if (text) veq_pack(UPS_P_STAT | 1, UPS_T_TEXT, text, "txt_err", nullptr);
}

// Runs command c with its parameters p.
int run(sc_command c, const std::vector<std::string> &p) {
  const command_info *in = info_of(c);
  if (!in) {
    sc_log(3, "Comando Erróneo\n");
    return 8;
  }
  sc_log(3, "Comando %s\n", in->name);
  if (p.size() < static_cast<std::size_t>(in->params) || (c == SC_CONTROL && p.empty())) return 1100;
  if (c == SC_CONTROL) {
    sc_timeout = p[0];
    return 0;
  }
  if (c == SC_MUESTRA) {
    veq_pack(1, UPS_T_TEXT, sc_timeout.c_str(), "time_out", nullptr);
    return 0;
  }
  if (c == SC_RESET) return reset_sistema();
  // A value the data string cannot hold never reaches EHLLAPI.
  for (const auto &v : p)
    if (v.size() > kDataMax) return 2;
  if (c == SC_CONEXION) {
    const char letter = p[0].empty() ? ' ' : p[0][0];
    char known = 0;
    if (esta_en_lista(sc_pid, known) == 0) modificar_lista(sc_pid, letter);
    else if (insertar_lista(sc_pid, letter) != 0) return 1001;
    sc_last_session = letter;
    sc_log(5, "%s: Lista de sesiones: %zu elementos\n", srvTs(), list().size());
    return conecta_sesion(p[0]);
  }
  conecta_PID();
  switch (c) {
    case SC_VER_SI_HAY: return ver_si_hay(p[0], p[1]);
    case SC_ESCRIBE: return escribir(p[0]);
    case SC_ESPERA: {
      const int rc = espera();
      return rc == 4 ? 21 : rc;
    }
    case SC_LEER_LINEA: return leer_linea(p[0], p[1], p[2]);
    case SC_ESCRIBE_EN: return escribe_en(p[0], p[1]);
    case SC_ESPERA_APARECE: return wait_aparece(sc_timeout, p[0], p[1]);
    case SC_ESPERA_DESAPARECE: return wait_desaparece(sc_timeout, p[0], p[1]);
    case SC_POSICION_CURSOR: return posicion_cursor(p[0], p[1]);
    case SC_ESPERA_APARECE_CURSOR: return wait_aparece_cursor(sc_timeout, p[0]);
    case SC_ESPERA_DESAPARECE_CURSOR: return wait_desaparece_cursor(sc_timeout, p[0]);
    case SC_LEE_PANTALLA: return leer_pantalla(p[0], p[1]);
    case SC_DESCONECTA: return desconecta_sesion(p[0]);
    case SC_BUSCA_STRING: return busca_string(p[0], p[1], p[2]);
    default: return 8;
  }
}

}  // namespace

int insertar_lista(int32_t pid, char session) {
  try {
    list().push_back({pid, session});
  } catch (const std::bad_alloc &) {
    sc_log(1, list().empty() ? "%s: Error al reservar memoria para aux\n"
                             : "%s: Error al reservar memoria para aux->siguiente\n",
           srvTs());
    return 1;
  }
  return 0;
}

int modificar_lista(int32_t pid, char session) {
  for (auto &e : list())
    if (e.pid == pid) {
      e.session = session;
      return 0;
    }
  return 1;
}

int esta_en_lista(int32_t pid, char &session) {
  if (list().empty()) {
    sc_log(1, "%s: El elemento no puede estar en la lista porque está vacía\n", srvTs());
    return 1;
  }
  for (const auto &e : list())
    if (e.pid == pid) {
      session = e.session;
      return 0;
    }
  sc_log(1, "%s: Elemento no encontrado en la lista\n", srvTs());
  return 1;
}

std::size_t sc_list_size() { return list().size(); }

int conecta_PID() {
  char letter = 0;
  if (esta_en_lista(sc_pid, letter) != 0) {
    sc_log(1, "%s: Error Imposible. No se ha encontrado el proceso en la lista\n", srvTs());
    return 1101;
  }
  return conecta_sesion(std::string(1, letter));
}

sc_command traduce_peticion(const std::string &code) {
  sc_log(3, "%s: >traduce_peticion(peticion=%s)\n", srvTs(), code.c_str());
  for (const auto &i : kCommands)
    if (code == i.code) return i.cmd;
  return SC_ERRONEO;
}

void sc_init(int argc, char **argv) {
  sc_log_open();
  sc_level = 1;
  upf_optind = 1;
  for (int o; (o = upf_getopt(argc, argv, "V:v:")) != -1;) {
    if ((o == 'V' || o == 'v') && upf_optarg) {
      sc_level = static_cast<int>(std::strlen(upf_optarg));
      if (sc_level >= 1) sc_log(1, "INIT (%s): Nivel de verbose: %d\n", srvTs(), sc_level);
    }
  }
  sc_log(2, "Reset del sistema.\n");
  reset_sistema();
}

int16_t sc_func(int argc, char **argv) {
  sc_pid = veq_gpid();
  sc_log_rotate();
  sc_log(3, "************************************\n");
  sc_log(3, "(PID: %d) %s: Entrando en ups_func...\n", sc_pid, srvTs());
  const std::string code = argc > 1 && argv[1] ? argv[1] : "";
  sc_log(3, "Tipo Petición = %s\n", code.c_str());
  int type = 0;
  const char *image = veq_get_par(2, &type);
  if (!image || type == 0) {
    sc_log(1, "Error en 2º parámetro\n");
    reply(1010, "No se recibió segundo parámetro");
    return 1;
  }
  if (type != UPS_T_TLV) {
    sc_log(1, "Tipo del 2º parámetro no esperado\n");
    reply(1011, "Tipo del 2º parámetro no esperado");
    return 1;
  }
  std::vector<std::string> params;
  char **items = nullptr;
  if (const int rc = veq_unpack(4, image, &items, nullptr); rc != 0) {
    sc_log(1, "Error en unpack: %d\n", rc);
    items = nullptr;
  }
  try {
    for (char **it = items; it && *it; ++it) {
      const char *eq = std::strchr(*it, '=');
      params.emplace_back(eq ? eq + 1 : "");
      sc_log(2, "%s\n", params.back().c_str());
      if (params.size() > 3) {
        sc_log(1, "Número de parámetros muy grande\n");
        reply(1000, "Número de parámetros muy grande");
        return 1;
      }
    }
  } catch (const std::bad_alloc &) {
    sc_log(1, "Error en malloc de lista de parámetros\n");
    reply(1001, "No se pudo reservar memoria para parámetros");
    return 1;
  }
  sc_log(4, "Parámetros: %zu\n", params.size());
  const sc_command c = traduce_peticion(code);
  sc_empty_data();
  int r = run(c, params);
  if (r != 0) {
    sc_log(1, "Error de la función: %d\n", r);
    if (r == 9) {
      sc_log(1, "Se va a intentar recuperar el error. Reset system.\n");
      const int rs = reset_sistema();
      if (rs == 0) {
        sc_empty_data();
        r = run(c, params);
      } else {
        r = rs;
      }
    }
  }
  if (r != 0) {
    sc_log(1, "Error de la función: %d\n", r);
    sc_log(1, "Ultima sesión a la que se intentó conectar = %c\n", sc_last_session);
    reply(r);
  } else {
    sc_log(3, "Retorno Positivo: %d\n", r);
    reply(0);
  }
  sc_log(3, "%s: Volvemos a VEQ...\n", srvTs());
  return 0;
}

void sc_close() { sc_log(5, "%s: Cerrando la UPS...\n", srvTs()); }

}  // namespace veq::scrnsrv
