/*
 * Binds the regular-expression DLL at run time and keeps one module handle and one table of
 * addresses for the process. LoadOniguruma fills a local table and copies it to the shared one
 * after the required names are found, so a failed attempt leaves the current handle and table as
 * they were. Onig() gives out the shared table by reference. UnloadOniguruma releases the handle
 * but does not empty the table, so calls through it belong between a successful load and the
 * unload.
 */
#include "editor/Oniguruma.h"

#include <windows.h>

namespace onig {

// A name's position here is its index in TOnigEntries::Addresses; loading and Address() both rely
// on that order.
const char* const OnigNames[] = {
    // Encodings.
    "OnigEncodingASCII", "OnigEncodingISO_8859_1", "OnigEncodingISO_8859_2", "OnigEncodingISO_8859_3",
    "OnigEncodingISO_8859_4", "OnigEncodingISO_8859_5", "OnigEncodingISO_8859_6", "OnigEncodingISO_8859_7",
    "OnigEncodingISO_8859_8", "OnigEncodingISO_8859_9", "OnigEncodingISO_8859_10", "OnigEncodingISO_8859_11",
    "OnigEncodingISO_8859_13", "OnigEncodingISO_8859_14", "OnigEncodingISO_8859_15", "OnigEncodingISO_8859_16",
    "OnigEncodingUTF8", "OnigEncodingUTF16_BE", "OnigEncodingUTF16_LE", "OnigEncodingUTF32_BE",
    "OnigEncodingUTF32_LE", "OnigEncodingEUC_JP", "OnigEncodingEUC_TW", "OnigEncodingEUC_KR", "OnigEncodingEUC_CN",
    "OnigEncodingSJIS", "OnigEncodingKOI8", "OnigEncodingKOI8_R", "OnigEncodingCP1251", "OnigEncodingBIG5",
    "OnigEncodingGB18030",
    // Encoding helpers.
    "onigenc_init", "onigenc_set_default_encoding", "onigenc_get_default_encoding",
    "onigenc_set_default_caseconv_table", "onigenc_get_right_adjust_char_head_with_prev",
    "onigenc_get_prev_char_head", "onigenc_get_left_adjust_char_head", "onigenc_get_right_adjust_char_head",
    "onigenc_strlen", "onigenc_strlen_null", "onigenc_str_bytelen_null",
    // Syntaxes.
    "OnigSyntaxASIS", "OnigSyntaxPosixBasic", "OnigSyntaxPosixExtended", "OnigSyntaxEmacs", "OnigSyntaxGrep",
    "OnigSyntaxGnuRegex", "OnigSyntaxJava", "OnigSyntaxPerl", "OnigSyntaxPerl_NG", "OnigSyntaxRuby",
    "OnigDefaultSyntax",
    // Functions: set-up and messages, compiling, searching and matching, regions, names,
    // captures, syntaxes, the end.
    "onig_init", "onig_error_code_to_str", "onig_set_warn_func", "onig_set_verb_warn_func", "onig_new",
    "onig_new_deluxe", "onig_free", "onig_search", "onig_match", "onig_region_new", "onig_region_init",
    "onig_region_free", "onig_region_copy", "onig_region_clear", "onig_region_resize", "onig_region_set",
    "onig_name_to_group_numbers", "onig_name_to_backref_number", "onig_foreach_name", "onig_number_of_names",
    "onig_number_of_captures", "onig_number_of_capture_histories", "onig_get_capture_tree",
    "onig_capture_tree_traverse", "onig_noname_group_capture_is_active", "onig_get_encoding", "onig_get_options",
    "onig_get_case_fold_flag", "onig_get_syntax", "onig_set_default_syntax", "onig_copy_syntax",
    "onig_get_syntax_op", "onig_get_syntax_op2", "onig_get_syntax_behavior", "onig_get_syntax_options",
    "onig_set_syntax_op", "onig_set_syntax_op2", "onig_set_syntax_behavior", "onig_set_syntax_options",
    "onig_set_meta_char", "onig_end", "onig_version", "onig_copyright",
};
const size_t OnigNameCount = sizeof(OnigNames) / sizeof(OnigNames[0]);
// The loader writes one address per name into an array of fixed size, so a list that outgrew it
// would write past its end.
static_assert(sizeof(OnigNames) / sizeof(OnigNames[0]) <= sizeof(TOnigEntries::Addresses) / sizeof(void*));

// Compares the text of the names one by one, then takes the address at the same index. Before the
// first successful load every slot is null.
void* TOnigEntries::Address(std::string_view Name) const
{
    for (size_t i = 0; i < OnigNameCount; ++i)
        if (Name == OnigNames[i])
            return Addresses[i];
    return nullptr;
}

namespace {

HMODULE Library = nullptr;
TOnigEntries Entries;

// T is deduced from the entry, and the cast through void* lets one template serve both functions
// and exported data: for an encoding or a syntax the address found is that of the library's
// object.
template <typename T>
bool Bind(HMODULE Module, const char* Name, T& Entry)
{
    Entry = reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(Module, Name)));
    return Entry != nullptr;
}

}  // namespace

const TOnigEntries& Onig()
{
    return Entries;
}

}  // namespace onig

bool LoadOniguruma()
{
    using namespace onig;
    const HMODULE module = LoadLibraryA("onig.dll");
    if (!module)
        return false;
    // Another build or version may lack a name the system calls: the library is then refused
    // whole.
    TOnigEntries e;
    // A miss is no failure here: the slot stays null, and the typed entries below decide.
    for (size_t i = 0; i < OnigNameCount; ++i)
        e.Addresses[i] = reinterpret_cast<void*>(GetProcAddress(module, OnigNames[i]));
    // The operator &= evaluates its right side even after a miss, so each Bind runs, and one false
    // result keeps the flag false.
    bool all = true;
    all &= Bind(module, "onig_new", e.onig_new);
    all &= Bind(module, "onig_free", e.onig_free);
    all &= Bind(module, "onig_search", e.onig_search);
    all &= Bind(module, "onig_region_new", e.onig_region_new);
    all &= Bind(module, "onig_region_free", e.onig_region_free);
    all &= Bind(module, "onig_error_code_to_str", e.onig_error_code_to_str);
    all &= Bind(module, "onig_end", e.onig_end);
    all &= Bind(module, "onig_version", e.onig_version);
    all &= Bind(module, "onig_copyright", e.onig_copyright);
    all &= Bind(module, "OnigEncodingSJIS", e.OnigEncodingSJIS);
    all &= Bind(module, "OnigSyntaxRuby", e.OnigSyntaxRuby);
    all &= Bind(module, "OnigSyntaxASIS", e.OnigSyntaxASIS);
    if (!all) {
        // Gives back the reference that LoadLibraryA took above.
        FreeLibrary(module);
        return false;
    }
    Library = module;
    Entries = e;
    return true;
}

void UnloadOniguruma()
{
    // Emptying the handle makes a second call do nothing instead of releasing the module twice.
    if (onig::Library) {
        FreeLibrary(onig::Library);
        onig::Library = nullptr;
    }
}
