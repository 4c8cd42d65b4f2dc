// Code page layer for Windows: the ANSI code page (CP_ACP) for files and legacy tag text.
#include <windows.h>

#include <string>

#include "common/codepage.h"

namespace norvik {
namespace {

QString FromAnsi(QByteArrayView bytes) {
  if (bytes.isEmpty()) return QString();
  const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
  return QString::fromWCharArray(wide.data(), n);
}

}  // namespace

QByteArray ToFileText(QStringView text) {
  if (text.isEmpty()) return QByteArray();
  const auto* wide = reinterpret_cast<const wchar_t*>(text.utf16());
  const int len = static_cast<int>(text.size());
  const int n = WideCharToMultiByte(CP_ACP, 0, wide, len, nullptr, 0, "?", nullptr);
  QByteArray out(n, '\0');
  WideCharToMultiByte(CP_ACP, 0, wide, len, out.data(), n, "?", nullptr);
  return out;
}

QString FromFileText(QByteArrayView bytes) { return FromAnsi(bytes); }

bool FileTextIsUtf8() { return GetACP() == CP_UTF8; }

QByteArray FileTextToUtf8(QByteArrayView bytes) { return FromAnsi(bytes).toUtf8(); }

QString DecodeLegacyTagText(QByteArrayView bytes) { return FromAnsi(bytes); }

}  // namespace norvik
