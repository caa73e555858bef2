#pragma once

#include <string>

#include "site/PracticeSite.h"

// The pieces of the listing page (P3) and the relisting page (P8) that the
// category command acts on: the insertion notice, whose button
// "auc_insertion_ok" the program presses before anything else, and the
// description editor's switch "HTMLタグ入力", which it focuses and activates
// with Enter. Both act inside the page; no new page is loaded.
//
// The page that shows the listing form places the pieces in form 0 in this
// order: InsertionNoticeFields (hidden "insertion_ok", the notice block),
// the title, TagInputSwitch (hidden "DescMode", the link), the description;
// and InsertionNoticeAfterForm right after the closing </form>.
//
// Page faults they follow: "notice_missing" (no button), "notice_in_form1"
// (the button in a second form after form 0), "notice_late:<ms>" (a script
// adds the block after ms milliseconds; "notice_late" alone waits 2000 ms),
// "html_switch_missing" (no link), "html_switch_twice" (a second link after
// the first that sets "DescMode" to "second").

std::string InsertionNoticeFields(const SiteRequest& request);
std::string InsertionNoticeAfterForm(const SiteRequest& request);
std::string TagInputSwitch(const SiteRequest& request);

// The delay of a "notice_late:<ms>" fault, -1 when none is armed.
int NoticeLateMilliseconds(const SiteRequest& request);

// The text of the notice block.
extern const char* const kInsertionNoticeText;
