// The program tests poison freed blocks, as the Oracle tests do: a menu handler left behind by
// a freed painter then fails here.
#include "oracle/PoisonFreedMemory.cpp"
