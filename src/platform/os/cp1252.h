#pragma once

#include <QByteArray>
#include <QString>

// Windows-1252, the single-byte code page of the text files shared with the
// outside (profile files, layout files, tax-authority files). The UI and the
// database use Unicode; these two functions are the only way between them.
namespace os {

// Bytes 0x00-0x7F and 0xA0-0xFF are the same code points; 0x80-0x9F carry
// the code page's own characters (€, ‚, ƒ, …, –, —, ™, Ÿ ...). The five bytes
// the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) decode to the
// control characters of the same value and encode back to those bytes, so
// every byte string survives a round trip.
QString fromCp1252(QByteArrayView bytes);

// Each character the code page lacks becomes one "?" (a character outside
// the Basic Multilingual Plane counts as one character).
QByteArray toCp1252(QStringView text);

} // namespace os
