// SAX2 events of the bag-model file, passed to the element readers.
#include "carton3d/mySAXHandler.h"

#include "carton3d/WK_ParserError.h"
#include "carton3d/WK_Readable.h"

#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLString.hpp>

namespace {

// UTF-16 from the parser to UTF-8. Record text is plain ASCII and takes the
// short way; anything else goes through Xerces's UTF-8 transcoder.
void ToUtf8(const XMLCh* text, XMLSize_t length, std::string& out)
{
    out.clear();
    bool ascii = true;
    for (XMLSize_t i = 0; i < length; ++i)
        if (text[i] >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) {
        out.resize(length);
        for (XMLSize_t i = 0; i < length; ++i)
            out[i] = char(text[i]);
        return;
    }
    xercesc::TranscodeToStr utf8(text, length, "UTF-8");
    out.assign(reinterpret_cast<const char*>(utf8.str()), utf8.length());
}

void ToUtf8(const XMLCh* text, std::string& out)
{
    ToUtf8(text, text ? xercesc::XMLString::stringLen(text) : 0, out);
}

}  // namespace

void mySAXHandler::startElement(const XMLCh*, const XMLCh* localname, const XMLCh*,
                                const xercesc::Attributes& attributes)
{
    if (++depth > kMaxBagNesting)
        throw WK_ParserError("The elements of the bag model file are nested too deeply.");
    if (skipDepth > 0) {
        ++skipDepth;
        return;
    }
    WK_Readable* top = stack.Top();
    ToUtf8(localname, nameText);
    if (!top || !top->StartElement(stack, nameText.c_str())) {
        skipDepth = 1;
        return;
    }
    // The accepting reader may have pushed the reader of this element.
    WK_Readable* receiver = stack.Top();
    if (!receiver)
        return;
    for (XMLSize_t i = 0; i < attributes.getLength(); ++i) {
        ToUtf8(attributes.getLocalName(i), nameText);
        ToUtf8(attributes.getValue(i), valueText);
        receiver->Attribute(stack, nameText.c_str(), valueText.c_str());
    }
}

void mySAXHandler::endElement(const XMLCh*, const XMLCh*, const XMLCh*)
{
    --depth;
    if (skipDepth > 0) {
        --skipDepth;
        return;
    }
    if (WK_Readable* top = stack.Top())
        top->EndElement(stack);
}

void mySAXHandler::characters(const XMLCh* chars, const XMLSize_t length)
{
    if (skipDepth > 0 || (length == 1 && chars[0] == '\n'))
        return;
    WK_Readable* top = stack.Top();
    if (!top)
        return;
    ToUtf8(chars, length, charText);
    top->Characters(stack, charText.data(), charText.size());
}
