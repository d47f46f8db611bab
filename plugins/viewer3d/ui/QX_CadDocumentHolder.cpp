// The CAD document accessor of one rasterisation; see QX_CadDocumentHolder.h.
#include "plugins/viewer3d/ui/QX_CadDocumentHolder.h"

#include "framework/plugin/QX_CadDocument.h"

QX_CadDocumentHolder::QX_CadDocumentHolder() : cadDocument(new QX_CadDocument)
{}

QX_CadDocumentHolder::~QX_CadDocumentHolder()
{
    delete cadDocument;
}
