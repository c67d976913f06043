// The text of a vCard property's value: quoted-printable (2.1) or base64 (ENCODING=BASE64 or b)
// decoded, made UTF-8 from its CHARSET (or, without one, as the file's decoder reads text: UTF-8,
// else Windows-1252, or the user's --charset), and its escapes resolved (\\ \, \; and \n or \N for
// a line break; any other backslash stays as it is). A compound value (N, ADR) is split into its
// parts at the semicolons that are not escaped, and in 3.0 and 4.0 each part into a list at the
// commas that are not escaped; 2.1 has no lists, so a comma there is text.
#pragma once

#include <string>
#include <vector>

#include "cards/text_decoding.h"
#include "cards/vcard_reader.h"

namespace corvane {

// The value's bytes as UTF-8, still escaped. A CHARSET that is not known is read as UTF-8 (else
// Windows-1252), and said so in problem; so is base64 that is not.
std::string DecodedBytes(const VCardProperty& property, std::string* problem, TextDecoder* decoder = nullptr);

// A single text value (FN, TEL, NOTE), unescaped.
std::string TextValue(const VCardProperty& property, std::string* problem, TextDecoder* decoder = nullptr);

// A compound value's parts, each a list of texts; version 21, 30 or 40.
std::vector<std::vector<std::string>> CompoundValue(const VCardProperty& property, int version, std::string* problem,
                                                    TextDecoder* decoder = nullptr);

// Resolves the escapes of a text.
std::string Unescaped(std::string_view text);

}  // namespace corvane
