// The ordinals of SCAPPC32's exports.
#include "sa_int.h"
#include "veq/kernel/module.h"

#define ORD(n, f) {n, reinterpret_cast<void *>(&f)}

SA_API uint16_t SC_CONTROL(uint32_t, int32_t, void **);
SA_API uint16_t SC_SESS_INIT(uint32_t *, int32_t);
SA_API uint16_t SC_SET(uint32_t, int32_t, void **);
SA_API uint16_t SC_ASC2EB(void *, void *, int32_t, uint32_t *);
SA_API uint16_t SC_SEND(uint32_t, int32_t, void *, int32_t, uint32_t *);
SA_API uint16_t SC_EB2ASC(void *, void *, int32_t, uint32_t *);
SA_API uint16_t SC_OPEN(uint32_t *, int32_t, const char *, const char *, int32_t, uint32_t *, uint32_t *);
SA_API uint16_t SC_CLOSE(uint32_t *, int32_t, uint32_t *);
SA_API uint16_t SC_RECEIVE(uint32_t, void *, int32_t *, int32_t, uint32_t *);

SA_API const veq_ordinal veq_ordinals[];
const veq_ordinal veq_ordinals[] = {
    // Handle table.
    ORD(11, HANDLE_init), ORD(87, HANDLE_new), ORD(23, HANDLE_object), ORD(37, HANDLE_isValid),
    ORD(22, HANDLE_delete), ORD(6, HANDLE_type), ORD(47, HANDLE_typeName), ORD(85, HANDLE_trc),
    ORD(51, HANDLE_getFirst), ORD(41, HANDLE_getNext), ORD(46, HANDLE_traceAll),
    // Lists.
    ORD(67, LIST_new), ORD(63, LIST_add), ORD(4, LIST_remove), ORD(28, LIST_getFirst), ORD(15, LIST_getNext),
    ORD(12, LIST_release), ORD(88, LIST_count),
    // Buffers.
    ORD(90, BUFFER_new), ORD(32, BUFFER_resize), ORD(40, BUFFER_putByte), ORD(43, BUFFER_putWord),
    ORD(58, BUFFER_putString), ORD(38, BUFFER_getByte), ORD(42, BUFFER_getWord), ORD(36, BUFFER_advance),
    ORD(27, BUFFER_append), ORD(33, BUFFER_rewind), ORD(8, BUFFER_clear), ORD(54, BUFFER_setCursor),
    ORD(56, BUFFER_setLength), ORD(30, BUFFER_extend), ORD(55, BUFFER_terminate), ORD(48, BUFFER_addHeader),
    ORD(86, BUFFER_removeHeader), ORD(29, BUFFER_length), ORD(9, BUFFER_size), ORD(50, BUFFER_capacity),
    ORD(20, BUFFER_first), ORD(34, BUFFER_cursor), ORD(53, BUFFER_firstFree), ORD(19, BUFFER_print),
    ORD(82, BUFFER_a2e), ORD(81, BUFFER_e2a),
    // Errors.
    ORD(78, ERROR_new), ORD(24, ERROR_primrc), ORD(10, ERROR_secrc), ORD(2, ERROR_text), ORD(35, ERROR_primtxt),
    ORD(52, ERROR_setPrimrc), ORD(5, ERROR_fatal),
    // Conversations and transaction programs.
    ORD(17, CONV_allocate), ORD(45, CONV_allocateRaw), ORD(92, CONV_receiveAllocate), ORD(73, CONV_send),
    ORD(13, CONV_receive), ORD(39, CONV_sendError), ORD(61, CONV_requestToSend), ORD(84, CONV_flush),
    ORD(3, CONV_prepareToReceive), ORD(14, CONV_confirm), ORD(18, CONV_testRTS), ORD(7, CONV_setMode),
    ORD(25, CONV_tpEnding), ORD(60, CONV_id), ORD(79, CONV_type), ORD(77, CONV_sync), ORD(74, CONV_mode),
    ORD(89, CONV_state), ORD(70, CONV_ltp), ORD(16, CONV_ptpName), ORD(76, TP_client), ORD(69, TP_ended),
    ORD(44, TP_id), ORD(80, TP_userID), ORD(75, TP_luName), ORD(91, TP_luAlias), ORD(65, TP_name),
    ORD(72, TP_state), ORD(68, TP_type), ORD(57, TP_conversations), ORD(31, TP_listOfTPs),
    // The host session interface.
    ORD(1, SC_CONTROL), ORD(21, SC_SESS_INIT), ORD(26, SC_ERR_MESS), ORD(49, SC_SET), ORD(59, SC_ASC2EB),
    ORD(62, SC_SEND), ORD(64, SC_EB2ASC), ORD(66, SC_OPEN), ORD(71, SC_CLOSE), ORD(83, SC_RECEIVE),
    {0, nullptr},
};
