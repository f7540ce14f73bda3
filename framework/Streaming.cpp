/*
 * Turns a component's properties into a compact binary form and back. Writing walks the object
 * tree and collects bytes in a buffer that goes to the stream in one flush, with a path of open
 * objects that cuts cycles. Reading takes two passes: TFormParser turns the bytes into a tree of
 * TStoredValue, matching each entry against a live object or a probe item, and Apply then pushes
 * that tree through the setters. Values an object defines itself pass through DefineProperties in
 * both directions, with a writer, a name probe or a TReader as the filer.
 */
#include "framework/Streaming.h"

#include "framework/SysUtils.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <windows.h>

// A const at namespace scope would be local to this file; the extern declaration in the header is
// what lets other files link to it.
const char SInvalidPropertyValue[] = "不正なプロパティの値です";

namespace {

// A plain array without a terminating zero, so sizeof gives exactly the four bytes that are
// written and compared.
const char Signature[4] = {'L', 'V', 'C', 'S'};
const unsigned char FormatVersion = 1;
// Objects within objects within collections: far more than any setting needs, far less
// than the stack holds.
const int MaxNesting = 32;

// Converts in two calls: the first asks for the length in UTF-16 units, the second fills the
// string. The size is passed explicitly, so embedded zeros survive and no terminator is counted.
std::wstring AnsiWide(const std::string& S)
{
    // Windows treats a source length of 0 as an error, so empty text is answered here.
    if (S.empty())
        return {};
    int n = MultiByteToWideChar(CP_ACP, 0, S.data(), static_cast<int>(S.size()), nullptr, 0);
    std::wstring w(n, L'\0');
    MultiByteToWideChar(CP_ACP, 0, S.data(), static_cast<int>(S.size()), w.data(), n);
    return w;
}

// The reverse of AnsiWide, but it can lose text: a character the ANSI code page lacks becomes the
// system's default character.
std::string WideAnsi(const std::wstring& W)
{
    if (W.empty())
        return {};
    int n = WideCharToMultiByte(CP_ACP, 0, W.data(), static_cast<int>(W.size()), nullptr, 0, nullptr, nullptr);
    std::string s(n, '\0');
    WideCharToMultiByte(CP_ACP, 0, W.data(), static_cast<int>(W.size()), s.data(), n, nullptr, nullptr);
    return s;
}

[[noreturn]] void WriteError(TPersistent* Obj, const std::string& Name, const std::string& What)
{
    throw EWriteError("Cannot write the property " + Obj->ClassName() + "." + Name + ": " + What);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Writing

void TWriter::Byte(unsigned char B)
{
    FOut.push_back(static_cast<char>(B));
}

// Low byte first whatever the machine's own order, matching TFormParser::U32: 258 becomes 02 01 00
// 00.
void TWriter::U32(uint32_t V)
{
    for (int i = 0; i < 4; ++i)
        Byte(static_cast<unsigned char>(V >> (8 * i)));
}

void TWriter::Str(const std::string& S)
{
    U32(static_cast<uint32_t>(S.size()));
    FOut += S;
}

void TWriter::WriteHeader(const std::string& ClassName, const std::string& Name)
{
    FOut.append(Signature, sizeof Signature);
    Byte(FormatVersion);
    Str(ClassName);
    Str(Name);
}

// Nothing goes into the buffer yet. The name waits in FPropName until Head writes it behind the
// value's tag, and a second name before that means the first one got no value.
void TWriter::WritePropName(const std::string& Name)
{
    if (FNamed)
        throw EWriteError("The property " + FPropName + " has no value");
    FPropName = Name;
    FNamed = true;
}

// Opens an entry and uses up the pending name, so each value needs its own WritePropName. "Tag"
// with the integer 5 gives 01, then 03 00 00 00 and the three letters, then the eight bytes of the
// value: 16 bytes in all.
void TWriter::Head(TValueType Tag)
{
    if (!FNamed)
        throw EWriteError("A value without a property name");
    Byte(Tag);
    Str(FPropName);
    FNamed = false;
}

void TWriter::WriteInteger(int64_t Value)
{
    Head(vaInt);
    // Eight bytes, low byte first. The value is shifted as unsigned, so a negative one is stored
    // in two's complement: -2 becomes FE followed by seven FF.
    for (int i = 0; i < 8; ++i)
        Byte(static_cast<unsigned char>(static_cast<uint64_t>(Value) >> (8 * i)));
}

// The tag alone carries the value; no bytes follow the name.
void TWriter::WriteBoolean(bool Value)
{
    Head(Value ? vaTrue : vaFalse);
}

void TWriter::WriteIdent(const std::string& Ident)
{
    Head(vaIdent);
    Str(Ident);
}

void TWriter::WriteString(const std::string& Value)
{
    Head(vaString);
    Str(Value);
}

void TWriter::WriteWideString(const std::wstring& Value)
{
    Head(vaWString);
    // The count is in units, not bytes. On Windows wchar_t is one UTF-16 unit, so a surrogate pair
    // counts as two.
    U32(static_cast<uint32_t>(Value.size()));
    for (wchar_t c : Value) {
        Byte(static_cast<unsigned char>(c & 0xFF));
        Byte(static_cast<unsigned char>((c >> 8) & 0xFF));
    }
}

void TWriter::WriteListEnd()
{
    if (FNamed)
        throw EWriteError("The property " + FPropName + " has no value");
    Byte(vaNull);
}

// The buffer is cleared only after WriteBuffer returns, so if that throws, the bytes are still
// held.
void TWriter::FlushBuffer()
{
    FStream->WriteBuffer(FOut.data(), FOut.size());
    FOut.clear();
}

void TWriter::WriteProperties(TPersistent* Obj)
{
    // Objects that lead back to one already being written are not written again.
    if (std::find(FPath.begin(), FPath.end(), Obj) != FPath.end()) {
        // A caller writing a collection has already stored its item count, so even a skipped item
        // must leave a list behind, here an empty one.
        WriteListEnd();
        return;
    }
    // FPath holds the objects still open, not all those seen so far: an object reached twice side
    // by side is written twice, and only a way back to an open one is cut.
    FPath.push_back(Obj);
    for (const TPropInfo& p : Obj->PublishedProperties())
        Property(Obj, p);
    Obj->DefineProperties(this);
    WriteListEnd();
    FPath.pop_back();
}

void TWriter::DefineProperty(const std::string& Name, const TReaderProc& ReadData,
                             const TWriterProc& WriteData, bool HasData)
{
    if (!HasData || !WriteData)
        return;
    WritePropName(Name);
    WriteData(this);
    // Head clears FNamed, so a name still pending here shows that WriteData wrote nothing. Left
    // alone, it would surface as an error at the next name or list end instead.
    if (FNamed)
        throw EWriteError("The defined property " + Name + " wrote no value");
}

void TWriter::Property(TPersistent* Obj, const TPropInfo& P)
{
    if (P.ReadOnly() || (P.Stored && !P.Stored(Obj)))
        return;
    if (P.Kind == tkString) {
        std::string value = P.GetStr(Obj);
        // A value equal to its default is left out, so reading leaves that property as the target
        // object has it.
        if (P.StrDefault && value == *P.StrDefault)
            return;
        WritePropName(P.Name);
        WriteString(value);
        return;
    }
    if (P.Kind == tkWString) {
        std::wstring value = P.GetWStr(Obj);
        if (P.WStrDefault && value == *P.WStrDefault)
            return;
        WritePropName(P.Name);
        WriteWideString(value);
        return;
    }
    if (P.Kind == tkClass) {
        ObjectProperty(Obj, P);
        return;
    }
    int64_t value = P.GetOrd(Obj);
    if (P.OrdDefault && value == *P.OrdDefault)
        return;
    WritePropName(P.Name);
    switch (P.Kind) {
    case tkInteger: {
        std::string ident;
        // A value without an identifier falls back to the number; the parser accepts both forms if
        // the property has a FromIdent.
        if (P.ToIdent && P.ToIdent(value, ident))
            WriteIdent(ident);
        else
            WriteInteger(value);
        break;
    }
    case tkBoolean:
        WriteBoolean(value != 0);
        break;
    case tkEnumeration:
        // Enumerations are stored by name, so a value outside the identifier table has no form and
        // must stop the write before it is used as an index.
        if (value < 0 || value >= static_cast<int64_t>(P.Identifiers.size()))
            WriteError(Obj, P.Name, "no identifier for " + IntToStr(static_cast<int>(value)));
        WriteIdent(P.Identifiers[static_cast<size_t>(value)]);
        break;
    case tkSet: {
        uint64_t bits = static_cast<uint64_t>(value);
        size_t n = P.Identifiers.size();
        // Bits above the last identifier cannot be named. With three identifiers the value 9
        // (binary 1001) leaves 1 after the shift and is refused. With 64 identifiers no bit is
        // left over, and a shift by 64 would be undefined.
        if (n < 64 && (bits >> n) != 0)
            WriteError(Obj, P.Name, "an element without identifier");
        // The names are gathered first because their count is stored ahead of them.
        std::vector<const std::string*> names;
        for (size_t i = 0; i < n; ++i)
            if (bits & (uint64_t(1) << i))
                names.push_back(&P.Identifiers[i]);
        Head(vaSet);
        U32(static_cast<uint32_t>(names.size()));
        for (const std::string* name : names)
            Str(*name);
        break;
    }
    case tkWChar:
        WriteWideString(std::wstring(1, static_cast<wchar_t>(value)));
        break;
    default:
        // Kinds without a form are skipped. Head has not run, so dropping the pending name is
        // enough to leave no trace in the buffer.
        FNamed = false;
        break;
    }
}

void TWriter::ObjectProperty(TPersistent* Obj, const TPropInfo& P)
{
    TPersistent* value = P.GetObj(Obj);
    // A null object or one still being written gets no entry at all, so the reader leaves that
    // property alone.
    if (!value || std::find(FPath.begin(), FPath.end(), value) != FPath.end())
        return;
    if (auto* lines = dynamic_cast<TStrings*>(value)) {
        if (lines->Count() == 0)
            return;
        WritePropName(P.Name);
        Head(vaStrings);
        U32(static_cast<uint32_t>(lines->Count()));
        for (int i = 0; i < lines->Count(); ++i)
            Str(lines->Strings(i));
        return;
    }
    if (auto* collection = dynamic_cast<TCollection*>(value)) {
        if (collection->Count() == 0)
            return;
        WritePropName(P.Name);
        Head(vaCollection);
        U32(static_cast<uint32_t>(collection->Count()));
        // Even an item with nothing to store contributes its end tag, so every item takes at least
        // one byte. The parser's count check relies on that.
        for (int i = 0; i < collection->Count(); ++i)
            WriteProperties(collection->Items(i));
        return;
    }
    // Remembers where the entry starts, since whether the object has anything to store is known
    // only after writing it.
    size_t mark = FOut.size();
    WritePropName(P.Name);
    Head(vaObject);
    size_t start = FOut.size();
    WriteProperties(value);
    // One byte past start means the list holds just its end tag, so the whole entry is cut off
    // again. With mark at 100 and the name "Font", start is 109; a size of 110 takes the buffer
    // back to 100. Nested empty objects vanish first, so their owner can then vanish too.
    if (FOut.size() == start + 1)
        FOut.resize(mark);
}

// ---------------------------------------------------------------------------------------------
// Reading: the whole form is parsed into values first, checked against the bytes left and the
// descriptions of the objects it will go into; only then are the values set.

// A value as read; Prop is null for a value the object defines itself (DefinedName).
struct TStoredValue
{
    // Points to the description found by FindPropInfo and does not own it. It is used again in
    // Apply, after probe items are gone, so descriptions have to outlive the objects they were
    // looked up through.
    const TPropInfo* Prop = nullptr;
    std::string DefinedName;
    unsigned char Tag = vaNull;
    // Holds integers, booleans, enumeration indexes, set bits and single wide characters, the same
    // ordinal that SetOrd receives.
    int64_t Ord = 0;
    std::string Str;
    std::wstring WStr;
    std::vector<std::string> Lines;
    std::vector<TStoredValue> Props;
    std::vector<std::vector<TStoredValue>> Items;
};

namespace {

using TStoredList = std::vector<TStoredValue>;

[[noreturn]] void ReadError(const std::string& What)
{
    throw EReadError("Invalid component stream: " + What);
}

// Whether Shape defines a value of that name (asked before anything is read into it).
class TDefinedNameProbe : public TFiler
{
public:
    // Keeps a reference to the name, so the string must outlive the probe.
    explicit TDefinedNameProbe(const std::string& Name) : FName(Name) {}
    bool Found = false;
    void DefineProperty(const std::string& Name, const TReaderProc& ReadData, const TWriterProc&, bool) override
    {
        // ReadData is only tested, not called, so asking does not consume or set a value. Names
        // match without ASCII case.
        if (ReadData && SameText(Name, FName))
            Found = true;
    }

private:
    const std::string& FName;
};

class TFormParser
{
public:
    TFormParser(TStream* AStream) : FStream(AStream)
    {
        // FLeft is the budget that lengths and counts are checked against; a position past the end
        // counts as nothing left.
        int64_t size = FStream->Size(), position = FStream->Position();
        FLeft = size > position ? size - position : 0;
    }

    unsigned char Byte()
    {
        unsigned char b;
        Bytes(&b, 1, "a value");
        return b;
    }
    uint32_t U32(const char* What)
    {
        unsigned char b[4];
        Bytes(b, 4, What);
        return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    int64_t I64()
    {
        unsigned char b[8];
        Bytes(b, 8, "an integer");
        uint64_t v = 0;
        // Starts at the highest byte, so the byte read first ends up lowest, as WriteInteger
        // stored it.
        for (int i = 7; i >= 0; --i)
            v = v << 8 | b[i];
        return static_cast<int64_t>(v);
    }
    std::wstring WStr(const char* What)
    {
        uint32_t n = U32(What);
        // Widened to 64 bits before doubling, so a huge count cannot wrap and pass. The check
        // comes before the strings are allocated.
        if (uint64_t(n) * 2 > FLeft)
            ReadError(std::string("the length of ") + What + " (" + IntToStr(static_cast<int>(n & 0x7FFFFFFF)) +
                      ") reaches beyond the end of the stream");
        std::string bytes(size_t(n) * 2, '\0');
        Bytes(bytes.data(), n * 2, What);
        std::wstring w(n, L'\0');
        for (uint32_t i = 0; i < n; ++i)
            w[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                        static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
        return w;
    }
    std::string Str(const char* What)
    {
        // The length is compared with the bytes left before the string is allocated, so a damaged
        // length ends in an error, not a huge allocation. The mask in the message keeps the
        // printed number from turning negative.
        uint32_t n = U32(What);
        if (n > FLeft)
            ReadError(std::string("the length of ") + What + " (" + IntToStr(static_cast<int>(n & 0x7FFFFFFF)) +
                      ") reaches beyond the end of the stream");
        std::string s(n, '\0');
        Bytes(s.data(), n, What);
        return s;
    }
    // A count of entries, each at least MinBytes long.
    uint32_t Count(const char* What, uint32_t MinBytes)
    {
        uint32_t n = U32(What);
        // Rejects an impossible count before anything is reserved or looped over. A million lines
        // need at least 4,000,000 bytes for their lengths alone, so with 100 bytes left the count
        // is refused.
        if (uint64_t(n) * MinBytes > FLeft)
            ReadError(std::string("the count of ") + What + " reaches beyond the end of the stream");
        return n;
    }
    void Bytes(void* Buffer, uint32_t Count, const char* What)
    {
        // Reads in this class end up here, which keeps FLeft in step with the stream; reading from
        // FStream elsewhere would break the length checks.
        if (Count > FLeft)
            ReadError(std::string("the stream ends inside ") + What);
        FStream->ReadBuffer(Buffer, Count);
        FLeft -= Count;
    }

    // Reads entries up to the end tag. Shape supplies the descriptions to check against and is not
    // assigned to here. Entries keep their stream order, so when a name occurs twice, Apply sets
    // it twice and the later one comes last.
    TStoredList Properties(TPersistent* Shape, int Depth)
    {
        // The component is at depth 0, and objects and collection items each add one, so depth 32
        // is still read and 33 is refused.
        if (Depth > MaxNesting)
            ReadError("objects nested too deeply");
        TStoredList list;
        for (;;) {
            unsigned char tag = Byte();
            if (tag == vaNull)
                return list;
            std::string name = Str("a property name");
            // Published properties are looked up first, so one takes precedence over a defined
            // value of the same name.
            const TPropInfo* prop = FindPropInfo(Shape, name);
            if (!prop) {
                TDefinedNameProbe probe(name);
                Shape->DefineProperties(&probe);
                if (!probe.Found)
                    ReadError("unknown property " + Shape->ClassName() + "." + name);
                list.push_back(DefinedValue(name, tag));
                continue;
            }
            if (prop->ReadOnly())
                ReadError("the property " + Shape->ClassName() + "." + name + " is read-only");
            list.push_back(Value(Shape, *prop, tag, Depth));
        }
    }

private:
    // A value the object defines: one plain value, kept for its ReadData.
    TStoredValue DefinedValue(const std::string& Name, unsigned char Tag)
    {
        // Only plain values are accepted, since TReader has no way to hand out sets, lines,
        // objects or collections.
        TStoredValue v;
        v.DefinedName = Name;
        v.Tag = Tag;
        switch (Tag) {
        case vaInt:
            v.Ord = I64();
            break;
        case vaFalse:
        case vaTrue:
            v.Ord = Tag == vaTrue;
            break;
        case vaIdent:
        case vaString:
            v.Str = Str("a string");
            break;
        case vaWString:
            v.WStr = WStr("a wide string");
            break;
        default:
            ReadError("the stored value of " + Name + " is of no kind a defined property holds");
        }
        return v;
    }

    [[noreturn]] static void KindError(TPersistent* Shape, const TPropInfo& P)
    {
        ReadError("the stored value does not fit the property " + Shape->ClassName() + "." + P.Name);
    }

    // Gives the position of the first identifier equal without ASCII case, which serves as the
    // ordinal for enumerations and the bit number for sets. An unknown name ends the read.
    static int64_t IdentIndex(TPersistent* Shape, const TPropInfo& P, const std::string& Ident)
    {
        for (size_t i = 0; i < P.Identifiers.size(); ++i)
            if (SameText(P.Identifiers[i], Ident))
                return static_cast<int64_t>(i);
        ReadError("unknown value " + Ident + " of the property " + Shape->ClassName() + "." + P.Name);
    }

    TStoredValue Value(TPersistent* Shape, const TPropInfo& P, unsigned char Tag, int Depth)
    {
        TStoredValue v;
        v.Prop = &P;
        v.Tag = Tag;
        switch (P.Kind) {
        case tkInteger:
            if (Tag == vaInt) {
                v.Ord = I64();
            } else if (Tag == vaIdent && P.FromIdent) {
                std::string ident = Str("a value name");
                if (!P.FromIdent(ident, v.Ord))
                    ReadError("unknown value " + ident + " of the property " + Shape->ClassName() + "." + P.Name);
            } else {
                KindError(Shape, P);
            }
            // The range applies to numbers and to values found by name alike.
            if (v.Ord < P.MinValue || v.Ord > P.MaxValue)
                ReadError("the value of the property " + Shape->ClassName() + "." + P.Name + " is out of range");
            break;
        case tkBoolean:
            if (Tag != vaFalse && Tag != vaTrue)
                KindError(Shape, P);
            v.Ord = Tag == vaTrue;
            break;
        case tkEnumeration:
            if (Tag != vaIdent)
                KindError(Shape, P);
            v.Ord = IdentIndex(Shape, P, Str("a value name"));
            break;
        case tkSet: {
            // The bits live in 64-bit storage, so a larger identifier table cannot be represented.
            if (Tag != vaSet || P.Identifiers.size() > 64)
                KindError(Shape, P);
            uint32_t n = Count("set elements", 4);
            uint64_t bits = 0;
            // Order and repeats do not matter: with identifiers A, B, C the stored names C, A, C
            // give 4 | 1 | 4 = 5.
            for (uint32_t i = 0; i < n; ++i)
                bits |= uint64_t(1) << IdentIndex(Shape, P, Str("a set element"));
            v.Ord = static_cast<int64_t>(bits);
            break;
        }
        case tkString:
            if (Tag != vaString)
                KindError(Shape, P);
            v.Str = Str("a string");
            break;
        case tkWString:
            if (Tag == vaWString)
                v.WStr = WStr("a wide string");
            else if (Tag == vaString)
                v.WStr = AnsiWide(Str("a string"));
            else
                KindError(Shape, P);
            break;
        case tkWChar: {
            std::wstring w;
            if (Tag == vaWString)
                w = WStr("a wide character");
            else if (Tag == vaString)
                w = AnsiWide(Str("a character"));
            else
                KindError(Shape, P);
            // Exactly one UTF-16 unit is needed: empty text and a surrogate pair are both refused.
            if (w.size() != 1)
                KindError(Shape, P);
            v.Ord = static_cast<uint16_t>(w[0]);
            break;
        }
        case tkClass:
            ObjectValue(Shape, P, v, Depth);
            break;
        }
        return v;
    }

    void ObjectValue(TPersistent* Shape, const TPropInfo& P, TStoredValue& V, int Depth)
    {
        TPersistent* target = P.GetObj(Shape);
        switch (V.Tag) {
        case vaStrings: {
            // Lines need somewhere to go: either an existing string list to assign to or a setter
            // that takes one.
            if (!dynamic_cast<TStrings*>(target) && !P.SetObj)
                KindError(Shape, P);
            uint32_t n = Count("lines", 4);
            V.Lines.reserve(n);
            for (uint32_t i = 0; i < n; ++i)
                V.Lines.push_back(Str("a line"));
            break;
        }
        case vaCollection: {
            auto* collection = dynamic_cast<TCollection*>(target);
            if (!collection)
                KindError(Shape, P);
            uint32_t n = Count("collection items", 1);
            // The items to come are checked against an item made for the purpose.
            std::unique_ptr<TCollectionItem> probe(collection->NewItem());
            for (uint32_t i = 0; i < n; ++i)
                V.Items.push_back(Properties(probe.get(), Depth + 1));
            break;
        }
        case vaObject:
            // String lists and collections have tags of their own, so a nested property list for
            // one of them is a mismatch.
            if (!target || dynamic_cast<TStrings*>(target) || dynamic_cast<TCollection*>(target))
                KindError(Shape, P);
            V.Props = Properties(target, Depth + 1);
            break;
        default:
            KindError(Shape, P);
        }
    }

    TStream* FStream;
    uint64_t FLeft;
};

// Ends a collection's update on every path; a failure of the end itself is passed on only
// when nothing else is.
class TCollectionUpdate
{
public:
    // Remembers how many exceptions are in flight at the start, so the destructor can tell whether
    // a new one is unwinding it.
    explicit TCollectionUpdate(TCollection* C) : FCollection(C), FErrors(std::uncaught_exceptions())
    {
        FCollection->BeginUpdate();
    }
    TCollectionUpdate(const TCollectionUpdate&) = delete;
    TCollectionUpdate& operator=(const TCollectionUpdate&) = delete;
    // Destructors are noexcept by default, and an error from EndUpdate would then end the program.
    ~TCollectionUpdate() noexcept(false)
    {
        // An equal count means a normal exit, where an EndUpdate error may pass on. A higher one
        // means unwinding, where a second exception escaping would terminate the program, so it is
        // swallowed and the first error stays.
        if (std::uncaught_exceptions() == FErrors) {
            FCollection->EndUpdate();
            return;
        }
        try {
            FCollection->EndUpdate();
        } catch (...) {
        }
    }

private:
    TCollection* FCollection;
    int FErrors;
};

// Sets the parsed values in stream order. Objects are fetched afresh from Obj, because for
// collection items the parser saw only the probe, not the item being filled.
void Apply(TPersistent* Obj, const TStoredList& List)
{
    for (const TStoredValue& v : List) {
        if (!v.Prop) {
            TReader reader(v);
            Obj->DefineProperties(&reader);
            // Nobody claimed the name while values were being set, even though the parser's probe
            // found it earlier.
            if (!reader.Handled())
                ReadError("unknown property " + Obj->ClassName() + "." + v.DefinedName);
            continue;
        }
        const TPropInfo& p = *v.Prop;
        switch (p.Kind) {
        case tkString:
            p.SetStr(Obj, v.Str);
            break;
        case tkWString:
            p.SetWStr(Obj, v.WStr);
            break;
        case tkClass: {
            TPersistent* target = p.GetObj(Obj);
            if (v.Tag == vaStrings) {
                TStringList lines;
                for (const std::string& line : v.Lines)
                    lines.Add(line);
                // The list is local and dies at the end of this block, so the setter has to copy
                // the lines, not keep the pointer.
                if (p.SetObj)
                    p.SetObj(Obj, &lines);
                else
                    target->Assign(&lines);
            } else if (v.Tag == vaCollection) {
                auto* collection = static_cast<TCollection*>(target);
                TCollectionUpdate update(collection);
                // Stored items replace the present ones; they are not appended.
                collection->Clear();
                for (const TStoredList& item : v.Items) {
                    TCollectionItem* added = collection->Add();
                    // An Add that makes items of another class than the collection's factory.
                    for (const TStoredValue& iv : item)
                        if (iv.Prop && FindPropInfo(added, iv.Prop->Name) != iv.Prop)
                            ReadError("unknown property " + added->ClassName() + "." + iv.Prop->Name);
                    Apply(added, item);
                }
            } else {
                Apply(target, v.Props);
            }
            break;
        }
        default:
            p.SetOrd(Obj, v.Ord);
            break;
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TReader

void TReader::PropertyValueError()
{
    throw EReadError(SInvalidPropertyValue);
}

// Reporting vaNull once the value is taken makes a second read fail the kind check in the Read
// methods.
TValueType TReader::NextValue() const
{
    return FRead ? vaNull : static_cast<TValueType>(FValue.Tag);
}

const TStoredValue& TReader::Take()
{
    if (FRead)
        PropertyValueError();
    FRead = true;
    return FValue;
}

int64_t TReader::ReadInteger()
{
    if (NextValue() != vaInt)
        PropertyValueError();
    return Take().Ord;
}

bool TReader::ReadBoolean()
{
    if (NextValue() != vaFalse && NextValue() != vaTrue)
        PropertyValueError();
    return Take().Ord != 0;
}

std::string TReader::ReadIdent()
{
    if (NextValue() != vaIdent)
        PropertyValueError();
    return Take().Str;
}

std::string TReader::ReadString()
{
    // Take marks the value as read, so the kind has to be examined before it.
    if (NextValue() == vaWString)
        return WideAnsi(Take().WStr);
    if (NextValue() != vaString)
        PropertyValueError();
    return Take().Str;
}

std::wstring TReader::ReadWideString()
{
    if (NextValue() == vaString)
        return AnsiWide(Take().Str);
    if (NextValue() != vaWString)
        PropertyValueError();
    return Take().WStr;
}

// FHandled is set before ReadData runs, so an object that defines the same name twice gets only
// the first call, and an error in ReadData passes to the caller unchanged.
void TReader::DefineProperty(const std::string& Name, const TReaderProc& ReadData, const TWriterProc&, bool)
{
    if (FHandled || !ReadData || !SameText(Name, FValue.DefinedName))
        return;
    FHandled = true;
    ReadData(this);
}

// Nothing reaches the stream until the whole component is in the buffer, so a property that cannot
// be written leaves the stream untouched.
void WriteComponent(TStream* Stream, TComponent* Component)
{
    TWriter w(Stream);
    w.WriteHeader(Component->ClassName(), Component->Name());
    w.WriteProperties(Component);
    w.FlushBuffer();
}

void ReadComponent(TStream* Stream, TComponent* Component)
{
    TFormParser r(Stream);
    char signature[sizeof Signature];
    r.Bytes(signature, sizeof signature, "the signature");
    if (std::string(signature, sizeof signature) != std::string(Signature, sizeof Signature))
        ReadError("no component signature");
    unsigned char version = r.Byte();
    if (version != FormatVersion)
        ReadError("unknown format version " + IntToStr(version));
    std::string className = r.Str("the class name");
    // Unlike property names, the class name must match in case as well.
    if (className != Component->ClassName())
        ReadError("the stream holds a " + className + ", not a " + Component->ClassName());
    // Read only to move past it; the component keeps the name it has.
    r.Str("the component name");
    // The whole tree is parsed before BeginLoading, so a parse error leaves no loading state to
    // undo.
    TStoredList values = r.Properties(Component, 0);

    Component->BeginLoading();
    try {
        Apply(Component, values);
    } catch (...) {
        // The qualified call runs the base version only, so overrides in derived classes do not
        // act on a half-loaded component, and the original error is then passed on.
        Component->TComponent::Loaded();
        throw;
    }
    Component->Loaded();
}
