// Received-frame splitting and dispatch: the server's text cut into frames
// by their first tag, each classified and handled. Responses are matched
// against the pending-request list, events become event packets, faults
// ERROR_PROTOCOLO packets, and whatever cannot be processed one
// ERROR_INTERNO packet with the last error text. One frame's failure never
// stops the loop. Texts of any length are handled; values are read as the
// text between fixed tag texts.
#include <cstdint>
#include <cstdio>
#include <string>

#include "tc_int.h"

namespace telcti {

namespace {

struct event_kind {
  const char *element;
  const char *header;
  const char *name;       // in the duplicate line
  const char *kind_line;  // level 4
  const char *send_error;
  const char *query_line;
};

const event_kind events[7] = {
    {"<AlertandoLlamadaEnCampanya>", "ALERTANDO_CAMPANYA", "AlertandoLlamadaEnCampanya",
     TC_T("ProcesaTokenEvento: Alertando llamada en campaña"), TC_T("Error en EnviaEvento Alertando Llamada Campaña"),
     TC_T("QueryEvento: Alertando Llamada En Campaña")},
    {"<EstablecidaLlamadaEnCampanya>", "ESTABLECIDA_CAMPANYA", "EstablecidaLlamadaEnCampanya",
     TC_T("ProcesaTokenEvento: Establecida llamada en campaña"),
     TC_T("Error en EnviaEvento Establecida Llamada Campaña"), TC_T("QueryEvento: Establecida Llamada En Campaña")},
    {"<AlertandoLlamadaAgente>", "ALERTANDO_AGENTE", "AlertandoLlamadaAgente",
     "ProcesaTokenEvento: Alertando llamada de agente", "Error en EnviaEvento Alertando Llamada Agente",
     "QueryEvento: Alertando Llamada Agente"},
    {"<EstablecidaLlamadaAgente>", "ESTABLECIDA_AGENTE", "EstablecidaLlamadaAgente",
     "ProcesaTokenEvento: Establecida llamada de agente", "Error en EnviaEvento Establecida Llamada Agente",
     "QueryEvento: Establecida Llamada Agente"},
    {"<EmitidaTransferenciaLlamada>", "EMITIDA_TRANSFER", "EmitidaTransferencia",
     "ProcesaTokenEvento: Emitida transferencia", "Error en EnviaEvento Emitida Transferencia",
     "QueryEvento: Emitida Transferencia Llamada"},
    {"<RecibidaTransferenciaLlamada>", "RECIBIDA_TRANSFER", "RecibidaTransferencia",
     "ProcesaTokenEvento: Recibida transferencia", "Error en EnviaEvento Recibida Transferencia",
     "QueryEvento: Recibida Transferencia Llamada"},
    {"<ColgadaLlamada>", "COLGADA_LLAMADA", "ColgadaLlamada", "ProcesaTokenEvento: Colgada Llamada",
     "Error en EnviaEvento Colgada Llamada", "QueryEvento: Colgada Llamada"},
};

// Missing-field texts by kind (1..7) and field: IdCall, then the others in
// the order they are read.
const char *const missing[7][4] = {
    {TC_T("No se ha encontrado el IdCall en el evento alertando en campaña"),
     TC_T("No se ha encontrado el DevInterloc en el evento alertando campaña"),
     TC_T("No se ha encontrado el TipoContacto en el evento alertando campaña"), nullptr},
    {TC_T("No se ha encontrado el IdCall en el evento establecida en campaña"),
     TC_T("No se ha encontrado el DevInterloc en el evento establecida campaña"),
     TC_T("No se ha encontrado el TipoContacto en el evento establecida campaña"), nullptr},
    {"No se ha encontrado el IdCall en el evento alertando agente",
     "No se ha encontrado el IdAgenteInterloc en el evento alertando agente",
     "No se ha encontrado el DevInterloc en el evento alertando agente",
     "No se ha encontrado el TipoContacto en el evento alertando agente"},
    {"No se ha encontrado el IdCall en el evento establecida agente",
     "No se ha encontrado el IdAgenteInterloc en el evento establecida agente",
     "No se ha encontrado el DevInterloc en el evento establecida agente",
     "No se ha encontrado el TipoContacto en el evento establecida llamada agente"},
    {"No se ha encontrado el IdCall en el evento emitida transferencia",
     "No se ha encontrado el IdTransferencia en el evento emitida transferencia",
     "No se ha encontrado el Info en el evento emitida transferencia", nullptr},
    {"No se ha encontrado el IdCall en el evento recibida transferencia",
     "No se ha encontrado el IdTransferencia en el evento recibida transferencia",
     "No se ha encontrado el Info en el evento recibida transferencia", nullptr},
    {"No se ha encontrado el IdCall en el evento colgada llamada", nullptr, nullptr, nullptr},
};

const char *const responses[15] = {
    "<IniciarSesionAgenteResponse>",   "<FinalizarSesionAgenteResponse>", "<ColgarLlamadaResponse>",
    "<AceptarLlamadaResponse>",        "<RealizarLlamadaResponse>",       "<ConferenciarLlamadaResponse>",
    "<TransferirLlamadaResponse>",     "<SetEstadoAgenteExResponse>",     "<PausarLlamadaResponse>",
    "<GetEstadoAgenteResponse>",       "<RecuperarLlamadaResponse>",      "<GetSiguienteTransaccionResponse>",
    "<IniciarTransaccionResponse>",    "<FinalTransaccionResponse>",      "<SetInfoTransferenciaResponse>",
};

const char *const response_lines[15] = {
    TC_T("QueryRespuesta: Respuesta de Inicio de Sesión"),
    TC_T("QueryRespuesta: Respuesta de Fin de Sesión"),
    "QueryRespuesta: Respuesta de Colgar Llamada",
    "QueryRespuesta: Respuesta de Aceptar Llamada",
    "QueryRespuesta: Respuesta de Realizar Llamada",
    "QueryRespuesta: Respuesta de Conferenciar Llamada",
    "QueryRespuesta: Respuesta de Transferir Llamada",
    "QueryRespuesta: Respuesta de Set Estado Agente",
    "QueryRespuesta: Respuesta de Pausar Llamada",
    "QueryRespuesta: Respuesta de Get Estado Agente",
    "QueryRespuesta: Respuesta de Recuperar Llamada",
    TC_T("QueryRespuesta: Respuesta de Get Siguiente Transacción"),
    TC_T("QueryRespuesta: Respuesta de Iniciar Transacción"),
    TC_T("QueryRespuesta: Respuesta de Finalizar Transacción"),
    "QueryRespuesta: Respuesta de Set Info Transferencia",
};

// Result texts of the responses whose result is read (kinds 1, 2, 15).
struct result_texts {
  const char *missing_line, *missing_error, *negative_cause, *negative_line, *negative_error;
};
result_texts result_of(int kind) {
  switch (kind) {
    case 1:
      return {"ProcesaTokenRespuesta: No se ha encontrado el resultado en la respuesta IniciarSesion",
              TC_T("No se ha encontrado el resultado en la respuesta de inicio de sesión"),
              "ProcesaTokenRespuesta: Respuesta negativa en INICIO_SESION: %s",
              "ProcesaTokenRespuesta: Respuesta negativa en INICIO_SESION",
              TC_T("Error al procesar el inicio de sesión")};
    case 2:
      return {"ProcesaTokenRespuesta: No se ha encontrado el resultado en la respuesta FinalizarSesion",
              TC_T("No se ha encontrado el resultado en la respuesta de fin de sesión"),
              "ProcesaTokenRespuesta: Respuesta negativa en FIN_SESION: %s",
              "ProcesaTokenRespuesta: Respuesta negativa en FIN_SESION",
              TC_T("Error al procesar el fin de sesión")};
    default:
      return {"ProcesaTokenRespuesta: No se ha encontrado el resultado en la respuesta SetInfoTransferencia",
              "No se ha encontrado el resultado en la respuesta de paso de Buffer de Transferencia",
              "ProcesaTokenRespuesta: Respuesta negativa en SET_INFO_TRANSFERENCIA: %s",
              "ProcesaTokenRespuesta: Respuesta negativa en SET_INFO_TRANSFERENCIA",
              "Error al procesar la petición de comunicación del buffer de transferencia"};
  }
}

// The number of a text as the system's atol would read it (leading blanks
// and a sign, digits up to the first other character, none gives 0); a
// number beyond 64 bits keeps its last 18 digits.
bool read_number(std::string_view t, int64_t &value) {
  std::size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r' || t[i] == '\v' ||
                          t[i] == '\f'))
    ++i;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  const std::size_t first = i;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
  std::string_view d = t.substr(first, i - first);
  if (d.size() > 18) d = d.substr(d.size() - 18);
  int64_t v = 0;
  for (char c : d) v = v * 10 + (c - '0');
  value = negative ? -v : v;
  return i > first;
}

uint32_t invoke_number(std::string_view t) {
  int64_t v = 0;
  read_number(t, v);
  return static_cast<uint32_t>(static_cast<uint64_t>(v));
}

int process_version(const std::string &tag) {
  func_trace f("ProcesaTokenVersion");
  std::string v;
  if (first_between(tag, "\"", "\"", v)) trace(3, TC_T("ProcesaTokenVersion: Versión: %s"), v.c_str());
  return 0;
}

// Posts the last error text as ERROR_INTERNO when there is one; 1 then.
int post_last_error(const char *who, const char *line) {
  const std::string e = last_error();
  if (e.empty()) return 0;
  trace(1, "%s: %s%s", who, line, e.c_str());
  send_internal_error(e);
  set_last_error("");
  return 1;
}

int process_response(const std::string &frame) {
  func_trace f("ProcesaTokenRespuesta");
  const int kind = query_respuesta(frame);
  if (kind != 99) {
    std::string id;
    if (!first_between(frame, "\"", "\"", id)) {
      trace(1, "ProcesaTokenRespuesta: No se ha encontrado el InvokeID en la respuesta");
      set_last_error("No se ha encontrado el InvokeID en la respuesta");
      return post_last_error("ProcesaTokenRespuesta", "Ha habido un error al procesar la respuesta: ");
    }
    const uint32_t n = invoke_number(id);
    int removed = -1;
    if (mailbox_lock("ProcesaTokenRespuesta")) {
      removed = lista_eliminar(seg()->pending, n);
      mailbox_unlock();
    } else {
      seg_guard g;
      removed = lista_eliminar(seg()->pending, n);
    }
    if (removed != 0) {
      trace(1, "ProcesaTokenRespuesta: InvokeID no esperado. Ha llegado %u", n);
      lista_imprime(seg()->pending);
      set_last_error("InvokeID no esperado. Error de secuencia");
      return post_last_error("ProcesaTokenRespuesta", "Ha habido un error al procesar la respuesta: ");
    }
  }
  if (kind == 1 || kind == 2 || kind == 15) {
    const result_texts rt = result_of(kind);
    std::string result;
    if (!first_between(frame, "<Resultado>", "</Resultado>", result)) {
      trace(1, "%s", rt.missing_line);
      set_last_error(rt.missing_error);
    } else if (result.find('0') != std::string::npos) {
      std::string cause;
      if (first_between(frame, "<Causa>", "</Causa>", cause)) {
        trace(1, rt.negative_cause, cause.c_str());
        // A refused transfer text matters only while a call is in progress.
        if (kind != 15 || call_id() != "0") set_last_error(cause);
      } else {
        trace(1, "%s", rt.negative_line);
        set_last_error(rt.negative_error);
      }
    } else if (kind == 2) {
      seg_guard g;
      put_field(seg()->logon_state, "OFF");
    }
  } else if (kind == 99) {
    trace(1, "ProcesaTokenRespuesta: Respuesta desconocida");
  }
  return post_last_error("ProcesaTokenRespuesta", "Ha habido un error al procesar la respuesta: ");
}

// Reads a field of an event; false (with the error text set) when missing.
// The log line names the error text, or `line` when it differs.
bool event_field(const std::string &frame, const char *name, const char *error, std::string &out,
                 const char *line = nullptr) {
  if (first_between(frame, std::string("<") + name + ">", std::string("</") + name + ">", out)) return true;
  trace(1, "ProcesaTokenEvento: %s", line ? line : error);
  set_last_error(error);
  return false;
}

int process_event(const std::string &frame) {
  func_trace f("ProcesaTokenEvento");
  const int kind = query_evento(frame);
  trace(5, TC_T("ProcesaTokenEvento: Parámetros: Token: %s"), frame.c_str());
  if (kind >= 1 && kind <= 7) trace(4, "%s", events[kind - 1].kind_line);
  if (kind == 5) {
    seg_guard g;
    ++seg()->transfers;
  }
  if (kind == 8) {
    trace(4, "ProcesaTokenEvento: Keep Alive");
    return 0;
  }
  if (kind == 99) {
    trace(1, "ProcesaTokenEvento: Evento Desconocido");
    return post_last_error("ProcesaTokenEvento", "Ha habido un error al procesar el evento: ");
  }
  const event_kind &ek = events[kind - 1];
  const char *const *miss = missing[kind - 1];
  std::string id;
  if (!first_between(frame, "<IdCall>", "</IdCall>", id)) {
    // Kind 4's IdCall text is logged as it stands in the table.
    trace(1, "ProcesaTokenEvento: %s", miss[0]);
    set_last_error(miss[0]);
    return post_last_error("ProcesaTokenEvento", "Ha habido un error al procesar el evento: ");
  }
  trace(3, "ProcesaTokenEvento: IdCall: %s", id.c_str());
  const std::string id15 = digits(id, 15);
  trace(3, "ProcesaTokenEvento: IdCall: %s", id15.c_str());
  const std::string raw = id.substr(0, 15);  // the identifier fields keep 15 characters
  bool duplicate = false;
  {
    seg_guard g;
    segment &s = *seg();
    if (kind == 2 || kind == 4) put_field(s.call_id, raw);
    if (get_field(s.last_event_call) == raw && s.last_event_kind == kind) {
      duplicate = true;
    } else {
      put_field(s.last_event_call, raw);
      s.last_event_kind = kind;
    }
  }
  if (duplicate) {
    trace(1, "ProcesaTokenEvento: Evento duplicado: %s", ek.name);
    return 0;
  }
  std::string data = id15;
  bool ok = true;
  std::string v;
  auto field = [&](const char *name, const char *error, int width, const char *line1, const char *line2,
                   const char *missing_line = nullptr) {
    if (!ok) return;
    if (!event_field(frame, name, error, v, missing_line)) {
      ok = false;
      return;
    }
    trace(3, line1, v.c_str());
    if (width > 0) {
      v = digits(v, width);
      trace(3, line2, v.c_str());
    }
    data += v;
  };
  switch (kind) {
    case 1:
    case 2:
      field("DevInterloc", miss[1], 10, "ProcesaTokenEvento: DevInterloc: %s", TC_T("ProcesaTokenEvento: Extensión: %s"));
      field("TipoContacto", miss[2], 2, "ProcesaTokenEvento: TipoContacto: %s", "ProcesaTokenEvento: Tipo Contacto: %s");
      break;
    case 3:
    case 4:
      field("IdAgenteInterloc", miss[1], 5, "ProcesaTokenEvento: IdAgenteInterloc: %s",
            "ProcesaTokenEvento: IdAgenteInterloc: %s");
      field("DevInterloc", miss[2], 10, "ProcesaTokenEvento: DevInterloc: %s", TC_T("ProcesaTokenEvento: Extensión: %s"));
      // Kind 4 logs another line than the error text it records.
      field("TipoContacto", miss[3], 2, "ProcesaTokenEvento: TipoContacto: %s", "ProcesaTokenEvento: Tipo Contacto: %s",
            kind == 4 ? "No se ha encontrado el TipoContacto en el evento establecida agente" : nullptr);
      break;
    case 5:
    case 6:
      field("IdTransferencia", miss[1], 15, "ProcesaTokenEvento: IdTransferencia: %s",
            "ProcesaTokenEvento: IdTransferencia: %s");
      field("Info", miss[2], 0, "ProcesaTokenEvento: Info: %s", "");
      break;
    default:
      break;
  }
  if (ok) {
    if (send_event(ek.header, data) != 0) {
      trace(1, "ProcesaTokenEvento: %s", ek.send_error);
      set_last_error(ek.send_error);
    } else if (kind == 7) {
      seg_guard g;
      put_field(seg()->call_id, "0");
    }
  }
  return post_last_error("ProcesaTokenEvento", "Ha habido un error al procesar el evento: ");
}

int process_fault(const std::string &frame) {
  func_trace f("ProcesaTokenError");
  send_fault(frame);
  return 0;
}

// The text behind the first occurrence of `piece` in `rest`.
std::string_view after(std::string_view rest, std::string_view piece) {
  const std::size_t at = rest.find(piece);
  return at == std::string_view::npos ? std::string_view() : rest.substr(at + piece.size());
}

}  // namespace

std::string digits(std::string_view text, int width) {
  int64_t v = 0;
  read_number(text, v);
  char b[32];
  std::snprintf(b, sizeof b, "%0*lld", width, static_cast<long long>(v));
  std::string s = b;
  return s.size() > static_cast<std::size_t>(width) ? s.substr(s.size() - static_cast<std::size_t>(width)) : s;
}

int query_trama(std::string_view tag) {
  func_trace f("QueryTrama");
  trace(5, TC_T("QueryTrama: Parámetros: Trama: %.*s"), static_cast<int>(tag.size()), tag.data());
  struct {
    const char *text;
    int kind;
    const char *line;
  } const kinds[] = {
      {"<?xml version=", 1, TC_T("QueryTrama: Trama de Versión")},
      {"<stream", 2, TC_T("QueryTrama: Trama de Conexión")},
      {"<Response invokeID=", 3, "QueryTrama: Trama de Respuesta"},
      {"</stream>", 4, TC_T("QueryTrama: Trama de Desconexión")},
      {"<Event>", 5, "QueryTrama: Trama de Evento"},
      {"<Fault>", 6, "QueryTrama: Trama de Error"},
  };
  for (const auto &k : kinds)
    if (tag.find(k.text) != std::string_view::npos) {
      trace(3, "%s", k.line);
      return k.kind;
    }
  trace(1, "QueryTrama: Trama Desconocida");
  return 99;
}

int query_respuesta(std::string_view frame) {
  func_trace f("QueryRespuesta");
  trace(5, TC_T("QueryRespuesta: Parámetros: Trama: %.*s"), static_cast<int>(frame.size()), frame.data());
  for (int k = 0; k < 15; ++k)
    if (frame.find(responses[k]) != std::string_view::npos) {
      trace(3, "%s", response_lines[k]);
      return k + 1;
    }
  trace(1, "QueryRespuesta: Respuesta Desconocida");
  return 99;
}

int query_evento(std::string_view frame) {
  func_trace f("QueryEvento");
  trace(5, TC_T("QueryEvento: Parámetros: Trama: %.*s"), static_cast<int>(frame.size()), frame.data());
  for (int k = 0; k < 7; ++k)
    if (frame.find(events[k].element) != std::string_view::npos) {
      trace(3, "%s", events[k].query_line);
      return k + 1;
    }
  if (frame.find("<KeepAlive>") != std::string_view::npos) {
    trace(3, "QueryEvento: Keep Alive");
    return 8;
  }
  trace(1, "QueryEvento: Evento Desconocido");
  return 99;
}

bool process_text(std::string_view text) {
  trace(5, TC_T("REXXProcesaTrama: Parámetros: Trama: %.*s"), static_cast<int>(text.size()), text.data());
  const std::string all(text);
  std::string_view rest = all;
  bool end_of_stream = false;
  while (!rest.empty()) {
    trace(3, "REXXProcesaTrama: Resto de la trama: %.*s", static_cast<int>(rest.size()), rest.data());
    std::string inner;
    if (!first_between(rest, "<", ">", inner)) break;
    const std::string tag = "<" + inner + ">";
    set_last_error("");
    std::string_view next;
    // A frame from its opening text to its end tag; when the end tag is
    // missing only the tag is dropped and the rest handled tag by tag.
    auto framed = [&](const char *open, const char *close, const char *bad_line, int (*handler)(const std::string &)) {
      std::string body;
      if (first_between(rest, open, close, body)) {
        const std::string frame = open + body + close;
        next = after(rest, frame);
        handler(frame);
      } else {
        next = after(rest, tag);
        trace(1, bad_line, tag.c_str());
      }
    };
    switch (query_trama(tag)) {
      case 1:
        trace(3, TC_T("REXXProcesaTrama: Trama de versión: %s"), tag.c_str());
        next = after(rest, tag);
        process_version(tag);
        break;
      case 2:
        trace(3, TC_T("REXXProcesaTrama: Trama de Conexión: %s"), tag.c_str());
        next = after(rest, tag);
        { func_trace c("ProcesaTokenConexion"); }
        break;
      case 3:
        trace(3, "REXXProcesaTrama: Trama de Respuesta: %s", tag.c_str());
        framed("<Response invokeID=", "</Response>", TC_T("REXXProcesaTrama: Trama de Respuesta Errónea: %s"),
               process_response);
        break;
      case 4:
        trace(3, TC_T("REXXProcesaTrama: Trama de Desconexión: %s"), tag.c_str());
        next = after(rest, tag);
        { func_trace d("ProcesaTokenDesconexion"); }
        end_of_stream = true;
        break;
      case 5:
        trace(3, "REXXProcesaTrama: Trama de Evento: %s", tag.c_str());
        framed("<Event>", "</Event>", TC_T("REXXProcesaTrama: Trama de Evento Errónea: %s"), process_event);
        break;
      case 6:
        trace(3, "REXXProcesaTrama: Trama de Error: %s", tag.c_str());
        framed("<Fault>", "</Fault>", TC_T("REXXProcesaTrama: Trama de Error Errónea: %s"), process_fault);
        break;
      default:
        trace(1, "REXXProcesaTrama: Trama Desconocida: %s", tag.c_str());
        next = after(rest, tag);
        break;
    }
    rest = next;
  }
  return end_of_stream;
}

}  // namespace telcti
