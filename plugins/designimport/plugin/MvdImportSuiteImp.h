// The exported "Kelvra Box Import Suite": one function table in a host
// memory block, added to the host's suite list as version 1 and as version
// 2. The box toolkit and the 3D viewer call it to place a box design file
// into the current document or open it as a new one.
#pragma once

#include "platform/hostapi/spsuites.h"
#include "plugins/shared/KelvraDurUvivozSuite.h"

class QX_MvdPlugin;

class MvdImportSuiteImp {
public:
    // Makes the block and adds both versions of the suite; without a block
    // the table stays empty but both versions are still added. The entries
    // reach `plugin` through a process-wide pointer.
    explicit MvdImportSuiteImp(QX_MvdPlugin* plugin);
    // The entries answer 'FMT?' from now on. The host keeps serving the
    // suite, so its block stays.
    virtual ~MvdImportSuiteImp();
    MvdImportSuiteImp(const MvdImportSuiteImp&) = delete;
    MvdImportSuiteImp& operator=(const MvdImportSuiteImp&) = delete;

    KelvraDurUvivozSuite* GetTable() const { return table; }
    SPSuiteRef GetSuiteRef(int version) const { return version == 1 ? suiteVersion1 : suiteVersion2; }

private:
    KelvraDurUvivozSuite* table;
    SPSuiteRef suiteVersion1;
    SPSuiteRef suiteVersion2;
};
