// Component streaming: a component's stored published properties in a binary form of our own.
//
// The form: the signature "LVCS" and a format version byte, the class name, the component's
// name, then a property list: entries (a value tag, the property name, the value) ended by a
// 0 tag. Strings and names are a 32-bit length and their bytes; lists of names, lines and
// collection items start with a 32-bit count. Objects are nested property lists, string
// lists their lines, collections their items' property lists. A property at its stream
// default, a read-only one, an empty string list or collection and an object with nothing
// to store are left out.
#pragma once

#include "framework/Classes.h"

// Writes Component at Stream's position.
void WriteComponent(TStream* Stream, TComponent* Component);

// Reads a component written by WriteComponent from Stream's position into Component, whose
// class name must be the stored one; the component keeps its own name and owner. The whole
// form is read and checked against the bytes left and against the property descriptions
// before any property is set, so a damaged form raises EReadError and changes nothing;
// values then go through the properties' setters, whose errors pass on as they are.
void ReadComponent(TStream* Stream, TComponent* Component);
