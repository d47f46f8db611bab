// The bag-model file reader: the parser set-up, the error reports and the
// value decoders shared by the element readers.
#include "carton3d/WK_BagModelFile.h"

#include "carton3d/MyFileReader.h"
#include "carton3d/WK_CADReaderCallBacks.h"
#include "carton3d/WK_ParserError.h"
#include "carton3d/WK_Readable.h"
#include "carton3d/mySAXHandler.h"

#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>

namespace {

// Entity references a bag-model file may expand in all. The format uses
// none of its own; the bound stops nested-entity bombs at the first few
// thousand expansions instead of after gigabytes.
constexpr XMLSize_t kEntityExpansionLimit = 1000;

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string MessageOf(const XMLCh* message)
{
    if (!message)
        return std::string();
    xercesc::TranscodeToStr utf8(message, xercesc::XMLString::stringLen(message), "UTF-8");
    return std::string(reinterpret_cast<const char*>(utf8.str()), utf8.length());
}

// Undoes the reader stack whatever way the parse ends.
struct StackClearer {
    WK_ReaderStack& stack;
    ~StackClearer() { stack.Clear(); }
};

uint64_t FileLength(const char* path)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        return 0;
    const std::streamoff end = file.tellg();
    return end > 0 ? uint64_t(end) : 0;
}

}  // namespace

bool InitialiseXerces()
{
    static bool initialised = false;
    if (initialised)
        return true;
    try {
        xercesc::XMLPlatformUtils::Initialize("en_US");
        initialised = true;
    } catch (...) {
        return false;
    }
    return true;
}

const char* DecodeHex(const char* text, size_t digitCount, uint8_t* destination)
{
    for (size_t i = 0; i + 1 < digitCount; i += 2) {
        const int high = HexDigit(text[i]);
        // A NUL ends the text: the low digit is not read past it.
        const int low = high < 0 ? -1 : HexDigit(text[i + 1]);
        if (high < 0 || low < 0)
            return text;
        destination[i / 2] = uint8_t(high << 4 | low);
    }
    return text + digitCount;
}

const char* ParseHexColour(const char* text, float rgba[4])
{
    if (!text || text[0] != '#' || std::strlen(text) != 7)
        return nullptr;
    uint8_t bytes[3];
    if (DecodeHex(text + 1, 6, bytes) != text + 7)
        return nullptr;
    for (int i = 0; i < 3; ++i)
        rgba[i] = float(bytes[i]) / 255.0f;
    rgba[3] = 1.0f;
    return text;
}

bool WK_DecodeHexDouble(const char* text, double& value)
{
    uint8_t bytes[8];
    if (DecodeHex(text, 16, bytes) != text + 16)
        return false;
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | bytes[i];
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

bool WK_DecodeHexInt(const char* text, int32_t& value)
{
    uint8_t bytes[4];
    if (DecodeHex(text, 8, bytes) != text + 8)
        return false;
    const uint32_t bits =
        uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

bool WK_DecodeHexDoubles(const char* text, int count, double* values)
{
    // All or nothing: a value given in part keeps every default.
    double decoded[9];
    if (count < 0 || count > 9)
        return false;
    for (int i = 0; i < count; ++i)
        if (!WK_DecodeHexDouble(text + 16 * i, decoded[i]))
            return false;
    for (int i = 0; i < count; ++i)
        values[i] = decoded[i];
    return true;
}

bool WK_ParseDecimal(const char* text, int32_t& value)
{
    if (!text)
        return false;
    char* end = nullptr;
    errno = 0;
    const long long parsed = std::strtoll(text, &end, 10);
    if (end == text)
        return false;
    if (parsed > INT32_MAX)
        value = INT32_MAX;
    else if (parsed < INT32_MIN)
        value = INT32_MIN;
    else
        value = int32_t(parsed);
    return true;
}

std::string WK_CutName(const char* text)
{
    if (!text)
        return std::string();
    size_t length = std::strlen(text);
    if (length > kWK_MaxNameBytes) {
        length = kWK_MaxNameBytes;
        // Back up to the lead byte of the character that would be cut.
        while (length > 0 && (uint8_t(text[length]) & 0xC0) == 0x80)
            --length;
    }
    return std::string(text, length);
}

void ParseBagModelFile(WK_ReaderStack& stack, const char* path, WK_Readable* root)
{
    StackClearer clearer{stack};
    stack.Push(root);
    if (!InitialiseXerces())
        throw WK_ParserError("Could not initialize Xerces.");

    std::unique_ptr<xercesc::SAX2XMLReader> parser(xercesc::XMLReaderFactory::createXMLReader());
    mySAXHandler handler(stack);
    parser->setContentHandler(&handler);
    parser->setErrorHandler(&handler);
    // Nothing outside the file is ever read: no external DTD or entity, no
    // validation (which would load the DTD anyway), and entity expansion is
    // bounded.
    parser->setFeature(xercesc::XMLUni::fgSAX2CoreValidation, false);
    parser->setFeature(xercesc::XMLUni::fgXercesDynamic, false);
    parser->setFeature(xercesc::XMLUni::fgXercesSchema, false);
    parser->setFeature(xercesc::XMLUni::fgXercesLoadExternalDTD, false);
    parser->setFeature(xercesc::XMLUni::fgXercesDisableDefaultEntityResolution, true);
    xercesc::SecurityManager security;
    security.setEntityExpansionLimit(kEntityExpansionLimit);
    parser->setProperty(xercesc::XMLUni::fgXercesSecurityManager, &security);

    {
        std::ifstream check(path, std::ios::binary);
        if (!check)
            throw WK_ParserFileOpenError("Could not open the .bag file.");
    }

    xercesc::XMLTransService::Codes code = xercesc::XMLTransService::Ok;
    std::unique_ptr<xercesc::XMLTranscoder> transcoder(
        xercesc::XMLPlatformUtils::fgTransService->makeNewTranscoderFor("UTF-8", code, 1024));
    if (!transcoder || code != xercesc::XMLTransService::Ok)
        throw WK_ParserError("Failed to transcode the UTF-8 filename for Xerces.");
    std::unique_ptr<xercesc::TranscodeFromStr> widePath;
    try {
        widePath.reset(new xercesc::TranscodeFromStr(reinterpret_cast<const XMLByte*>(path),
                                                     std::strlen(path), transcoder.get()));
    } catch (const xercesc::XMLException&) {
        throw WK_ParserError("Failed to transcode the UTF-8 filename for Xerces.");
    }
    if (!widePath->str())
        throw WK_ParserError("Failed to transcode the UTF-8 filename for Xerces.");

    try {
        xercesc::LocalFileInputSource source(widePath->str());
        parser->parse(source);
    } catch (const WK_ParserError&) {
        throw;
    } catch (const std::exception&) {
        throw;
    } catch (const xercesc::OutOfMemoryException&) {
        throw std::bad_alloc();
    } catch (const xercesc::XMLException& e) {
        throw WK_ParserError(MessageOf(e.getMessage()).c_str());
    } catch (const xercesc::SAXException& e) {
        throw WK_ParserError(MessageOf(e.getMessage()).c_str());
    } catch (...) {
        throw WK_ParserError("An unknown exception occurred.");
    }
}

bool ReadBagModelFile(const char* path, bool readCAD, bool readAppearance, WK_CADReaderCallBacks* callbacks)
{
    if (!callbacks)
        return false;
    try {
        if (!path)
            throw WK_ParserFileOpenError("Could not open the .bag file.");
        WK_ReaderStack stack;
        MyFileReader root(callbacks, readCAD, readAppearance, FileLength(path));
        ParseBagModelFile(stack, path, &root);
        return true;
    } catch (const WK_ParserFileOpenError& e) {
        callbacks->Error(1, e.what());
    } catch (const WK_ParserError& e) {
        callbacks->Error(2, e.what());
    } catch (const std::exception& e) {
        callbacks->Error(3, e.what());
    } catch (...) {
        callbacks->Error(3, "An error occurred but we have no information why.");
    }
    return false;
}
