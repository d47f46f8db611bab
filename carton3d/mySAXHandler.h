// Forwards Xerces-C's SAX2 events to the reader on top of the stack, in
// UTF-8. A refused element is skipped with everything inside it. Fatal XML
// errors throw the parser's exception; errors and warnings are ignored. An
// element nested deeper than kMaxBagNesting throws WK_ParserError.
#pragma once

#include <xercesc/sax2/DefaultHandler.hpp>

#include <cstdint>
#include <string>

class WK_ReaderStack;

// The deepest element nesting a bag-model file may have, skipped elements
// included. The format itself goes four deep (Document, Appearance,
// RenderSolid, Surface); the margin leaves room for foreign elements that
// are skipped. Past it the parse ends at once: the parser resolves each start
// tag's namespace prefix over its whole element stack, so a file nested
// 200,000 deep would otherwise take most of a minute before its end tags
// fail it.
constexpr int32_t kMaxBagNesting = 256;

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
    int32_t depth = 0;  // elements open, skipped ones included
    // Reused conversion buffers: record text arrives in many chunks.
    std::string nameText;
    std::string valueText;
    std::string charText;
};
