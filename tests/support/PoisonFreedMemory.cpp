// The painter tests poison freed blocks, as the Oracle tests do: a handler left on an item
// after its painter was freed then fails here.
#include "oracle/PoisonFreedMemory.cpp"
