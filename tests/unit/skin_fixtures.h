// Helpers of the skin, settings, drawing and preview tests: a temporary folder standing for the
// program's folder, and the plug-in window with its two image controls as designed.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "framework/control.h"
#include "framework/image.h"
#include "platform/files.h"

namespace quenbrel::testing {

// A fresh, empty folder, removed with everything in it at the end. Path() ends in '/'.
class TempFolder {
 public:
  TempFolder() : path_(files::MakeTemporaryFolder("quenbrel-test")) {
    if (path_.empty()) throw std::runtime_error("cannot make a temporary folder");
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string Path() const { return path_.string() + "/"; }
  std::string File(std::string_view name) const { return (path_ / name).string(); }

  void Write(std::string_view name, std::string_view text) const {
    std::ofstream(File(name), std::ios::binary) << text;
  }
  void Write(std::string_view name, std::span<const std::uint8_t> bytes) const {
    std::ofstream out(File(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }

 private:
  std::filesystem::path path_;
};

// The plug-in window as its form resource designs it: 114 by 33 at 192, 107; img1 filling it,
// img2 at 500, 500, 17 by 17, outside it. Counts the repaints that reach it.
class DesignedWindow : public TControl {
 public:
  DesignedWindow() {
    SetBounds(192, 107, 114, 33);
    img1.SetParent(this);
    img1.SetBounds(0, 0, 114, 33);
    img2.SetParent(this);
    img2.SetBounds(500, 500, 17, 17);
  }

  TImage& img1 = CreateComponent<TImage>(*this);
  TImage& img2 = CreateComponent<TImage>(*this);
  int repaints = 0;

 protected:
  void RepaintNow() override { ++repaints; }
};

}  // namespace quenbrel::testing
