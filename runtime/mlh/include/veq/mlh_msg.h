// Messages on the message line, least form until the message line is
// built: mlh_write keeps the newest text (for mlh_text and the tests),
// mlh_umera only counts, mlh_guid keeps the guidance text (for
// mlh_guidText and the tests), mlh_ack reads one key in the section's
// window through the key list given.
#pragma once

#include <cstdint>

extern "C" {

struct SSM_SD;

// Shows text with the attribute in mode (8 error, 16 warning): 1.
int mlh_write(const char *text, uint32_t attr, int mode);
// The newest text written ("" when none or after an erase of it).
const char *mlh_text(void);
// How many texts were written since the process began.
int mlh_writeCount(void);
// Removes the newest message that the caller showed: 1.
int mlh_umera(void);
// Shows a guidance text (none: removes it): 1.
int mlh_guid(const char *text);
// The guidance text shown ("" when none).
const char *mlh_guidText(void);
// Waits for one key of the list at the section's row and column: 0 and
// the key.
int mlh_ack(SSM_SD *sd, int row, int col, int32_t tableLength, const uint8_t *table, uint8_t *type,
            uint8_t *value);

}  // extern "C"
