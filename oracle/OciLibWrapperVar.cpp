// Bind and define variables: the value block, the type table, binding and the conversions
// between the block and the caller's forms.
#include "oracle/OciLibWrapper.h"

#include "oracle/OciLibUtil.h"
#include "oracle/OciLibWrapperCall.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

using OciLibDetail::ErrOf;

// Five addresses into the block itself, so that OCI and the cursor buffer find the arrays.
struct TOCIVariable::TBlockHeader
{
    // Parallel arrays with one entry per element. An indicator of -1 means null. Marks is used by
    // this class alone and tells whether the variable may free the handle in a slot.
    sb2* Ind;
    ub2* Alen;
    ub2* Rcode;
    ub1* Marks;
    unsigned char* Slots;
};

// The slot of a piecewise element: the value lives in memory of its own (or the caller's).
struct TOCIVariable::TPiece
{
    // Memory from malloc when Owned is set, otherwise the caller's memory, which must stay valid
    // for as long as the piece points at it.
    char* Data;
    ub4 Length;
    bool Owned;
};

namespace {

struct TTypeInfo
{
    ub2 ExtType;
    ub4 Size;
};

// Gives the external type and default element size for each variable type. A zero external type
// marks a type that cannot be bound, and CheckDefinition refuses it. A zero size for the long
// types means no declared limit, which makes them piecewise.
TTypeInfo TypeInfo(TOCIVarDataType Type, bool LongString)
{
    switch (Type) {
    case otSmallInt:
    // Both integer types travel as four bytes; GetData and SetData convert otSmallInt to and from
    // the caller's two bytes.
    case otInteger: return {SQLT_INT, 4};
    case otFloat:
    case otBCD: return {SQLT_FLT, 8};
    // Numbers travel as text, so no digits are lost to a binary double. This is also why otNumber
    // counts as a character type in the conversions.
    case otNumber: return {SQLT_CHR, 40};
    case otString: return {SQLT_CHR, LongString ? 4000u : 255u};
    case otChar: return {SQLT_AFC, LongString ? 4000u : 255u};
    case otRaw: return {SQLT_BIN, 255};
    case otDateTime: return {SQLT_DAT, 7};
    case otLong: return {SQLT_LNG, 0};
    case otLongRaw: return {SQLT_LBI, 0};
    // An element of a handle type holds a whole pointer.
    case otCursor:
    case otNestedDataSet: return {SQLT_RSET, sizeof(void*)};
    case otCLOB: return {SQLT_CLOB, sizeof(void*)};
    case otBLOB: return {SQLT_BLOB, sizeof(void*)};
    case otCFile: return {SQLT_CFILE, sizeof(void*)};
    case otBFile: return {SQLT_BFILE, sizeof(void*)};
    case otROWID: return {SQLT_CHR, 18};
    default: return {0, 0};
    }
}

bool IsCharOrBinary(TOCIVarDataType Type)
{
    switch (Type) {
    case otNumber: case otString: case otChar: case otRaw: case otLong: case otLongRaw:
    case otROWID: return true;
    default: return false;
    }
}

// BEL, LF, CR and blank go from the end of a value; a tab stays.
size_t TrimmedLength(const char* Data, size_t Length)
{
    while (Length > 0) {
        char c = Data[Length - 1];
        if (c != 7 && c != 10 && c != 13 && c != 32)
            break;
        --Length;
    }
    return Length;
}

std::string Hex(const std::string& Bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string r;
    r.reserve(Bytes.size() * 2);
    // The bytes are read as unsigned, so a byte above 127 cannot give a negative index into the
    // digits. The byte 0x0A becomes "0A".
    for (unsigned char c : Bytes) {
        r += digits[c >> 4];
        r += digits[c & 15];
    }
    return r;
}

// Rounds up to a multiple of 8, so that slots holding pointers or doubles are aligned: 61 becomes
// 64, and 64 stays 64.
constexpr size_t AlignUp(size_t N)
{
    return (N + 7) & ~size_t(7);
}

} // namespace

TOCIVariable::TOCIVariable(TOCIStatement* Statement) : FStatement(Statement)
{
    SetOwner(Statement);
}

TOCIVariable::~TOCIVariable()
{
    try {
        // The elements must go while FStatement is still set, because FreeElement needs a
        // statement to release a handle.
        FreeBuffer();
    } catch (const Exception&) {
        // Destruction never raises; the error handler has seen the failure.
    }
    if (FStatement) {
        FStatement->RemovePieceVariable(this);
        FStatement->RemoveVariable(this);
    }
    // The bind or define handle belongs to the statement.
    FHandle = nullptr;
}

bool TOCIVariable::IsHandleType() const
{
    switch (FDataType) {
    case otCursor: case otNestedDataSet: case otCLOB: case otBLOB: case otCFile: case otBFile:
        return true;
    default: return false;
    }
}

bool TOCIVariable::IsLobType() const
{
    return FDataType == otCLOB || FDataType == otBLOB || FDataType == otCFile ||
           FDataType == otBFile;
}

// otChar and otNumber are trimmed regardless of the flag, otString and otLong only when FStrsTrim
// is set. Raw bytes and row ids keep their full length, since a trailing 32 or 10 may be data
// there.
size_t TOCIVariable::ValueLength(const char* Data, size_t Length) const
{
    const bool trim = FDataType == otChar || FDataType == otNumber ||
                      (FStrsTrim && (FDataType == otString || FDataType == otLong));
    return trim ? TrimmedLength(Data, Length) : Length;
}

bool TOCIVariable::IsLongType() const
{
    return FDataType == otLong || FDataType == otLongRaw;
}

void TOCIVariable::SetDataType(TOCIVarDataType Value)
{
    if (Value == FDataType)
        return;
    // The old block has to go before the type changes: FreeElement picks the OCI free call and the
    // slot layout from the current type.
    FreeBuffer();
    FDataType = Value;
    TTypeInfo info = TypeInfo(Value, FEnableLongString);
    FExtType = info.ExtType;
    // The type's default replaces any size set earlier, so a caller that wants its own size must
    // set it after the type.
    FDataSize = info.Size;
    UpdatePiecewise();
}

void TOCIVariable::SetVarType(TOCIVarType Value)
{
    if (Value == FVarType)
        return;
    FreeBuffer();
    FVarType = Value;
}

void TOCIVariable::SetDataSize(ub4 Value)
{
    if (Value == FDataSize)
        return;
    FreeBuffer();
    FDataSize = Value;
    UpdatePiecewise();
}

void TOCIVariable::SetArrayLen(int Value)
{
    if (Value == FArrayLen)
        return;
    // The loop that frees the elements runs to the old array length, so this has to come before
    // the assignment.
    FreeBuffer();
    FArrayLen = Value;
    // A negative length counts as no elements here. CheckDefinition later refuses any length below
    // 1.
    FArrayCount = static_cast<ub4>(std::max(Value, 0));
}

void TOCIVariable::SetInrecDataSize(int Value)
{
    if (Value == FInrecDataSize)
        return;
    FreeBuffer();
    FInrecDataSize = Value;
    UpdatePiecewise();
}

// Decides whether values sit in the block or behind a TPiece. It changes the slot size, so it may
// only run when no block is laid out; the setters call FreeBuffer first for that reason. With
// FInrecDataSize at 2000, a string of 4000 is piecewise and one of 255 is not.
void TOCIVariable::UpdatePiecewise()
{
    // Actual lengths are 16 bits wide: a larger value can only travel in pieces.
    const int64_t size = FDataSize;
    const bool fitsRecord = size <= FInrecDataSize && size <= kMaxInrecLength;
    switch (FDataType) {
    case otString:
    case otChar:
    case otRaw: FIsPiecewise = !fitsRecord; break;
    case otLong:
    // A long without a declared size has no room to reserve in the block, so it is piecewise
    // whatever the limit.
    case otLongRaw: FIsPiecewise = size == 0 || !fitsRecord; break;
    default: FIsPiecewise = false;
    }
}

// --- The value block

size_t TOCIVariable::SlotSize() const
{
    if (FIsPiecewise)
        return sizeof(TPiece);
    if (IsHandleType())
        return sizeof(void*);
    return FDataSize;
}

// The side arrays take 7 bytes per element. With 8-byte pointers the header is 40 bytes, so three
// elements end at 61 and the slots start at 64. LayOut must place the arrays in the same order and
// sizes.
size_t TOCIVariable::SlotsOffset() const
{
    const size_t n = static_cast<size_t>(std::max(FArrayLen, 0));
    return AlignUp(sizeof(TBlockHeader) + n * (sizeof(sb2) + sizeof(ub2) + sizeof(ub2) + sizeof(ub1)));
}

size_t TOCIVariable::BufferSize() const
{
    return SlotsOffset() + static_cast<size_t>(std::max(FArrayLen, 0)) * SlotSize();
}

// Writes only the header; indicators, lengths and slots keep what the block already holds, so a
// filled block can be attached without losing its values. The two-byte arrays come before the
// one-byte marks, which keeps them aligned for any count.
void TOCIVariable::LayOut(void* Block)
{
    const size_t n = static_cast<size_t>(std::max(FArrayLen, 0));
    auto* bytes = static_cast<unsigned char*>(Block);
    FHeader = static_cast<TBlockHeader*>(Block);
    FHeader->Ind = reinterpret_cast<sb2*>(bytes + sizeof(TBlockHeader));
    FHeader->Alen = reinterpret_cast<ub2*>(FHeader->Ind + n);
    FHeader->Rcode = FHeader->Alen + n;
    FHeader->Marks = reinterpret_cast<ub1*>(FHeader->Rcode + n);
    FHeader->Slots = bytes + SlotsOffset();
}

void TOCIVariable::AllocateBlock()
{
    // Zeroed, so that every piece starts empty and every handle nil.
    FBlock = calloc(1, BufferSize());
    if (!FBlock)
        throw std::bad_alloc();
    // Mode 0 is a block of the variable's own, 2 an attached block with its elements in place, and
    // 1 an attached block whose elements have been freed and must be prepared again before use.
    FBlockMode = 0;
    LayOut(FBlock);
}

// The caller supplies at least BufferSize() bytes, computed with the current type, size and array
// length, and keeps them alive while attached. A null block just detaches.
void TOCIVariable::AttachBuffer(void* Block)
{
    // The elements of an attached block belong to whoever holds the block (the record
    // buffer's rows keep their handles and pieces while the define moves on to another
    // block): letting go of one frees nothing. An own block goes with its elements.
    if (FBlockMode == 0) {
        FreeBuffer();
    } else {
        FBlock = nullptr;
        FHeader = nullptr;
        FBlockMode = 0;
    }
    if (!Block)
        return;
    FBlock = Block;
    FBlockMode = 2;
    LayOut(Block);
}

// Releases the elements and, for an own block, the memory too. An attached block in mode 1 has no
// elements left to free, and its memory stays with its holder. Calling this without a block does
// nothing.
void TOCIVariable::FreeBuffer()
{
    if (!FBlock)
        return;
    // Taken before the elements are freed, because FreeElements turns mode 2 into 1.
    const int mode = FBlockMode;
    if (mode == 0 || mode == 2)
        FreeElementHandles(true);
    if (mode == 0)
        free(FBlock);
    FBlock = nullptr;
    FHeader = nullptr;
    FBlockMode = 0;
}

// Does no checking: a block must be laid out and the index in range, which callers get from
// EnsureElement or CheckIndex.
unsigned char* TOCIVariable::Slot(int Index) const
{
    return FHeader->Slots + static_cast<size_t>(Index) * SlotSize();
}

TOCIVariable::TPiece& TOCIVariable::PieceAt(int Index) const
{
    return *reinterpret_cast<TPiece*>(Slot(Index));
}

void TOCIVariable::CheckIndex(int Index) const
{
    if (Index < 0 || Index >= FArrayLen)
        RaiseLibraryError(OciMsg(oaeVarIndexOutOfRange));
}

void TOCIVariable::CheckDefinition() const
{
    // The external type is still 0 when TypeInfo has no entry for the data type.
    if (FExtType == 0)
        RaiseLibraryErrorFmt(nullptr, OciMsg(oaeVarBadValueType), FName, static_cast<int>(FExtType));
    // A zero size is accepted for these four types only; with any other type the slots would have
    // no room for a value.
    if (FDataSize == 0 && FDataType != otNumber && FDataType != otString &&
        FDataType != otLong && FDataType != otLongRaw)
        RaiseLibraryError(OciMsg(oaeVarBadValueSize));
    if (FArrayLen <= 0)
        RaiseLibraryError(OciMsg(oaeVarBadArrayLength));
}

// Lets callers use an element without preparing anything first. When there is no block, or its
// elements were freed, all elements are prepared and not just this one, and they start as null. A
// block in mode 0 or 2 is left as it is.
void TOCIVariable::EnsureElement(int Index)
{
    CheckIndex(Index);
    if (!FBlock || FBlockMode == 1)
        AllocElementHandles(true);
}

// Puts one element into its starting state: null, with the full capacity as its length. An owned
// handle type also gets a new handle. A handle already in the slot is overwritten without being
// freed, so callers must have released it before.
void TOCIVariable::InitElement(int Index, bool Owned)
{
    const size_t i = static_cast<size_t>(Index);
    FHeader->Ind[i] = -1;
    // The length array is 16 bits wide, so a larger declared size is capped instead of being cut
    // to its low bits.
    FHeader->Alen[i] = static_cast<ub2>(IsHandleType() ? sizeof(void*)
                                                       : std::min<ub4>(FDataSize, kMaxInrecLength));
    FHeader->Rcode[i] = 0;
    FHeader->Marks[i] = Owned ? 1 : 0;
    if (FIsPiecewise) {
        TPiece& piece = PieceAt(Index);
        // The old piece is read before it is replaced, so the slot must hold either zeros or a
        // valid piece at this point.
        if (piece.Owned)
            free(piece.Data);
        piece = TPiece{nullptr, 0, false};
    }
    if (!IsHandleType() || !Owned)
        return;
    void*& element = *reinterpret_cast<void**>(Slot(Index));
    // Cleared first, so that a failure below leaves an empty slot and not a stale pointer that
    // FreeElement would try to release.
    element = nullptr;
    if (!FStatement || !Environment())
        RaiseLibraryError(OciMsg(oaeVarNeedsPrepared));
    void* env = Environment()->Handle();
    if (FDataType == otCursor || FDataType == otNestedDataSet) {
        Check(std::string("OCIHandleAlloc(") + OCIHandleTypeName(OCI_HTYPE_STMT) + ")",
              OCI_CALL(OCIHandleAlloc, env, &element, OCI_HTYPE_STMT, 0, nullptr));
        // A cursor counts as a value as soon as its statement handle exists. A LOB stays null
        // until HasValue finds its locator initialised.
        FHeader->Ind[i] = 0;
    } else {
        ub4 type = FDataType == otCLOB || FDataType == otBLOB ? OCI_DTYPE_LOB : OCI_DTYPE_FILE;
        Check(std::string("OCIDescriptorAlloc(") + OCIHandleTypeName(type) + ")",
              OCI_CALL(OCIDescriptorAlloc, env, &element, type, 0, nullptr));
    }
}

void TOCIVariable::AllocElementHandles(int Index, bool Owned)
{
    CheckDefinition();
    CheckIndex(Index);
    if (!FBlock)
        AllocateBlock();
    if (FBlockMode == 1)
        FBlockMode = 2;
    InitElement(Index, Owned);
}

void TOCIVariable::AllocElementHandles(bool Owned)
{
    CheckDefinition();
    if (!FBlock)
        AllocateBlock();
    if (FBlockMode == 1)
        FBlockMode = 2;
    // If an allocation raises halfway, the remaining elements are not prepared.
    for (int i = 0; i < FArrayLen; ++i)
        InitElement(i, Owned);
}

// Frees what one element holds and empties the slot, so a second call on it does nothing. Owned
// pieces are freed whatever the argument says; a handle goes only if both the argument and the
// element's mark allow it.
void TOCIVariable::FreeElement(int Index, bool Owned)
{
    if (FIsPiecewise) {
        TPiece& piece = PieceAt(Index);
        if (piece.Owned)
            free(piece.Data);
        piece = TPiece{nullptr, 0, false};
        return;
    }
    if (!IsHandleType() || !FHeader->Marks[Index] || !Owned)
        return;
    void*& element = *reinterpret_cast<void**>(Slot(Index));
    if (!element)
        return;
    if (!FStatement)
        RaiseLibraryError(OciMsg(oaeVarNeedsPrepared));
    // The slot is emptied before the OCI call, so a failure that raises cannot lead to the same
    // handle being freed twice.
    void* handle = element;
    element = nullptr;
    if (FDataType == otCursor || FDataType == otNestedDataSet) {
        Check(std::string("OCIHandleFree(") + OCIHandleTypeName(OCI_HTYPE_STMT) + ")",
              OCI_CALL(OCIHandleFree, handle, OCI_HTYPE_STMT));
    } else {
        // The descriptor type must be the one used in InitElement: character and binary LOBs are
        // LOB descriptors, both file types are FILE descriptors.
        ub4 type = FDataType == otCLOB || FDataType == otBLOB ? OCI_DTYPE_LOB : OCI_DTYPE_FILE;
        Check(std::string("OCIDescriptorFree(") + OCIHandleTypeName(type) + ")",
              OCI_CALL(OCIDescriptorFree, handle, type));
    }
}

void TOCIVariable::FreeElementHandles(int Index, bool Owned)
{
    CheckIndex(Index);
    if (!FBlock)
        return;
    // The other elements stand as they are: the block stays prepared and the variable
    // piecewise for them.
    FreeElement(Index, Owned);
}

void TOCIVariable::FreeElementHandles(bool Owned)
{
    FreeElements(Owned, false);
}

void TOCIVariable::FreeElements(bool Owned, bool KeepPieces)
{
    if (!FBlock)
        return;
    // A piecewise element holds no handle: keeping its piece leaves nothing to free.
    if (!(KeepPieces && FIsPiecewise))
        for (int i = 0; i < FArrayLen; ++i)
            FreeElement(i, Owned);
    // Tells EnsureElement to prepare the elements again before the next use of this attached
    // block.
    if (FBlockMode == 2)
        FBlockMode = 1;
    if (FStatement)
        FStatement->RemovePieceVariable(this);
}

// The order matters: InitElement clears a handle slot without freeing it, so allocating first
// would lose the old handle.
void TOCIVariable::ResetElement(int Index)
{
    FreeElementHandles(Index, true);
    AllocElementHandles(Index, true);
}

// --- Binding

void TOCIVariable::Bind()
{
    if (!FStatement)
        RaiseLibraryError(OciMsg(oaeVarNeedsPrepared));
    // Prepares the whole array if needed, so that FHeader and the addresses handed to OCI exist.
    // It also raises when the array length is below 1.
    EnsureElement(0);
    void* value = FHeader->Slots;
    ub2 type = FExtType;
    sb4 size = static_cast<sb4>(IsHandleType() ? sizeof(void*) : FDataSize);
    // A long with a declared size is bound as plain characters or bytes: otLong with size 2000
    // goes as SQLT_CHR of 2000. Without a size it keeps its long type and gets the largest signed
    // 32-bit length.
    if (IsLongType()) {
        if (FDataSize == 0)
            size = 0x7FFFFFFF;
        else
            type = FDataType == otLong ? SQLT_CHR : SQLT_BIN;
    }
    auto* stmt = static_cast<OCIStmt*>(FStatement->Handle());
    if (FVarType == odDefine) {
        OCIDefine* define = nullptr;
        sword status =
            FIsPiecewise
                ? OCI_CALL(OCIDefineByPos, stmt, &define, ErrOf(this), static_cast<ub4>(FPosition),
                           nullptr, size, type, nullptr, nullptr, nullptr, OCI_DYNAMIC_FETCH)
                : OCI_CALL(OCIDefineByPos, stmt, &define, ErrOf(this), static_cast<ub4>(FPosition),
                           value, size, type, FHeader->Ind, FHeader->Alen, FHeader->Rcode,
                           OCI_DEFAULT);
        CheckAt("OCIDefineByPos", FPosition, status);
        FHandle = define;
        FHandleType = OCI_HTYPE_DEFINE;
        // OCI created the handle under the statement handle and releases it with the statement.
        FOwnsHandle = false;
    } else {
        // Relies on the order of the enumeration: each kind after odRet is refused here.
        if (FVarType > odRet)
            RaiseLibraryError(OciMsg(oaeVarBadParamType));
        // Any difference from the last bind binds again: a new block may come back at the
        // old address with another type or size.
        TBoundAs now{value, type, static_cast<ub4>(size), FArrayLen, FIsPiecewise, true};
        const bool same = FHandle && FBoundAs.Valid && FBoundAs.Address == now.Address &&
                          FBoundAs.ExtType == now.ExtType && FBoundAs.Size == now.Size &&
                          FBoundAs.ArrayLen == now.ArrayLen &&
                          FBoundAs.Piecewise == now.Piecewise;
        if (!same) {
            ub4 maxLength = 0;
            ub4* current = nullptr;
            // Only a PL/SQL block takes an array as a table. Any other statement gets a maximum of
            // 0 and no count, which makes it an ordinary bind.
            if (FIsPLSQLTable) {
                ub2 kind = FStatement->StatementType();
                if (kind == 8 || kind == 9) { // BEGIN, DECLARE
                    maxLength = static_cast<ub4>(FArrayLen);
                    // OCI keeps this address and reads or updates the count at execute, so the
                    // variable must not move or die while it is bound.
                    current = &FArrayCount;
                }
            }
            const ub4 mode = FIsPiecewise ? OCI_DATA_AT_EXEC : OCI_DEFAULT;
            void* valuep = FIsPiecewise ? nullptr : value;
            sb2* ind = FIsPiecewise ? nullptr : FHeader->Ind;
            ub2* alen = FIsPiecewise ? nullptr : FHeader->Alen;
            ub2* rcode = FIsPiecewise ? nullptr : FHeader->Rcode;
            OCIBind* bind = nullptr;
            // Position 0 means the variable is bound by name.
            if (FPosition != 0) {
                CheckAt("OCIBindByPos", FPosition,
                        OCI_CALL(OCIBindByPos, stmt, &bind, ErrOf(this),
                                 static_cast<ub4>(FPosition), valuep, size, type, ind, alen,
                                 rcode, maxLength, current, mode));
            } else {
                std::string name = FName;
                // The first character of the name is its colon, so :Total becomes :"Total". The
                // test for an empty name is needed because substr(1) would throw on one.
                if (FQuotedName && OCIClientVersion() > ociVersion816 && !FName.empty())
                    name = ":\"" + FName.substr(1) + "\"";
                Check("OCIBindByName(" + name + ")",
                      OCI_CALL(OCIBindByName, stmt, &bind, ErrOf(this),
                               reinterpret_cast<const OraText*>(name.c_str()),
                               static_cast<sb4>(name.size()), valuep, size, type, ind, alen,
                               rcode, maxLength, current, mode));
            }
            FHandle = bind;
            FHandleType = OCI_HTYPE_BIND;
            FOwnsHandle = false;
            // Stored only after the call's status has been checked, so a bind that raised is not
            // taken for a valid one next time.
            FBoundAs = now;
        }
    }
    // Done even when the bind was skipped as unchanged, because freeing the elements takes the
    // variable off the piece list.
    if (FIsPiecewise)
        FStatement->AddPieceVariable(this);
    FStatement->AddVariable(this);
}

void TOCIVariable::BindTo(TOCIStatement* Statement)
{
    if (Statement != FStatement) {
        // Must run while FStatement still names the old statement: its lists drop the variable,
        // and its handles are freed through it.
        Unbind();
        FStatement = Statement;
        SetOwner(Statement);
    }
    Bind();
}

// Detaches from the statement but keeps the block. Handles are freed before FStatement is cleared,
// since FreeElement raises without a statement.
void TOCIVariable::Unbind()
{
    if (!FStatement)
        return;
    // The indicator of a piecewise element still says "a value": freeing its piece here
    // would send an empty value at the next execute.
    FreeElements(true, true);
    FStatement->RemovePieceVariable(this);
    FStatement->RemoveVariable(this);
    FStatement = nullptr;
    SetOwner(nullptr);
    FHandle = nullptr;
    // Forgets the last bind, so the next one cannot be skipped because the block has the same
    // address.
    FBoundAs = TBoundAs();
}

// --- Values

bool TOCIVariable::HasValue(int Index)
{
    EnsureElement(Index);
    sb2& ind = FHeader->Ind[Index];
    if (IsLobType()) {
        void* locator = *reinterpret_cast<void**>(Slot(Index));
        // For a LOB the stored indicator is worked out anew from the locator on each call, so a
        // value set by SetIsNull does not last.
        ind = -1;
        if (locator) {
            if (!Environment())
                RaiseLibraryError(OciMsg(oaeVarNeedsPrepared));
            OCIBool init = 0;
            Check("OCILobLocatorIsInit",
                  OCI_CALL(OCILobLocatorIsInit, static_cast<OCIEnv*>(Environment()->Handle()),
                           ErrOf(this), static_cast<const OCILobLocator*>(locator), &init));
            if (init)
                ind = 0;
        }
    }
    return ind == 0;
}

// Changes the indicator alone; the bytes, the length and any piece stay as they were.
void TOCIVariable::SetIsNull(int Index, bool Null)
{
    EnsureElement(Index);
    FHeader->Ind[Index] = Null ? -1 : 0;
}

// Hands out a pointer into the block or to the piece without copying, trimming or converting. It
// is valid until the element is changed or the block goes. For a null value the result is false
// and the address null, except for handle types, which still give the slot's address.
bool TOCIVariable::GetDataAddress(int Index, void*& Address, ub4& Length)
{
    EnsureElement(Index);
    Address = nullptr;
    Length = 0;
    if (!IsHandleType() && FHeader->Ind[Index] == -1)
        return false;
    Address = Slot(Index);
    switch (FDataType) {
    case otSmallInt:
    case otInteger: Length = 4; break;
    case otFloat:
    case otBCD: Length = 8; break;
    case otDateTime: Length = 7; break;
    case otNumber: case otString: case otChar: case otRaw: case otLong: case otLongRaw:
        if (FIsPiecewise) {
            Address = PieceAt(Index).Data;
            Length = PieceAt(Index).Length;
        } else {
            // An otChar value fills its whole declared width, padded with blanks, so its length is
            // the declared size and not the stored one.
            Length = FDataType == otChar ? FDataSize : FHeader->Alen[Index];
        }
        break;
    case otROWID: Length = FHeader->Alen[Index]; break;
    case otCursor: case otNestedDataSet: case otCLOB: case otBLOB: case otCFile: case otBFile:
        Length = sizeof(void*);
        return HasValue(Index);
    default: RaiseLibraryError(OciMsg(oaeVarUnsupportedType));
    }
    return true;
}

// Copies one value out in the form asked for by Kind. Dest must have room for it: otChar may fill
// FDataSize bytes, and otRaw as a field needs two bytes more than its data. For a null value of a
// type without handles, neither Dest nor Length is written.
bool TOCIVariable::GetData(int Index, void* Dest, TOCIDataKind Kind, ub4* Length)
{
    EnsureElement(Index);
    unsigned char* slot = Slot(Index);
    auto written = [Length](ub4 N) {
        if (Length)
            *Length = N;
    };
    if (IsHandleType()) {
        memcpy(Dest, slot, sizeof(void*));
        written(sizeof(void*));
        return HasValue(Index);
    }
    if (FHeader->Ind[Index] == -1)
        return false;
    switch (FDataType) {
    case otSmallInt: {
        int32_t v;
        memcpy(&v, slot, 4);
        int16_t s = static_cast<int16_t>(v);
        memcpy(Dest, &s, 2);
        written(2);
        return true;
    }
    case otInteger: memcpy(Dest, slot, 4); written(4); return true;
    case otFloat: memcpy(Dest, slot, 8); written(8); return true;
    case otBCD: {
        // These two kinds expect a scaled 64-bit integer, while the slot holds a double; other
        // kinds get the double as it is.
        if (Kind == dkField || Kind == dkVariant) {
            double d;
            memcpy(&d, slot, 8);
            // Outside the currency range this raises instead of wrapping.
            int64_t c = Currency::FromDouble(d).Value;
            memcpy(Dest, &c, 8);
        } else {
            memcpy(Dest, slot, 8);
        }
        written(8);
        return true;
    }
    case otDateTime: {
        // Three forms of a date: milliseconds as a double for a field, a TDateTime for a variant,
        // and otherwise the seven Oracle bytes unchanged.
        if (Kind == dkField) {
            double ms = TimeStampToMSecs(DateTimeToTimeStamp(OCIDateToDateTime(slot)));
            memcpy(Dest, &ms, 8);
            written(8);
        } else if (Kind == dkVariant) {
            TDateTime dt = OCIDateToDateTime(slot);
            memcpy(Dest, &dt, 8);
            written(8);
        } else {
            memcpy(Dest, slot, 7);
            written(7);
        }
        return true;
    }
    default: break;
    }
    if (!IsCharOrBinary(FDataType))
        RaiseLibraryError(OciMsg(oaeVarUnsupportedType));
    const char* data;
    size_t n;
    if (FIsPiecewise) {
        data = PieceAt(Index).Data;
        n = PieceAt(Index).Length;
    } else {
        data = reinterpret_cast<const char*>(slot);
        // Limits the copy to the slot, even if the stored length is larger than the declared size.
        n = std::min<size_t>(FHeader->Alen[Index], FDataSize);
    }
    n = ValueLength(data, n);
    // Tested after trimming, so an otChar value of blanks only is also reported as null when the
    // flag is set.
    if (n == 0 && FStrsEmpty2Null)
        return false;
    auto* out = static_cast<char*>(Dest);
    // A raw field carries its length in front: three data bytes are written as five.
    if (FDataType == otRaw && Kind == dkField) {
        ub2 prefix = static_cast<ub2>(n);
        memcpy(out, &prefix, 2);
        if (n)
            memcpy(out + 2, data, n);
        written(static_cast<ub4>(n + 2));
        return true;
    }
    if (n)
        memcpy(out, data, n);
    // Trimming took the blanks off and this puts them back, so the result has a fixed width: "ab"
    // in an otChar of 5 comes out as "ab" and three blanks.
    if (FDataType == otChar && n < FDataSize) {
        memset(out + n, ' ', FDataSize - n);
        n = FDataSize;
    }
    written(static_cast<ub4>(n));
    return true;
}

// The reverse of GetData, with the same forms by Kind. A null Source makes the element null. A
// negative Length means the value tells its own length.
void TOCIVariable::SetData(int Index, const void* Source, TOCIDataKind Kind, int64_t Length)
{
    EnsureElement(Index);
    // The old piece must go first, because the slot is about to be overwritten or left as null.
    if (FIsPiecewise)
        FreeElement(Index, true);
    sb2& ind = FHeader->Ind[Index];
    ub2& alen = FHeader->Alen[Index];
    unsigned char* slot = Slot(Index);
    if (!Source) {
        ind = -1;
        return;
    }
    ind = 0;
    if (IsHandleType()) {
        void* p;
        memcpy(&p, Source, sizeof p);
        // A null handle leaves the one in the slot alone. The mark is not touched either, so a
        // handle that the caller wants to keep has to come through SetExternalValue.
        if (p)
            memcpy(slot, &p, sizeof p);
        alen = sizeof(void*);
        // For a LOB this depends on whether its locator is initialised; for a cursor the 0 set
        // above stands.
        ind = HasValue(Index) ? 0 : -1;
        return;
    }
    switch (FDataType) {
    case otSmallInt: {
        int16_t s;
        memcpy(&s, Source, 2);
        int32_t v = s;
        memcpy(slot, &v, 4);
        alen = 4;
        return;
    }
    case otInteger: memcpy(slot, Source, 4); alen = 4; return;
    case otFloat: memcpy(slot, Source, 8); alen = 8; return;
    case otBCD: {
        if (Kind == dkField || Kind == dkVariant) {
            int64_t c;
            memcpy(&c, Source, 8);
            double d = static_cast<double>(c) / Currency::kScale;
            memcpy(slot, &d, 8);
        } else {
            memcpy(slot, Source, 8);
        }
        alen = 8;
        return;
    }
    case otDateTime: {
        if (Kind == dkField) {
            double ms;
            memcpy(&ms, Source, 8);
            // Rounded to whole milliseconds, so a fraction left by floating-point arithmetic does
            // not carry into the conversion.
            DateTimeToOCIDate(TimeStampToDateTime(MSecsToTimeStamp(std::round(ms))), slot);
        } else if (Kind == dkVariant) {
            TDateTime dt;
            memcpy(&dt, Source, 8);
            DateTimeToOCIDate(dt, slot);
        } else {
            memcpy(slot, Source, 7);
        }
        alen = 7;
        return;
    }
    default: break;
    }
    if (!IsCharOrBinary(FDataType))
        RaiseLibraryError(OciMsg(oaeVarUnsupportedType));
    auto* data = static_cast<const char*>(Source);
    size_t n;
    // With an explicit length the source is taken as bare bytes, even for a raw field: no two-byte
    // prefix is read or skipped.
    if (Length >= 0) {
        n = static_cast<size_t>(Length);
    } else if (FDataType == otRaw && Kind == dkField) {
        ub2 prefix;
        memcpy(&prefix, data, 2);
        data += 2;
        n = prefix;
    } else {
        // Without a length the text must end in a zero byte.
        n = strlen(data);
    }
    n = ValueLength(data, n);
    if (n == 0 && FStrsEmpty2Null) {
        ind = -1;
        return;
    }
    // Checked after trimming, so 258 characters ending in three blanks still fit an otChar of 255.
    // A long with size 0 has no limit.
    if (n > FDataSize && (!IsLongType() || FDataSize != 0))
        RaiseLibraryError(OciMsg(oaeVarDataTooLarge));
    if (FIsPiecewise) {
        TPiece& piece = PieceAt(Index);
        // By reference nothing is copied, so the caller's memory must stay valid and unchanged
        // until the value has been sent or replaced.
        if (Kind == dkReference) {
            piece = TPiece{const_cast<char*>(data), static_cast<ub4>(n), false};
        } else {
            // At least one byte is requested, since malloc(0) may return null and would look like
            // a lack of memory.
            char* copy = static_cast<char*>(malloc(std::max<size_t>(n, 1)));
            if (!copy)
                throw std::bad_alloc();
            if (n)
                memcpy(copy, data, n);
            piece = TPiece{copy, static_cast<ub4>(n), true};
        }
        // This is the size of the slot; the length of the value itself is in the piece.
        alen = static_cast<ub2>(sizeof(TPiece));
        return;
    }
    if (n)
        memcpy(slot, data, n);
    if (FDataType == otChar && n < FDataSize) {
        memset(slot + n, ' ', FDataSize - n);
        n = FDataSize;
    }
    alen = static_cast<ub2>(n);
}

// Adds data to the end of a piecewise value: 100 bytes held plus 50 more give one piece of 150. A
// null element starts from an empty piece, and even an append of zero bytes makes it non-null.
void TOCIVariable::AppendPiece(int Index, const void* Data, size_t Length)
{
    if (!FIsPiecewise)
        RaiseLibraryError(OciMsg(oaeVarUnsupportedType));
    EnsureElement(Index);
    TPiece& piece = PieceAt(Index);
    // A value held by reference becomes the variable's own before it grows.
    size_t total = piece.Length + Length;
    char* grown = static_cast<char*>(piece.Owned ? realloc(piece.Data, std::max<size_t>(total, 1))
                                                 : malloc(std::max<size_t>(total, 1)));
    // The piece has not been changed yet, so after a failed realloc it still owns its old memory
    // and can be freed normally.
    if (!grown)
        throw std::bad_alloc();
    if (!piece.Owned && piece.Length)
        memcpy(grown, piece.Data, piece.Length);
    if (Length)
        memcpy(grown + piece.Length, Data, Length);
    piece = TPiece{grown, static_cast<ub4>(total), true};
    FHeader->Ind[Index] = 0;
    FHeader->Alen[Index] = static_cast<ub2>(sizeof(TPiece));
}

void TOCIVariable::SetExternalValue(int Index, const void* Source, TOCIDataKind Kind,
                                    int64_t Length)
{
    EnsureElement(Index);
    // Runs while the mark still stands, because FreeElement skips a handle whose mark is cleared.
    FreeElement(Index, true);
    SetData(Index, Source, Kind, Length);
    // From here on the handle belongs to the caller: FreeElement finds no mark and leaves it
    // alone.
    FHeader->Marks[Index] = 0;
}

// Gives a readable form of one value. Numbers come without quotes, text in quotes, raw data as hex
// digits, and handles as their address padded to full pointer width, 16 digits with 8-byte
// pointers.
std::string TOCIVariable::ValueAsText(int Index)
{
    EnsureElement(Index);
    if (IsHandleType()) {
        void* p = nullptr;
        if (!GetData(Index, &p, dkNative))
            return "NULL";
        return "<HANDLE>" + IntToHex(static_cast<int64_t>(reinterpret_cast<intptr_t>(p)),
                                     static_cast<int>(2 * sizeof(void*)));
    }
    if (FHeader->Ind[Index] == -1)
        return "NULL";
    unsigned char value[8];
    switch (FDataType) {
    case otSmallInt: {
        int16_t v;
        GetData(Index, &v, dkNative);
        return IntToStr(static_cast<int>(v));
    }
    case otInteger: {
        int32_t v;
        GetData(Index, &v, dkNative);
        return IntToStr(static_cast<int>(v));
    }
    case otFloat:
    case otBCD: {
        double v;
        GetData(Index, &v, dkNative);
        return FloatToStr(v);
    }
    case otDateTime:
        GetData(Index, value, dkNative);
        return DateTimeToStr(OCIDateToDateTime(value));
    default: break;
    }
    if (!IsCharOrBinary(FDataType))
        RaiseLibraryError(OciMsg(oaeVarUnsupportedType));
    size_t room = FIsPiecewise ? PieceAt(Index).Length : FDataSize;
    std::string bytes(room + 2, '\0');
    ub4 n = 0;
    // An indicator other than -1 does not settle it: an empty value also counts as null when
    // FStrsEmpty2Null is set.
    if (!GetData(Index, bytes.data(), dkNative, &n))
        return "NULL";
    bytes.resize(n);
    if (FDataType == otNumber)
        return bytes;
    if (FDataType == otRaw || FDataType == otLongRaw) {
        // The limit counts bytes before conversion, so 600 raw bytes show the first 512 as 1024
        // hex digits.
        if (bytes.size() > 512)
            return "(truncated at 512) " + Hex(bytes.substr(0, 512)) + " ...";
        return Hex(bytes);
    }
    if (bytes.size() > 1024)
        return "(truncated at 1024) '" + bytes.substr(0, 1024) + " ...'";
    return "'" + bytes + "'";
}
