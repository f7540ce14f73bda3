// Streams on bind parameters: the LONG and LOB streams on one element of a parameter, loading
// a parameter from a stream and LOB locators by reference. The field streams' write back and
// write checks name a field; a parameter's stream class does both for its element instead.
#include "oracle/OciLibParams.h"

#include "oracle/OciLib.h"
#include "oracle/OciLibDataSet.h"
#include "oracle/OciLibDatabase.h"
#include "oracle/OciLibMsg.h"
#include "oracle/OciLibStreams.h"

#include <string>

namespace {

bool IsLongStreamType(TOCIVarDataType T)
{
    return T == otString || T == otChar || T == otRaw || T == otLong || T == otLongRaw ||
           T == otROWID;
}

bool IsLobType(TOCIVarDataType T)
{
    return T == otCLOB || T == otBLOB || T == otCFile || T == otBFile;
}

// Declared noreturn, so CreateBlobStream can end with this call and needs no return value. The
// parameter's name goes where the message expects a field name.
[[noreturn]] void ParamReadOnly(TOciParam* Param, TComponent* Owner)
{
    RaiseLibraryErrorFmt(Owner, OciMsg(oaeBlobReadOnly), "Param \"" + Param->OName() + "\"");
}

// The owner every parameter stream needs: an active data set. Output parameters are never
// written by a stream.
TOCIDataSet* CheckedOwner(TOciParam* Param, TBlobStreamMode Mode, TOciMsgCode NoOwner)
{
    // Runs inside the constructors' initializer lists, so a missing or inactive data set, or a
    // write to an output parameter, stops the stream before its body runs. NoOwner lets each
    // stream class report its own message.
    TOCIDataSet* owner = Param->Collection() ? Param->Collection()->OwnerDataSet() : nullptr;
    if (!owner)
        RaiseLibraryErrorFmt(nullptr, OciMsg(NoOwner), Param->DisplayName());
    owner->CheckActive();
    const TOCIVarType kind = Param->OParamType();
    if (Mode != bmRead && (kind == odOut || kind == odRet || kind == odDefine))
        ParamReadOnly(Param, owner);
    return owner;
}

} // namespace

// --- The LONG stream of a parameter's element

TOCILongStream::TOCILongStream(TOciParam* Param, TBlobStreamMode Mode, int Index)
    : FField(nullptr), FMode(Mode), FDataSet(CheckedOwner(Param, Mode, oaeBlobLongStream))
{
    if (!IsLongStreamType(Param->ODataType()))
        RaiseLibraryErrorFmt(FDataSet, OciMsg(oaeBlobLongStream), Param->DisplayName());
    // Reading and read-write modes start with the element's present bytes; bmWrite starts empty. A
    // null or zero-length element also leaves the stream empty. The final Seek is needed because
    // loading leaves the position at the end.
    if (Mode != bmWrite) {
        void* address = nullptr;
        ub4 length = 0;
        if (Param->Variable()->GetDataAddress(Index, address, length) && length > 0)
            TMemoryStream::Write(address, static_cast<int>(length));
        TMemoryStream::Seek(0, soBeginning);
    }
    // Never valid for the field's write back: the parameter's class writes the element.
}

// Collects changes in memory and stores the whole buffer in the parameter's element when the
// stream is destroyed or WriteBack is called.
class TOCIParamLongStream final : public TOCILongStream
{
public:
    TOCIParamLongStream(TOciParam* Param, TBlobStreamMode Mode, int Index)
        : TOCILongStream(Param, Mode, Index), FParam(Param), FIndex(Index)
    {
    }
    // The write back has to happen here: once the base destructor runs, virtual calls no longer
    // reach this class. An exception leaving a destructor would end the program, so it goes to the
    // application's handler.
    ~TOCIParamLongStream() override
    {
        try {
            WriteBack();
        } catch (...) {
            ApplicationHandleCurrentException(FDataSet);
        }
    }
    int Write(const void* Buffer, int Count) override
    {
        CheckWrite();
        int written = TMemoryStream::Write(Buffer, Count);
        FModified = true;
        return written;
    }
    void SetSize(int64_t NewSize) override
    {
        CheckWrite();
        TMemoryStream::SetSize(NewSize);
        FModified = true;
    }
    void WriteBack() override
    {
        if (!FModified)
            return;
        // Lowered before the store, so that if SetData fails in an explicit WriteBack, the
        // destructor does not try again.
        FModified = false;
        FParam->Variable()->SetData(FIndex, Memory(), dkNative, Size());
        FParam->SetAssigned(true);
    }

private:
    void CheckWrite()
    {
        if (FMode == bmRead)
            ParamReadOnly(FParam, FDataSet);
    }
    // Not owned. The parameter must outlive the stream, because the destructor may still write to
    // it.
    TOciParam* FParam;
    int FIndex;
};

// --- The LOB streams of a parameter's element

TOCILOBStream::TOCILOBStream(TOciParam* Param, TBlobStreamMode Mode, bool External, int Index)
    : FMode(Mode), FExternal(External), FField(nullptr),
      FDataSet(CheckedOwner(Param, Mode, oaeBlobLobStream)), FParam(Param), FParamIndex(Index)
{
    // The type is checked before a locator is built, since CursorHandle is then taken as a LOB
    // handle. CLOB and CFILE count as character data, BLOB and BFILE as bytes.
    const TOCIVarDataType type = Param->ODataType();
    if (!IsLobType(type))
        RaiseLibraryErrorFmt(FDataSet, OciMsg(oaeBlobLobStream), Param->DisplayName());
    FCharacters = type == otCLOB || type == otCFile;
    void* handle = Param->CursorHandle(Index);
    TOCIService* service = FDataSet->Database()->Service();
    if (External)
        FLocator = std::make_unique<TOCIExtLocator>(service, handle);
    else
        FLocator = std::make_unique<TOCIIntLocator>(service, handle);
    FLocator->SetOwnerComponent(FDataSet);
}

namespace {

template <typename TBase> class TParamLobStream final : public TBase
{
public:
    TParamLobStream(TOciParam* Param, TBlobStreamMode Mode, int Index) : TBase(Param, Mode, Index)
    {
        this->EmptyOnWrite();
    }
    // The field stream's destructor would report to a field: nothing is left pending for it.
    ~TParamLobStream() override
    {
        try {
            WriteBack();
        } catch (...) {
            ApplicationHandleCurrentException(this->FDataSet);
        }
    }
    int Write(const void* Buffer, int Count) override
    {
        CheckParamWrite();
        return TBase::Write(Buffer, Count);
    }
    void SetSize(int64_t NewSize) override
    {
        CheckParamWrite();
        TBase::SetSize(NewSize);
    }
    void Truncate() override
    {
        CheckParamWrite();
        TBase::Truncate();
    }
    void WriteBack() override
    {
        // Pending data goes out before the flag is tested. If something was modified, the
        // element's null mark is then brought in line with the stream.
        this->FlushPending();
        if (!this->FModified)
            return;
        this->FModified = false;
        this->FParam->Variable()->SetIsNull(this->FParamIndex, this->IsNull());
    }

private:
    void CheckParamWrite()
    {
        // A null locator has nothing to write into and external files are not written through this
        // class, so both are refused whatever the mode.
        if (this->IsNull() || this->FExternal || this->FMode == bmRead)
            ParamReadOnly(this->FParam, this->FDataSet);
    }
};

} // namespace

// The stream class follows the parameter's data type: otRaw gets the memory stream, otBLOB an
// internal LOB stream, otBFile a file stream, and otNumber raises. The caller owns the result and
// must delete it, which also writes pending changes back.
TStream* TOciParam::CreateBlobStream(TBlobStreamMode Mode, int Index)
{
    const TOCIVarDataType type = ODataType();
    if (IsLongStreamType(type))
        return new TOCIParamLongStream(this, Mode, Index);
    if (type == otCLOB || type == otBLOB)
        return new TParamLobStream<TOCIILOBStream>(this, Mode, Index);
    if (type == otCFile || type == otBFile)
        return new TParamLobStream<TOCIFILEStream>(this, Mode, Index);
    ParamReadOnly(this, nullptr);
}

// --- Loading and locators by reference

void TOciParam::LoadFromStream(TStream* Stream, TFieldType Type, int Index)
{
    // Comes first because the branches below depend on the data type it sets.
    SetDataType(Type);
    Stream->SetPosition(0);
    const TOCIVarDataType type = ODataType();
    if (type == otCLOB || type == otBLOB) {
        FAssigned = true;
        std::unique_ptr<TStream> dest(CreateBlobStream(bmWrite, Index));
        // A count of 0 follows the VCL convention: the whole source is copied from its start.
        // Errors raised here reach the caller, while those of the write back in the stream's
        // destructor go to the application's handler.
        dest->CopyFrom(Stream, 0);
        return;
    }
    const int64_t size = Stream->Size();
    std::string bytes(static_cast<size_t>(size), '\0');
    // An empty stream skips the read and goes on as a zero-length value.
    if (size)
        Stream->ReadBuffer(bytes.data(), bytes.size());
    // Piecewise variables take the raw bytes directly, so FAssigned is set by hand; others go
    // through SetValueAt as a string Variant.
    if (FVariable->IsPiecewise()) {
        FAssigned = true;
        FVariable->SetData(Index, bytes.data(), dkNative, size);
        return;
    }
    SetValueAt(Variant(bytes), Index);
}

void TOciParam::HandleFromStream(TStream* Stream, int Index)
{
    const TOCIVarDataType type = ODataType();
    auto* lob = dynamic_cast<TOCILOBStream*>(Stream);
    // Stream class and parameter type must agree: a TOCIFILEStream given to an otBLOB parameter
    // leaves both flags false and raises OAE83. What is stored is the locator's handle, not the
    // LOB's content.
    const bool internal = dynamic_cast<TOCIILOBStream*>(Stream) && (type == otCLOB || type == otBLOB);
    const bool file = dynamic_cast<TOCIFILEStream*>(Stream) && (type == otCFile || type == otBFile);
    if (!lob || !lob->Locator() || !(internal || file))
        RaiseLibraryError(OciMsg(oaeParCannotAssignByRef));
    StoreHandle(lob->Locator()->Handle(), type, Index);
}
