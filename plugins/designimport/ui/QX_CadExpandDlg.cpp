// The expand dialog; see QX_CadExpandDlg.h.
#include "plugins/designimport/ui/QX_CadExpandDlg.h"

#include <string.h>

#include "designlib/runtime/sys.h"
#include "framework/dialogs/JQADM_DropDownList.h"
#include "framework/dialogs/JQADM_Label.h"
#include "framework/dialogs/JQADM_ListEntry.h"
#include "framework/dialogs/JQADM_TextEdit.h"
#include "framework/dialogs/JQADM_TextPushButton.h"
#include "plugins/designimport/host/HandleListPairImport.h"
#include "framework/plugin/QXW_AILayer.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "plugins/designimport/host/QX_CadLayerOperations.h"

namespace {

// The dialog's result items.
constexpr int32_t kOKItem = 0;
constexpr int32_t kCancelItem = 1;

// The design's data layer; null when the document has none (or the host
// cannot say).
AILayerHandle DataLayer(HandleListPairImport* lists)
{
    AILayerHandle data = nullptr;
    if (lists->FindLayerByType(&data, kQX_DataLayerType) != 0)
        return nullptr;
    return data;
}

}  // namespace

QX_CadExpandDlg::QX_CadExpandDlg()
    : cancelled(true), handleLists(new HandleListPairImport), cadDocument(new QX_CadLayerOperations), sourceLabel(nullptr),
      layerList(nullptr), targetLabel(nullptr), nameEdit(nullptr), okButton(nullptr), cancelButton(nullptr)
{
    chosenLayer[0] = chosenLayerType[0] = newLayerName[0] = '\0';
    Run(kQX_CadExpandTitle);
}

QX_CadExpandDlg::~QX_CadExpandDlg()
{
    delete handleLists;
    delete cadDocument;
}

void QX_CadExpandDlg::CreateItems()
{
    JQADM_ModalDialog::CreateItems();
    okButton = new JQADM_TextPushButton(this, "OK");
    cancelButton = new JQADM_TextPushButton(this, "Cancel");
    sourceLabel = new JQADM_Label(this, "Expand Structural Design Layer:", true);
    layerList = new JQADM_DropDownList(this);

    if (AILayerHandle data = DataLayer(handleLists)) {
        AILayerHandle sublayer = nullptr;
        if (sAILayer && sAILayer->GetLayerFirstChild(data, &sublayer) == 0) {
            while (sublayer) {
                char title[kTextSize];
                QXW_AILayer(sublayer).GetTitle(title, sizeof title);
                new JQADM_ListEntry(layerList, title, false);
                if (sAILayer->GetNextLayerSibling(sublayer, &sublayer) != 0)
                    break;
            }
        }
    }
    layerList->FitWidthToEntries();

    targetLabel = new JQADM_Label(this, "Into a New Layer:", true);
    char proposed[kTextSize];
    proposed[0] = '\0';
    handleLists->NewLayerName(proposed, sizeof proposed);
    nameEdit = new JQADM_TextEdit(this, proposed, false);

    const int32_t none = kJQADM_AlignNone;
    const int32_t bothEdges = none | kJQADM_AlignLeftEdge | kJQADM_AlignRightEdge;
    JQADM_Item::AlignItems(bothEdges, okButton, cancelButton);
    JQADM_Item::AlignItems(bothEdges, layerList, nameEdit, sourceLabel);
    PlaceItem(sourceLabel, none | kJQADM_AlignLeft | kJQADM_AlignTop);
    sourceLabel->PlaceBelow(layerList, none | kJQADM_AlignLeft);
    layerList->PlaceBelow(targetLabel, none | kJQADM_AlignLeft);
    targetLabel->PlaceBelow(nameEdit, none | kJQADM_AlignLeft);
    sourceLabel->PlaceToRight(okButton, none | kJQADM_AlignTop);
    okButton->PlaceBelow(cancelButton, none | kJQADM_AlignLeft);
    okButton->FitDialog(none | kJQADM_AlignRightEdge);
    nameEdit->FitDialog(none | kJQADM_AlignBottomEdge);
    SetDefaultItem(okButton);
    SetCancelItem(cancelButton);
}

void QX_CadExpandDlg::InitItems()
{
    JQADM_ListEntry* chosen = nullptr;
    AILayerHandle current = nullptr;
    if (sAILayer && sAILayer->GetCurrentLayer(&current) == 0 && current && cadDocument->IsCadLayer(current)) {
        char title[kTextSize];
        if (QXW_AILayer(current).GetTitle(title, sizeof title) == 0) {
            for (int32_t i = 0; i < layerList->CountEntries() && !chosen; ++i) {
                JQADM_ListEntry* entry = layerList->GetEntry(i);
                char text[kTextSize];
                if (!entry)
                    continue;
                entry->GetText(text, sizeof text);
                if (strcmp(text, title) == 0)
                    chosen = entry;
            }
        }
    }
    if (!chosen)
        chosen = layerList->GetEntry(0);
    if (chosen)
        chosen->Select(true);
}

void QX_CadExpandDlg::SaveValues()
{
    cancelled = false;
    chosenLayer[0] = chosenLayerType[0] = '\0';
    if (JQADM_ListEntry* entry = layerList->GetFirstSelected())
        entry->GetText(chosenLayer, sizeof chosenLayer);
    AILayerHandle data = DataLayer(handleLists);
    AILayerHandle sublayer = nullptr;
    if (data && sAILayer && sAILayer->GetLayerFirstChild(data, &sublayer) == 0) {
        while (sublayer) {
            char title[kTextSize];
            if (QXW_AILayer(sublayer).GetTitle(title, sizeof title) == 0 && strcmp(title, chosenLayer) == 0) {
                QX_ReadLayerType(sublayer, chosenLayerType, sizeof chosenLayerType);
                break;
            }
            if (sAILayer->GetNextLayerSibling(sublayer, &sublayer) != 0)
                break;
        }
    }
    nameEdit->GetText(newLayerName, sizeof newLayerName);
}

void QX_CadExpandDlg::Layout()
{}

void QX_CadExpandDlg::ItemChanged(JQADM_Item* item)
{
    if (item == okButton)
        EndModal(kOKItem, false);
    else if (item == cancelButton)
        EndModal(kCancelItem, true);
}
