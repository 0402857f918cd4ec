// Binding library: the runtime's operations that live in the binding
// library, and the bridges they use into the runtime host, the VEQ-Basic
// interpreter and the status line.
//
// The functions below have their final interfaces. The dialogue descriptor,
// its parameter block, the root record, the interpreter and the status line
// are built by the runtime; until then they are reached through the bridge
// record COM_RTBRIDGE, which the runtime installs at its start
// (comSetRtBridge). This is the least form of those services: without a
// bridge (or with an empty slot) each function gives the result stated for
// it, and nothing more is claimed.
#pragma once

#include <cstdint>

#include "veq/bind.h"
#include "veq/tlv.h"

extern "C" {

// What a section record tells of its presentation (section manager): its
// sizes, option flags and the settings behind the attributes "va", "ap",
// "pt", "di" and "pl", and its information buffer (null when it has none).
struct COM_SECATTR {
  TLV_ADM *info;
  int height, width, mh, rx;
  uint8_t options;
  uint8_t va, ap, pt, di, pl;
};

struct COM_RTBRIDGE {
  // Dialogue descriptor and its parameter block.
  TLV_ADM *(*ddDataLevel)(void *dd);         // item level of the block's data area
  const char *(*ddDirPath)(void *dd);        // the dialogue's object directory, or null
  const char *(*pbSec)(void *dd);            // the block's `sec` (object name)
  uint16_t (*pbSecType)(void *dd);           // the block's `sec_type`
  uint32_t (*pbSubFun)(void *dd);            // the block's `sub_fun`
  void (*pbSetExtRc)(void *dd, int32_t rc);  // sets the block's `ext_rc`
  // Root record and the runtime's current record.
  const char *(*rootProgramFile)(void);  // VEQ-Basic program file named in the root record
  void **(*exceptStackCell)(void);       // where the exception-stack pointer is kept
  // Runtime object stack: stk_veq_paramId of a runtime-stack record (the
  // parameter buffer of its top buffer-set frame, or null).
  TLV_ADM *(*stkParamId)(void *record);
  // VEQ-Basic interpreter: bas_ip_newSubr, bas_ip_fillPb, bas_ip, the
  // block's state after the run, bas_ip_deleteSubr, bas_ip_disableDebug,
  // bas_ip_enableDebug.
  void *(*basNewSubr)(const char *name);
  void (*basFillPb)(void *pb, const char *programFile, TLV_ADM *dial, TLV_ADM *sect, TLV_ADM *step,
                    int *keyType, int *keyValue, int debug, void *userData);
  int (*basIp)(void *pb);
  int (*basState)(void *pb);
  void (*basDeleteSubr)(void *pb);
  int (*basDisableDebug)(void);
  int (*basEnableDebug)(void);
  // Status line: slh_switch(operation, indicator).
  int (*slhSwitch)(int operation, int indicator);
  // Section manager: the presentation of a section record; 0 when filled.
  int (*secAttrs)(void *section, COM_SECATTR *out);
};

// Installs the runtime's bridge (the record must live as long as it is
// installed); null removes it. Set at start, read from every thread.
void comSetRtBridge(const COM_RTBRIDGE *bridge);
const COM_RTBRIDGE *comGetRtBridge(void);

// The exception-stack pointer kept in the runtime's current record; null
// (and setting does nothing) while the runtime keeps none.
void *com_getExceptStack(void);
void com_setExceptStack(void *value);

// Runs the named VEQ-Basic subroutine as a one-line program "gosub <name>"
// with the program file, the dialogue, section and step buffers, the places
// for a returned key (key type, key value), the debug flag and the user
// data: 0; 98 when the run ended in an error state; 51 when the interpreter
// call cannot be made (also while no interpreter is there).
int com_gsub(const char *programFile, const char *name, TLV_ADM *dial, TLV_ADM *sect, TLV_ADM *step,
             int *keyType, int *keyValue, int debug, void *userData);
// com_gsub with the program file of the root record. With VEQ_OPT letter
// "B" the debug flag is the status-line switch of the Basic debugger;
// otherwise it is 0 and the debugger is off for the call (and on again
// afterwards when it was on).
int com_gosub(const char *name, TLV_ADM *dial, TLV_ADM *sect, TLV_ADM *step, void *userData);

// Writes a section's presentation attributes into buffer: first the items
// of its information buffer, then "he", "wi", "mh", "mw", "rx" and "op" as
// numbers (0xCE00, "+n") and "va", "ap", "pt", "di", "pl" as names of the
// value-name table (0xCF00). 0; 51 when a write fails; 90 when the section
// cannot be asked (also without a bridge).
int com_psattr(void *section, TLV_ADM *buffer);

// The object-file handler row of the runtime's handler table (init, kill,
// open and close are com_nullf). Receive reads the object named by the
// block's `sec` into the block's data area; send writes the data area's
// object. The object kind follows from `sec_type`:
//   0 or 0xA461 'S' (83), 0xB455 'V', 0xB456 'F', 0xB45E 'I', 0xB462 'K',
//   0xB463 'M', 0xD409 'U', 0xD40B 'C'; any other: 90.
// The object directory is the data of item 0xC704 of the data area (more
// than 82 bytes: 90), else the dialogue's directory (none: 47).
// Results: 0, the object-file handler's code (20 and 30 also put its status
// into `ext_rc`), 51 no memory, 95 (send) no item of type `sec_type`, 90 a
// bad request (also without a bridge).
int fih_receiv(void *dd);
int fih_send(void *dd);

}  // extern "C"
