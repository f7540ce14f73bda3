// The message of the database error a step raised, for tests that compare whole messages.
#pragma once

#include "framework/DB.h"

#include <string>

// "" when Fn raised nothing; any other exception passes on.
template <typename F> std::string DatabaseErrorOf(F&& Fn)
{
    try {
        Fn();
    } catch (const EDatabaseError& e) {
        return e.Message();
    }
    return "";
}
