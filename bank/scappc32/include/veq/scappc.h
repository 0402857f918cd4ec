// SCAPPC32 (libscappc32.so): the APPC object library, its handle table of
// conversations, transaction programs, buffers, lists, links and error
// objects, and the host session interface's code texts.
//
// Every object lives in one table of numbered handles per process (1 to N,
// N set by HANDLE_init, 200 by default); callers hold the numbers. An
// operation of the library returns 0 or the handle of an ERROR object; the
// caller tells them apart with HANDLE_type (3) and deletes the error after
// use. Bad handles, wrong types, an exhausted table and failed allocations
// end the process (exit code 1) through ERROR_fatal: HANDLE_isValid tests a
// handle without that.
#pragma once

#include <cstdint>
#include <cstdio>

#define SA_API extern "C" __attribute__((visibility("default")))

enum : int {
  SA_GENERIC = 0,
  SA_LINK = 1,
  SA_LIST = 2,
  SA_ERROR = 3,
  SA_EVENT = 4,
  SA_BUFFER = 5,
  SA_TP = 6,
  SA_CONV = 7,
};
enum : int { SA_EXTERNAL = 0, SA_HEAP = 1, SA_SHARED = 2 };
inline constexpr int sa_handles_default = 200;
inline constexpr int sa_error_text = 80;    // an ERROR's texts, NUL included
inline constexpr int sa_description = 512;  // a HANDLE_trc area

// Handle table.
SA_API void HANDLE_init(int32_t n);
SA_API uint32_t HANDLE_new(int32_t size, int32_t type);
SA_API void *HANDLE_object(uint32_t handle, int32_t type, const char *source, int32_t line);
SA_API int32_t HANDLE_isValid(uint32_t handle, int32_t type);
SA_API void HANDLE_delete(uint32_t handle);
SA_API int32_t HANDLE_type(uint32_t handle);
SA_API const char *HANDLE_typeName(uint32_t handle);
SA_API const char *HANDLE_trc(uint32_t handle);
SA_API uint32_t HANDLE_getFirst(void);
SA_API uint32_t HANDLE_getNext(void);
SA_API void HANDLE_traceAll(void);

// Lists of handles.
SA_API uint32_t LIST_new(void);
SA_API void LIST_add(uint32_t list, uint32_t object);
SA_API void LIST_remove(uint32_t list, uint32_t object);
SA_API uint32_t LIST_getFirst(uint32_t list);
SA_API uint32_t LIST_getNext(uint32_t list);
SA_API void LIST_release(uint32_t list);
SA_API int32_t LIST_count(uint32_t list);

// Byte buffers.
SA_API uint32_t BUFFER_new(int32_t kind, const void *source, int32_t length, int32_t size, int32_t header);
SA_API void BUFFER_resize(uint32_t buffer, int32_t room, int32_t header);
SA_API void BUFFER_putByte(uint32_t buffer, int32_t byte);
SA_API void BUFFER_putWord(uint32_t buffer, int32_t word);
SA_API void BUFFER_putString(uint32_t buffer, const char *text, int32_t length);
SA_API int32_t BUFFER_getByte(uint32_t buffer);
SA_API int32_t BUFFER_getWord(uint32_t buffer);
SA_API void BUFFER_advance(uint32_t buffer, int32_t n);
SA_API void BUFFER_append(uint32_t buffer);
SA_API void BUFFER_rewind(uint32_t buffer);
SA_API void BUFFER_clear(uint32_t buffer);
SA_API void BUFFER_setCursor(uint32_t buffer, int32_t position);
SA_API void BUFFER_setLength(uint32_t buffer, int32_t length);
SA_API void BUFFER_extend(uint32_t buffer, int32_t n);
SA_API void BUFFER_terminate(uint32_t buffer);
SA_API void BUFFER_addHeader(uint32_t buffer, int32_t n);
SA_API void BUFFER_removeHeader(uint32_t buffer, int32_t n);
SA_API int32_t BUFFER_length(uint32_t buffer);
SA_API int32_t BUFFER_size(uint32_t buffer);
SA_API int32_t BUFFER_capacity(uint32_t buffer);
SA_API uint8_t *BUFFER_first(uint32_t buffer);
SA_API uint8_t *BUFFER_cursor(uint32_t buffer);
SA_API uint8_t *BUFFER_firstFree(uint32_t buffer);
SA_API void BUFFER_print(uint32_t buffer, FILE *stream);
SA_API void BUFFER_a2e(uint32_t buffer);
SA_API void BUFFER_e2a(uint32_t buffer);

// Error objects.
SA_API uint32_t ERROR_new(uint16_t primary, uint32_t secondary, const char *text);
SA_API uint16_t ERROR_primrc(uint32_t error);
SA_API uint32_t ERROR_secrc(uint32_t error);
SA_API const char *ERROR_text(uint32_t error);
SA_API const char *ERROR_primtxt(uint32_t error);
SA_API void ERROR_setPrimrc(uint32_t error, uint16_t primary);
SA_API void ERROR_fatal(const char *text);

// The texts of a code pair (40-byte buffers suffice).
SA_API void SC_ERR_MESS(uint16_t primary, uint32_t secondary, char *ptext, char *stext);

// Conversations (CONV) and transaction programs (TP) over the node's APPC
// verbs. Every operation returns 0 or the handle of an ERROR object.
enum : int { SA_RESET = 0, SA_SEND = 1, SA_RECEIVE = 2, SA_PENDING_POST = 3 };
enum : int { SA_NOFLUSH = 0, SA_FLUSH = 1, SA_CONFIRM = 2, SA_TXN = 3, SA_TXN_CONFIRM = 4 };
SA_API uint32_t CONV_allocate(uint32_t *conv, const char *local, const char *partner);
SA_API uint32_t CONV_allocateRaw(uint32_t *conv, uint32_t tp, int32_t type, int32_t sync, int32_t rtn_ctl,
                                 int32_t mode, const char *plu, const char *mode_name, const char *ptp,
                                 int32_t security, const char *user, const char *password, const void *pip,
                                 int32_t pip_length);
SA_API uint32_t CONV_receiveAllocate(uint32_t *conv, const char *ltp, int32_t mode);
SA_API uint32_t CONV_send(uint32_t conv, uint32_t buffer);
SA_API uint32_t CONV_receive(uint32_t conv, uint32_t buffer, uint8_t *indications, int32_t timeout_s);
SA_API uint32_t CONV_sendError(uint32_t conv, int32_t type);
SA_API uint32_t CONV_requestToSend(uint32_t conv);
SA_API uint32_t CONV_flush(uint32_t conv);
SA_API uint32_t CONV_prepareToReceive(uint32_t conv);
SA_API uint32_t CONV_confirm(uint32_t conv);
SA_API uint32_t CONV_testRTS(uint32_t conv);
SA_API uint32_t CONV_setMode(uint32_t conv, int32_t mode);
SA_API uint32_t CONV_tpEnding(uint32_t conv);
SA_API uint32_t CONV_id(uint32_t conv);
SA_API int32_t CONV_type(uint32_t conv);
SA_API int32_t CONV_sync(uint32_t conv);
SA_API int32_t CONV_mode(uint32_t conv);
SA_API int32_t CONV_state(uint32_t conv);
SA_API uint32_t CONV_ltp(uint32_t conv);
SA_API const char *CONV_ptpName(uint32_t conv);
SA_API uint32_t TP_client(uint32_t *tp, const char *name, const char *alias);
SA_API uint32_t TP_ended(uint32_t tp, int32_t type);
SA_API const uint8_t *TP_id(uint32_t tp);
SA_API const char *TP_userID(uint32_t tp);
SA_API const char *TP_luName(uint32_t tp);
SA_API const char *TP_luAlias(uint32_t tp);
SA_API const char *TP_name(uint32_t tp);
SA_API int32_t TP_state(uint32_t tp);
SA_API int32_t TP_type(uint32_t tp);
SA_API uint32_t TP_conversations(uint32_t tp);
SA_API uint32_t TP_listOfTPs(void);

namespace veq::kernel {
class clock;
}
// Test hook: the clock of the receive waits (null: the system's).
SA_API void scappc32_set_clock(veq::kernel::clock *c);
