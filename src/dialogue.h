// The dialogue, for main and for harnesses that run it in-process (the
// fuzzer, the tests).
#pragma once

// Runs the whole dialogue on the console's descriptors and returns the exit
// status: 0 when the input ends while a key word is awaited, 1 after the
// collision abort, 2 when no table is ever made or reading input fails.
int runDialogue();
