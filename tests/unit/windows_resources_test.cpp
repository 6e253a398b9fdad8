// The files that the Windows resource script embeds hold the same bytes as the program's
// compiled-in skins and form; on Windows the built-in skins are read from the executable.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "resources/builtin_skins.h"
#include "resources/form_tform1.h"
#include "resources/program_icon.h"

#ifdef _WIN32
#include "platform/win_types.h"
#endif

namespace quenbrel {
namespace {

// Binary mode keeps Windows from translating line ends, which would spoil a byte comparison. A
// file that cannot be opened gives an empty vector and no error, so it shows up only as a mismatch
// with the expected bytes.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// std::span has no operator==, so the bytes are copied into a vector that EXPECT_EQ can compare
// and print.
std::vector<std::uint8_t> Bytes(std::span<const std::uint8_t> bytes) {
  return {bytes.begin(), bytes.end()};
}

#ifdef QUENBREL_SOURCE_DIR
TEST(WindowsResourceFiles, HoldTheCompiledInSkinsAndForm) {
  const std::string folder = std::string(QUENBREL_SOURCE_DIR) + "/resources/";
  EXPECT_EQ(ReadBytes(folder + "builtin_track.bmp"), Bytes(CompiledInSkinBmp(kTrackSkinResource)));
  EXPECT_EQ(ReadBytes(folder + "builtin_knob.bmp"), Bytes(CompiledInSkinBmp(kKnobSkinResource)));
  const std::vector<std::uint8_t> form = ReadBytes(folder + "tform1.txt");
  EXPECT_EQ(std::string(form.begin(), form.end()), FormResourceTForm1());
  // Made by quenbrel-make-icon resources/quenbrel.ico.
  EXPECT_EQ(ReadBytes(folder + "quenbrel.ico"), ProgramIconFile());
}
#endif

#ifdef _WIN32
TEST(WindowsResources, TheBuiltInSkinsComeFromTheExecutable) {
  ASSERT_NE(FindResourceA(nullptr, MAKEINTRESOURCEA(kTrackSkinResource), MAKEINTRESOURCEA(2)),
            nullptr);
  for (int resource : {kTrackSkinResource, kKnobSkinResource}) {
    // Equal bytes alone would also pass if the compiled-in copy were returned; different addresses
    // show that the data comes from somewhere else.
    EXPECT_NE(BuiltinSkinBmp(resource).data(), CompiledInSkinBmp(resource).data()) << resource;
    EXPECT_EQ(Bytes(BuiltinSkinBmp(resource)), Bytes(CompiledInSkinBmp(resource))) << resource;
  }
}

TEST(WindowsResources, TheProgramIconIsEmbeddedInBothSizes) {
  for (int side : {16, 32}) {
    // Loaded without LR_SHARED, so the icon belongs to this test and has to be destroyed below.
    HANDLE icon =
        LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1), IMAGE_ICON, side, side, 0);
    ASSERT_NE(icon, nullptr) << side;
    ICONINFO info{};
    // GetIconInfo creates new bitmaps for the colour and the mask. Both belong to the caller and
    // are deleted separately from the icon.
    ASSERT_TRUE(GetIconInfo(static_cast<HICON>(icon), &info)) << side;
    BITMAP picture{};
    GetObjectA(info.hbmColor, sizeof picture, &picture);
    EXPECT_EQ(picture.bmWidth, side);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(static_cast<HICON>(icon));
  }
}

TEST(WindowsResources, TheFormResourceIsEmbedded) {
  HRSRC found = FindResourceA(nullptr, "TFORM1", MAKEINTRESOURCEA(10));  // RT_RCDATA
  ASSERT_NE(found, nullptr);
  // The length comes from SizeofResource because resource data need not end in a zero. The locked
  // pointer needs no release.
  const auto* text = static_cast<const char*>(LockResource(LoadResource(nullptr, found)));
  EXPECT_EQ(std::string(text, SizeofResource(nullptr, found)), FormResourceTForm1());
}
#endif

}  // namespace
}  // namespace quenbrel
