// Every block this test program frees is overwritten first, so that an object used after it
// was freed shows garbage (and crashes) here instead of quietly reading its old contents.
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

void PoisonAndFree(void* P) noexcept
{
    if (!P)
        return;
    memset(P, 0xDD, _msize(P));
    free(P);
}

} // namespace

void operator delete(void* P) noexcept
{
    PoisonAndFree(P);
}

void operator delete(void* P, std::size_t) noexcept
{
    PoisonAndFree(P);
}

void operator delete[](void* P) noexcept
{
    PoisonAndFree(P);
}

void operator delete[](void* P, std::size_t) noexcept
{
    PoisonAndFree(P);
}
