// Component streaming: a component's stored published properties in a binary form of our own.
//
// The form: the signature "LVCS" and a format version byte, the class name, the component's
// name, then a property list: entries (a value tag, the property name, the value) ended by a
// 0 tag. Strings and names are a 32-bit length and their bytes; wide strings a 32-bit count
// of UTF-16 units and their bytes (low byte first); lists of names, lines and collection
// items start with a 32-bit count. Objects are nested property lists, string lists their
// lines, collections their items' property lists. A property at its stream default, a
// read-only one, an empty string list or collection and an object with nothing to store are
// left out. After an object's published properties come the values it defines itself
// (TPersistent::DefineProperties), as entries of the same form.
#pragma once

#include "framework/Classes.h"

#include <functional>

// The tag in front of every value.
enum TValueType : unsigned char {
    vaNull = 0, // ends a property list
    vaInt = 1,
    vaFalse = 2,
    vaTrue = 3,
    vaIdent = 4,
    vaSet = 5,
    vaString = 6, // 8-bit string
    vaObject = 7,
    vaStrings = 8,
    vaCollection = 9,
    vaWString = 10, // UTF-16 string
};

// EReadError's text for a value of the wrong kind: "不正なプロパティの値です".
extern const char SInvalidPropertyValue[];

class TReader;
class TWriter;
using TReaderProc = std::function<void(TReader* Reader)>;
using TWriterProc = std::function<void(TWriter* Writer)>;

// What an object's DefineProperties talks to while it is written or read.
class TFiler
{
public:
    virtual ~TFiler() = default;
    // A value the object stores under Name itself: the writer calls WriteData when HasData
    // (WriteData writes exactly one value); the reader calls ReadData when the stream holds
    // an entry of that name (ReadData reads its value). A value without a ReadData is
    // refused, as an unknown property is.
    virtual void DefineProperty(const std::string& Name, const TReaderProc& ReadData,
                                const TWriterProc& WriteData, bool HasData) = 0;
};

// Writes the form into a buffer; FlushBuffer hands it to the stream.
class TWriter : public TFiler
{
public:
    explicit TWriter(TStream* Stream) : FStream(Stream) {}

    // The signature, the format version, the class name and the component name.
    void WriteHeader(const std::string& ClassName, const std::string& Name);
    // Names the entry whose value comes next.
    void WritePropName(const std::string& Name);
    void WriteInteger(int64_t Value);
    void WriteBoolean(bool Value);
    void WriteIdent(const std::string& Ident);
    void WriteString(const std::string& Value);
    void WriteWideString(const std::wstring& Value);
    // Ends a property list.
    void WriteListEnd();
    // The stored properties of Obj and the values it defines, then the list's end.
    void WriteProperties(TPersistent* Obj);
    void FlushBuffer();

    void DefineProperty(const std::string& Name, const TReaderProc& ReadData,
                        const TWriterProc& WriteData, bool HasData) override;

private:
    void Byte(unsigned char B);
    void U32(uint32_t V);
    void Str(const std::string& S);
    void Head(TValueType Tag);
    void Property(TPersistent* Obj, const TPropInfo& P);
    void ObjectProperty(TPersistent* Obj, const TPropInfo& P);

    TStream* FStream;
    std::string FOut;
    std::string FPropName;
    bool FNamed = false;
    std::vector<TPersistent*> FPath;
};

struct TStoredValue;

// Hands a value that an object defines itself to its ReadData.
class TReader : public TFiler
{
public:
    explicit TReader(const TStoredValue& Value) : FValue(Value) {}

    // The kind of the value not yet read; vaNull once it is read.
    TValueType NextValue() const;
    int64_t ReadInteger();
    bool ReadBoolean();
    std::string ReadIdent();
    // An 8-bit string (a wide one is narrowed with the ANSI code page).
    std::string ReadString();
    // A wide string or an 8-bit one (widened with the ANSI code page).
    std::wstring ReadWideString();
    bool Handled() const { return FHandled; }

    void DefineProperty(const std::string& Name, const TReaderProc& ReadData,
                        const TWriterProc& WriteData, bool HasData) override;

private:
    [[noreturn]] static void PropertyValueError();
    const TStoredValue& Take();

    const TStoredValue& FValue;
    bool FRead = false;
    bool FHandled = false;
};

// Writes Component at Stream's position.
void WriteComponent(TStream* Stream, TComponent* Component);

// Reads a component written by WriteComponent from Stream's position into Component, whose
// class name must be the stored one; the component keeps its own name and owner. The whole
// form is read and checked against the bytes left, the property descriptions and the names
// each object defines, before any property is set, so a damaged form raises EReadError and
// changes nothing; values then go through the properties' setters and the defined values'
// ReadData, whose errors pass on as they are.
void ReadComponent(TStream* Stream, TComponent* Component);
