// Inside PMUTIL32: the banners of this process.
#pragma once

namespace pmutil32 {

// Stops every banner this process started and waits for their threads
// (the library's end: their code goes away with it).
void banners_stop_all();

}  // namespace pmutil32
