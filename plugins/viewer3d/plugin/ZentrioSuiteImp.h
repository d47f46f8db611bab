// "Kelvra 3D Suite", as the 3D viewer offers it to the other plug-ins: its
// function table lives in a host memory block named "Kelvra3DSuite", so
// that the table the host hands out is the host's memory, not this
// object's. Made by the plug-in object while it is constructed; the suite
// stays registered for the life of the host, and the object's destructor
// neither removes it nor frees the table.
#pragma once

#include "platform/hostapi/spsuites.h"

class QX_3DMvdPlugin;
struct Kelvra3DSuite;

class ZentrioSuiteImp {
public:
    explicit ZentrioSuiteImp(QX_3DMvdPlugin* plugin);
    ~ZentrioSuiteImp() = default;
    ZentrioSuiteImp(const ZentrioSuiteImp&) = delete;
    ZentrioSuiteImp& operator=(const ZentrioSuiteImp&) = delete;

    // The table in its host block; null when the host refused the block,
    // and the suite was then not added.
    Kelvra3DSuite* GetFunctions() const { return functions; }
    SPSuiteRef GetSuiteRef() const { return suiteRef; }

    // The plug-in object that made the suite (the last one made).
    static QX_3DMvdPlugin* GetPlugin() { return sPlugin; }

private:
    Kelvra3DSuite* functions;
    SPSuiteRef suiteRef;
    static QX_3DMvdPlugin* sPlugin;
};
