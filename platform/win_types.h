// The Windows base types, messages and constants that the layers above the platform seam use.
// On Windows they are the system's own; elsewhere they are declared here, with the same names and
// values, so that the code above the seam reads the same on every platform.
#pragma once

#include <cstdint>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN  // keeps out the headers whose names clash with ours (mmsystem comes
#endif                       // in through platform/multimedia.h)
#include <windows.h>
// Posts go through the windowing seam, as elsewhere, so that they reach the installed backend's
// windows (the simulated ones in the tests). Only the win32 backend's own files, which define
// QUENBREL_CALLS_SYSTEM_DIRECTLY, call user32's PostMessageA.
#ifndef QUENBREL_CALLS_SYSTEM_DIRECTLY
#define PostMessageA quenbrel_PostMessageA
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
#endif
#else
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using BOOL = int;
using LONG = std::int32_t;
using UINT_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

struct HWND__;
using HWND = HWND__*;  // opaque, as with STRICT on Windows

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// Window messages.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUERYENDSESSION = 0x0011;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ENDSESSION = 0x0016;
constexpr UINT WM_CANCELMODE = 0x001F;
constexpr UINT WM_NCHITTEST = 0x0084;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_MOUSEHWHEEL = 0x020E;
constexpr UINT WM_CAPTURECHANGED = 0x0215;
constexpr UINT WM_MOUSELEAVE = 0x02A3;
constexpr UINT WM_DEVICECHANGE = 0x0219;
constexpr UINT WM_USER = 0x0400;

// Answers of WM_NCHITTEST.
constexpr LRESULT HTNOWHERE = 0;
constexpr LRESULT HTCLIENT = 1;
constexpr LRESULT HTCAPTION = 2;

// ShowWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOW = 5;

// Mouse-message wParam key states.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_MBUTTON = 0x0010;

// One notch of a mouse wheel, in the units of WM_MOUSEWHEEL's delta.
constexpr int WHEEL_DELTA = 120;

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
#endif

// Pointer positions travel in lParam as two signed 16-bit words, x in the low word.
constexpr LPARAM MakePointLParam(int x, int y) {
  return static_cast<LPARAM>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16) |
                             static_cast<std::uint16_t>(x));
}
constexpr int PointLParamX(LPARAM lParam) {
  return static_cast<std::int16_t>(
      static_cast<std::uint16_t>(static_cast<std::uintptr_t>(lParam) & 0xFFFF));
}
constexpr int PointLParamY(LPARAM lParam) {
  return static_cast<std::int16_t>(
      static_cast<std::uint16_t>((static_cast<std::uintptr_t>(lParam) >> 16) & 0xFFFF));
}

// WM_MOUSEWHEEL and WM_MOUSEHWHEEL carry the signed delta in wParam's high word and the key
// state in its low word.
constexpr WPARAM MakeWheelWParam(int delta, WPARAM keys) {
  return static_cast<WPARAM>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(delta)) << 16) |
                             static_cast<std::uint16_t>(keys & 0xFFFF));
}
