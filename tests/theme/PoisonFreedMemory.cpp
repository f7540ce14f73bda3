// The theme tests poison freed blocks too: a listener or control called after it was freed
// then fails here instead of quietly reading its old contents.
#include "oracle/PoisonFreedMemory.cpp"
