// The resources of the cross-built norvik.exe and norvik-cli.exe as Windows reads them: the
// version information (GetFileVersionInfoW), the manifest and the icon group (the module
// loaded as a data file).
#include <gtest/gtest.h>
#include <windows.h>

#include <QDir>
#include <QString>
#include <string>
#include <vector>

#include "support/testpaths.h"

namespace norvik {
namespace {

std::wstring ProgramPath(const char* name) {
  return QDir::toNativeSeparators(testing::BinaryDir() + QStringLiteral("/bin/") +
                                  QString::fromLatin1(name))
      .toStdWString();
}

struct VersionInfo {
  std::vector<unsigned char> Data;
  bool Read(const std::wstring& path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) return false;
    Data.resize(size);
    return GetFileVersionInfoW(path.c_str(), 0, size, Data.data()) != 0;
  }
  QString String(const wchar_t* key) {
    const std::wstring path = std::wstring(L"\\StringFileInfo\\041104b0\\") + key;
    wchar_t* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(Data.data(), path.c_str(), reinterpret_cast<void**>(&value), &length))
      return QStringLiteral("<missing>");
    return QString::fromWCharArray(value, length > 0 ? static_cast<int>(length) - 1 : 0);
  }
};

#pragma pack(push, 2)
struct GroupIconEntry {
  BYTE Width, Height, ColorCount, Reserved;
  WORD Planes, BitCount;
  DWORD BytesInRes;
  WORD Id;
};
struct GroupIconHeader {
  WORD Reserved, Type, Count;
};
#pragma pack(pop)

class ProgramResources : public ::testing::TestWithParam<const char*> {};

TEST_P(ProgramResources, VersionInformationFromTheProjectVersion) {
  const std::wstring path = ProgramPath(GetParam());
  VersionInfo info;
  ASSERT_TRUE(info.Read(path)) << GetParam() << " has no version information";
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info.Data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed->dwFileVersionMS, DWORD(NORVIK_VERSION_MAJOR) << 16 | NORVIK_VERSION_MINOR);
  EXPECT_EQ(fixed->dwFileVersionLS, DWORD(NORVIK_VERSION_PATCH) << 16);
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
  const QString version = QStringLiteral("%1.%2.%3")
                              .arg(NORVIK_VERSION_MAJOR)
                              .arg(NORVIK_VERSION_MINOR)
                              .arg(NORVIK_VERSION_PATCH);
  EXPECT_EQ(info.String(L"ProductName"), QStringLiteral("Norvik"));
  EXPECT_EQ(info.String(L"FileVersion"), version);
  EXPECT_EQ(info.String(L"ProductVersion"), version);
  EXPECT_EQ(info.String(L"OriginalFilename"), QString::fromLatin1(GetParam()));
  EXPECT_TRUE(info.String(L"FileDescription").startsWith(QStringLiteral("Norvik")));
  EXPECT_TRUE(info.String(L"LegalCopyright").startsWith(QStringLiteral("Copyright (C) ")));
}

TEST_P(ProgramResources, ManifestAndIcon) {
  const std::wstring path = ProgramPath(GetParam());
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(module, nullptr) << GetLastError();

  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
  ASSERT_NE(found, nullptr) << "no manifest";
  const char* bytes = static_cast<const char*>(LockResource(LoadResource(module, found)));
  const std::string manifest(bytes, SizeofResource(module, found));
  // Windows 10 and 11: one supportedOS entry, the one both share.
  EXPECT_NE(manifest.find("<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"),
            std::string::npos);
  for (const char* older : {"{1f676c76-80e1-4239-95bb-83d0f6d0da78}",   // 8.1
                            "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",   // 8
                            "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"})  // 7
    EXPECT_EQ(manifest.find(older), std::string::npos) << older;
  EXPECT_NE(manifest.find(">PerMonitorV2, PerMonitor</dpiAwareness>"), std::string::npos);
  EXPECT_NE(manifest.find(">true/pm</dpiAware>"), std::string::npos);
  EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""),
            std::string::npos);
  // Long paths stay the system's limit; the active code page stays the system's ANSI one.
  // (The comment names both elements; an element of either, in any namespace, would end in
  // its closing tag.)
  EXPECT_EQ(manifest.find("longPathAware>"), std::string::npos);
  EXPECT_EQ(manifest.find("activeCodePage>"), std::string::npos);

  HRSRC group = FindResourceW(module, L"IDI_ICON1", MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
  ASSERT_NE(group, nullptr) << "no icon IDI_ICON1";
  const auto* header =
      static_cast<const GroupIconHeader*>(LockResource(LoadResource(module, group)));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->Type, 1);
  const auto* entries = reinterpret_cast<const GroupIconEntry*>(header + 1);
  std::vector<int> sizes;
  for (int i = 0; i < header->Count; ++i) {
    sizes.push_back(entries[i].Width == 0 ? 256 : entries[i].Width);  // 0 stands for 256
    EXPECT_EQ(entries[i].Width, entries[i].Height);
    EXPECT_EQ(entries[i].BitCount, 32) << "with an alpha channel";
    HRSRC image = FindResourceW(module, MAKEINTRESOURCEW(entries[i].Id), MAKEINTRESOURCEW(3));
    EXPECT_NE(image, nullptr) << "icon image " << entries[i].Id;
  }
  EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64, 128, 256}));
  // The icon Windows draws for the task bar and the title bar can be made from it.
  HICON icon = static_cast<HICON>(LoadImageW(module, L"IDI_ICON1", IMAGE_ICON, 32, 32, 0));
  EXPECT_NE(icon, nullptr);
  if (icon) DestroyIcon(icon);
  FreeLibrary(module);
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramResources,
                         ::testing::Values("norvik.exe", "norvik-cli.exe"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                           return std::string(p.index == 0 ? "norvik" : "norvik_cli");
                         });

}  // namespace
}  // namespace norvik
