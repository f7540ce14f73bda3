// Shift-JIS characters whose glyphs depend on the machine (vendor extensions).
#pragma once

#include <string>

// Whether the double-byte character whose lead byte is S[Index] (1-based) is one of the
// codes $8540-$889E, $EB40-$EFFC or $F040 and above. False when Index is outside S or the
// lead byte has no trail byte.
bool IsPlatformDependentChar(const std::string& S, int Index);
