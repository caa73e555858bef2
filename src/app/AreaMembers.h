#pragma once

#include "app/commands/AccountLogin.h"
#include "app/commands/CategoryNavigation.h"
#include "app/commands/ClosingLists.h"
#include "app/commands/ItemWorkbook.h"
#include "app/commands/ListingConfirmation.h"
#include "app/commands/ListingFill.h"
#include "app/commands/PictureUpload.h"
#include "app/commands/Relisting.h"
#include "app/commands/TitleCollection.h"

class TMain;

// The references each area of the bar works on, every one bound to the
// bar's member of its own name. Each is defined beside the area's accessor
// in TMain<Area>.cpp; the members are filled by position, so the unit test
// of the wiring holds every reference to its name.
AccountLogin::Members AccountLoginMembers(TMain& main);
CategoryNavigation::Members CategoryNavigationMembers(TMain& main);
ClosingLists::Members ClosingListsMembers(TMain& main);
ItemWorkbook::Members ItemWorkbookMembers(TMain& main);
ListingConfirmation::Members ListingConfirmationMembers(TMain& main);
ListingFill::Members ListingFillMembers(TMain& main);
PictureUpload::Members PictureUploadMembers(TMain& main);
Relisting::Members RelistingMembers(TMain& main);
TitleCollection::Members TitleCollectionMembers(TMain& main);
