#include "site/SitePages.h"

void AddListingPages(PracticeSite&)
{
}
