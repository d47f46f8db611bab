// The exported "Kelvra Fold Suite": a host memory block holding the two
// entries, added to the host's suite list for the toolkit. The 3D viewer's
// palette calls them to run the toolkit's fold and create commands.
#pragma once

#include "plugins/shared/KelvraFoldSuite.h"
#include "platform/hostapi/spsuites.h"

class QX_CrevoPlugin;

// The entries' answer while the command's menu does not exist: before the
// host has started, after shutdown, or after the plug-in object has gone.
constexpr ASErr kCrevoNotStartedError = kvFourCC("CrNS");

class CrevoSuiteImp {
public:
    // Makes the block and adds the suite; without a block the suite is not
    // added. The entries reach `plugin` through a process-wide pointer.
    explicit CrevoSuiteImp(QX_CrevoPlugin* plugin);
    // The entries refuse from now on. The host keeps serving the suite, so
    // its block stays.
    virtual ~CrevoSuiteImp();
    CrevoSuiteImp(const CrevoSuiteImp&) = delete;
    CrevoSuiteImp& operator=(const CrevoSuiteImp&) = delete;

    KelvraFoldSuite* GetTable() const { return fTable; }
    SPSuiteRef GetSuiteRef() const { return fSuite; }

private:
    KelvraFoldSuite* fTable;
    SPSuiteRef fSuite;
};
