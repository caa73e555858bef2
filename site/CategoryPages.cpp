#include "site/SitePages.h"

void AddCategoryPages(PracticeSite&)
{
}
