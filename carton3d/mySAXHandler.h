// Forwards Xerces-C's SAX2 events to the reader on top of the stack, in
// UTF-8. A refused element is skipped with everything inside it. Fatal XML
// errors throw the parser's exception; errors and warnings are ignored.
#pragma once

#include <xercesc/sax2/DefaultHandler.hpp>

#include <cstdint>
#include <string>

class WK_ReaderStack;

class mySAXHandler : public xercesc::DefaultHandler {
public:
    explicit mySAXHandler(WK_ReaderStack& readerStack) : stack(readerStack) {}

    void startElement(const XMLCh* uri, const XMLCh* localname, const XMLCh* qname,
                      const xercesc::Attributes& attributes) override;
    void endElement(const XMLCh* uri, const XMLCh* localname, const XMLCh* qname) override;
    void characters(const XMLCh* chars, const XMLSize_t length) override;

private:
    WK_ReaderStack& stack;
    int32_t skipDepth = 0;
    // Reused conversion buffers: record text arrives in many chunks.
    std::string nameText;
    std::string valueText;
    std::string charText;
};
