// The bag-model file reader: an XML file holding a bag's triangle mesh with
// corner normals and flat texture coordinates, its flat panels, its finish
// and, optionally, its cutting die (the CAD part). The file is parsed with
// Xerces-C's SAX2 reader, set up so that it never loads an external DTD or
// entity and stops runaway entity expansion; a stack of element readers
// hands everything read to a WK_CADReaderCallBacks.
//
// Values in the file are hexadecimal dumps of little-endian IEEE-754 doubles
// and int32s (upper-case digits only), decimal integers and #RRGGBB colours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class WK_CADReaderCallBacks;
class WK_ReaderStack;
class WK_Readable;

// Reads the file and hands what it holds to callbacks. True when the whole
// file was read; otherwise Error was called once (1 the file cannot be
// opened, 2 malformed XML or a format error, 3 anything else) and false is
// returned. What was handed over before the error stays with the callbacks.
// No exception leaves this function.
bool ReadBagModelFile(const char* path, bool readCAD, bool readAppearance, WK_CADReaderCallBacks* callbacks);

// Parses the file with root as the bottom reader. Throws WK_ParserError (or
// WK_ParserFileOpenError, std::bad_alloc); the stack is empty afterwards.
void ParseBagModelFile(WK_ReaderStack& stack, const char* path, WK_Readable* root);

// Initialises the Xerces-C platform once for the life of the program.
bool InitialiseXerces();

// Decodes digitCount hexadecimal digits (an even number, upper case) into
// digitCount / 2 bytes. Returns the text after them, or text itself when a
// pair is invalid; the bytes decoded before it stay written.
const char* DecodeHex(const char* text, size_t digitCount, uint8_t* destination);

// "#RRGGBB" exactly: rgba gets the three bytes / 255 and alpha 1. Null (and
// rgba untouched) otherwise.
const char* ParseHexColour(const char* text, float rgba[4]);

// Values of the bag-model format. Each returns false and leaves its output
// untouched when text does not hold a whole value.
bool WK_DecodeHexDouble(const char* text, double& value);
bool WK_DecodeHexInt(const char* text, int32_t& value);
// count (at most 9) doubles, 16 digits each, one after the other.
bool WK_DecodeHexDoubles(const char* text, int count, double* values);
// A decimal int32 as "%d" reads it (leading blanks, a sign), kept within
// the int32 range.
bool WK_ParseDecimal(const char* text, int32_t& value);

// The longest names and finish values kept: longer ones are cut at a UTF-8
// character boundary.
constexpr size_t kWK_MaxNameBytes = 1023;
std::string WK_CutName(const char* text);
