// What the program takes from its compilers beyond standard C++, in one
// place, so that a port to another compiler changes this header alone.
// GCC and clang (Linux, MinGW-w64, the sanitizer build) provide all of it.
#ifndef SIMA2MIF_CORE_COMPILER_H_
#define SIMA2MIF_CORE_COMPILER_H_

namespace sima2mif {

// 128-bit integers: exact products and sums of 64-bit coordinates (cross
// products, twice the area of a ring) without overflow. A compiler
// without them needs a class of its own here with the same operators.
__extension__ using Int128 = __int128;
__extension__ using UInt128 = unsigned __int128;

// Asks the processor to bring the cache line of `address` in for reading;
// a hint only, which changes no result.
inline void Prefetch(const void* address) { __builtin_prefetch(address); }

// Before a function: asks the compiler to inline it into every caller, for
// the small helper of a hot loop that its heuristics would leave out of
// line (the HTML map's number writer); a hint only, which changes no result.
#define SIMA2MIF_ALWAYS_INLINE [[gnu::always_inline]]

}  // namespace sima2mif

#endif  // SIMA2MIF_CORE_COMPILER_H_
