#pragma once

#include <QString>
#include <QVariant>

// The two conversions between the console (OEM, IBM850) and the ANSI
// (Windows-1252) code page that the main window offers to other code. A
// character without an equivalent in the target code page becomes "?", as
// Windows renders it, so the result always has as many characters as the
// argument.
namespace Conversiones {

// tx0: characters that stand for OEM bytes (each the ANSI character of its
// byte); the result: the same characters as ANSI text.
QString ASCIIaANSI(const QString& tx0);

// tx0: ANSI text; the result (a variant holding text): the characters that
// stand for the same text's OEM bytes.
QVariant ANSIaASCII(const QString& tx0);

} // namespace Conversiones
