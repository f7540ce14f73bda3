// The stand-in Oracle client library. It exports the entry points that a client of version
// OCISTUB_VERSION offers (two digits per version part, 8.1.7.0.0 = 801070000); calls that are
// not implemented yet fail with OCI_ERROR.
#include "oracle/OciIntf.h"

#define OCI_EXPORT extern "C" __declspec(dllexport)

#ifdef OCISTUB_MISSING_EXPORTS
// Built under other names, so that the exports the loader asks for are absent.
#define OCIPasswordChange OCIPasswordChange_absent
#define OCILobTrim OCILobTrim_absent
#endif

#define OCI_STUB(name, params)                                                                 \
    OCI_EXPORT sword name params { return OCI_ERROR; }

// Every client from 8.0 on.
OCI_ENTRIES_INIT80(OCI_STUB)
OCI_ENTRIES_HANDLES(OCI_STUB)
OCI_ENTRIES_CORE(OCI_STUB)
OCI_ENTRIES_LOBFILE80(OCI_STUB)
OCI_ENTRIES_DESCRIBE(OCI_STUB)

#if OCISTUB_VERSION >= 801000000
OCI_ENTRIES_INIT81(OCI_STUB)
OCI_ENTRIES_RESET(OCI_STUB)
OCI_ENTRIES_LOBOPEN81(OCI_STUB)
OCI_ENTRIES_DIRPATH(OCI_STUB)
OCI_ENTRIES_LOBTEMP(OCI_STUB)
#if OCISTUB_VERSION < 900010101
OCI_ENTRIES_DIRPATH_S2S(OCI_STUB)
#endif
#endif
