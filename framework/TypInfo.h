// Walking the published properties of an object and of the objects it holds.
#pragma once

#include "framework/Classes.h"

#include <functional>

using TWalkPropertyProc =
    std::function<void(void* Data, TPersistent* Obj, const TPropInfo& Prop, TTypeKind Kind)>;

// Obj's properties of the given kinds, in alphabetical order of their names (ASCII letters
// without case), each handed to Callback; after each object property's call its value, when
// a TPersistent, is walked the same way, and a collection's items each as well. Every object
// is walked at most once per walk, so objects that name each other end the walk.
void WalkProperties(TPersistent* Obj, TTypeKinds Kinds, const TWalkPropertyProc& Callback, void* Data);
