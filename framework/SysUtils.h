// String and conversion routines of the framework.
#pragma once

#include "framework/System.h"

#include <string>

// Lower/upper case through the system's ANSI conversion (code page 932 aware:
// double-byte characters are left as they are).
std::string AnsiLowerCase(const std::string& S);
std::string AnsiUpperCase(const std::string& S);
