// The About box; see JQADM_AboutDialog.h.
#include "framework/dialogs/JQADM_AboutDialog.h"

#include <stdio.h>

#include <string>

#include "framework/dialogs/JQADM_HyperlinkLabel.h"
#include "framework/dialogs/JQADM_Label.h"
#include "framework/dialogs/JQADM_PictureLabel.h"
#include "framework/dialogs/JQADM_TextPushButton.h"
#include "framework/plugin/QXW_Resources.h"

const char* const kJQADM_CopyrightNotice = "Copyright 2026 Kelvra Packaging Tools.\nAll rights reserved.";
const char* const kJQADM_WebSiteAddress = "www.kelvra.example";
const char* const kJQADM_WebSiteURL = "https://www.kelvra.example/";

namespace {
constexpr int32_t kNoticeWidth = 280;
constexpr int32_t kNoticeHeight = 45;
// Out of sight; Return and Escape still press the button.
constexpr int32_t kHiddenButtonPosition = -200;
}  // namespace

JQADM_AboutDialog::JQADM_AboutDialog(const char* name, const char* version, const char* date,
                                     bool withPatentNotice)
    : productName(name), versionText(version), buildDate(date), patentNotice(withPatentNotice),
      picture(nullptr), nameLabel(nullptr), versionLabel(nullptr), buildDateLabel(nullptr),
      noticeBox(nullptr), webLink(nullptr), okButton(nullptr), clickCatcher(nullptr)
{
    if (IsUserInteractionAllowed())
        Run("");
}

void JQADM_AboutDialog::CreateItems()
{
    picture = new JQADM_PictureLabel(this, GetMessagePictureID());
    nameLabel = new JQADM_Label(this, productName, true);
    nameLabel->SetFont(kADMBoldDialogFont);
    versionLabel = new JQADM_Label(this, versionText, false);
    buildDateLabel = nullptr;
    if (buildDate) {
        // Each translation is copied before the next one reuses the buffer.
        std::string label = Translate("Build Date");
        label += ": ";
        label += buildDate;
        buildDateLabel = new JQADM_Label(this, label.c_str(), false);
    }
    std::string notice = Translate(kJQADM_CopyrightNotice);
    if (patentNotice) {
        notice += '\n';
        notice += Translate("Patent pending");
    }
    noticeBox = new JQADM_Label(this, notice.c_str(), false);
    if (const ADMItemSuite* items = ADMKit_Item())
        if (noticeBox->GetItemRef())
            items->SetJustify(noticeBox->GetItemRef(), 1);
    webLink = new JQADM_HyperlinkLabel(this, kJQADM_WebSiteAddress, kJQADM_WebSiteURL, 0, kJQADM_LinkColour);
    webLink->SetFont(kADMPaletteFont);
    okButton = new JQADM_TextPushButton(this, "OK");
    SetDefaultItem(okButton);
    SetCancelItem(okButton);
    clickCatcher = new JQADM_Label(this, nullptr, false);
}

void JQADM_AboutDialog::Layout()
{
    constexpr int32_t centred = kJQADM_AlignNone | kJQADM_AlignHCenter;
    noticeBox->SetSize(kNoticeWidth, kNoticeHeight);
    PlaceItem(noticeBox, kJQADM_AlignNone | kJQADM_AlignLeft);
    noticeBox->FitDialog(kJQADM_AlignNone | kJQADM_AlignRightEdge);

    PlaceItem(picture, centred | kJQADM_AlignTop);
    // Each control goes below the one above it and is centred in the content
    // (not under its neighbour: halving each time would drift by a pixel a
    // step).
    auto below = [this](JQADM_Item* upper, JQADM_Item* lower, int32_t spacing) {
        upper->PlaceBelow(lower, kJQADM_AlignNone, spacing);
        PlaceItem(lower, centred);
    };
    below(picture, nameLabel, kJQADM_DefaultSpacing);
    below(nameLabel, versionLabel, 1);
    JQADM_Item* above = versionLabel;
    if (buildDateLabel) {
        below(versionLabel, buildDateLabel, kJQADM_DefaultSpacing);
        above = buildDateLabel;
    }
    below(above, noticeBox, kJQADM_DefaultSpacing);
    below(noticeBox, webLink, kJQADM_DefaultSpacing);
    webLink->FitDialog(kJQADM_AlignNone | kJQADM_AlignBottomEdge);

    ADMRect local = GetLocalRect();
    ADMRect link = webLink->GetBoundsRect();
    clickCatcher->SetBoundsRect({local.top, local.left, link.top, local.right});
    okButton->MoveTo(kHiddenButtonPosition, kHiddenButtonPosition);
}

void JQADM_AboutDialog::ItemChanged(JQADM_Item*)
{
    EndModal(0, true);
}
