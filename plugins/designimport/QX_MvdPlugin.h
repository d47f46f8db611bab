// The plug-in object of the design import plug-in, MorvexCADImport: it
// acquires the host suites the import needs, owns the importer and keeps
// the state of an import between the host's calls: whether the design is
// placed into the current document or opened as a new one, whether a host
// file-format import still waits for its finishing, and the file format
// handling it. It ends a host import at the next selection change and puts
// a newly placed die where the previous one stood.
#pragma once

#include <stdint.h>

#include "framework/plugin/QXW_AIPlugin.h"
#include "plugins/designimport/QX_DurUvivozer.h"

class QX_CADFileFormat;

class QX_MvdPlugin : public QXW_AIPlugin {
public:
    // Resources, the exported suite, the tool and what start-up makes are
    // added with the plug-in's start-up.
    explicit QX_MvdPlugin(SPMessageData* message);
    ~QX_MvdPlugin() override;

    // The end of a host file-format import, run at the first selection
    // change after it: rehomes the art, writes the placement data, positions
    // the die, locks the layers and announces the import. Nothing while no
    // host import waits.
    ASErr FinishHostImport();
    // Moves the die to the centre of the page (unless it is there already).
    ASErr CentreDesignOnPage();
    // A die of the previous one's size (turned or not) takes its angle and
    // centre; any other is unturned and centred on the page. 0.
    ASErr FitToPreviousDesign(double oldWidth, double oldHeight, double oldCentreX, double oldCentreY,
                              int32_t oldAngle);

    bool IsPlacing() const { return placing; }
    void SetPlacing(bool value) { placing = value; }
    bool IsImportFinished() const { return importFinished; }
    void SetImportFinished(bool value) { importFinished = value; }
    QX_CADFileFormat* GetCurrentFormat() const { return currentFormat; }
    void SetCurrentFormat(QX_CADFileFormat* format) { currentFormat = format; }
    QX_DurUvivozer& GetImporter() { return importer; }

private:
    // CentreDesignOnPage for die bounds just read.
    ASErr CentreDie(double left, double bottom, double right, double top);

    bool placing;
    bool importFinished;
    QX_CADFileFormat* currentFormat;
    QX_DurUvivozer importer;
};

// The previous die's size, centre and angle, read before a new one comes.
ASErr QX_ReadPreviousDesign(QX_CadDocument* document, double* width, double* height, double* centreX,
                            double* centreY, int32_t* angle);
