// Small routines shared by the units of the Oracle access library.
#pragma once

#include "framework/Variants.h"

#include <cstdint>
#include <string>

// LIKE-style mask matching. AnyStr matches any run of characters, AnyChar one character,
// and Escape makes the next mask character literal. A mask that is exactly AnyStr matches
// every text; otherwise an empty text or mask matches nothing. Works on characters of code
// page 932: a trail byte never counts as a wildcard or escape. IgnoreCase compares after the
// system's ANSI upper-casing.
bool MatchMask(const std::string& Text, const std::string& Mask, bool IgnoreCase,
               char AnyStr = '%', char AnyChar = '_', char Escape = '\\');

// 0-based start of the last occurrence of Pattern in Text; npos when there is none or when
// either is empty.
size_t StrRPos(const std::string& Text, const std::string& Pattern);

// A client version text as a number: up to five "."-separated decimal parts, each taking
// two digits, so 8.1.7.0.0 gives 801070000 and 23.5.0.24.7 gives 2305002407. Anything after
// the first blank is ignored; missing parts count as 0. 64-bit, so versions from 22 on fit.
// A part that is not a number raises EConvertError.
int64_t VersionToNumber(const std::string& Version);

// Client version numbers that select between call variants.
constexpr int64_t ociVersion80 = 800000000;       // the oldest client accepted
constexpr int64_t ociVersion81 = 801000000;       // OCIEnvCreate, LOB open/close, direct path
// Clients above this number (8.1.6.0.0 on) index piece indicators by iteration and take
// quoted bind names.
constexpr int64_t ociVersion816 = 801059999;
constexpr int64_t ociVersion90101 = 900010101;    // no OCIDirPathStreamToStream from here on

// Equality that forgives what a round trip through the server changes: unequal types (the
// type code without its flag bits) are unequal; dates within one second are equal, single and
// double floats within 1e-10 (as doubles); empty equals empty and null equals null; anything
// else by Variant::Equals.
bool VarEqualTolerant(const Variant& A, const Variant& B);

// Trimmed; a name in double quotes loses them and keeps its case, any other is upper-cased.
std::string NormalizeName(const std::string& Name);
