// This program too overwrites every block it frees, so that a hook entry or list used after
// it was freed crashes here instead of quietly reading its old contents.
#include "oracle/PoisonFreedMemory.cpp"
