// Storage of a component's stream: as lines of hexadecimal text in an ini file, or as one
// binary value in the registry.
#pragma once

#include "framework/Classes.h"
#include "framework/Registry.h"

#include <string>

// The stream's bytes from its position, two upper-case hexadecimal digits each, 64 digits to
// a line; Lines is cleared first.
void StreamToHexLines(TStream* Stream, TStrings* Lines);
// Every pair of characters of every line becomes a byte (0 when the pair is not hexadecimal);
// a last single character of a line is ignored.
void HexLinesToStream(TStrings* Lines, TStream* Stream);

// Section holds N + "_c" (the line count) and N + "_d" + i (line i). Only keys that exist are
// walked, so a damaged count cannot make a read or a write run away. A write the system
// refuses raises EIniFileException.
void WriteStreamToIni(TStream* Stream, const std::string& FileName, const std::string& Section,
                      const std::string& N);
void ReadStreamFromIni(TStream* Stream, const std::string& FileName, const std::string& Section,
                       const std::string& N);

// Opens HKEY_CURRENT_USER\KeyPath, created when missing; used only to read streams.
class TStreamReg : public TRegistry
{
public:
    explicit TStreamReg(const std::string& KeyPath);
    std::string ClassName() const override { return "TStreamReg"; }
};

// Copies the binary value ValueName of HKEY_CURRENT_USER\KeyPath\SubKey (both created when
// missing) into Stream; nothing when the value is missing or a key cannot be opened.
void ReadStreamFromRegistry(TStream* Stream, const std::string& KeyPath, const std::string& SubKey,
                            const std::string& ValueName);
// The same through an open TStreamReg, whose current key is restored afterwards.
void ReadStreamFromRegistry(TStreamReg* Reg, TStream* Stream, const std::string& SubKey,
                            const std::string& ValueName);
