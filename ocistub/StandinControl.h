// The stand-in client's test control, an extra export of the stand-in "oci.dll" that only
// tests call (a real client has no such export, so the product never can):
//
//   int StandinControl(const char* Command, char* Reply, int ReplySize);
//
// returns 0 on success, else 1 with the reason in Reply. Words are separated by blanks; a
// word in double quotes may hold blanks. Commands:
//   reset                       forgets the call log, the faults and the options below, and
//                               turns the call log off
//   live                        Reply: the number of live handles and descriptors
//   log on / log off            starts or stops logging calls; the library loads with it off
//   log / clearlog              Reply: one line per call logged since the last clear,
//                               "<entry point>" and for some calls their handle type,
//                               attribute or identifier; a fetch of a cursor column's
//                               cursor ends with "cursor <n>", n counting such cursors
//                               from 1 after a reset
//   fault <call> <status> [<ORA codes> [<skip> [<times>]]]
//                               the call answers <status> (with one error record per code of
//                               the comma-separated list, in order) after letting
//                               <skip> calls pass, <times> times (default 1, -1 for ever);
//                               status 1 lets the call run and adds the record as information.
//                               <call>:<word> strikes only calls whose logged detail ends with
//                               that word: "OCIAttrGet:3" the reads of attribute 3
//                               (OCI_ATTR_DISP_SIZE), whatever the handle
//   throw <call> [badalloc|other]
//                               the call (an entry point's name, StandinControl for the
//                               next command, or QueryText for the catalog's one-row query
//                               after its statement ran) throws inside its body once:
//                               std::bad_alloc (the default) or another std::exception.
//                               The entry point it ran in answers OCI_ERROR with an ORA-04030
//                               or ORA-00600 record on its error handle, if it has one;
//                               StandinControl answers 1 with that text
//   scribble <call>             the call (OCIServerVersion, OCIErrorGet) fills the caller's
//                               text buffer to its last byte with "#", unterminated, once:
//                               OCIServerVersion before anything else (a fault still strikes
//                               after it), OCIErrorGet after the record's text
//   stillexecuting <n>          in non-blocking mode long calls answer OCI_STILL_EXECUTING
//                               n times before they run
//   create <file>               a new stand-in database, holding SYSTEM/MANAGER with the DBA
//                               role; "@ALIAS" for the file of the names file's alias
//   user <file> <user> <password> [external]
//   property <file> <name> <value>   e.g. SERVER_VERSION
//
// A program started by a test reads the same commands from its environment when the library
// loads: STANDIN_CONTROL, commands separated by ";" (a fault for the child to meet).
#pragma once

using TStandinControl = int (*)(const char* Command, char* Reply, int ReplySize);
