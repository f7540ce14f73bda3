// This program too overwrites every block it frees, so that an undo step or row used after
// it was freed crashes here instead of quietly reading its old contents.
#include "oracle/PoisonFreedMemory.cpp"
