// The fixed texts of a hashprobe transcript, the collision limit and the
// probe step: the program's own (src/dialogue_texts.h), so that the reader
// matches, and the page (page.js) writes, what the program writes.
#pragma once

#include "dialogue_texts.h"
