// The view position of a model in view mode: the document commands and the
// ruler commands attach the section there before they work on it.
#pragma once

#include "veq/hoi_dd.h"

namespace eui {

// Whether the command was given in view mode (the mode to go back to).
bool inView(HOI_DD *dd);

// In view mode attaches the section at page row `row` (1-based) and the
// view position's column; the cursor then is that position inside the
// section. false when the attach fails. Outside view mode: true, nothing
// done.
bool positionAt(HOI_DD *dd, int row);

// positionAt with the view position's own row.
bool position(HOI_DD *dd);

}  // namespace eui
