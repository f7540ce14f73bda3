// The Unicode library's tests poison every block they free: the application object or an
// action helper reached after it was freed fails here.
#include "oracle/PoisonFreedMemory.cpp"
