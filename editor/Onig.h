// Our own declarations of the part of Oniguruma 6.9's interface the extended editor calls,
// laid out as the library's public interface has them. Nothing is linked: the entry points
// are bound at run time from "onig.dll" (Oniguruma.h).
#pragma once

namespace onig {

using OnigUChar = unsigned char;
using OnigOptionType = unsigned int;

// Opaque: the library's compiled pattern, encodings and syntaxes are only ever pointed at.
struct OnigRegexType;
using OnigRegex = OnigRegexType*;
struct OnigEncodingType;
using OnigEncoding = OnigEncodingType*;
struct OnigSyntaxType;

// A match's registers: group i spans [beg[i], end[i]) bytes of the searched text, -1 when the
// group took no part.
struct OnigRegion
{
    int allocated;
    int num_regs;
    int* beg;
    int* end;
    void* history_root;
};

struct OnigErrorInfo
{
    OnigEncoding enc;
    OnigUChar* par;
    OnigUChar* par_end;
};

constexpr OnigOptionType ONIG_OPTION_NONE = 0;
constexpr OnigOptionType ONIG_OPTION_IGNORECASE = 1;
constexpr OnigOptionType ONIG_OPTION_FIND_NOT_EMPTY = 32;
constexpr int ONIG_NORMAL = 0;
constexpr int ONIG_MISMATCH = -1;
constexpr int ONIG_MAX_ERROR_MESSAGE_LEN = 90;

using onig_new_t = int (*)(OnigRegex* reg, const OnigUChar* pattern, const OnigUChar* pattern_end,
                           OnigOptionType option, OnigEncoding enc, OnigSyntaxType* syntax,
                           OnigErrorInfo* einfo);
using onig_free_t = void (*)(OnigRegex reg);
// A range below start searches backwards.
using onig_search_t = int (*)(OnigRegex reg, const OnigUChar* str, const OnigUChar* end,
                              const OnigUChar* start, const OnigUChar* range, OnigRegion* region,
                              OnigOptionType option);
using onig_region_new_t = OnigRegion* (*)();
using onig_region_free_t = void (*)(OnigRegion* region, int free_self);
using onig_error_code_to_str_t = int (*)(OnigUChar* s, int err_code, ...);
using onig_end_t = int (*)();
using onig_version_t = const char* (*)();
using onig_copyright_t = const char* (*)();

}  // namespace onig
