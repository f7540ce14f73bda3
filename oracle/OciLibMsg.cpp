/*
 * Turns a numeric message code into the library's full error text. The rows hold code, area and
 * text apart; the first lookup of a known code joins all rows into a parallel list of strings, and
 * later lookups return references into that list. The %s and %d marks stay in the result for the
 * code that raises the error to fill in. The loader texts and the command list stand outside the
 * table as plain constants. Japanese texts are stored as Shift-JIS bytes.
 */
#include "oracle/OciLibMsg.h"

#include <cstdio>
#include <vector>

namespace {

// A code is not a position: the numbers have gaps, so rows are found by comparing Code. Codes must
// stay unique, because the lookup stops at the first match. In the Japanese row the literal is
// split before the final B: a hex escape takes in all hex digits that follow, so \x81B would be
// read as one escape.
const TOciMsgEntry kMessages[] = {
    {4, "VAR", "Index is out of array range"},
    {5, "VAR", "Bad or undefined variable value size"},
    {6, "VAR", "Bad or undefined variable array length"},
    {7, "VAR", "Bad or undefined variable [%s] value type %d"},
    {8, "VAR", "Unsupported variable data type"},
    {10, "VAR", "Data is to large for variable"},
    {11, "VAR", "Variable require prepared statement for operation"},
    {12, "VAR", "Bad or undefined variable param type"},
    {13, "STMT", "Piece wiese operation for unknown variable"},
    {14, "STMT", "Piece wiese operation for invalid variable"},
    {15, "INIT", "Entry point [%s] not found in OCI DLL"},
    {18, "TX", "Maximum length (%d) of GTRID exceeded - %d"},
    {19, "TX", "Maximum length (%d) of BQUAL exceeded - %d"},
    {20, "TX", "Maximum length (%d) of transaction name exceeded - %d"},
    {51, "CRS", "OCI cursor must be closed"},
    {52, "CRS", "Cannot use cached updates for OCI cursor with BLOB define variables"},
    {53, "CRS", "Invalid define variable position"},
    {60, "DEADCRS", "Invalid record number"},
    {62, "DEADCRS", "Can not delete/modify [rsEmpty, rsNew*Applyed, rsDataSetBuffer] buffer"},
    {63, "DEADCRS", "Invalid bookmark"},
    {64, "DEADCRS", "Apply of cached updates failed"},
    {65, "DEADCRS", "Cannot recurse apply cached updates"},
    {66, "DEADCRS", "To apply updates need callback"},
    {67, "DEADCRS", "OCI cursor must be bidirectional"},
    {80, "PAR", "Can not assign value to parameter"},
    {81, "PAR", "For complex type params use specific methods"},
    {82, "PAR", "Macros [%s] not found"},
    {83, "PAR", "Can't assign value to parameter by reference"},
    {84, "PAR", "Param is not of handle type"},
    {100, "DB", "DataBase must be active"},
    {101, "DB", "DataBase must be inactive"},
    {102, "DB", "Unable to connect to ORACLE after %d attempts"},
    {103, "DB", "DataBase [%s] is unknown"},
    {104, "Q", "Can not describe select list for a statement without rowset"},
    {105, "DB", "Too many close braces in names file after alias [%s]"},
    {107, "FP", "Invalid fetch parameter [%s] value"},
    {108, "SDS", "Statement execution failed"},
    {110, "DS", "DataSet not in Edit modes"},
    {112, "DS", "Found uncompiled expression. Reopen dataset"},
    {113, "DS", "Compilation of record constraint failed. %s"},
    {114, "DS", "Compilation of field constraint failed. %s"},
    {115, "DS", "Compilation of field default value failed. %s"},
    {116, "DS", "Record constraint failed. %s"},
    {117, "DS", "Field constraint failed. %s"},
    {118, "DS", "Field default value failed. %s"},
    {119, "DS", "Can not %s. It is disabled"},
    {120, "BLOB", "BLOB field [%s] readonly"},
    {121, "BLOB", "TOCILongStream can't be used for field [%s]"},
    {122, "BLOB", "TOCILobStream can't be used for field [%s]"},
    {127, "DS", "Can not call Open for a statement without rowset"},
    {128, "Q", "Can not call ExecSQL for statement with rowset"},
    // "ユニークキーの更新はサポートしていません。"
    {129, "Q",
     "\x83\x86\x83j\x81[\x83N\x83L\x81[\x82\xCC\x8DX\x90V\x82\xCD\x83T\x83|\x81[\x83g\x82\xB5"
     "\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1\x81" "B"},
    {132, "SP", "Remote PL/SQL objects not supported (use TOCIQuery)"},
    {133, "SP", "Cannot parse PL/SQL objects name"},
    {136, "TX", "Transaction must be inactive"},
    {137, "TX", "DatabaseName mismatch - [%s] and [%s]"},
    {138, "TX", "For Suspend transaction must be started explicitly"},
    {139, "TX", "Can't connect other TM because current have active transaction"},
    {140, "UPD", "Can not change property, when updates pending"},
    {141, "NDS", "Parent data set valid info required"},
    {170, "UPS", "Can not generate %s command for data set"},
    {171, "UPS", "Record has been deleted by another user"},
    {172, "UPS", "Record has been changed by another user"},
    {173, "UPS", "Record is locked by another user"},
    {174, "UPS", "Can not use specified SQL for refresh command"},
};

const int kMessageCount = static_cast<int>(sizeof kMessages / sizeof kMessages[0]);

// Composed once; the table is small and the texts never change.
const std::vector<std::string>& ComposedMessages()
{
    // A local static is built on the first call, and the language guards that step against threads
    // entering at once. Entry i belongs to kMessages[i]; OciMsg depends on this equal order.
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> result;
        result.reserve(kMessageCount);
        for (const TOciMsgEntry& e : kMessages) {
            char head[32];
            // The prefix, the longest 32-bit number with its sign, the slash and the terminator
            // take 16 characters, so 32 suffice. Code 100 gives "OAE100/" and the row becomes
            // "OAE100/DB - DataBase must be active". The row's text is appended, not used as a
            // format, so its marks survive.
            std::snprintf(head, sizeof head, "OAE%d/", e.Code);
            result.push_back(std::string(head) + e.Area + " - " + e.Text);
        }
        return result;
    }();
    return texts;
}

} // namespace

// "オラクル接続ソフトがインストールされていません。"
const char SOCINotInstalled[] =
    "\x83I\x83\x89\x83N\x83\x8B\x90\xDA\x91\xB1\x83\x5C\x83t\x83g\x82\xAA\x83" "C\x83\x93\x83X"
    "\x83g\x81[\x83\x8B\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1\x81" "B";
// "Fenwrit8,XPは、Net8 8.0.3以降が必要です。"
const char SOCIBadVersion[] =
    "Fenwrit8,XP\x82\xCD\x81" "ANet8 8.0.3\x88\xC8\x8D~\x82\xAA\x95K\x97v\x82\xC5\x82\xB7\x81" "B";
// "オラクル接続ソフトの読み込みでエラーが発生しました。 %s"
const char SOCILoadError[] =
    "\x83I\x83\x89\x83N\x83\x8B\x90\xDA\x91\xB1\x83\x5C\x83t\x83g\x82\xCC\x93\xC7\x82\xDD\x8D\x9E"
    "\x82\xDD\x82\xC5\x83G\x83\x89\x81[\x82\xAA\x94\xAD\x90\xB6\x82\xB5\x82\xDC\x82\xB5\x82\xBD"
    "\x81" "B %s";
const char SOCIUpdateCommands[] = "Lock;Unlock;Update;Insert;Delete;Refresh";

const TOciMsgEntry* OciMsgTable()
{
    // Valid indexes run from 0 to OciMsgCount() - 1; no end marker closes the array.
    return kMessages;
}

int OciMsgCount()
{
    return kMessageCount;
}

const std::string& OciMsg(int Code)
{
    // Static because the function returns a reference, which must stay valid after the call.
    static const std::string none;
    // Code 6 is found at i = 2 and takes the third composed text; code 9 matches no row and falls
    // through, without composing anything.
    for (int i = 0; i < kMessageCount; ++i)
        if (kMessages[i].Code == Code)
            return ComposedMessages()[i];
    return none;
}
