#include "site/SitePages.h"

// The category command needs no page of its own: the listing page
// (ListingPages.cpp) carries the insertion notice and the tag-input switch
// it acts on.
void AddCategoryPages(PracticeSite&)
{
}
