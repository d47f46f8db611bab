// The CAD document accessor of one rasterisation: made for it and deleted
// with the holder afterwards, so that a rasterisation asked for by another
// plug-in (through "Kelvra 3D Suite") never shares the palette's accessor.
#pragma once

class QX_CadDocument;

class QX_CadDocumentHolder {
public:
    QX_CadDocumentHolder();
    ~QX_CadDocumentHolder();
    QX_CadDocumentHolder(const QX_CadDocumentHolder&) = delete;
    QX_CadDocumentHolder& operator=(const QX_CadDocumentHolder&) = delete;

    QX_CadDocument* GetCadDocument() const { return cadDocument; }

private:
    QX_CadDocument* cadDocument;  // owned
};
