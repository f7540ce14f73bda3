// Descriptors: the select-list items of a described statement and the LOB locators.
#include "oracle/OciLibWrapper.h"

#include "oracle/OciLibUtil.h"
#include "oracle/OciLibWrapperCall.h"

using OciLibDetail::ErrOf;

namespace {

// Wraps two kinds of OCI descriptor: the parameter descriptor of a select-list column, whose
// attributes decide the type and size of the variable for that column, and the LOB or file
// locator, through which data is read and written. Client calls go through OCI_CALL and their
// status through Check. A select item needs Describe before its attributes can be read. A locator
// is either allocated here and freed by the descriptor destructor, or borrowed and left alone.
// Clients before 8.1 take separate branches for opening and closing.
constexpr ub1 kCharsetFormImplicit = 1; // SQLCS_IMPLICIT
constexpr ub1 kLobReadOnly = 1;         // OCI_LOB_READONLY, also OCI_FILE_READONLY
constexpr ub1 kLobReadWrite = 2;        // OCI_LOB_READWRITE
constexpr ub1 kTempBlob = 1;            // OCI_TEMP_BLOB
constexpr ub1 kTempClob = 2;            // OCI_TEMP_CLOB
constexpr OCIDuration kDurationSession = 10;
constexpr int kOraIllegalAttribute = 24328;
// What a number's text needs when the client cannot tell its display size.
constexpr ub4 kNumberTextSize = 40;

void* EnvOf(TOCIHandle* H)
{
    TOCIEnvironment* env = H->Environment();
    return env ? env->Handle() : nullptr;
}

bool Before81()
{
    return OCIClientVersion() < ociVersion81;
}

} // namespace

// --- TOCIDescriptor

TOCIDescriptor::~TOCIDescriptor()
{
    if (!FHandle)
        return;
    void* handle = FHandle;
    // Cleared first, so that the handle layer does not free it as a handle as well.
    FHandle = nullptr;
    try {
        Check(std::string("OCIDescriptorFree(") + OCIHandleTypeName(FHandleType) + ")",
              OCI_CALL(OCIDescriptorFree, handle, FHandleType));
    } catch (const Exception&) {
        // Freeing never raises; the error handler has seen the failure.
    }
}

// Allocates through the environment of Owner and records Type, which the destructor needs to free
// the descriptor as the right kind. FHandle is set only after Check has accepted the call, so a
// raised failure leaves nothing to free.
void TOCIDescriptor::AllocDescriptor(TOCIHandle* Owner, ub4 Type)
{
    std::string name = std::string("OCIDescriptorAlloc(") + OCIHandleTypeName(Type) + ")";
    void* env = Owner ? EnvOf(Owner) : nullptr;
    FHandleType = Type;
    if (!env) {
        Check(name, OCI_INVALID_HANDLE);
        return;
    }
    void* handle = nullptr;
    Check(name, OCI_CALL(OCIDescriptorAlloc, env, &handle, Type, 0, nullptr));
    FHandle = handle;
    FOwnsHandle = FHandle != nullptr;
}

// --- TOCISelectItem

TOCISelectItem::TOCISelectItem(TOCIStatement* Statement, int Position) : FPosition(Position)
{
    SetOwner(Statement);
    FHandleType = OCI_DTYPE_PARAM;
}

TOCISelectItem::~TOCISelectItem()
{
    // The parameter descriptor belongs to the statement.
    FHandle = nullptr;
}

// Gets the descriptor of column FPosition from the owning statement, which must have been
// described or executed by then. OCI counts positions from 1.
void TOCISelectItem::Describe()
{
    void* param = nullptr;
    Check("OCIParamGet(" + std::to_string(FPosition) + ")",
          OCI_CALL(OCIParamGet, Owner() ? Owner()->Handle() : nullptr, OCI_HTYPE_STMT, ErrOf(this),
                   &param, static_cast<ub4>(FPosition)));
    FHandle = param;
}

namespace {

// Each attribute at exactly the width the client writes, into a zeroed variable: a wider
// variable would keep whatever the client does not overwrite.
template <typename T> T ReadParamAttr(TOCIHandle* Item, ub4 Attr, const char* Name)
{
    T value = 0;
    Item->Check(Name, OCI_CALL(OCIAttrGet, Item->Handle(), Item->HandleType(), &value, nullptr,
                               Attr, ErrOf(Item)));
    return value;
}

} // namespace

// Maps the column's Oracle type code to a variable type, looking at size, precision and scale
// where the code alone does not decide. The Enable switches say which of the possible types may be
// used; an unlisted code gives otUnknown.
TOCIVarDataType TOCISelectItem::DataType()
{
    const ub2 type = GetAttrUB2(OCI_ATTR_DATA_TYPE);
    switch (type) {
    case 1:
    case 9: {
        // With EnableLongString a VARCHAR2(4000) is otString; without it only sizes up to 255 are,
        // so it becomes otLong. Above 8192 the result is otLong whatever the switch says.
        const ub2 size = GetAttrUB2(OCI_ATTR_DATA_SIZE);
        return size <= 8192 && (EnableLongString || size <= 255) ? otString : otLong;
    }
    case 8: return otLong;
    case 2: {
        const sb2 precision = ReadParamAttr<sb2>(this, OCI_ATTR_PRECISION, "OCIAttrGet sb2");
        // Unsigned, so a negative scale never passes the tests below.
        const ub1 scale = ReadParamAttr<ub1>(this, OCI_ATTR_SCALE, "OCIAttrGet ub1");
        // A 16-bit integer holds every NUMBER(4) and a 32-bit one every NUMBER(9); one more
        // digit would overflow them.
        if (EnableInteger && scale == 0 && precision >= 1 && precision <= 4)
            return otSmallInt;
        // Both integer tests have to precede the BCD one, which a NUMBER(9) also passes: precision
        // 9 and scale 0 lie within its limits.
        if (EnableInteger && scale == 0 && precision >= 5 && precision <= 9)
            return otInteger;
        // NUMBER(12,2) stops here when EnableBCD is set. NUMBER(12,5) fails the scale limit and
        // ends as otFloat below; a scale of -2 reads as 254 and fails as well.
        if (EnableBCD && scale <= 4 && precision >= 1 && precision <= 19)
            return otBCD;
        // Precision 0, which the client gives for a NUMBER declared without one, fails the range
        // test, so with EnableNumber it becomes otNumber, as does NUMBER(20).
        return !EnableNumber || (precision >= 1 && precision <= 14) ? otFloat : otNumber;
    }
    case 3:
    case 29: return otInteger;
    case 11:
    case 104: return otROWID;
    case 12: return otDateTime;
    case 23: return otRaw;
    case 24: return otLongRaw;
    case 96: {
        if (EnableFixedString)
            return otChar;
        const ub2 size = GetAttrUB2(OCI_ATTR_DATA_SIZE);
        return EnableLongString || size <= 255 ? otString : otLong;
    }
    case 102: return otCursor;
    case 112: return otCLOB;
    case 113: return otBLOB;
    case 114: return otBFile;
    case 115: return otCFile;
    case 116: return otNestedDataSet;
    default: return otUnknown;
    }
}

// Character and raw types take the column's own size, otNumber takes the display width, and the
// other types take what a TOCIVariable of that type reports.
ub4 TOCISelectItem::DataSize()
{
    const TOCIVarDataType type = DataType();
    switch (type) {
    case otString:
    case otChar:
    case otRaw:
    case otLong:
    case otLongRaw:
        return GetAttrUB2(OCI_ATTR_DATA_SIZE);
    case otNumber:
        try {
            return GetAttrUB2(OCI_ATTR_DISP_SIZE);
        } catch (const EOCINativeError& e) {
            // Only this error means that the client does not know the display size; other errors
            // go on to the caller.
            if (e.ErrorCount() > 0 && e.Errors(0).ErrorCode() == kOraIllegalAttribute)
                return kNumberTextSize;
            throw;
        }
    default: {
        // The variables' own default size, so that the two never disagree.
        TOCIVariable variable;
        variable.SetDataType(type);
        return variable.DataSize();
    }
    }
}

bool TOCISelectItem::IsNullable()
{
    // Without EnableRequired every column counts as nullable and the client is not asked.
    return !EnableRequired || ReadParamAttr<ub1>(this, OCI_ATTR_IS_NULL, "OCIAttrGet ub1") != 0;
}

int TOCISelectItem::Precision()
{
    return ReadParamAttr<sb2>(this, OCI_ATTR_PRECISION, "OCIAttrGet sb2");
}

int TOCISelectItem::Scale()
{
    // Signed here, unlike in DataType: NUMBER(5,-2) gives -2, where the ub1 read there sees 254.
    return ReadParamAttr<sb1>(this, OCI_ATTR_SCALE, "OCIAttrGet sb1");
}

// --- TOCILobLocator

TOCILobLocator::TOCILobLocator(TOCIService* Owner, ub4 DescriptorType)
{
    SetOwner(Owner);
    AllocDescriptor(Owner, DescriptorType);
}

TOCILobLocator::TOCILobLocator(TOCIService* Owner, ub4 DescriptorType, void* Locator)
{
    SetOwner(Owner);
    AdoptHandle(Locator, DescriptorType);
}

TOCILobLocator::TOCILobLocator(TOCIService* Owner, ub4 DescriptorType, bool Cache, ub2 LobType)
    : TOCILobLocator(Owner, DescriptorType)
{
    // Constructed once the delegated constructor ends, so a failure here still runs the
    // destructor, which frees the descriptor.
    CreateTemporary(Cache, LobType);
}

// Frees the temporary LOB while its locator still exists; the base destructor runs afterwards and
// frees the descriptor. For a borrowed locator FHandle is cleared, so the base destructor finds
// nothing to free.
TOCILobLocator::~TOCILobLocator()
{
    if (!FOwnsHandle) {
        // Borrowed: whoever lent it frees it.
        FHandle = nullptr;
        return;
    }
    if (FHandle && FTemporary) {
        try {
            Check("OCILOBFreeTemporary",
                  OCI_CALL(OCILobFreeTemporary, Svc(), ErrOf(this), Locator()));
        } catch (const Exception&) {
            // The descriptor is still freed below; destructors never raise.
        }
    }
}

TOCIService* TOCILobLocator::Service() const
{
    return static_cast<TOCIService*>(Owner());
}

OCISvcCtx* TOCILobLocator::Svc() const
{
    return static_cast<OCISvcCtx*>(Owner() ? Owner()->Handle() : nullptr);
}

// Copies SourceLocator into this object's locator. The client takes the address of the target
// pointer, so a local copy goes in and is stored back once Check has accepted the call.
void TOCILobLocator::Assign(void* SourceLocator)
{
    auto* handle = static_cast<OCILobLocator*>(FHandle);
    Check("OCILobAssign", OCI_CALL(OCILobAssign, static_cast<OCIEnv*>(EnvOf(this)), ErrOf(this),
                                   static_cast<const OCILobLocator*>(SourceLocator), &handle));
    FHandle = handle;
}

// Before 8.1 this does nothing for internal LOBs. Close chooses by the same test, so that each LOB
// is closed by the counterpart of the call that opened it.
void TOCILobLocator::Open(bool ReadOnly)
{
    if (!Before81()) {
        Check("OCILobOpen", OCI_CALL(OCILobOpen, Svc(), ErrOf(this), Locator(),
                                     ReadOnly ? kLobReadOnly : kLobReadWrite));
    } else if (FHandleType == OCI_DTYPE_FILE) {
        // Older clients open files only, and only for reading.
        Check("OCILobFileOpen",
              OCI_CALL(OCILobFileOpen, Svc(), ErrOf(this), Locator(), kLobReadOnly));
    }
}

void TOCILobLocator::Close()
{
    if (!Before81())
        Check("OCILobClose", OCI_CALL(OCILobClose, Svc(), ErrOf(this), Locator()));
    else if (FHandleType == OCI_DTYPE_FILE)
        Check("OCILobFileClose", OCI_CALL(OCILobFileClose, Svc(), ErrOf(this), Locator()));
}

bool TOCILobLocator::IsOpen()
{
    OCIBool flag = 0;
    if (!Before81())
        Check("OCILobIsOpen", OCI_CALL(OCILobIsOpen, Svc(), ErrOf(this), Locator(), &flag));
    else if (FHandleType == OCI_DTYPE_FILE)
        Check("OCILobFileIsOpen",
              OCI_CALL(OCILobFileIsOpen, Svc(), ErrOf(this), Locator(), &flag));
    else
        return true; // internal LOBs need no opening there
    return flag != 0;
}

bool TOCILobLocator::IsInit()
{
    OCIBool flag = 0;
    Check("OCILobLocatorIsInit", OCI_CALL(OCILobLocatorIsInit, static_cast<OCIEnv*>(EnvOf(this)),
                                          ErrOf(this), Locator(), &flag));
    return flag != 0;
}

ub4 TOCILobLocator::Length()
{
    // An allocated locator that refers to no LOB yet has no length to ask for; it counts as empty
    // instead of causing an error.
    if (!IsInit())
        return 0;
    ub4 length = 0;
    Check("OCILobGetLength", OCI_CALL(OCILobGetLength, Svc(), ErrOf(this), Locator(), &length));
    return length;
}

// Offset starts at 1. Amount is the number wanted and, on return, the number read, in characters
// for a character LOB and in bytes for a binary one, while BufferLength is in bytes.
void TOCILobLocator::Read(ub4 Offset, ub4& Amount, void* Buffer, ub4 BufferLength)
{
    Check("OCILobRead", OCI_CALL(OCILobRead, Svc(), ErrOf(this), Locator(), &Amount, Offset,
                                 Buffer, BufferLength, nullptr, nullptr, 0,
                                 kCharsetFormImplicit));
}

void TOCILobLocator::Write(ub4 Offset, ub4& Amount, const void* Buffer, ub4 BufferLength)
{
    Check("OCILobWrite", OCI_CALL(OCILobWrite, Svc(), ErrOf(this), Locator(), &Amount, Offset,
                                  const_cast<void*>(Buffer), BufferLength, OCI_ONE_PIECE,
                                  nullptr, nullptr, 0, kCharsetFormImplicit));
}

void TOCILobLocator::Trim(ub4 NewLength)
{
    Check("OCILobTrim", OCI_CALL(OCILobTrim, Svc(), ErrOf(this), Locator(), NewLength));
}

// Makes a new temporary LOB in the descriptor already allocated, lasting to the end of the session
// unless freed earlier. Any LobType but SQLT_CLOB gives a BLOB.
void TOCILobLocator::CreateTemporary(bool Cache, ub2 LobType)
{
    Check("OCILOBCreateTemporary",
          OCI_CALL(OCILobCreateTemporary, Svc(), ErrOf(this), Locator(), 0, kCharsetFormImplicit,
                   LobType == SQLT_CLOB ? kTempClob : kTempBlob, Cache ? 1 : 0,
                   kDurationSession));
    // Set only after the client has made the LOB, because the destructor relies on this flag to
    // decide whether there is one to free.
    FTemporary = true;
}

bool TOCILobLocator::IsTemporary()
{
    if (Before81())
        return false;
    OCIBool flag = 0;
    Check("OCILOBIsTemporary", OCI_CALL(OCILobIsTemporary, static_cast<OCIEnv*>(EnvOf(this)),
                                        ErrOf(this), Locator(), &flag));
    return flag != 0;
}

// --- The two kinds

TOCIIntLocator::TOCIIntLocator(TOCIService* Owner) : TOCILobLocator(Owner, OCI_DTYPE_LOB) {}

TOCIIntLocator::TOCIIntLocator(TOCIService* Owner, void* Locator)
    : TOCILobLocator(Owner, OCI_DTYPE_LOB, Locator)
{
}

TOCIIntLocator::TOCIIntLocator(TOCIService* Owner, bool Cache, ub2 LobType)
    : TOCILobLocator(Owner, OCI_DTYPE_LOB, Cache, LobType)
{
}

TOCIExtLocator::TOCIExtLocator(TOCIService* Owner) : TOCILobLocator(Owner, OCI_DTYPE_FILE) {}

TOCIExtLocator::TOCIExtLocator(TOCIService* Owner, void* Locator)
    : TOCILobLocator(Owner, OCI_DTYPE_FILE, Locator)
{
}

TOCIExtLocator::TOCIExtLocator(TOCIService* Owner, bool Cache, ub2 LobType)
    : TOCILobLocator(Owner, OCI_DTYPE_FILE, Cache, LobType)
{
}
