// The text of a vCard property's value: quoted-printable decoded (2.1's ENCODING), made UTF-8 from
// its CHARSET (2.1: UTF-8, US-ASCII, ISO-8859-1, WINDOWS-1252, IBM437; none means UTF-8), and its
// escapes resolved (\\ \, \; and \n or \N for a line break; any other backslash stays as it is).
// A compound value (N, ADR) is split into its parts at the semicolons that are not escaped, and in
// 3.0 and 4.0 each part into a list at the commas that are not escaped; 2.1 has no lists, so a comma
// there is text.
#pragma once

#include <string>
#include <vector>

#include "cards/vcard_reader.h"

namespace corvane {

// The value's bytes as UTF-8, still escaped. A CHARSET it does not know is read as UTF-8, and said
// so in problem.
std::string DecodedBytes(const VCardProperty& property, std::string* problem);

// A single text value (FN, TEL, NOTE), unescaped.
std::string TextValue(const VCardProperty& property, std::string* problem);

// A compound value's parts, each a list of texts; version 21, 30 or 40.
std::vector<std::vector<std::string>> CompoundValue(const VCardProperty& property, int version, std::string* problem);

// Resolves the escapes of a text.
std::string Unescaped(std::string_view text);

}  // namespace corvane
