// Result values of the display layer, written with the names and values of the
// DirectX results they stand for, and the text that failure messages show for them.
#pragma once

#include <cstdint>
#include <string>

namespace Lume {

using HResult = uint32_t;

inline bool Failed(HResult result)
{
    return (result & 0x80000000u) != 0;
}

inline constexpr HResult DD_OK = 0;
inline constexpr HResult E_OUTOFMEMORY = 0x8007000E;
inline constexpr HResult DDERR_INVALIDPIXELFORMAT = 0x88760091;
inline constexpr HResult DDERR_INVALIDRECT = 0x88760096;
inline constexpr HResult DDERR_SURFACEBUSY = 0x887601AE;
inline constexpr HResult DDERR_SURFACELOST = 0x887601C2;
inline constexpr HResult DDERR_NOEXCLUSIVEMODE = 0x887600E1;
inline constexpr HResult DDERR_UNSUPPORTEDMODE = 0x8876024E;
inline constexpr HResult DDERR_NOTLOCKED = 0x88760248;
inline constexpr HResult DDERR_NOHWND = 0x88760239;

// The symbolic name of a DirectDraw, Direct3D, DirectSound or shared COM result;
// any other value in lower-case hexadecimal without prefix.
std::string DirectXErrorName(HResult result);
// How many values have a name.
int DirectXErrorNameCount();

} // namespace Lume
